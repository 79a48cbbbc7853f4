// The tiled display's arithmetic as tables: level choice against zoom, zoom and pan limits, the
// tiles a view needs (turned views included), first levels, and the minimap's rectangle.
#include "viewer/pipeline/tile_view_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const std::vector<PyramidLevel> k20000 = build_pyramid_levels(20000, 20000);

TEST(TileViewMath, DesiredLevelAgainstZoom) {
  const auto tall = build_pyramid_levels(1, 100000);
  ASSERT_EQ(tall.size(), 9u);
  // A 6000 x 4000 photo opened from its 2048-pixel preview: levels 6000, 3000, 1500, 750, 375
  // wide, the preview's is level 1; its longer side is within 16384.
  const auto photo = build_pyramid_levels(6000, 4000);
  struct Case {
    const char* what;
    const std::vector<PyramidLevel>* levels;
    int full, current;
    int coarsest;  // -1: none
    float zoom;
    int want;
  };
  const Case cases[] = {
      {"band bottom keeps 1250", &k20000, 20000, 4, -1, 0.4f, 4},
      {"1:1 keeps 1250", &k20000, 20000, 4, -1, 1.0f, 4},
      {"past 1:1 takes 2500", &k20000, 20000, 4, -1, 1.01f, 3},
      {"below the band takes 625", &k20000, 20000, 4, -1, 0.39f, 5},
      {"far out takes the smallest", &k20000, 20000, 4, -1, 0.05f, 6},
      {"wider than every level takes 0", &k20000, 20000, 5, -1, 40.0f, 0},
      {"no level open", &k20000, 20000, -1, -1, 0.1f, 0},
      {"16384 or less stays at 0", &k20000, 16384, 4, -1, 0.1f, 0},
      {"equal widths: the later level", &tall, 100000, 0, -1, 0.3f, 8},
      {"one-pixel levels wider than needed", &tall, 100000, 8, -1, 2.0f, 0},
      // Opened from a preview: the fitted view stays on the preview's level, zooming in leaves it.
      {"preview fitted stays", &photo, 6000, 1, 1, 0.15f, 1},
      {"preview past its 1:1 goes finer", &photo, 6000, 1, 1, 1.01f, 0},
      {"preview at full 1:1 takes 0", &photo, 6000, 1, 1, 2.0f, 0},
      {"full 1:1 keeps 0", &photo, 6000, 0, 1, 1.0f, 0},
      {"zoomed out from 0 stops at the preview's", &photo, 6000, 0, 1, 0.05f, 1},
      {"band bottom of 0 keeps it", &photo, 6000, 0, 1, 0.4f, 0},
      {"20000 preview at its 1:1 keeps 1250", &k20000, 20000, 4, 4, 1.0f, 4},
      {"20000 preview zoomed in takes 2500", &k20000, 20000, 4, 4, 1.5f, 3},
      {"20000 preview zoomed out stays", &k20000, 20000, 4, 4, 0.1f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tile_desired_level(*c.levels, c.current, c.coarsest, c.full, c.full, c.zoom), c.want);
  }
}

TEST(TileViewMath, ZoomLimits) {
  const TileViewGeometry g{800, 600, 1250, 625, 0};
  EXPECT_FLOAT_EQ(tile_min_zoom(g), 0.1536f);
  struct Case {
    float zoom;
    bool active;
    float want;
  };
  const Case cases[] = {
      {0.01f, true, 0.1536f}, {0.5f, true, 0.5f}, {100.0f, true, 32.0f}, {100.0f, false, 100.0f}, {32.0f, true, 32.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_FLOAT_EQ(tile_clamp_zoom(g, c.zoom, c.active, 20000, 10000), c.want);
  }
  // The maximum is never below the shown level's 1:1.
  EXPECT_FLOAT_EQ(tile_clamp_zoom({800, 600, 1250, 625, 0}, 5.0f, true, 1250, 625), 2.0f);
  EXPECT_FLOAT_EQ(tile_clamp_zoom({800, 600, 1250, 625, 0}, 5.0f, true, 600, 300), 1.0f);
  // Unusable sizes: 0.05.
  EXPECT_FLOAT_EQ(tile_min_zoom({1, 600, 1250, 625, 0}), 0.05f);
  EXPECT_FLOAT_EQ(tile_min_zoom({800, 600, 0, 625, 0}), 0.05f);
  // A big view: 12 % of the side beats 96.
  EXPECT_FLOAT_EQ(tile_min_zoom({2000, 1000, 1000, 1000, 0}), 0.24f);
}

TEST(TileViewMath, FitNeverEnlargesAndTakesTheSmallerRatio) {
  EXPECT_FLOAT_EQ(tile_fit_zoom({800, 600, 400, 300, 0}), 1.0f);
  EXPECT_FLOAT_EQ(tile_fit_zoom({800, 600, 800, 600, 0}), 1.0f);
  EXPECT_FLOAT_EQ(tile_fit_zoom({800, 600, 1600, 600, 0}), 0.5f);
  EXPECT_FLOAT_EQ(tile_fit_zoom({800, 600, 400, 1200, 0}), 0.5f);
  EXPECT_FLOAT_EQ(tile_fit_zoom({1022, 682, 1920, 1280, 0}), 1022.0f / 1920.0f);
  // A tiled level's zoom fits the full picture and stops at its 1:1: a 1000-wide level of a
  // 3000-wide picture in a 4000-wide view fits at 3, not at the view's 4.
  EXPECT_FLOAT_EQ(tile_fit_zoom({4000, 4000, 1000, 500, 0}, 3000, 1500), 3.0f);
  EXPECT_FLOAT_EQ(tile_fit_zoom({800, 600, 1000, 500, 0}, 3000, 1500), 0.8f);
  // The fit area a frame line leaves, not the whole view.
  TileViewGeometry g{1024, 696, 1200, 800, 0};
  g.fitWidth = 1022;
  EXPECT_FLOAT_EQ(tile_fit_zoom(g), 1022.0f / 1200.0f);
  EXPECT_EQ(tile_fit_zoom({1, 600, 100, 100, 0}), 0.0f);
}

// Whatever the picture's shape and the screen's scale, the fit shows the whole picture inside the
// view's device pixels, fills it on one axis (or shows the picture at 1:1), and the zoom limits
// leave it alone: the least zoom never lies above it.
TEST(TileViewMath, ExtremeShapesFitWholeAtEveryScale) {
  const int sizes[][2] = {{1, 4000},   {300, 3000}, {4000, 1},  {30000, 200}, {500, 3000},
                          {4000, 40},  {2, 3000},   {1200, 800}, {50, 50},     {20000, 5000}};
  // The main window's image view at 100 % and at 150 % (a 1534-pixel client is 1022.67 DIPs),
  // with and without the frame line's pixel on each side.
  struct View {
    float w, h, fitW;
    double scale;
  } views[] = {{1024, 696, 0, 1.0}, {1024, 696, 1022, 1.0}, {1024, 696, 0, 1.5}, {1024, 696, 1024 - 4 / 3.0f, 1.5},
               {1534 / 1.5f, 1047 / 1.5f, 0, 1.5}, {1280, 740, 0, 1.25}, {640, 400, 0, 2.0}};
  for (const View& v : views) {
    for (const auto& sz : sizes) {
      SCOPED_TRACE(testing::Message() << sz[0] << "x" << sz[1] << " in " << v.w << "x" << v.h << " fit width "
                                      << v.fitW << " at " << v.scale);
      TileViewGeometry g{v.w, v.h, sz[0], sz[1], 0};
      g.fitWidth = v.fitW;
      g.pixelsPerDip = v.scale;
      const float f = tile_fit_zoom(g);
      ASSERT_GT(f, 0.0f);
      EXPECT_LE(f, 1.0f);
      const double aw = std::floor((v.fitW > 0 ? v.fitW : v.w) * v.scale + 1e-3);
      const double ah = std::floor(v.h * v.scale + 1e-3);
      const double dw = double(f) * sz[0] * v.scale, dh = double(f) * sz[1] * v.scale;
      EXPECT_LE(dw, aw);
      EXPECT_LE(dh, ah);
      EXPECT_TRUE(f == 1.0f || dw > aw - 0.01 || dh > ah - 0.01) << dw << " x " << dh;
      EXPECT_LE(tile_min_zoom(g), f);
      EXPECT_FLOAT_EQ(tile_clamp_zoom(g, f, false, 0, 0), f);
      // Opened as a pyramid whose level is a quarter of the picture: the same picture on screen.
      TileViewGeometry level = g;
      level.imageWidth = std::max(1, sz[0] / 4);
      level.imageHeight = std::max(1, sz[1] / 4);
      const float lf = tile_fit_zoom(level, sz[0], sz[1]);
      ASSERT_GT(lf, 0.0f);
      EXPECT_LE(double(lf) * level.imageWidth * v.scale, aw);
      EXPECT_LE(double(lf) * level.imageHeight * v.scale, ah);
      EXPECT_LE(tile_min_zoom(level, sz[0], sz[1]), lf);
      EXPECT_FLOAT_EQ(tile_clamp_zoom(level, lf, true, sz[0], sz[1]), lf);
    }
  }
}

TEST(TileViewMath, PanLimits) {
  struct Case {
    TileViewGeometry g;
    float zoom, px, py, wantX, wantY;
  };
  const Case cases[] = {
      {{800, 600, 1250, 1250, 0}, 1.0f, 500, -500, 225, -325},
      {{800, 600, 1250, 1250, 0}, 1.0f, 100, 100, 100, 100},
      {{800, 600, 100, 100, 0}, 1.0f, 500, -500, 350, -250},  // smaller than the view: same limit
      {{800, 600, 1250, 1250, 0}, 0.0f, 5, 5, 0, 0},
      {{1, 600, 1250, 1250, 0}, 1.0f, 5, 5, 0, 0},
  };
  for (const auto& c : cases) {
    float x = c.px, y = c.py;
    tile_clamp_pan(c.g, c.zoom, &x, &y);
    EXPECT_FLOAT_EQ(x, c.wantX);
    EXPECT_FLOAT_EQ(y, c.wantY);
  }
}

TEST(TileViewMath, VisibleTilesReachHalfAViewBeyondEachEdge) {
  struct Case {
    const char* what;
    int level;
    TileViewGeometry g;
    float zoom, px, py;
    TileRange want;
  };
  const Case cases[] = {
      // Level 0 shown at 1:1 in 800 x 600: pixels 9200..10800 across, 9400..10600 down.
      {"level 0 centre", 0, {800, 600, 20000, 20000, 0}, 1.0f, 0, 0, {17, 18, 22, 21}},
      // The same view asking for the next level (half the pixels).
      {"level 1 of a level-0 view", 1, {800, 600, 20000, 20000, 0}, 1.0f, 0, 0, {8, 9, 11, 11}},
      // Panned so the view centre sits 1000 pixels left of the image centre.
      {"panned", 0, {800, 600, 20000, 20000, 0}, 1.0f, 1000, 0, {16, 18, 20, 21}},
      // The top-left corner: clamped at 0.
      {"corner", 0, {800, 600, 20000, 20000, 0}, 1.0f, 9600, 9700, {0, 0, 3, 2}},
      // Zoomed out far: the whole level.
      {"whole", 4, {800, 600, 1250, 1250, 0}, 0.5f, 0, 0, {0, 0, 3, 3}},
      // Turned a quarter: the view is 600 wide and 800 high in the image's own frame.
      {"turned 90", 0, {800, 600, 20000, 20000, 90}, 1.0f, 0, 0, {18, 17, 21, 22}},
      // Turned 90 with the image centre 1000 DIPs right of the view centre: the view centre lies
      // 1000 pixels below the image centre in the image's frame.
      {"turned 90 panned", 0, {800, 600, 20000, 20000, 90}, 1.0f, 1000, 0, {18, 19, 21, 24}},
      {"turned 180 panned", 0, {800, 600, 20000, 20000, 180}, 1.0f, 1000, 0, {19, 18, 24, 21}},
      {"unusable view", 2, {0, 600, 5000, 5000, 0}, 1.0f, 0, 0, {0, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TileRange r = tile_visible_range(k20000[c.level], c.g, c.zoom, c.px, c.py);
    EXPECT_EQ(r.c0, c.want.c0);
    EXPECT_EQ(r.r0, c.want.r0);
    EXPECT_EQ(r.c1, c.want.c1);
    EXPECT_EQ(r.r1, c.want.r1);
  }
  EXPECT_EQ(tile_widen_range({0, 3, 40, 5}, k20000[0]), (TileRange{0, 2, 40, 6}));
  EXPECT_EQ(tile_widen_range({17, 18, 22, 21}, k20000[0]), (TileRange{16, 17, 23, 22}));
}

TEST(TileViewMath, ShownTilesAreThoseUnderTheViewAlone) {
  struct Case {
    const char* what;
    TileViewGeometry g;
    float zoom, px, py;
    TileRange want;
  };
  const Case cases[] = {
      // Level 0 at 1:1 in 800 x 600: pixels 9600..10400 across, 9700..10300 down.
      {"centre", {800, 600, 20000, 20000, 0}, 1.0f, 0, 0, {18, 18, 21, 21}},
      // Edges on tile boundaries take no tile beyond: pixels 9728..10240 across.
      {"aligned", {512, 512, 20000, 20000, 0}, 1.0f, 16, 16, {19, 19, 20, 20}},
      {"turned 90", {800, 600, 20000, 20000, 90}, 1.0f, 0, 0, {18, 18, 21, 21}},
      {"unusable view", {0, 600, 20000, 20000, 0}, 1.0f, 0, 0, {0, 0, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tile_shown_range(k20000[0], c.g, c.zoom, c.px, c.py), c.want);
    const TileRange around = tile_visible_range(k20000[0], c.g, c.zoom, c.px, c.py);
    EXPECT_TRUE(tile_range_holds(around, c.want.c0, c.want.r0));
    EXPECT_TRUE(tile_range_holds(around, c.want.c1 - 1, c.want.r1 - 1));
  }
}

TEST(TileViewMath, FirstLevels) {
  struct Case {
    int w, h;
    float vw, vh;
    int want;
  };
  const Case cases[] = {
      {20000, 20000, 1200, 800, 4},  // 1250 x 1250
      {16000, 9000, 1200, 800, 0},   // shown whole
      {40000, 40000, 1920, 1080, 4}, // 2500 x 2500
      {30000, 20000, 1200, 800, 4},  // 1875 x 1250
      {20000, 600, 1200, 800, 4},    // no level is 1200 high: by the longer side, 1250 x 38
      {20000, 200, 640, 480, 4},     // 1250 x 13, where level 0 would be wider than a bitmap
      {200, 20000, 0, 0, 5},         // no view yet: 7 x 625
      {20000, 20000, 100, 100, 5},   // at least 512: 625
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(tile_first_level(build_pyramid_levels(c.w, c.h), c.w, c.h, c.vw, c.vh), c.want);
  }
}

TEST(TileViewMath, PreviewLevels) {
  struct Case {
    int w, h, pw, ph, want;
  };
  const Case cases[] = {
      {6000, 4000, 2048, 1365, 1},  // 3000 x 2000
      {4000, 3000, 2048, 1536, 0},  // level 1 (2000 x 1500) is smaller than the preview
      {20000, 20000, 0, 0, 6},      // no preview, above 16384: the last level
      {10000, 8000, 0, 0, 0},       // no preview, up to 16384: level 0
      {20000, 20000, 10, 10, 6},    // a tiny preview: the smallest level covers it
      {4000, 3000, 5000, 100, 3},   // nothing covers it: the last level
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " preview " << c.pw << "x" << c.ph);
    EXPECT_EQ(tile_preview_level(build_pyramid_levels(c.w, c.h), c.w, c.h, c.pw, c.ph), c.want);
  }
}

TEST(TileViewMath, ViewportInImageForTheMinimap) {
  TileViewportInfo info;
  ASSERT_TRUE(tile_viewport_in_image({800, 600, 1250, 1250, 0}, 20000, 20000, 1.0f, 0, 0, &info));
  EXPECT_EQ(info.fullWidth, 20000);
  EXPECT_FLOAT_EQ(info.x0, 3600);
  EXPECT_FLOAT_EQ(info.x1, 16400);
  EXPECT_FLOAT_EQ(info.y0, 5200);
  EXPECT_FLOAT_EQ(info.y1, 14800);
  // Panned to the corner and beyond: clamped to the image.
  ASSERT_TRUE(tile_viewport_in_image({800, 600, 1250, 1250, 0}, 20000, 20000, 1.0f, 600, 600, &info));
  EXPECT_FLOAT_EQ(info.x0, 0);
  EXPECT_FLOAT_EQ(info.y0, 0);
  EXPECT_FLOAT_EQ(info.x1, (25 + 400) * 16.0f);
  // Turned: sizes as shown.
  ASSERT_TRUE(tile_viewport_in_image({800, 600, 625, 1250, 90}, 20000, 10000, 1.0f, 0, 0, &info));
  EXPECT_EQ(info.fullWidth, 10000);
  EXPECT_EQ(info.fullHeight, 20000);
  EXPECT_FLOAT_EQ(info.x0, 0);
  EXPECT_FLOAT_EQ(info.y0, (625 - 300) * 16.0f);
  // Unusable: not valid, zoom 1.
  EXPECT_FALSE(tile_viewport_in_image({800, 600, 1250, 1250, 0}, 20000, 20000, 1e-7f, 0, 0, &info));
  EXPECT_FALSE(info.valid);
  EXPECT_FLOAT_EQ(info.zoom, 1.0f);
  EXPECT_FALSE(tile_viewport_in_image({1, 600, 1250, 1250, 0}, 20000, 20000, 1, 0, 0, &info));
}

TEST(TileViewMath, CentringAndItsRoundTrip) {
  const TileViewGeometry g{800, 600, 1250, 1250, 0};
  struct Case {
    float x, y, wantX, wantY;
  };
  const Case cases[] = {
      {10000, 10000, 0, 0},
      {0, 0, 225, 325},          // clamped to the pan limits
      {12000, 9000, -125, 62.5f},
      {-50, 99999, 225, -325},   // points outside the picture are clamped first
  };
  for (const auto& c : cases) {
    float px = 0, py = 0;
    ASSERT_TRUE(tile_center_pan(g, 20000, 20000, 1.0f, c.x, c.y, &px, &py));
    EXPECT_FLOAT_EQ(px, c.wantX);
    EXPECT_FLOAT_EQ(py, c.wantY);
  }
  // Centring on a point puts the rectangle's centre there.
  float px = 0, py = 0;
  ASSERT_TRUE(tile_center_pan(g, 20000, 20000, 1.0f, 12000, 9000, &px, &py));
  TileViewportInfo info;
  ASSERT_TRUE(tile_viewport_in_image(g, 20000, 20000, 1.0f, px, py, &info));
  EXPECT_FLOAT_EQ((info.x0 + info.x1) / 2, 12000);
  EXPECT_FLOAT_EQ((info.y0 + info.y1) / 2, 9000);
  EXPECT_FALSE(tile_center_pan({800, 600, 0, 0, 0}, 20000, 20000, 1.0f, 0, 0, &px, &py));
}

TEST(TileViewMath, LevelSwitchKeepsThePointUnderTheCentre) {
  struct Case {
    int rotation;
    float px, py, wantX, wantY;
  };
  const Case cases[] = {
      {0, 100, -50, 400, -200},
      {90, 100, -50, 400, -200},  // twice the level, so twice the pan, in any frame
      {180, 30, 20, 120, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    float x = 0, y = 0;
    tile_switch_pan(k20000[4], k20000[3], 20000, 20000, c.rotation, 0.8f, c.px, c.py, 1.6f, &x, &y);
    EXPECT_NEAR(x, c.wantX, 1e-3);
    EXPECT_NEAR(y, c.wantY, 1e-3);
  }
  // A non-square image turned 90: the pan's screen x follows the image's height axis.
  const auto lv = build_pyramid_levels(40000, 20000);
  float x = 0, y = 0;
  tile_switch_pan(lv[5], lv[4], 40000, 20000, 90, 1.0f, 100, 0, 1.0f, &x, &y);
  EXPECT_NEAR(x, 200, 1e-2);
  EXPECT_NEAR(y, 0, 1e-2);
}

}  // namespace
