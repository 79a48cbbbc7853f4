// The minimap's arithmetic as tables: box placement, picture rectangle, hit zones, point mapping,
// the drawn view rectangle, ordinary-image pans and the small and turned picture copies.
#include "viewer/app/main/minimap_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TileViewportInfo info_of(int w, int h, float x0, float y0, float x1, float y1, float zoom = 1) {
  TileViewportInfo i;
  i.valid = true;
  i.fullWidth = w;
  i.fullHeight = h;
  i.zoom = zoom;
  i.x0 = x0;
  i.y0 = y0;
  i.x1 = x1;
  i.y1 = y1;
  return i;
}

// Each panel and offset case is checked against a 192 x 148 box. It rests 8 DIPs in from the
// panel's right and bottom edges, so {0,40,1000,740} gives right 992 and bottom 732. It is then
// clamped into the panel, with the left and top edges winning when the panel is too small.
TEST(MinimapGeometry, BoxSitsBottomRightAndStaysInThePanel) {
  struct Case {
    const char* what;
    UiRect panel;
    float ox, oy;
    UiRect want;
  };
  const Case cases[] = {
      {"default", {0, 40, 1000, 740}, 0, 0, {800, 584, 992, 732}},
      {"moved by the user", {0, 40, 1000, 740}, -300, -100, {500, 484, 692, 632}},
      {"dragged past the right edge", {0, 40, 1000, 740}, 500, 0, {808, 584, 1000, 732}},
      {"dragged past the top", {0, 40, 1000, 740}, 0, -900, {800, 40, 992, 188}},
      {"panel narrower than the box: the left edge wins", {10, 0, 160, 500}, 0, 0, {10, 344, 202, 492}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiRect r = minimap_box_rect(c.panel, c.ox, c.oy);
    EXPECT_FLOAT_EQ(r.left, c.want.left);
    EXPECT_FLOAT_EQ(r.top, c.want.top);
    EXPECT_FLOAT_EQ(r.right, c.want.right);
    EXPECT_FLOAT_EQ(r.bottom, c.want.bottom);
  }
}

TEST(MinimapGeometry, PictureKeepsItsAspectInTheBox) {
  struct Case {
    int w, h;
    UiRect box;
    bool valid;
    float x, y, pw, ph;
  };
  // The box is inset 2 DIPs, so 192 x 148 leaves 188 x 144. For 4000 x 3000 the scale is
  // min(0.047, 0.048) = 0.047, giving 188 x 141 centred at y = 2 + 1.5. For 1000 x 4000 the scale
  // is 0.036, giving 36 x 144 at x = 2 + 76.
  const Case cases[] = {
      {4000, 3000, {0, 0, 192, 148}, true, 2, 3.5f, 188, 141},
      {1000, 4000, {0, 0, 192, 148}, true, 96 - 18, 2, 36, 144},
      {4000, 3000, {100, 50, 292, 198}, true, 102, 53.5f, 188, 141},
      {4000, 3000, {0, 0, 5, 148}, false, 0, 0, 0, 0},  // picture area of 1 DIP
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    MinimapPicture p = minimap_fit_rect(c.box, info_of(c.w, c.h, 0, 0, 1, 1));
    ASSERT_EQ(p.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
    EXPECT_FLOAT_EQ(p.width, c.pw);
    EXPECT_FLOAT_EQ(p.height, c.ph);
  }
  // The scale is the smaller of the two ratios, 188 / 4000.
  EXPECT_FLOAT_EQ(minimap_fit_rect({0, 0, 192, 148}, info_of(4000, 3000, 0, 0, 1, 1)).scale, 0.047f);
  // A default-constructed viewport info yields no picture.
  EXPECT_FALSE(minimap_fit_rect({0, 0, 192, 148}, TileViewportInfo{}).valid);
}

TEST(MinimapGeometry, HitZones) {
  const UiRect box{100, 100, 292, 248};
  struct Case {
    float x, y;
    int want;
  };
  // The title strip is the top 18 DIPs, and the close button is its right 18 x 18 square. Both
  // edges are exclusive, so y = 118 is already body and x = 273.9 is still title.
  const Case cases[] = {{110, 105, kMinimapTitle}, {280, 105, kMinimapClose}, {274, 117.9f, kMinimapClose},
                        {273.9f, 110, kMinimapTitle}, {280, 118, kMinimapBody}, {150, 200, kMinimapBody}};
  for (const auto& c : cases) EXPECT_EQ(minimap_hit_test(box, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(MinimapGeometry, PointsMapToImagePixelsClamped) {
  const auto info = info_of(4000, 3000, 0, 0, 100, 100);
  const MinimapPicture p = minimap_fit_rect({0, 0, 192, 148}, info);
  struct Case {
    float mx, my, ix, iy;
  };
  // Box points map back as (m - origin) / scale. For example, (96, 74) gives (94 / 0.047, 70.5 /
  // 0.047) = (2000, 1500).
  const Case cases[] = {
      {2, 3.5f, 0, 0},
      {96, 74, 2000, 1500},
      {190, 144.5f, 4000, 3000},
      {0, 0, 0, 0},           // outside the picture: clamped into it
      {500, 500, 4000, 3000},
  };
  for (const auto& c : cases) {
    float ix = -1, iy = -1;
    ASSERT_TRUE(minimap_box_to_image(p, info, c.mx, c.my, &ix, &iy));
    EXPECT_NEAR(ix, c.ix, 0.05);
    EXPECT_NEAR(iy, c.iy, 0.05);
  }
  float ix, iy;
  // Without a valid picture the mapping fails.
  EXPECT_FALSE(minimap_box_to_image(MinimapPicture{}, info, 5, 5, &ix, &iy));
}

TEST(MinimapGeometry, ViewRectangleIsAtLeastSixAndInsideThePicture) {
  const MinimapPicture p{true, 2, 3.5f, 188, 141, 0.047f};
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    UiRect want;
  };
  // At scale 0.047, 1000..2000 becomes 47..94 after the origin. A 42.55-pixel view is 2 DIPs wide,
  // so it is widened to 6 about its centre. The clamp then trims the overhang rather than shifting
  // the rectangle, so the edge case keeps 3.235 DIPs.
  const Case cases[] = {
      {"plain", 1000, 1000, 2000, 2000, {2 + 47, 3.5f + 47, 2 + 94, 3.5f + 94}},
      // 2 DIPs wide around x = 2 + 94 = 96: widened to 93..99.
      {"narrow", 2000 - 21.2766f, 1000, 2000 + 21.2766f, 2000, {93, 3.5f + 47, 99, 3.5f + 94}},
      // At the left edge the widened rectangle is clamped into the picture.
      {"narrow at the edge", 0, 0, 10, 3000, {2, 3.5f, 2 + 3 + 0.235f, 144.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UiRect r = minimap_view_box(p, info_of(4000, 3000, c.x0, c.y0, c.x1, c.y1));
    EXPECT_NEAR(r.left, c.want.left, 0.01);
    EXPECT_NEAR(r.top, c.want.top, 0.01);
    EXPECT_NEAR(r.right, c.want.right, 0.01);
    EXPECT_NEAR(r.bottom, c.want.bottom, 0.01);
  }
}

TEST(MinimapGeometry, OrdinaryPanCentresAndClamps) {
  struct Case {
    float x, y, zoom, vw, vh, px, py;
  };
  // The pan is (image centre - point) * zoom. Point (1000, 1000) gives (1000, 500). The pan is
  // limited to half of |scaled image - view|, so at zoom 0.5 it is |2000 - 800| / 2 = 600.
  const Case cases[] = {
      {2000, 1500, 1, 800, 600, 0, 0},
      {1000, 1000, 1, 800, 600, 1000, 500},
      {0, 0, 1, 800, 600, 1600, 1200},     // clamped to |4000 - 800| / 2 and |3000 - 600| / 2
      {0, 0, 0.5f, 800, 600, 600, 450},
      {-10, 9000, 1, 0, 0, 2000, -1500},   // no usable view: no pan limit, point clamped first
  };
  for (const auto& c : cases) {
    float px, py;
    minimap_ordinary_pan(info_of(4000, 3000, 0, 0, 0, 0, c.zoom), c.x, c.y, c.vw, c.vh, &px, &py);
    EXPECT_FLOAT_EQ(px, c.px);
    EXPECT_FLOAT_EQ(py, c.py);
  }
}

TEST(MinimapGeometry, ThumbnailSizes) {
  struct Case {
    int w, h, tw, th;
  };
  // The longer side becomes 192 and the other scales with it, e.g. 1000 x 4000 gives 48 x 192.
  // Smaller images keep their size, and a 1-pixel side stays 1.
  const Case cases[] = {{4000, 3000, 192, 144}, {1000, 4000, 48, 192}, {100, 50, 100, 50}, {100000, 1, 192, 1}};
  for (const auto& c : cases) {
    int tw, th;
    minimap_thumbnail_size(c.w, c.h, &tw, &th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
  }
  // A strided source is sampled by its row stride.
  std::vector<uint32_t> src(8 * 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src[y * 8 + x] = static_cast<uint32_t>(10 * y + x);
  int tw = 0, th = 0;
  // The stride is 32 bytes, i.e. 8 pixels, while the width is 3. The output is packed at width 3,
  // so px[4] is row 1, column 1, holding 10 * 1 + 1 = 11.
  uint8_t* t = minimap_make_thumbnail(reinterpret_cast<uint8_t*>(src.data()), 3, 2, 32, &tw, &th);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(tw, 3);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(t);
  EXPECT_EQ(px[4], 11u);
  std::free(t);
}

TEST(MinimapGeometry, TurnedCopiesTurnClockwise) {
  // 3 x 2 picture numbered 0..5 row by row.
  std::vector<uint32_t> src = {0, 1, 2, 3, 4, 5};
  struct Case {
    int rotation, w, h;
    std::vector<uint32_t> want;
  };
  // Turning 90 degrees clockwise swaps the size to 2 x 3, and the first output row {3, 0} reads
  // the source's left column from the bottom up. An angle that is not a multiple of 90 copies the
  // picture unturned.
  const Case cases[] = {
      {90, 2, 3, {3, 0, 4, 1, 5, 2}},
      {180, 3, 2, {5, 4, 3, 2, 1, 0}},
      {270, 2, 3, {2, 5, 1, 4, 0, 3}},
      {45, 3, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    // The 99 fill shows that every output pixel is written.
    std::vector<uint32_t> out(6, 99);
    int w = 0, h = 0;
    minimap_rotate(reinterpret_cast<uint8_t*>(src.data()), 3, 2, c.rotation, reinterpret_cast<uint8_t*>(out.data()),
                   &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(out, c.want);
  }
}

}  // namespace
