#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/api/ui_api_custom.h"
#include "toolkit/api/ui_api_internal.h"
#include "toolkit/render/buffer_alloc.h"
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

// The integer factor by which a source of sw x sh pixels may be reduced and still give at least
// twice the pixels of a destination of dw x dh; 1 when it may not.
int ReductionFactor(int sw, int sh, double dw, double dh) {
  if (dw < 1 || dh < 1) return 1;
  const double f = std::min(sw / (2 * dw), sh / (2 * dh));
  return f >= 2 ? int(std::min(f, double(1 << 20))) : 1;
}

// Each output pixel the mean of up to 4 x 4 source pixels spread over its f x f box: reads a few
// per output pixel instead of the whole source.
void ReduceSampled(const uint8_t* src, int sw, int sh, size_t pitch, int f, uint8_t* dst, int dw, int dh) {
  const int k = std::min(f, 4);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < k; ++j) {
        const int sy = std::min(sh - 1, y * f + (2 * j + 1) * f / (2 * k));
        const uint8_t* row = src + size_t(sy) * pitch;
        for (int i = 0; i < k; ++i) {
          const int sx = std::min(sw - 1, x * f + (2 * i + 1) * f / (2 * k));
          for (int c = 0; c < 4; ++c) sum[c] += row[size_t(sx) * 4 + c];
        }
      }
      for (int c = 0; c < 4; ++c) dst[(size_t(y) * dw + x) * 4 + c] = uint8_t(sum[c] / unsigned(k * k));
    }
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
  float dpiX = 96, dpiY = 96;
  if (r->RT()) r->RT()->GetDpi(&dpiX, &dpiY);
  // A picture drawn much smaller than its pixels (a minimap of a huge image) is reduced to twice
  // the destination's pixels first: the bitmap is made at every call, and making one of a
  // hundred megabytes costs far more than the reduction.
  const int f = ReductionFactor(width, height, (dest.right - dest.left) * dpiX / 96, (dest.bottom - dest.top) * dpiY / 96);
  std::vector<uint8_t> reduced;
  if (f > 1) {
    const size_t pitch = stride > 0 ? size_t(stride) : size_t(width) * 4;
    if (pitch >= size_t(width) * 4) {
      const int rw = width / f, rh = height / f;
      if (ui::TryZeroFill(reduced, uint64_t(rw) * uint64_t(rh) * 4)) {
        ReduceSampled(static_cast<const uint8_t*>(pixels), width, height, pitch, f, reduced.data(), rw, rh);
        pixels = reduced.data();
        width = rw;
        height = rh;
        stride = 0;
      }
    }
  }
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap = r->CreateBitmapFromPixels(pixels, width, height, stride);
  if (!bitmap) return;
  // A picture thinner than a device pixel there (a long thin image's minimap) still takes one.
  r->DrawBitmap(bitmap.Get(), r->AtLeastOnePixel(ToD2DRect(dest)), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

void ui_draw_push_clip(void* renderer, UiRect rect) {
  if (ui::Renderer* r = R(renderer)) r->PushClip(ToD2DRect(rect));
}

void ui_draw_pop_clip(void* renderer) {
  if (ui::Renderer* r = R(renderer)) r->PopClip();
}
