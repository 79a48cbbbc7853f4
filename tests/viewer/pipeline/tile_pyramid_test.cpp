// Pyramid levels, tile rectangles and the nearest-neighbour region scaler, as tables.
#include "viewer/pipeline/tile_pyramid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One table row: a source size and the pyramid levels expected for it, largest first, each given
// as width, height, tilesX and tilesY.
struct LevelsCase {
  int w, h;
  std::vector<PyramidLevel> want;
};

// Each level halves the one before, rounding down with one pixel as the floor, and counts
// 512-pixel tiles rounding up. For example, 1250 / 512 gives 3 tiles. Halving stops at the first
// level of one tile by one tile (625 gives 312), and a size that is zero or negative gives no
// levels.
TEST(TilePyramid, LevelsHalveUntilOneTile) {
  const LevelsCase cases[] = {
      {20000, 20000,
       {{20000, 20000, 40, 40}, {10000, 10000, 20, 20}, {5000, 5000, 10, 10}, {2500, 2500, 5, 5},
        {1250, 1250, 3, 3}, {625, 625, 2, 2}, {312, 312, 1, 1}}},
      // Heights never drop below one pixel.
      {20001, 15,
       {{20001, 15, 40, 1}, {10000, 7, 20, 1}, {5000, 3, 10, 1}, {2500, 1, 5, 1}, {1250, 1, 3, 1},
        {625, 1, 2, 1}, {312, 1, 1, 1}}},
      {512, 300, {{512, 300, 1, 1}}},
      {513, 513, {{513, 513, 2, 2}, {256, 256, 1, 1}}},
      {1, 1, {{1, 1, 1, 1}}},
      {1, 1025, {{1, 1025, 1, 3}, {1, 512, 1, 1}}},
      {40000, 40000,
       {{40000, 40000, 79, 79}, {20000, 20000, 40, 40}, {10000, 10000, 20, 20}, {5000, 5000, 10, 10},
        {2500, 2500, 5, 5}, {1250, 1250, 3, 3}, {625, 625, 2, 2}, {312, 312, 1, 1}}},
      {0, 100, {}},
      {100, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    auto got = build_pyramid_levels(c.w, c.h);
    // Checking the count first keeps c.want[i] in range for the loop below.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].width, c.want[i].width);
      EXPECT_EQ(got[i].height, c.want[i].height);
      EXPECT_EQ(got[i].tilesX, c.want[i].tilesX);
      EXPECT_EQ(got[i].tilesY, c.want[i].tilesY);
      EXPECT_TRUE(got[i].valid());
    }
  }
}

// A tile starts at its index times 512, and its width is whatever remains up to the edge. For
// example, tile 2 of 1250 starts at 1024 and is 226 wide. An index outside the grid returns false.
TEST(TilePyramid, TileRectsCutAtTheEdges) {
  struct Case {
    PyramidLevel level;
    int tx, ty;
    bool ok;
    int x, y, w, h;
  };
  const Case cases[] = {
      {{1250, 1250, 3, 3}, 0, 0, true, 0, 0, 512, 512},
      {{1250, 1250, 3, 3}, 1, 2, true, 512, 1024, 512, 226},
      {{1250, 1250, 3, 3}, 2, 2, true, 1024, 1024, 226, 226},
      {{1250, 1250, 3, 3}, 3, 0, false, 0, 0, 0, 0},
      {{1250, 1250, 3, 3}, -1, 0, false, 0, 0, 0, 0},
      {{513, 1, 2, 1}, 1, 0, true, 512, 0, 1, 1},  // one-pixel edge tile
      {{1, 1, 1, 1}, 0, 0, true, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level.width << "x" << c.level.height << " tile " << c.tx << "," << c.ty);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(tile_rect(c.level, c.tx, c.ty, &x, &y, &w, &h), c.ok);
    // A failed call's outputs are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

// Comparison goes first by the first field, then by the third, then by the second: {1, 9, 0} sorts
// before {1, 0, 1}.
TEST(TilePyramid, KeysOrderByLevelThenRowThenColumn) {
  EXPECT_TRUE((TileKey{0, 5, 5} < TileKey{1, 0, 0}));
  EXPECT_TRUE((TileKey{1, 9, 0} < TileKey{1, 0, 1}));
  EXPECT_TRUE((TileKey{1, 0, 1} < TileKey{1, 1, 1}));
  // The order is strict, so equal keys are not less than each other.
  EXPECT_FALSE((TileKey{1, 1, 1} < TileKey{1, 1, 1}));
}

// Pixel value = x + 1000 y, so every copied pixel says where it came from.
std::vector<uint32_t> numbered(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(x + 1000 * y);
  return px;
}

// Output pixel i takes source column rx + i × rw / dw, truncated, and rows likewise. Halving 4
// gives i = 1 → 1 × 4 / 2 = 2, so the value is 2.
TEST(TilePyramid, NearestScalerPicksSourcePixels) {
  struct Case {
    int rx, ry, rw, rh, dw, dh;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      // Halving the whole 4 x 4 source takes every other pixel from the top left.
      {0, 0, 4, 4, 2, 2, {0, 2, 2000, 2002}},
      // Doubling a 2 x 1 region repeats each pixel.
      {1, 2, 2, 1, 4, 2, {2001, 2001, 2002, 2002, 2001, 2001, 2002, 2002}},
      // 1:1 copy of an inner region.
      {2, 1, 2, 2, 2, 2, {1002, 1003, 2002, 2003}},
      // A one-pixel region fills everything.
      {3, 3, 1, 1, 3, 1, {3003, 3003, 3003}},
      // Uneven ratio: 3 columns into 2 takes columns 0 and 1 (i x 3 / 2 truncated).
      {0, 0, 3, 1, 2, 1, {0, 1}},
  };
  auto src = numbered(4, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "region " << c.rx << "," << c.ry << " " << c.rw << "x" << c.rh << " -> "
                                    << c.dw << "x" << c.dh);
    // Any pixel the scaler leaves unwritten keeps 0xdeadbeef and fails the comparison.
    std::vector<uint32_t> dst(static_cast<size_t>(c.dw) * c.dh, 0xdeadbeef);
    scale_region_nearest(reinterpret_cast<const uint8_t*>(src.data()), 4, 4, c.rx, c.ry, c.rw, c.rh,
                         reinterpret_cast<uint8_t*>(dst.data()), c.dw, c.dh);
    EXPECT_EQ(dst, c.want);
  }
}

TEST(TilePyramid, TileBlockCopiesRowsOfTheTile) {
  auto src = numbered(5, 3);
  // The expected block is rows 1–2 and columns 3–4 of the 5 × 3 source, packed row after row.
  uint8_t* block = copy_tile_block(reinterpret_cast<const uint8_t*>(src.data()), 5, 3, 1, 2, 2);
  ASSERT_NE(block, nullptr);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(block);
  EXPECT_EQ(px[0], 1003u);
  EXPECT_EQ(px[1], 1004u);
  EXPECT_EQ(px[2], 2003u);
  EXPECT_EQ(px[3], 2004u);
  std::free(block);
  // A source with zero height yields no block.
  EXPECT_EQ(copy_tile_block(reinterpret_cast<const uint8_t*>(src.data()), 5, 0, 0, 0, 1), nullptr);
}

}  // namespace
