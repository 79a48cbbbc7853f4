#include "toolkit/render/renderer.h"

namespace ui {
void Renderer::ApplyTextRenderMode() {}
void Renderer::RebuildFontFallback() {}
}  // namespace ui
