// The progressive canvas's strip copy and the preview reduction, on plain buffers.
// Windows-free (also built natively).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "viewer/pipeline/pixel_math.h"

namespace {

// A strip whose every pixel names its own source row and column.
std::vector<uint8_t> numbered_strip(int width, int height, int firstRow) {
  std::vector<uint8_t> px(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(x >> 8);
      p[2] = uint8_t(firstRow + y);
      p[3] = uint8_t((firstRow + y) >> 8);
    }
  return px;
}

int row_of(const std::vector<uint8_t>& canvas, int cw, int x, int y) {
  const uint8_t* p = &canvas[(size_t(y) * cw + x) * 4];
  return p[2] | (p[3] << 8);
}

TEST(ProgressiveCanvasMath, LastStripIsCutAtTheBottom) {
  const int cw = 8, ch = 4000;
  std::vector<uint8_t> canvas(size_t(cw) * ch * 4, 0);
  const auto strip = numbered_strip(cw, 512, 3840);
  const pixmath::Rect r = pixmath::blit_strip(canvas.data(), cw, ch, 0, 3840, strip.data(), cw, 512, 0);
  EXPECT_EQ(r.y1 - r.y0, 160);
  EXPECT_EQ(row_of(canvas, cw, 3, 3999), 3999);
  EXPECT_EQ(row_of(canvas, cw, 0, 3839), 0);  // untouched above
}

TEST(ProgressiveCanvasMath, WideStripIsCutAtTheRightEdgeAndOffsetStripsKeepTheirColumns) {
  const int cw = 10, ch = 4;
  std::vector<uint8_t> canvas(size_t(cw) * ch * 4, 0);
  const auto strip = numbered_strip(16, 2, 0);
  pixmath::Rect r = pixmath::blit_strip(canvas.data(), cw, ch, -3, 1, strip.data(), 16, 2, 16 * 4);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(canvas[(size_t(1) * cw + 0) * 4], 3);  // canvas column 0 is strip column 3
  EXPECT_EQ(canvas[(size_t(2) * cw + 9) * 4], 12);
  // Entirely outside, or at a position whose far edge would overflow: nothing.
  EXPECT_TRUE(pixmath::blit_strip(canvas.data(), cw, ch, 0, 4, strip.data(), 16, 2, 0).empty());
  EXPECT_TRUE(pixmath::blit_strip(canvas.data(), cw, ch, INT_MAX - 1, 0, strip.data(), 16, 2, 0).empty());
  EXPECT_TRUE(pixmath::blit_strip(canvas.data(), cw, ch, 0, 0, nullptr, 16, 2, 0).empty());
}

TEST(ProgressiveCanvasMath, StripsInAnyOrderFillTheWholeCanvas) {
  const int cw = 6, ch = 40, rows = 8;
  std::vector<uint8_t> canvas(size_t(cw) * ch * 4, 0);
  for (int first : {32, 0, 16, 8, 24}) {
    const auto strip = numbered_strip(cw, rows, first);
    pixmath::blit_strip(canvas.data(), cw, ch, 0, first, strip.data(), cw, rows, 0);
  }
  for (int y = 0; y < ch; ++y) EXPECT_EQ(row_of(canvas, cw, 5, y), y) << y;
}

TEST(PreviewMath, SizesFollowTheLongerSide) {
  struct Case {
    int w, h, pw, ph;
  } cases[] = {{6000, 4000, 2048, 1365}, {4000, 6000, 1365, 2048}, {3000, 1, 2048, 1},
               {2048, 100, 2048, 100}, {2049, 2049, 2048, 2048}, {100000, 10, 2048, 1}};
  for (const Case& c : cases) {
    int pw = 0, ph = 0;
    pixmath::preview_size(c.w, c.h, 2048, &pw, &ph);
    EXPECT_EQ(pw, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(ph, c.ph) << c.w << "x" << c.h;
  }
}

TEST(PreviewMath, BandsOfRowsMakeTheWholeImage) {
  const int w = 300, h = 200, pw = 137, ph = 91;
  std::vector<uint8_t> src(size_t(w) * h * 4);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 31 + i / 997);
  const double scale = double(pw) / w;
  std::vector<uint8_t> whole(size_t(pw) * ph * 4, 0), banded(whole.size(), 0);
  pixmath::downscale_nearest(src.data(), w, h, whole.data(), pw, ph, scale);
  for (int b = 0; b < 3; ++b)  // out of order, as threads finish
    pixmath::downscale_nearest_rows(src.data(), w, h, banded.data(), pw, ph, scale, ph * ((b + 1) % 3) / 3,
                                    ph * ((b + 1) % 3 + 1) / 3);
  EXPECT_EQ(banded, whole);
  // A band reaching past the image writes only the rows that exist.
  std::vector<uint8_t> edge(whole.size() + 16, 0xEE);
  pixmath::downscale_nearest_rows(src.data(), w, h, edge.data(), pw, ph, scale, -5, ph + 5);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), edge.begin()));
  EXPECT_EQ(edge.back(), 0xEE);
}

TEST(PreviewMath, ReducedReadStillCoversTheFittedView) {
  struct Case {
    int w, h, vw, vh, factor;
  } cases[] = {
      {6000, 4000, 1024, 700, 4},   // fitted 1024 x 683: a quarter (1500 x 1000) covers it, an eighth not
      {6000, 4000, 1920, 1080, 2},  // fitted 1620 x 1080: half (3000 x 2000)
      {6000, 4000, 3840, 2160, 1},  // fitted 3240 x 2160: no reduction covers it
      {6000, 4000, 500, 300, 8},    // the largest factor the format allows
      {6003, 4000, 1501, 1001, 2},  // a quarter (1500 x 1000) falls short of the fitted 1501 x 1001
      {800, 600, 1024, 700, 1},     // fits already: shown at full size
      {4000, 6000, 1024, 700, 8},   // portrait, fitted 467 x 700: an eighth is 500 x 750
      {6000, 4000, 0, 700, 1},      // view size unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixmath::reduced_read_factor(c.w, c.h, c.vw, c.vh, 8), c.factor)
        << c.w << "x" << c.h << " in " << c.vw << "x" << c.vh;
  EXPECT_EQ(pixmath::reduced_read_factor(6000, 4000, 500, 300, 4), 4);
  // The portrait photo above, turned, fits the view as 683 x 1024: an eighth no longer covers it,
  // a quarter (1000 x 1500) does; the order of the view's sides does not matter.
  EXPECT_EQ(pixmath::reduced_factor_either_way(4000, 6000, 1024, 700, 8), 4);
  EXPECT_EQ(pixmath::reduced_factor_either_way(4000, 6000, 700, 1024, 8), 4);
}

TEST(PreviewMath, NearestNeighbourReadsTruncatedSourcePositions) {
  const int w = 6000, h = 3;
  std::vector<uint8_t> src(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = uint32_t(y) << 16 | uint32_t(x);
      std::memcpy(&src[(size_t(y) * w + x) * 4], &v, 4);
    }
  int pw = 0, ph = 0;
  pixmath::preview_size(w, h, 2048, &pw, &ph);
  ASSERT_EQ(pw, 2048);
  ASSERT_EQ(ph, 1);
  std::vector<uint8_t> dst(size_t(pw) * ph * 4);
  const double scale = pixmath::preview_scale(w, h, 2048);
  pixmath::downscale_nearest(src.data(), w, h, dst.data(), pw, ph, scale);
  for (int x : {0, 1, 1000, 2047}) {
    uint32_t v;
    std::memcpy(&v, &dst[size_t(x) * 4], 4);
    EXPECT_EQ(v & 0xFFFF, uint32_t(std::min(w - 1, int(x / scale)))) << x;
    EXPECT_EQ(v >> 16, 0u);
  }
}

}  // namespace
