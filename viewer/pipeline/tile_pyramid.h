// The tile pyramid of the tiled display: a tile's identity (level, column, row), the resolution
// levels of an image (level 0 = full size, each next one halved until the longer side is at most
// one tile) and the nearest-neighbour scaler that cuts a preview to a level's size. Plain
// arithmetic without Windows; used on the UI thread by the large-image controller and its tests.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

constexpr int kTileSize = 512;

struct TileKey {
  int32_t level = 0;  // 0 = full resolution
  int32_t tx = 0;     // column
  int32_t ty = 0;     // row

  // Ordered by level, then row, then column.
  bool operator<(const TileKey& o) const { return std::tie(level, ty, tx) < std::tie(o.level, o.ty, o.tx); }
  bool operator==(const TileKey& o) const { return level == o.level && tx == o.tx && ty == o.ty; }
};

struct PyramidLevel {
  int32_t width = 0;
  int32_t height = 0;
  int32_t tilesX = 0;  // ceil(width / 512)
  int32_t tilesY = 0;

  bool valid() const { return width >= 1 && height >= 1; }
};

// The levels of a width x height image: halved with integer division (never below 1) until the
// longer side is at most 512. Empty for a size below 1.
std::vector<PyramidLevel> build_pyramid_levels(int width, int height);

// The level pixels tile (tx, ty) of `level` covers, cut at the level's right and bottom edges;
// false when the tile lies outside the level.
bool tile_rect(const PyramidLevel& level, int tx, int ty, int* x, int* y, int* w, int* h);

// Copies the region (rx, ry, rw, rh) of a BGRA source scaled by nearest neighbour into the whole
// destination. Rows of both are packed (row bytes = width x 4). The region must lie inside the
// source; nothing is written for empty sizes.
void scale_region_nearest(const uint8_t* src, int srcW, int srcH, int rx, int ry, int rw, int rh, uint8_t* dst,
                          int dstW, int dstH);

// Copies tile (x, y, w, h) of a packed BGRA image of row length imageW into a new malloc block of
// w x h x 4 bytes; null when the allocation fails.
uint8_t* copy_tile_block(const uint8_t* image, int imageW, int x, int y, int w, int h);
// The same into `block`, which has room for w x h x 4 bytes.
void copy_tile_into(const uint8_t* image, int imageW, int x, int y, int w, int h, uint8_t* block);
