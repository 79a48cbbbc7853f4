/*
 * Clips, copies and reduces 4-byte pixels with plain integer and floating-point arithmetic.
 * blit_strip copies only the rows and columns that clip_strip leaves, and preview_size and
 * downscale_nearest share preview_scale's factor, so a reduction made with it fills exactly the
 * computed preview size.
 */
#include "viewer/pipeline/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace pixmath {

// Example: a strip 100 wide at x = -30 on a canvas 50 wide gives x0 = 0 and x1 = 50, while the
// same strip at x = 60 gives x0 = x1 = 50, which is empty.
Rect clip_strip(int cw, int ch, int x, int y, int width, int height) {
  Rect r;
  // 64-bit sums: a strip placed near INT_MAX must not wrap onto the canvas.
  auto clamp = [](int64_t v, int hi) { return int(std::clamp<int64_t>(v, 0, hi)); };
  r.x0 = clamp(x, cw);
  r.y0 = clamp(y, ch);
  r.x1 = clamp(int64_t(x) + width, cw);
  r.y1 = clamp(int64_t(y) + height, ch);
  return r;
}

Rect blit_strip(uint8_t* canvas, int cw, int ch, int x, int y, const uint8_t* pixels, int width, int height,
                int stride) {
  if (!canvas || !pixels || width < 1 || height < 1 || cw < 1 || ch < 1) return {};
  const Rect r = clip_strip(cw, ch, x, y, width, height);
  if (r.empty()) return {};
  const int64_t srcStride = stride >= 1 ? stride : int64_t(width) * 4;
  const size_t rowBytes = size_t(r.x1 - r.x0) * 4;
  for (int row = r.y0; row < r.y1; ++row) {
    // The source offset subtracts the strip's origin, so a strip clipped at its top or left starts
    // reading at row r.y0 - y and column r.x0 - x.
    const uint8_t* src = pixels + int64_t(row - y) * srcStride + int64_t(r.x0 - x) * 4;
    uint8_t* dst = canvas + int64_t(row) * cw * 4 + int64_t(r.x0) * 4;
    std::memcpy(dst, src, rowBytes);
  }
  return r;
}

double preview_scale(int width, int height, int edge) { return double(edge) / double(std::max(1, std::max(width, height))); }

int reduced_read_factor(int width, int height, int viewW, int viewH, int maxFactor) {
  if (width < 1 || height < 1 || viewW < 1 || viewH < 1) return 1;
  // The epsilon stops floating-point error just above a whole number from rounding up. Example:
  // 8000 x 6000 in a 1000 x 1000 view fits to 1000 x 750, and with maxFactor 8 the loop doubles
  // through 2 and 4 to 8, since 1000 x 750 still covers that size.
  const double fit = std::min({1.0, double(viewW) / width, double(viewH) / height});
  const double fitW = std::ceil(width * fit - 1e-9), fitH = std::ceil(height * fit - 1e-9);
  int f = 1;
  while (f * 2 <= maxFactor && width / (f * 2) >= fitW && height / (f * 2) >= fitH) f *= 2;
  return f;
}

// The smaller of the two factors covers the view in both orientations.
int reduced_factor_either_way(int width, int height, int viewW, int viewH, int maxFactor) {
  return std::min(reduced_read_factor(width, height, viewW, viewH, maxFactor),
                  reduced_read_factor(width, height, viewH, viewW, maxFactor));
}

void preview_size(int width, int height, int edge, int* pw, int* ph) {
  *pw = width;
  *ph = height;
  const int longer = std::max(width, height);
  // Example: 4000 x 3000 with edge 1000 gives scale 0.25 and a preview of 1000 x 750.
  if (width < 1 || height < 1 || longer <= edge) return;
  const double scale = preview_scale(width, height, edge);
  *pw = std::max(1, int(width * scale + 0.5));
  *ph = std::max(1, int(height * scale + 0.5));
}

void downscale_nearest_rows(const uint8_t* src, int width, int height, uint8_t* dst, int pw, int ph, double scale,
                            int firstRow, int endRow) {
  if (!src || !dst || width < 1 || height < 1 || pw < 1 || ph < 1 || !(scale > 0)) return;
  firstRow = std::max(0, firstRow);
  endRow = std::min(ph, endRow);
  const auto* s = reinterpret_cast<const uint32_t*>(src);
  auto* d = reinterpret_cast<uint32_t*>(dst);
  std::vector<int> columns(static_cast<size_t>(pw));
  // The source column of each output column is worked out once and reused by every row.
  for (int x = 0; x < pw; ++x) columns[size_t(x)] = std::min(width - 1, int(x / scale));
  for (int y = firstRow; y < endRow; ++y) {
    const int sy = std::min(height - 1, int(y / scale));
    const uint32_t* row = s + size_t(sy) * width;
    uint32_t* out = d + size_t(y) * pw;
    for (int x = 0; x < pw; ++x) out[x] = row[columns[size_t(x)]];
  }
}

void downscale_nearest(const uint8_t* src, int width, int height, uint8_t* dst, int pw, int ph, double scale) {
  downscale_nearest_rows(src, width, height, dst, pw, ph, scale, 0, ph);
}

}  // namespace pixmath
