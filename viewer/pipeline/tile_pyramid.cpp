/*
 * Pyramid arithmetic. build_pyramid_levels lists level sizes and tile counts, and tile_rect turns
 * a tile index into a pixel rectangle on one level. scale_region_nearest resamples a region by
 * nearest neighbour. copy_tile_block allocates a block sized to the tile, which copy_tile_into
 * fills row by row.
 */
#include "viewer/pipeline/tile_pyramid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::vector<PyramidLevel> build_pyramid_levels(int width, int height) {
  std::vector<PyramidLevel> levels;
  if (width < 1 || height < 1) return levels;
  int w = width;
  int h = height;
  for (;;) {
    // Tile counts round up: a 1300-wide level has 3 columns, the last one 276 pixels wide.
    levels.push_back({w, h, (w + kTileSize - 1) / kTileSize, (h + kTileSize - 1) / kTileSize});
    // The first level whose longer side fits one tile is the last. For example, 3000 x 1000 gives
    // levels 3000, 1500, 750 and 375 wide.
    if (std::max(w, h) <= kTileSize) break;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return levels;
}

bool tile_rect(const PyramidLevel& level, int tx, int ty, int* x, int* y, int* w, int* h) {
  if (tx < 0 || ty < 0 || tx >= level.tilesX || ty >= level.tilesY) return false;
  *x = tx * kTileSize;
  *y = ty * kTileSize;
  *w = std::min(kTileSize, level.width - *x);
  *h = std::min(kTileSize, level.height - *y);
  return *w > 0 && *h > 0;
}

void scale_region_nearest(const uint8_t* src, int srcW, int srcH, int rx, int ry, int rw, int rh, uint8_t* dst,
                          int dstW, int dstH) {
  if (!src || !dst || srcW < 1 || srcH < 1 || rw < 1 || rh < 1 || dstW < 1 || dstH < 1) return;
  const uint32_t* s = reinterpret_cast<const uint32_t*>(src);
  uint32_t* d = reinterpret_cast<uint32_t*>(dst);
  // Destination row j samples source row ry + floor(j * rh / dstH). An rh of 1000 into a dstH of
  // 250 takes every 4th row, and an rh of 100 into 400 repeats each row 4 times; columns work the
  // same way.
  for (int j = 0; j < dstH; ++j) {
    // 64-bit products: a 16384-row region scaled to 16384 rows overflows 32 bits.
    int sy = ry + static_cast<int>(static_cast<int64_t>(j) * rh / dstH);
    sy = std::clamp(sy, ry, ry + rh - 1);
    const uint32_t* srow = s + static_cast<size_t>(sy) * srcW;
    uint32_t* drow = d + static_cast<size_t>(j) * dstW;
    for (int i = 0; i < dstW; ++i) {
      int sx = rx + static_cast<int>(static_cast<int64_t>(i) * rw / dstW);
      sx = std::clamp(sx, rx, rx + rw - 1);
      // Each pixel moves as one 4-byte BGRA unit, so channels of different pixels never mix.
      std::memcpy(drow + i, srow + sx, 4);
    }
  }
}

// No checks are made: the rectangle must lie inside the image. Block rows are packed at w x 4
// bytes, while source rows are imageW x 4 bytes apart.
void copy_tile_into(const uint8_t* image, int imageW, int x, int y, int w, int h, uint8_t* block) {
  for (int row = 0; row < h; ++row) {
    std::memcpy(block + static_cast<size_t>(row) * w * 4,
                image + (static_cast<size_t>(y + row) * imageW + x) * 4, static_cast<size_t>(w) * 4);
  }
}

uint8_t* copy_tile_block(const uint8_t* image, int imageW, int x, int y, int w, int h) {
  if (!image || w < 1 || h < 1) return nullptr;
  // Sized to the tile itself, so edge tiles get smaller blocks than a full 512 x 512 tile.
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
  if (!block) return nullptr;
  copy_tile_into(image, imageW, x, y, w, h, block);
  return block;
}
