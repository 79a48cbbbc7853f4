/*
 * Builds BMP and icon files in memory for tests. WriteBmp computes a four-valued diagonal pattern
 * per pixel and stores it in one of three ways: as palette indices in rows padded to four bytes,
 * as 24-bit colours derived from the index, or RLE8-coded through Rle8Rows. It then prefixes a
 * 14-byte file header, a 40-byte info header and, for the palette kinds, a 256-entry palette.
 * WriteIcoOfPng wraps PNG bytes in a one-entry icon directory. Multi-byte fields are appended
 * through PutU16 and PutU32.
 */
#include "tests/support/bmp_writer.h"

#include "tests/support/tiff_builder.h"

namespace testsupport {
namespace {

// Diagonal stripes four pixels wide with indices 0..3 only. For example, (5, 2) gives (7 / 4) % 4
// = 1.
uint8_t PatternIndex(int x, int y) { return uint8_t(((x + y) / 4) % 4); }

// RLE8 rows: runs of one index (at most 255), an end-of-line after each row, end-of-bitmap last.
std::vector<uint8_t> Rle8Rows(int width, int height) {
  std::vector<uint8_t> out;
  // Rows go from the bottom one up, matching the positive height written in the header.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width;) {
      const uint8_t v = PatternIndex(x, y);
      int run = 1;
      while (x + run < width && run < 255 && PatternIndex(x + run, y) == v) ++run;
      out.push_back(uint8_t(run));
      out.push_back(v);
      x += run;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteBmp(int width, int height, BmpKind kind) {
  const bool palette = kind != BmpKind::Rgb24;
  // For palette kinds the pixels start at 14 + 40 + 1024 = 1078; for Rgb24 they start at 54.
  const uint32_t paletteBytes = palette ? 256 * 4 : 0;
  const uint32_t pixelOffset = 14 + 40 + paletteBytes;
  std::vector<uint8_t> rows;
  if (kind == BmpKind::Rle8) {
    rows = Rle8Rows(width, height);
  } else {
    // Rounded up to a multiple of four bytes: width 5 gives a stride of 8 for 8-bit rows and 16
    // for 24-bit rows (15 bytes).
    const size_t stride = (size_t(width) * (palette ? 1 : 3) + 3) & ~size_t(3);
    rows.assign(stride * height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Image row y is stored at file row height-1-y, so the top row comes last.
        uint8_t* row = &rows[size_t(height - 1 - y) * stride];
        const uint8_t v = PatternIndex(x, y);
        if (palette) {
          row[x] = v;
        } else {
          // Bytes go blue, green, red. With v at most 3, blue reaches 240 and green drops to 75;
          // red ramps from 0 across the width.
          row[x * 3] = uint8_t(v * 80);
          row[x * 3 + 1] = uint8_t(255 - v * 60);
          row[x * 3 + 2] = uint8_t(x * 255 / width);
        }
      }
  }
  std::vector<uint8_t> out = {'B', 'M'};
  PutU32(out, pixelOffset + uint32_t(rows.size()));
  PutU32(out, 0);
  PutU32(out, pixelOffset);
  PutU32(out, 40);
  PutU32(out, uint32_t(width));
  PutU32(out, uint32_t(height));
  PutU16(out, 1);
  PutU16(out, palette ? 8 : 24);
  // Compression 1 marks RLE8, 0 plain rows. The next field, the image size, is the byte count of
  // the rows actually stored.
  PutU32(out, kind == BmpKind::Rle8 ? 1 : 0);
  PutU32(out, uint32_t(rows.size()));
  // The horizontal and vertical resolution fields, in pixels per metre.
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, palette ? 256 : 0);
  PutU32(out, 0);
  // Entries are blue, green, red, reserved. Only indices 0..3 are used by the pattern; larger i
  // wrap in uint8_t.
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
    out.push_back(uint8_t(i * 60));
    out.push_back(uint8_t(200 - i * 40));
    out.push_back(uint8_t(i * 30));
    out.push_back(0);
  }
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint8_t> WriteIcoOfPng(const std::vector<uint8_t>& png, int width, int height) {
  std::vector<uint8_t> out;
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, 1);
  // An icon directory size byte of 0 stands for 256, so 256 and larger are written as 0.
  out.push_back(uint8_t(width >= 256 ? 0 : width));
  out.push_back(uint8_t(height >= 256 ? 0 : height));
  out.push_back(0);
  out.push_back(0);
  PutU16(out, 1);
  PutU16(out, 32);
  PutU32(out, uint32_t(png.size()));
  // The image starts right after the 6-byte header and the single 16-byte directory entry.
  PutU32(out, 6 + 16);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace testsupport
