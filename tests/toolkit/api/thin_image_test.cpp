// Pictures thinner than a pixel once fitted, through bexa-ui.dll as a program shows them: long
// thin images (2 x 3000, 3000 x 2, 4 x 3000, 1 x 4000, turned too) fitted into a real window, in
// the Direct2D view, in the view over image sources and as tiled images (preview alone, and tiles
// over it), each checked in the window's own screenshot: the picture's colour shows as a line of
// one device pixel along the whole length the picture takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/toolkit/api/api_test_util.h"
#include "toolkit/api/ui_api.h"

namespace {

using apitest::Png;

constexpr int kViewW = 400, kViewH = 300;

struct Shape {
  const char* name;
  int width, height, rotation;
};

const Shape kShapes[] = {
    {"2 x 3000", 2, 3000, 0},          {"3000 x 2", 3000, 2, 0},
    {"4 x 3000", 4, 3000, 0},          {"1 x 4000", 1, 4000, 0},
    {"2 x 3000 turned 90", 2, 3000, 90}, {"3000 x 2 turned 270", 3000, 2, 270},
    {"1 x 4000 turned 180", 1, 4000, 180},
};

// Where the picture's colour shows in a frame: how many pixels, and the columns and rows they
// take.
struct Found {
  int count = 0;
  int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1;
};

Found Find(const Png& frame, int r, int g, int b) {
  Found f;
  for (UINT y = 0; y < frame.height; ++y)
    for (UINT x = 0; x < frame.width; ++x) {
      const auto p = frame.At(x, y);
      if (std::abs(p[2] - r) > 40 || std::abs(p[1] - g) > 40 || std::abs(p[0] - b) > 40) continue;
      ++f.count;
      f.x0 = std::min(f.x0, int(x));
      f.x1 = std::max(f.x1, int(x));
      f.y0 = std::min(f.y0, int(y));
      f.y1 = std::max(f.y1, int(y));
    }
  return f;
}

// The fitted picture of an image displayed as w x h in the whole view: a line one pixel thick
// along the long side, as long as the long side at that zoom (or the view), in the colour given.
void ExpectLine(const Png& frame, float zoom, int displayedW, int displayedH, int r, int g, int b) {
  ASSERT_EQ(frame.width, UINT(kViewW));
  ASSERT_EQ(frame.height, UINT(kViewH));
  const Found f = Find(frame, r, g, b);
  ASSERT_GT(f.count, 0) << "the picture is not drawn at all";
  const bool tall = displayedH > displayedW;
  const int across = tall ? f.x1 - f.x0 + 1 : f.y1 - f.y0 + 1;
  const int along = tall ? f.y1 - f.y0 + 1 : f.x1 - f.x0 + 1;
  // The view's least zoom may keep a very long picture larger than the view, which then clips it.
  const float length = std::min(zoom * float(tall ? displayedH : displayedW), float(tall ? kViewH : kViewW));
  EXPECT_LE(across, 2) << "a line, not a band";
  EXPECT_NEAR(float(along), length, 2.0f);
  EXPECT_GE(float(f.count), length - 2) << "the whole length shows";
  // Where the picture lies: through the view's centre.
  const int mid = tall ? (f.x0 + f.x1) / 2 : (f.y0 + f.y1) / 2;
  EXPECT_NEAR(mid, (tall ? kViewW : kViewH) / 2, 1);
}

class ThinImageTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    window = Open(apitest::Desc(kViewW, kViewH));
    ASSERT_NE(window, 0u);
  }
  // `view` as the window's whole content, laid out, so that a fit knows the view's size.
  void Place(uint64_t view) {
    ui_window_set_root(window, view);
    ui_window_prepare_rt(window);
    ui_window_relayout(window);
  }
  bool Shot(Png& frame, const std::string& name) {
    ui_window_show_immediate(window);
    ui_window_invalidate(window);
    UpdateWindow(ui_window_hwnd(window));
    std::wstring file(name.begin(), name.end());
    for (wchar_t& c : file)
      if (c == L' ') c = L'_';
    return apitest::Frame(window, frame, (L"thin_" + file + L".png").c_str());
  }

  uint64_t window = 0;
};

TEST_F(ThinImageTest, FittedThinBitmapsShowALineOfOnePixelInTheDirect2DView) {
  const uint64_t view = ui_image_view();
  Place(view);
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> red = testsupport::SolidBgra(s.width, s.height, 0, 0, 255);
    ui_image_set_pixels(view, window, red.data(), s.width, s.height, 0);
    ui_image_set_rotation(view, s.rotation);
    ui_image_fit(view);
    const float zoom = ui_image_get_zoom(view);
    ASSERT_LT(zoom * float(std::min(ui_image_width(view), ui_image_height(view))), 1.0f) << "thinner than a pixel";
    Png frame;
    ASSERT_TRUE(Shot(frame, std::string("d2d_") + s.name));
    ExpectLine(frame, zoom, ui_image_width(view), ui_image_height(view), 255, 0, 0);
  }
}

TEST_F(ThinImageTest, FittedThinBitmapsShowALineOfOnePixelInTheViewOverImageSources) {
  const uint64_t view = ui_image_view_plus();
  Place(view);
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> blue = testsupport::SolidBgra(s.width, s.height, 255, 0, 0);
    ui_image_view_plus_set_pixels(view, window, blue.data(), s.width, s.height, 0);
    ui_image_view_plus_set_rotation(view, s.rotation);
    ui_image_view_plus_fit(view);
    const float zoom = ui_image_view_plus_get_zoom(view);
    Png frame;
    ASSERT_TRUE(Shot(frame, std::string("plus_") + s.name));
    ExpectLine(frame, zoom, ui_image_view_plus_width(view), ui_image_view_plus_height(view), 0, 0, 255);
  }
}

// A thin image shown tiled (as one too tall for a bitmap is): first the preview alone, then the
// tiles over it, upright and turned. A dozen tiles are enough to show each drawn thinner than a
// pixel.
TEST_F(ThinImageTest, FittedThinTiledImagesShowTheirPreviewAndTheirTilesAsALine) {
  constexpr int kW = 2, kH = 6000, kTile = 512;
  const uint64_t view = ui_image_view();
  Place(view);
  const std::vector<uint8_t> green = testsupport::SolidBgra(1, 1024, 0, 255, 0);
  const std::vector<uint8_t> red = testsupport::SolidBgra(kW, kTile, 0, 0, 255);
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    ui_image_set_tiled(view, window, kW, kH, kTile);
    ui_image_set_tile_preview(view, window, green.data(), 1, 1024, 0);
    ui_image_set_rotation(view, rotation);
    ui_image_fit(view);
    const float zoom = ui_image_get_zoom(view);
    const int dw = ui_image_width(view), dh = ui_image_height(view);
    ASSERT_LT(zoom * float(kW), 1.0f) << "thinner than a pixel";
    Png frame;
    ASSERT_TRUE(Shot(frame, "tiled_preview_" + std::to_string(rotation)));
    {
      SCOPED_TRACE("preview");
      ExpectLine(frame, zoom, dw, dh, 0, 255, 0);
    }
    for (int row = 0; row * kTile < kH; ++row)
      ui_image_set_tile(view, window, 0, row, red.data(), kW, std::min(kTile, kH - row * kTile), 0);
    ASSERT_TRUE(Shot(frame, "tiled_tiles_" + std::to_string(rotation)));
    {
      SCOPED_TRACE("tiles");
      ExpectLine(frame, zoom, dw, dh, 255, 0, 0);
    }
  }
}

}  // namespace
