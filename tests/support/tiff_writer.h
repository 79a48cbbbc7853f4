// Whole TIFF files for tests: 8-bit RGB pages in strips or tiles, stored plainly or LZW coded,
// each page's pixel data first and its directory after it, as common writers lay them out. A
// file cut short therefore loses its last directory first, and the directory links that remain
// point past the end of what is left. The pages may also halve, as a pyramid's reduced pages do,
// each laid out in strips or tiles of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct TiffLayout {
  int width = 320, height = 200;
  int pages = 1;
  int tileSide = 0;        // 0: strips of rowsPerStrip rows; else square tiles (a multiple of 16)
  int rowsPerStrip = 16;
  bool lzw = true;
  // Each page after the first half the one before it (rounded up) and marked a reduced image;
  // else every page has the full size.
  bool reducedPages = false;
  int reducedTileSide = -1;  // the reduced pages' tileSide; -1: the first page's
};

// A valid file of that layout; every page shows a smooth pattern of its own.
std::vector<uint8_t> WriteTiff(const TiffLayout& layout);

// TIFF's LZW coding of `bytes` (codes of 9 bits only, the table restarted before it outgrows
// them), which every TIFF reader decodes.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& bytes);

}  // namespace testsupport
