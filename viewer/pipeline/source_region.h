// Cutting a rectangle out of a held image and scaling it to an output size by box averaging:
// the arithmetic of SourceCache::extractRegion, without Windows so it also builds natively.
#pragma once

#include <cstdint>

// The rectangle (x, y, w, h) of the packed BGRA image (width x height, rows width x 4 bytes),
// clipped to it, as outW x outH pixels in a malloc block the caller frees with free(). At the
// clipped size the rows are copied; otherwise each output pixel is the integer mean of the
// source pixels its box covers. Null when nothing of the rectangle lies inside the image, a size
// is below 1, or the block cannot be allocated.
uint8_t* extract_region_bgra(const uint8_t* pixels, int width, int height, int x, int y, int w, int h, int outW,
                             int outH);
// The same into `out`, which has room for outW x outH x 4 bytes; false where the above gives null
// (the allocation aside).
bool extract_region_bgra_into(const uint8_t* pixels, int width, int height, int x, int y, int w, int h, int outW,
                              int outH, uint8_t* out);
