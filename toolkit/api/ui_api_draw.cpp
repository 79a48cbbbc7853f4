#include <string>

#include "toolkit/api/ui_api_custom.h"
#include "toolkit/api/ui_api_internal.h"
#include "toolkit/render/renderer.h"

using namespace ui::flat;

namespace {

// The renderer handed to a draw callback, back from the caller's opaque pointer.
ui::Renderer* R(void* renderer) { return static_cast<ui::Renderer*>(renderer); }

DWRITE_TEXT_ALIGNMENT ToTextAlignment(int alignment) {
  switch (alignment) {
    case 1: return DWRITE_TEXT_ALIGNMENT_TRAILING;
    case 2: return DWRITE_TEXT_ALIGNMENT_CENTER;
    case 3: return DWRITE_TEXT_ALIGNMENT_JUSTIFIED;
    default: return DWRITE_TEXT_ALIGNMENT_LEADING;
  }
}

}  // namespace

void ui_draw_fill_rect(void* renderer, UiRect rect, UiColor color) {
  if (ui::Renderer* r = R(renderer)) r->FillRect(ToD2DRect(rect), ToD2D(color));
}

void ui_draw_rect(void* renderer, UiRect rect, UiColor color, float strokeWidth) {
  if (ui::Renderer* r = R(renderer)) r->DrawRect(ToD2DRect(rect), ToD2D(color), strokeWidth);
}

void ui_draw_fill_rounded_rect(void* renderer, UiRect rect, float radiusX, float radiusY, UiColor color) {
  if (ui::Renderer* r = R(renderer)) r->FillRoundedRect(ToD2DRect(rect), radiusX, radiusY, ToD2D(color));
}

void ui_draw_rounded_rect(void* renderer, UiRect rect, float radiusX, float radiusY, UiColor color,
                          float strokeWidth) {
  if (ui::Renderer* r = R(renderer)) r->DrawRoundedRect(ToD2DRect(rect), radiusX, radiusY, ToD2D(color), strokeWidth);
}

void ui_draw_line(void* renderer, float x1, float y1, float x2, float y2, UiColor color, float width) {
  if (ui::Renderer* r = R(renderer)) r->DrawLine(x1, y1, x2, y2, ToD2D(color), width);
}

void ui_draw_text(void* renderer, const wchar_t* text, UiRect rect, UiColor color, float fontSize) {
  ui_draw_text_ex(renderer, text, rect, color, fontSize, 0, 0);
}

void ui_draw_text_ex(void* renderer, const wchar_t* text, UiRect rect, UiColor color, float fontSize,
                     int alignment, int bold) {
  ui::Renderer* r = R(renderer);
  if (!r || !text) return;
  r->DrawTextW(text, ToD2DRect(rect), ToD2D(color), fontSize, ToTextAlignment(alignment),
               bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
               false);
}

float ui_draw_measure_text(void* renderer, const wchar_t* text, float fontSize) {
  ui::Renderer* r = R(renderer);
  if (!r || !text) return 0;
  return r->MeasureTextWidth(text, fontSize, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
}

void ui_draw_bitmap(void* renderer, const void* pixels, int width, int height, int stride, UiRect dest) {
  ui::Renderer* r = R(renderer);
  if (!r || !pixels || width <= 0 || height <= 0) return;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap = r->CreateBitmapFromPixels(pixels, width, height, stride);
  if (!bitmap) return;
  r->DrawBitmap(bitmap.Get(), ToD2DRect(dest), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

void ui_draw_push_clip(void* renderer, UiRect rect) {
  if (ui::Renderer* r = R(renderer)) r->PushClip(ToD2DRect(rect));
}

void ui_draw_pop_clip(void* renderer) {
  if (ui::Renderer* r = R(renderer)) r->PopClip();
}
