/*
 * Cuts a rectangle out of a packed BGRA image, clipped to the image, and resizes it to outW x
 * outH. extract_region_bgra allocates the output block, hands the work to
 * extract_region_bgra_into, and frees the block again when that call fails. The into-version
 * copies whole rows when the output matches the clipped size. Otherwise it box-averages, with
 * box_span giving each output row and column its source interval.
 */
#include "viewer/pipeline/source_region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Source span [first, last) of output index i of n over a clipped extent [origin, origin + span)
// of an image `limit` long: never empty, never past the image.
void box_span(int64_t origin, int64_t span, int64_t n, int64_t i, int64_t limit, int64_t* first, int64_t* last) {
  *first = origin + i * span / n;
  *last = origin + (i + 1) * span / n;
  // At least one source pixel per output index, so upscaling repeats pixels: a span of 3 into n 6
  // gives first 0 and last 0 for i 0, widened here to 1.
  if (*last < *first + 1) *last = *first + 1;
  // Widening can step past the image, so last is capped at limit. first stays below limit because
  // i < n keeps i * span / n below span, and origin + span never exceeds limit.
  if (*last > limit) *last = limit;
}

}  // namespace

uint8_t* extract_region_bgra(const uint8_t* pixels, int width, int height, int x, int y, int w, int h, int outW,
                             int outH) {
  // Only the sizes needed to allocate are checked here; the rest are checked in the into-version.
  if (!pixels || outW < 1 || outH < 1) return nullptr;
  const uint64_t outBytes = uint64_t(outW) * uint64_t(outH) * 4;
  // Guards a 32-bit size_t, where outW and outH near INT_MAX make a byte count far beyond what
  // size_t holds.
  if (outBytes > SIZE_MAX) return nullptr;
  uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(outBytes)));
  if (!out) return nullptr;
  if (extract_region_bgra_into(pixels, width, height, x, y, w, h, outW, outH, out)) return out;
  // Clipping or argument checks failed, so the block that was never handed out is freed.
  std::free(out);
  return nullptr;
}

bool extract_region_bgra_into(const uint8_t* pixels, int width, int height, int x, int y, int w, int h, int outW,
                              int outH, uint8_t* out) {
  if (!pixels || !out || width <= 0 || height <= 0 || w <= 0 || h <= 0 || outW < 1 || outH < 1) return false;
  // Clipped in 64 bits because x + w can exceed INT_MAX. For example, x -10 and w 30 on a 100-wide
  // image give x0 0, x1 20 and sw 20.
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(width, int64_t(x) + w), y1 = std::min<int64_t>(height, int64_t(y) + h);
  const int64_t sw = x1 - x0, sh = y1 - y0;
  // A rectangle wholly outside the image clips to an empty or negative extent and fails without
  // writing to out.
  if (sw < 1 || sh < 1) return false;
  const uint64_t stride = uint64_t(width) * 4;

  // At the clipped size each output row is one contiguous slice of a source row, so it is copied
  // straight with no averaging.
  if (outW == sw && outH == sh) {
    for (int64_t r = 0; r < sh; ++r) {
      std::memcpy(out + uint64_t(r) * sw * 4, pixels + uint64_t(y0 + r) * stride + uint64_t(x0) * 4, size_t(sw) * 4);
    }
    return true;
  }

  // Column spans are the same for every output row.
  std::vector<int64_t> colFirst(outW), colLast(outW);
  for (int c = 0; c < outW; ++c) box_span(x0, sw, outW, c, width, &colFirst[c], &colLast[c]);
  for (int r = 0; r < outH; ++r) {
    int64_t rowFirst, rowLast;
    // Each output row's span is computed once and combined with the precomputed column spans.
    box_span(y0, sh, outH, r, height, &rowFirst, &rowLast);
    uint8_t* dst = out + uint64_t(r) * outW * 4;
    for (int c = 0; c < outW; ++c) {
      // 64-bit sums: a box of more than 16 million pixels would wrap 32 bits.
      uint64_t sum[4] = {0, 0, 0, 0};
      uint64_t count = 0;
      for (int64_t sy = rowFirst; sy < rowLast; ++sy) {
        const uint8_t* p = pixels + uint64_t(sy) * stride + uint64_t(colFirst[c]) * 4;
        for (int64_t sx = colFirst[c]; sx < colLast[c]; ++sx, p += 4) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          sum[3] += p[3];
        }
        count += uint64_t(colLast[c] - colFirst[c]);
      }
      if (count == 0) {
        dst[c * 4 + 0] = dst[c * 4 + 1] = dst[c * 4 + 2] = 0;
        dst[c * 4 + 3] = 255;
        continue;
      }
      // Truncating mean per channel, alpha included: a 2 x 1 box of blue values 10 and 11 gives
      // 10.
      for (int k = 0; k < 4; ++k) dst[c * 4 + k] = uint8_t(sum[k] / count);
    }
  }
  return true;
}
