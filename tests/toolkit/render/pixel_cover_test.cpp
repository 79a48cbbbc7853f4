// The one-device-pixel rule of shown pictures (toolkit/render/pixel_cover.h): thin spans become
// the pixel holding their centre, destinations under scales, quarter turns and mirrors keep at
// least a whole device pixel each way, other turns a pixel along each side, and anything a pixel
// or more across is left exactly as it was. Built into the Wine tests and natively under the
// sanitizers.
#include "toolkit/render/pixel_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using ui::CoverOnePixel;
using ui::PixelMap;
using ui::PixelRect;

// Far below a pixel, far above single-precision rounding of coordinates in the thousands.
constexpr float kSlack = 1e-3f;

TEST(PixelCover, SpansThinnerThanAPixelBecomeThePixelHoldingTheirCentre) {
  struct Case {
    float lo, hi;
    bool changed;
    float wantLo, wantHi;
  };
  const Case cases[] = {
      {399.8f, 400.26f, true, 400, 401},     // 2 pixels at 23 %
      {10.2f, 10.66f, true, 10, 11},
      {9.8f, 10.26f, true, 10, 11},          // across an edge: the side holding the centre
      {9.5f, 9.9f, true, 9, 10},
      {-0.3f, 0.1f, true, -1, 0},            // left of the origin
      {100.0001f, 100.0002f, true, 100, 101},  // a pixel at a zoom of 1e-4
      {5, 6, false, 5, 6},                   // one pixel: kept
      {5.5f, 7.25f, false, 5.5f, 7.25f},     // more: kept, off the grid as it was
      {5, 5, false, 5, 5},                   // empty: nothing to show
      {6, 5, false, 6, 5},
      {NAN, 1, false, NAN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    float lo = c.lo, hi = c.hi;
    EXPECT_EQ(CoverOnePixel(&lo, &hi), c.changed);
    if (std::isnan(c.wantLo)) {
      EXPECT_TRUE(std::isnan(lo));
    } else {
      EXPECT_EQ(lo, c.wantLo);
    }
    EXPECT_EQ(hi, c.wantHi);
  }
}

// The device rectangle a destination covers under a map (its corners' bounding box).
PixelRect OnDevice(const PixelRect& r, const PixelMap& m) {
  const float xs[4] = {r.left, r.right, r.left, r.right}, ys[4] = {r.top, r.top, r.bottom, r.bottom};
  PixelRect out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 4; ++i) {
    const float x = xs[i] * m.m11 + ys[i] * m.m21 + m.dx, y = xs[i] * m.m12 + ys[i] * m.m22 + m.dy;
    out.left = std::min(out.left, x);
    out.right = std::max(out.right, x);
    out.top = std::min(out.top, y);
    out.bottom = std::max(out.bottom, y);
  }
  return out;
}

// Maps that keep axes: the target's transforms at 96 and 144 DPI, the image view's quarter turns
// about a centre (exact, and as sines leave them), a mirror.
const PixelMap kIdentity{};
const PixelMap kDpi144{1.5f, 0, 0, 1.5f, 0, 0};
const PixelMap kTurn90{0, 1, -1, 0, 600, -200};  // about (400, 200)
const PixelMap kTurn270Sines{-4.371139e-8f, -1, 1, -4.371139e-8f, 200, 600};
const PixelMap kTurn90At125{0, 1.25f, -1.25f, 0, 750, -250};
const PixelMap kMirror{-1, 0, 0, 1, 800, 0};

TEST(PixelCover, ThinDestinationsCoverWholeDevicePixelsCentredWhereTheyWere) {
  struct Case {
    const char* name;
    PixelRect dest;  // drawing units
    PixelMap map;
    PixelRect want;  // on the device
  };
  const Case cases[] = {
      // 2 x 3000 fitted into 690 pixels: zoom 0.23, 0.46 pixels wide.
      {"2 x 3000 upright", {399.8f, 5, 400.26f, 695}, kIdentity, {400, 5, 401, 695}},
      {"3000 x 2 upright", {55, 149.8f, 745, 150.26f}, kIdentity, {55, 150, 745, 151}},
      {"1 x 4000 at 150 %", {266.6f, 3.3f, 266.7f, 403.3f}, kDpi144, {399, 4.95f, 400, 604.95f}},
      {"1 x 1 at a tiny zoom", {10.01f, 20.01f, 10.02f, 20.02f}, kIdentity, {10, 20, 11, 21}},
      // The bitmap's own thin width, turned a quarter: thin on the device's y axis.
      {"2 x 3000 turned 90", {399.8f, -145, 400.26f, 545}, kTurn90, {55, 200, 745, 201}},
      {"2 x 3000 turned 270 by sines", {399.8f, -145, 400.26f, 545}, kTurn270Sines, {55, 199, 745, 200}},
      {"turned 90 at 125 %", {399.92f, 0, 400.12f, 400}, kTurn90At125, {250, 250, 750, 251}},
      {"mirrored", {10.2f, 0, 10.6f, 100}, kMirror, {789, 0, 790, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelRect got = OnDevice(CoverOnePixel(c.dest, c.map), c.map);
    EXPECT_NEAR(got.left, c.want.left, kSlack);
    EXPECT_NEAR(got.top, c.want.top, kSlack);
    EXPECT_NEAR(got.right, c.want.right, kSlack);
    EXPECT_NEAR(got.bottom, c.want.bottom, kSlack);
  }
}

TEST(PixelCover, DestinationsOfAPixelOrMoreAndUnusableOnesAreLeftExactlyAsTheyWere) {
  struct Case {
    const char* name;
    PixelRect dest;
    PixelMap map;
  };
  const Case cases[] = {
      {"ordinary picture", {50.3f, 25.7f, 349.9f, 274.1f}, kIdentity},
      {"exactly one pixel", {10, 10, 11, 11}, kIdentity},
      {"a pixel at 150 %", {10, 10, 10.6667f, 50}, kDpi144},
      {"turned", {350, 150, 450, 250}, kTurn90},
      {"empty", {10, 10, 10, 50}, kIdentity},
      {"inside out", {20, 10, 10, 50}, kIdentity},
      {"flattening map", {10.2f, 0, 10.6f, 100}, {1, 0, 1, 0, 0, 0}},
      {"NaN", {NAN, 0, 1, 100}, kIdentity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelRect got = CoverOnePixel(c.dest, c.map);
    // Bit for bit: pictures that were visible are drawn exactly where they always were.
    EXPECT_EQ(std::memcmp(&got, &c.dest, sizeof got), 0);
  }
}

TEST(PixelCover, OtherTurnsWidenEachThinSideAlongItsOwnDirection) {
  const float c = std::sqrt(0.5f);
  struct Case {
    const char* name;
    PixelMap map;
    float wantWidth;  // drawing units
  };
  const Case cases[] = {{"45 degrees", {c, c, -c, c, 0, 0}, 1},
                        {"45 degrees at 200 %", {2 * c, 2 * c, -2 * c, 2 * c, 0, 0}, 0.5f},
                        {"30 degrees", {0.8660254f, 0.5f, -0.5f, 0.8660254f, 10, 20}, 1}};
  const PixelRect thin{99.9f, 0, 100.1f, 300};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const PixelRect got = CoverOnePixel(thin, k.map);
    EXPECT_NEAR(got.right - got.left, k.wantWidth, 1e-4f);
    EXPECT_NEAR((got.left + got.right) / 2, 100, 1e-4f);
    EXPECT_EQ(got.top, thin.top);
    EXPECT_EQ(got.bottom, thin.bottom);
  }
}

// Over many thin destinations under every axis-keeping map: at least a pixel each way on the
// device, never further than half a pixel from where the picture's centre was, on whole pixels
// where it was thin, and a second pass changes nothing.
TEST(PixelCover, EveryThinDestinationCoversAPixelNearItsCentreAndStaysPut) {
  const PixelMap maps[] = {kIdentity, kDpi144, kTurn90, kTurn270Sines, kTurn90At125, kMirror};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (const PixelMap& m : maps) {
    for (int i = 0; i < 500; ++i) {
      const float x = 800 * next(), y = 600 * next();
      const float w = i % 3 == 0 ? 50 * next() + 1 : 0.999f * next() + 1e-4f;
      const float h = i % 3 == 1 ? 50 * next() + 1 : 0.999f * next() + 1e-4f;
      const PixelRect dest{x, y, x + w, y + h};
      SCOPED_TRACE(testing::Message() << x << "," << y << " " << w << " x " << h);
      const PixelRect got = CoverOnePixel(dest, m);
      const PixelRect before = OnDevice(dest, m), after = OnDevice(got, m);
      EXPECT_GE(after.right - after.left, 1 - kSlack);
      EXPECT_GE(after.bottom - after.top, 1 - kSlack);
      EXPECT_NEAR((after.left + after.right) / 2, (before.left + before.right) / 2, 0.5f + kSlack);
      EXPECT_NEAR((after.top + after.bottom) / 2, (before.top + before.bottom) / 2, 0.5f + kSlack);
      if (before.right - before.left < 1) {
        EXPECT_NEAR(after.left, std::round(after.left), kSlack);
      }
      if (before.bottom - before.top < 1) {
        EXPECT_NEAR(after.top, std::round(after.top), kSlack);
      }
      const PixelRect again = CoverOnePixel(got, m);
      EXPECT_NEAR(again.left, got.left, kSlack);
      EXPECT_NEAR(again.top, got.top, kSlack);
      EXPECT_NEAR(again.right, got.right, kSlack);
      EXPECT_NEAR(again.bottom, got.bottom, kSlack);
    }
  }
}

}  // namespace
