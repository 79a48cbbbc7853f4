// Cutting and scaling regions of a held image (also built natively).
#include "viewer/pipeline/source_region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Freed {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, Freed>;

// Each pixel's bytes name its column and row, so any misplaced read shows.
std::vector<uint8_t> coordinates(int width, int height) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &p[(size_t(y) * width + x) * 4];
      q[0] = uint8_t(x);
      q[1] = uint8_t(y);
      q[2] = uint8_t(x + y);
      q[3] = 255;
    }
  }
  return p;
}

TEST(SourceRegion, SameSizeCopiesTheClippedRows) {
  const auto img = coordinates(10, 8);
  Block out(extract_region_bgra(img.data(), 10, 8, 3, 2, 4, 5, 4, 5));
  ASSERT_TRUE(out);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(out.get()[(r * 4 + c) * 4 + 0], 3 + c);
      EXPECT_EQ(out.get()[(r * 4 + c) * 4 + 1], 2 + r);
    }
  }
  // Clipped at the edges: (-2, -1, 5, 4) keeps 3 x 3 pixels from the corner.
  Block clipped(extract_region_bgra(img.data(), 10, 8, -2, -1, 5, 4, 3, 3));
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped.get()[0], 0);
  EXPECT_EQ(clipped.get()[(2 * 3 + 2) * 4 + 0], 2);
  EXPECT_EQ(clipped.get()[(2 * 3 + 2) * 4 + 1], 2);
}

TEST(SourceRegion, HalvingAveragesTwoByTwoBoxes) {
  const auto img = coordinates(8, 6);
  Block out(extract_region_bgra(img.data(), 8, 6, 0, 0, 8, 6, 4, 3));
  ASSERT_TRUE(out);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint8_t* p = out.get() + (r * 4 + c) * 4;
      EXPECT_EQ(p[0], (2 * c + 2 * c + 1) / 2);  // integer mean of columns 2c, 2c+1
      EXPECT_EQ(p[1], (4 * r + 1) / 2);
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(SourceRegion, EnlargingRepeatsEachSourceColumn) {
  // 512 output columns from the last 100 columns of a 16100-wide strip: every output column
  // covers at least one source column, in order, and all 100 are used.
  const int width = 16100, height = 2;
  std::vector<uint8_t> img(size_t(width) * height * 4);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) img[(size_t(y) * width + x) * 4] = uint8_t(x % 251);
  }
  Block out(extract_region_bgra(img.data(), width, height, 16000, 0, 512, 512, 512, 512));
  ASSERT_TRUE(out);
  int distinct = 1;
  for (int c = 1; c < 512; ++c) {
    const int prev = out.get()[(c - 1) * 4], cur = out.get()[c * 4];
    if (cur != prev) {
      ++distinct;
      EXPECT_EQ(cur, (prev + 1) % 251);
    }
  }
  EXPECT_EQ(distinct, 100);
  EXPECT_EQ(out.get()[0], 16000 % 251);
  // Rows past the image repeat its last row.
  EXPECT_EQ(out.get()[size_t(511) * 512 * 4], 16000 % 251);
}

TEST(SourceRegion, OneOutputPixelOfAWideBoxIsItsMean) {
  // 4200 x 4200 white: the box's sums (4.5e9) do not fit 32 bits.
  const int width = 4200, height = 4200;
  std::vector<uint8_t> img(size_t(width) * height * 4, 255);
  Block out(extract_region_bgra(img.data(), width, height, 0, 0, width, height, 1, 1));
  ASSERT_TRUE(out);
  EXPECT_EQ(out.get()[0], 255);
  EXPECT_EQ(out.get()[3], 255);
  for (size_t i = 0; i < img.size() / 2; ++i) img[i] = 0;  // top half black
  out.reset(extract_region_bgra(img.data(), width, height, 0, 0, width, height, 1, 1));
  ASSERT_TRUE(out);
  EXPECT_EQ(out.get()[0], 127);
}

TEST(SourceRegion, NothingOutsideOrEmpty) {
  const auto img = coordinates(4, 4);
  EXPECT_EQ(extract_region_bgra(img.data(), 4, 4, 4, 0, 2, 2, 2, 2), nullptr);
  EXPECT_EQ(extract_region_bgra(img.data(), 4, 4, -3, 0, 3, 2, 2, 2), nullptr);
  EXPECT_EQ(extract_region_bgra(img.data(), 4, 4, 0, 0, 0, 2, 2, 2), nullptr);
  EXPECT_EQ(extract_region_bgra(img.data(), 4, 4, 0, 0, 2, 2, 0, 2), nullptr);
  EXPECT_EQ(extract_region_bgra(nullptr, 4, 4, 0, 0, 2, 2, 2, 2), nullptr);
  EXPECT_EQ(extract_region_bgra(img.data(), 0, 4, 0, 0, 2, 2, 2, 2), nullptr);
  // A request reaching past int range is clipped, not wrapped.
  Block clipped(extract_region_bgra(img.data(), 4, 4, 2, 2, 0x7FFFFFFF, 0x7FFFFFFF, 2, 2));
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped.get()[0], 2);
}

}  // namespace
