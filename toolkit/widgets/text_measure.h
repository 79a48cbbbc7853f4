// ui::TextMeasureCache: what a widget's size hint measures of its text with DirectWrite (the
// one-line width, and the height wrapped at a width), remembered until the text, the font size,
// the weight or the family changes, so that a layout pass measures only what changed.
//
// While a window lays out its root the window's own renderer measures (`g_activeRenderer`, with
// that window's font family and fallback). Outside a window's layout pass (a scroll view scrolled
// by the wheel, a program asking a hint) what that pass measured stands, so a partial relayout
// places the widget exactly as the full one did; a text not yet measured is measured with the
// toolkit's measuring renderer (`g_measureRenderer`, present while the toolkit is initialised).
// With neither, no text format can exist, and the caller keeps its estimate.
//
// UI thread only.
#pragma once

#include <dwrite.h>

#include <cstdint>
#include <string>

namespace ui {

class Renderer;

class TextMeasureCache {
 public:
  // The width in DIPs of `text` laid out on one line (the widest line when it holds line breaks),
  // trailing white space included; negative when nothing can measure it.
  float Width(const std::wstring& text, float size, DWRITE_FONT_WEIGHT weight);
  // The height in DIPs of `text` wrapped at `maxWidth`; negative when nothing can measure it.
  float WrappedHeight(const std::wstring& text, float size, DWRITE_FONT_WEIGHT weight, float maxWidth);

 private:
  // Points the entries at this text, size and weight (dropping those of another text, and during
  // a window's layout pass those of another family) and returns the renderer to measure with.
  Renderer* Select(const std::wstring& text, float size, DWRITE_FONT_WEIGHT weight);

  bool keyed = false;  // the fields below describe a text
  std::wstring text;
  uint32_t sizeBits = 0;
  DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
  std::wstring family;  // the default family of the renderer that measured
  bool hasWidth = false;
  float width = 0;
  bool hasHeight = false;
  uint32_t wrapWidthBits = 0;
  float height = 0;
};

}  // namespace ui
