/*
 * Keeps one cache entry, keyed on the text, the size's bits, the weight and the measuring
 * renderer's default family. Select drops the remembered width and height whenever the key
 * changes, and Width and WrappedHeight each fill their own value only when first asked.
 */
#include "toolkit/widgets/text_measure.h"

#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"

namespace ui {

Renderer* TextMeasureCache::Select(const std::wstring& value, float size, DWRITE_FONT_WEIGHT fontWeight) {
  Renderer* active = g_activeRenderer;
  Renderer* r = active ? active : g_measureRenderer;
  const bool same = keyed && FloatBits(size) == sizeBits && fontWeight == weight && value == text;
  // The family is compared only during a window's layout pass; outside one, matching text, size
  // and weight keep the old results.
  if (same && (!active || family == active->DefaultFontFamily())) return r;
  keyed = hasWidth = hasHeight = false;
  // With no renderer, everything is dropped and the callers return -1.
  if (!r) return nullptr;
  keyed = true;
  text = value;
  sizeBits = FloatBits(size);
  weight = fontWeight;
  family = r->DefaultFontFamily();
  return r;
}

float TextMeasureCache::Width(const std::wstring& value, float size, DWRITE_FONT_WEIGHT fontWeight) {
  Renderer* r = Select(value, size, fontWeight);
  if (hasWidth) return width;
  if (!r) return -1;
  float measured = 0;
  // An empty text is given width 0 without measuring, and that is remembered.
  if (!value.empty()) {
    measured = r->MeasureTextWidth(value, size, nullptr, fontWeight);
    // 0 for a text that is not empty: no text format or layout could be made. Nothing is
    // remembered, so the next pass tries again.
    if (!(measured > 0)) return -1;
  }
  hasWidth = true;
  width = measured;
  return width;
}

float TextMeasureCache::WrappedHeight(const std::wstring& value, float size, DWRITE_FONT_WEIGHT fontWeight,
                                      float maxWidth) {
  Renderer* r = Select(value, size, fontWeight);
  // The height is kept for one wrap width only; another width measures again but keeps the
  // remembered width.
  if (hasHeight && FloatBits(maxWidth) == wrapWidthBits) return height;
  if (!r) return -1;
  hasHeight = true;
  wrapWidthBits = FloatBits(maxWidth);
  height = r->MeasureTextHeight(value, maxWidth, size, fontWeight);
  return height;
}

}  // namespace ui
