// Lets tests look at a renderer's private caches and settings.
#pragma once

#include "toolkit/render/renderer.h"

namespace ui {

class RendererTestAccess {
 public:
  static size_t BrushCount(const Renderer& r) { return r.brushCache.size(); }
  static size_t TextFormatCount(const Renderer& r) { return r.textFormatCache.size(); }
  static IDWriteFontFallback* FontFallback(const Renderer& r) { return r.fontFallback.Get(); }
  static int RenderModeOverride(const Renderer& r) { return r.textRenderModeOverride; }
  static IDXGISwapChain1* SwapChain(const Renderer& r) { return r.swapChain.Get(); }
};

}  // namespace ui
