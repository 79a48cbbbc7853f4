// Writes small BMP files for tests: 24-bit rows, or 8-bit palette rows stored plainly or RLE8
// coded, bottom-up with a BITMAPINFOHEADER. Header fields are plain offsets, so tests can set any
// of them to what no writer would (sizes of billions of pixels, offsets past the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

namespace bmp_field {
inline constexpr size_t kPixelOffset = 10;  // u32
inline constexpr size_t kWidth = 18;        // i32
inline constexpr size_t kHeight = 22;       // i32, negative for top-down rows
inline constexpr size_t kBitCount = 28;     // u16
inline constexpr size_t kCompression = 30;  // u32: 0 plain, 1 RLE8
}  // namespace bmp_field

enum class BmpKind { Rgb24, Palette8, Rle8 };

// width x height pixels of a diagonal pattern (no pixel data to pass in).
std::vector<uint8_t> WriteBmp(int width, int height, BmpKind kind);

// An icon file of one PNG image.
std::vector<uint8_t> WriteIcoOfPng(const std::vector<uint8_t>& png, int width, int height);

}  // namespace testsupport
