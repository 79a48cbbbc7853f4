// Size rules for pixels described by outside data (file headers, requests). Windows-free.
// A header may claim anything; these checks run in 64 bits before any block is allocated.
#pragma once

#include <cstdint>

namespace tvdec {

// The most pixels a whole decode, or one region read, may produce: 2^30 pixels, 4 GiB of BGRA.
// A 40000 x 40000 image is above it and is read by regions; 100000 x 100000 never whole.
inline constexpr uint64_t kMaxOutputPixels = uint64_t{1} << 30;
// Larger sides than this are refused outright, whatever the pixel count.
inline constexpr int64_t kMaxSide = 1 << 20;

// The most bands a source image may have. The viewer shows colour and alpha; a header claiming
// thousands (a damaged TIFF's samples per pixel) makes libvips size its buffers for all of them
// before the data fails.
inline constexpr int kMaxBands = 64;

// True when w x h is a size the decoder will produce (both sides at least 1).
inline bool output_size_ok(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide &&
         static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kMaxOutputPixels;
}

inline uint64_t bgra_bytes(int64_t w, int64_t h) {
  return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
}

}  // namespace tvdec
