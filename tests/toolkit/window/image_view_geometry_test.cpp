// The image views' shared arithmetic without a window: ui::ZoomPan (wheel and fit zoom, zoom about
// a point, the two pan limits and the wheel notch that keeps them, the mappings both ways) and ui::CropBox (clamps, hit test, handle
// drag). Built into the Wine tests and natively under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/window/image_view_crop_box.h"
#include "toolkit/window/image_view_zoom.h"

namespace {

using ui::CropBox;
using ui::CropSides;
using ui::ViewFrame;
using ui::ViewPoint;
using ui::ViewRect;
using ui::ZoomPan;

// A thousandth of a DIP: far below what a pixel shows, far above single-precision rounding of
// coordinates in the thousands.
constexpr float kDip = 1e-3f;

ZoomPan At(float zoom, float panX, float panY) {
  ZoomPan z;
  z.zoom = zoom;
  z.panX = panX;
  z.panY = panY;
  return z;
}

// ---- ZoomPan ----

struct Viewing {
  const char* name;
  ViewFrame frame;
  float zoom, panX, panY;
};

// Views off the origin, turned and upright images, zooms far from 1, pans that push the image out.
const Viewing kViewings[] = {
    {"upright, zoom 1", ViewFrame::Of(100, 50, 500, 350, 300, 200, 0), 1, 0, 0},
    {"quarter turn, zoom 2, panned", ViewFrame::Of(100, 50, 500, 350, 300, 200, 90), 2, 30, -40},
    {"three quarters, zoom 0.01", ViewFrame::Of(0, 0, 1920, 1080, 16000, 9000, 270), 0.01f, -500, 7},
    {"odd view, zoom 64, far pan", ViewFrame::Of(-13, 7, 201, 99, 17, 5, 180), 64, 2000, -3000},
};

TEST(ZoomPan, ScreenToImageToScreenIsTheSamePoint) {
  const ViewPoint screen[] = {{0, 0}, {123.5f, 77.25f}, {-400, 900}, {1919, 1079}};
  for (const Viewing& v : kViewings) {
    SCOPED_TRACE(v.name);
    const ZoomPan z = At(v.zoom, v.panX, v.panY);
    for (const ViewPoint& s : screen) {
      const ViewPoint i = z.ViewToImage(v.frame, s.x, s.y);
      const ViewPoint back = z.ImageToView(v.frame, i.x, i.y);
      EXPECT_NEAR(back.x, s.x, kDip);
      EXPECT_NEAR(back.y, s.y, kDip);
      // The same through a frame of the raw size stretched over the box.
      const ViewPoint r = z.ViewToFrame(v.frame, 640, 480, s.x, s.y);
      const ViewPoint rback = z.FrameToView(v.frame, 640, 480, r.x, r.y);
      EXPECT_NEAR(rback.x, s.x, kDip);
      EXPECT_NEAR(rback.y, s.y, kDip);
    }
    // The image's corners are the image box's.
    const ViewRect box = z.ImageBoxIn(v.frame);
    const ViewPoint tl = z.ImageToView(v.frame, 0, 0);
    const ViewPoint br = z.ImageToView(v.frame, v.frame.imageWidth, v.frame.imageHeight);
    EXPECT_NEAR(tl.x, box.left, kDip);
    EXPECT_NEAR(tl.y, box.top, kDip);
    EXPECT_NEAR(br.x, box.right, kDip);
    EXPECT_NEAR(br.y, box.bottom, kDip);
  }
}

TEST(ZoomPan, ZoomAboutAPointKeepsItFixed) {
  const ViewPoint points[] = {{300, 200}, {101, 51}, {499, 349}, {-50, 1000}};
  const float nexts[] = {0.01f, 0.37f, 1, 2.5f, 64};
  for (const Viewing& v : kViewings) {
    SCOPED_TRACE(v.name);
    for (const ViewPoint& p : points) {
      for (const float next : nexts) {
        ZoomPan z = At(v.zoom, v.panX, v.panY);
        const ViewPoint under = z.ViewToImage(v.frame, p.x, p.y);
        z.ZoomAbout(v.frame, p.x, p.y, next);
        EXPECT_EQ(z.zoom, next);
        const ViewPoint after = z.ImageToView(v.frame, under.x, under.y);
        EXPECT_NEAR(after.x, p.x, kDip) << next;
        EXPECT_NEAR(after.y, p.y, kDip) << next;
      }
    }
  }
}

TEST(ZoomPan, ZoomStaysWithinItsLimits) {
  struct Case {
    const char* name;
    float old;
    bool up;
    float lo, hi, want;
  };
  const Case wheel[] = {
      {"up from 0.9 stops at 1", 0.9f, true, 0.01f, 64, 1},
      {"up from 1 goes on", 1, true, 0.01f, 64, 1.15f},
      {"down from 1.1 stops at 1", 1.1f, false, 0.01f, 64, 1},
      {"down from 1 goes on", 1, false, 0.01f, 64, 0.86956525f},
      {"up at the maximum stays", 64, true, 0.01f, 64, 64},
      {"down at the minimum stays", 0.01f, false, 0.01f, 64, 0.01f},
      {"a range below 0 still leaves the floor", 0.0001f, false, -1, 64, ui::kZoomFloor},
      {"crossed range gives its lower bound", 3, true, 5, 2, 5},
      // A range that rose above the zoom (a view grown larger): a notch out does not zoom in.
      {"down from below the minimum stays", 0.005f, false, 0.01f, 64, 0.005f},
      {"up from below the minimum reaches it", 0.005f, true, 0.01f, 64, 0.01f},
      {"up from above the maximum stays", 80, true, 0.01f, 64, 80},
      {"down from above the maximum comes to it", 80, false, 0.01f, 64, 64},
  };
  for (const Case& c : wheel) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(ui::WheelZoom(c.old, c.up, c.lo, c.hi), c.want);
  }

  struct Fit {
    float iw, ih, vw, vh, lo, want;
  };
  const Fit fits[] = {
      {4000, 3000, 800, 600, 0.01f, 0.2f},
      {100, 100, 800, 600, 0.01f, 1},  // never enlarged
      {100, 100, 800, 600, 2, 2},      // but the range wins
      {2000, 1000, 500, 500, 0.01f, 0.25f},
      {100, 100, 0, 0, 0.01f, 0.01f},  // a view without size
      {100, 100, 0, 0, 0, ui::kZoomFloor},
  };
  for (const Fit& f : fits) {
    SCOPED_TRACE(testing::Message() << f.iw << "x" << f.ih << " in " << f.vw << "x" << f.vh);
    EXPECT_FLOAT_EQ(ui::FitZoom(f.iw, f.ih, f.vw, f.vh, f.lo, 64), f.want);
  }

  ZoomPan z = At(3, 40, -40);
  EXPECT_FALSE(z.FitInto(ViewFrame::Of(0, 0, 800, 600, 0, 100, 0)));  // an image without size
  EXPECT_EQ(z.zoom, 3);
  EXPECT_EQ(z.panX, 40);
  EXPECT_TRUE(z.FitInto(ViewFrame::Of(0, 0, 800, 600, 3000, 4000, 90)));  // shown 4000 x 3000
  EXPECT_FLOAT_EQ(z.zoom, 0.2f);
  EXPECT_EQ(z.panX, 0);
  EXPECT_EQ(z.panY, 0);
}

TEST(ZoomPan, PanLimitsLetALargeImageReachTheEdgeAndDifferForASmallOne) {
  struct Case {
    const char* name;
    int imageWidth;
    float zoom, asked;
    float limited, centred;
  };
  // An 800-DIP-wide view.
  const Case cases[] = {
      {"small image moves inside", 100, 1, 1000, 350, 0},
      {"small image, other side", 100, 1, -1000, -350, 0},
      {"small image within its slack stays", 100, 1, 200, 200, 0},
      {"exactly as wide cannot move", 800, 1, 50, 0, 0},
      {"large image to its edge", 2000, 1, 1000, 600, 600},
      {"large image, other side", 2000, 1, -601, -600, -600},
      {"large image within the range stays", 2000, 1, -20, -20, -20},
      {"zoom makes it large", 100, 16, -2000, -400, -400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewFrame f = ViewFrame::Of(0, 0, 800, 600, c.imageWidth, 10, 0);
    ZoomPan limited = At(c.zoom, c.asked, 0), centred = At(c.zoom, c.asked, 0);
    limited.LimitPan(f);
    centred.CentreOrLimitPan(f);
    EXPECT_FLOAT_EQ(limited.panX, c.limited);
    EXPECT_FLOAT_EQ(centred.panX, c.centred);
  }
}

// A wheel notch keeps the pan as a press keeps it, by the view's rule: a picture larger than the
// view keeps it covered, a smaller one stays inside (or, by the centring rule, centred on an axis
// where it fits); a notch at the least zoom moves nothing but a pan left out of bounds.
TEST(ZoomPan, AWheelNotchKeepsThePanByTheViewsRule) {
  struct Case {
    const char* name;
    ViewFrame frame;
    float zoom, zoomMin, panX, panY;
    float x, y;
    bool up;
    float wantZoom;
    ViewPoint limited, centred, free;
  };
  const ViewFrame view = ViewFrame::Of(0, 0, 800, 600, 2000, 1500, 0);
  const ViewFrame small = ViewFrame::Of(0, 0, 800, 600, 100, 100, 0);
  // A strip 1600 x 31 in the main window's view, 800 x 528 below a 36-DIP title bar: fitted at 0.5.
  const ViewFrame strip = ViewFrame::Of(0, 36, 800, 564, 1600, 31, 0);
  const Case cases[] = {
      {"larger, out at the far corner: the view stays covered", view, 1, 0.01f, 600, 450, 790, 590, false,
       0.86956525f, {469.5652f, 352.1739f}, {469.5652f, 352.1739f}, {572.6087f, 429.1304f}},
      {"smaller, in beside it: it stays inside", small, 1, 0.01f, 300, 0, 10, 300, true, 1.15f, {342.5f, 0},
       {0, 0}, {403.5f, 0}},
      {"strip at its least zoom, out: nothing moves", strip, 0.5f, 0.5f, 0, -100, 200, 100, false, 0.5f,
       {0, -100}, {0, 0}, {0, -100}},
      {"strip left above the view, out at the least zoom: back at the top", strip, 0.5f, 0.5f, -119, -318, 200,
       100, false, 0.5f, {0, -256.25f}, {0, 0}, {-119, -318}},
      {"strip at the top, in above it: it stays at the top", strip, 0.5f, 0.5f, 0, -256.25f, 200, 100, true,
       0.575f, {30, -255.0875f}, {30, 0}, {30, -264.6875f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const struct {
      ui::PanRule rule;
      ViewPoint want;
    } rules[] = {{ui::PanRule::Limit, c.limited}, {ui::PanRule::CentreOrLimit, c.centred}, {ui::PanRule::Free, c.free}};
    for (const auto& r : rules) {
      SCOPED_TRACE(int(r.rule));
      ZoomPan z = At(c.zoom, c.panX, c.panY);
      z.zoomMin = c.zoomMin;
      z.WheelStepAbout(c.frame, c.x, c.y, c.up, r.rule);
      EXPECT_FLOAT_EQ(z.zoom, c.wantZoom);
      EXPECT_NEAR(z.panX, r.want.x, kDip);
      EXPECT_NEAR(z.panY, r.want.y, kDip);
    }
  }
}

// The panorama's path through the wheel: in eight notches at one point, out fourteen and more at
// another. After every notch the strip lies in the view; at the least zoom it stays where it is.
TEST(ZoomPan, TheWheelNeverCarriesAStripOffTheView) {
  const ViewFrame f = ViewFrame::Of(0, 36, 800, 564, 1562, 31, 0);
  for (ui::PanRule rule : {ui::PanRule::Limit, ui::PanRule::CentreOrLimit}) {
    SCOPED_TRACE(int(rule));
    ZoomPan z;
    z.zoomMin = 800.0f / 1562;
    ASSERT_TRUE(z.FitInto(f));
    ASSERT_FLOAT_EQ(z.zoom, z.zoomMin);
    auto expectInView = [&](int notch) {
      SCOPED_TRACE(notch);
      const ViewRect b = z.ImageBoxIn(f);
      const float sw = b.right - b.left, sh = b.bottom - b.top;
      // Larger than the view: covering it. Smaller: inside it.
      if (sw >= f.Width()) {
        EXPECT_LE(b.left, f.left + kDip);
        EXPECT_GE(b.right, f.right - kDip);
      } else {
        EXPECT_GE(b.left, f.left - kDip);
        EXPECT_LE(b.right, f.right + kDip);
      }
      if (sh >= f.Height()) {
        EXPECT_LE(b.top, f.top + kDip);
        EXPECT_GE(b.bottom, f.bottom - kDip);
      } else {
        EXPECT_GE(b.top, f.top - kDip);
        EXPECT_LE(b.bottom, f.bottom + kDip);
      }
    };
    int notch = 0;
    for (int i = 0; i < 8; ++i, ++notch) {
      z.WheelStepAbout(f, 100, 300, true, rule);
      expectInView(notch);
    }
    for (int i = 0; i < 14; ++i, ++notch) {
      z.WheelStepAbout(f, 200, 100, false, rule);
      expectInView(notch);
    }
    EXPECT_FLOAT_EQ(z.zoom, z.zoomMin);
    const float panX = z.panX, panY = z.panY;
    for (int i = 0; i < 5; ++i, ++notch) {
      z.WheelStepAbout(f, 200, 100, false, rule);
      EXPECT_EQ(z.zoom, z.zoomMin);
      EXPECT_EQ(z.panX, panX);
      EXPECT_EQ(z.panY, panY);
    }
  }
}

TEST(ZoomPan, PanDragMovesFromThePanAtThePress) {
  ZoomPan z = At(2, 10, -5);
  z.BeginPanDrag(100, 100);
  EXPECT_TRUE(z.dragging);
  z.PanDragTo(130, 90);
  z.PanDragTo(90, 120);  // every step from the press, not from the last step
  EXPECT_EQ(z.panX, 0);
  EXPECT_EQ(z.panY, 15);
}

TEST(ZoomPan, AZeroZoomMapsEveryPointToTheImageCentre) {
  const ZoomPan z = At(0, 10, 10);
  const ViewPoint p = z.ViewToImage(ViewFrame::Of(0, 0, 400, 400, 200, 100, 0), 10, 390);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(z.ViewToFrame(ViewFrame::Of(0, 0, 400, 400, 200, 100, 0), 200, 100, 10, 390).x, 0);
  EXPECT_EQ(At(1, 0, 0).FrameToView(ViewFrame::Of(0, 0, 400, 400, 200, 100, 0), 0, 100, 5, 5).x, 0);
}

// ---- CropBox ----

struct Rect {
  float x, y, w, h;
};

CropBox Box(Rect r) {
  CropBox b;
  b.PlaceCrop(r.x, r.y, r.w, r.h);
  return b;
}

void ExpectBox(const CropBox& b, Rect want) {
  EXPECT_FLOAT_EQ(b.cropX, want.x);
  EXPECT_FLOAT_EQ(b.cropY, want.y);
  EXPECT_FLOAT_EQ(b.cropW, want.w);
  EXPECT_FLOAT_EQ(b.cropH, want.h);
}

TEST(CropBox, PushedInsideKeepsTheSizeTrimmedLosesTheOverhang) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    Rect in, pushed, trimmed;
  };
  // A 100 x 100 image.
  const Case cases[] = {
      {"inside stays", {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"negative origin", {-5, -5, 20, 20}, {0, 0, 20, 20}, {0, 0, 15, 15}},
      {"past the right edge", {90, 0, 50, 50}, {50, 0, 50, 50}, {90, 0, 10, 50}},
      {"sides under 10", {40, 40, 5, 3}, {40, 40, 10, 10}, {40, 40, 10, 10}},
      {"larger than the image", {-50, -50, 500, 500}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"not a number", {nan, nan, nan, nan}, {0, 0, 10, 10}, {nan, nan, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CropBox pushed = Box(c.in), trimmed = Box(c.in);
    pushed.PushCropInside(100, 100);
    trimmed.TrimCropTo(100, 100);
    ExpectBox(pushed, c.pushed);
    if (std::isnan(c.trimmed.x)) {
      EXPECT_TRUE(std::isnan(trimmed.cropX));
      EXPECT_EQ(trimmed.cropW, 10);
    } else {
      ExpectBox(trimmed, c.trimmed);
    }
  }
  CropBox none = Box({-5, -5, 3, 3});
  none.PushCropInside(0, 100);  // an image without size clamps nothing
  ExpectBox(none, {-5, -5, 3, 3});
}

TEST(CropBox, HandlesAreFoundBesideTheRectangleOrAlongItsLines) {
  // The rectangle lies at 150..250 on screen both ways.
  const ViewRect r{150, 150, 250, 250};
  struct Case {
    const char* name;
    float x, y;
    int between, along;
  };
  const Case cases[] = {
      {"top-left 7.9 away", 142.1f, 142.1f, 2, 2},
      {"top-left 8 away", 142, 142, 0, 0},
      {"top-left 8 inside", 158, 158, 1, 1},
      {"top-right", 257.9f, 142.1f, 4, 4},
      {"bottom-left", 142.1f, 257.9f, 8, 8},
      {"bottom-right", 250, 250, 6, 6},
      {"left side", 150, 200, 9, 9},
      {"right side", 255, 200, 5, 5},
      {"top side", 200, 145, 3, 3},
      {"bottom side", 200, 252, 7, 7},
      {"on the top line left of the rectangle", 120, 150, 0, 3},
      {"on the left line above it", 150, 130, 0, 9},
      {"on the bottom line right of it", 280, 250, 0, 7},
      {"inside", 200, 200, 1, 1},
      {"outside", 300, 300, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CropBox::CropHandleAt(r, c.x, c.y, CropSides::kBetweenCorners), c.between);
    EXPECT_EQ(CropBox::CropHandleAt(r, c.x, c.y, CropSides::kAlongLines), c.along);
  }
}

TEST(CropBox, EachHandleDragsItsEdgesFromTheRectangleAtThePress) {
  struct Case {
    int code;
    float aspect;
    Rect out;
  };
  // (50, 50, 100, 100) at zoom 2, dragged 20 DIPs right and 10 down: 10 and 5 image pixels.
  const Case cases[] = {
      {1, 0, {60, 55, 100, 100}}, {2, 0, {60, 55, 90, 95}},  {3, 0, {50, 55, 100, 95}},
      {4, 0, {50, 55, 110, 95}},  {5, 0, {50, 50, 110, 100}}, {6, 0, {50, 50, 110, 105}},
      {7, 0, {50, 50, 100, 105}}, {8, 0, {60, 50, 90, 105}},  {9, 0, {60, 50, 90, 100}},
      // With an aspect ratio the height follows the width, except when the whole moves.
      {1, 2, {60, 55, 100, 100}}, {5, 2, {50, 50, 110, 55}},  {3, 2, {50, 55, 100, 50}},
      {7, 2, {50, 50, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "handle " << c.code << " aspect " << c.aspect);
    CropBox b = Box({50, 50, 100, 100});
    ASSERT_TRUE(b.BeginCropDrag(c.code, 300, 300));
    EXPECT_TRUE(b.DragCropTo(330, 280, 2, c.aspect));  // a step that is replaced
    EXPECT_TRUE(b.DragCropTo(320, 310, 2, c.aspect));
    ExpectBox(b, c.out);
  }
  CropBox b = Box({0, 0, 100, 100});
  EXPECT_FALSE(b.BeginCropDrag(CropBox::kCropNone, 0, 0));
  EXPECT_EQ(b.cropHandle, CropBox::kCropNone);
  ASSERT_TRUE(b.BeginCropDrag(CropBox::kCropRight, 100, 0));
  EXPECT_TRUE(b.DragCropTo(50, 0, 1, 0));
  EXPECT_FALSE(b.DragCropTo(5, 0, 1, 0));  // width 5: dropped, the last step stays
  ExpectBox(b, {0, 0, 50, 100});
  EXPECT_FALSE(b.DragCropTo(200, 0, 0, 0));  // no zoom to divide by
  EXPECT_FALSE(b.DragCropTo(200, 0, std::nanf(""), 0));
  ExpectBox(b, {0, 0, 50, 100});
  b.EndCropDrag();
  EXPECT_EQ(b.cropHandle, CropBox::kCropNone);
}

// Whatever a handle is dragged by, a rectangle pushed inside afterwards lies within the image. A
// trimmed one never starts before the image's origin and ends within the image unless it was
// raised to the shortest side (dragged wholly past the far edge, it keeps that side there).
TEST(CropBox, DraggedRectanglesStayOnTheImage) {
  const float W = 300, H = 200;
  const float moves[] = {-5000, -333.3f, -41, -7, 0, 9, 64.5f, 280, 5000};
  for (int code = CropBox::kCropInside; code <= CropBox::kCropLeft; ++code) {
    for (const float mx : moves) {
      for (const float my : moves) {
        SCOPED_TRACE(testing::Message() << "handle " << code << " by " << mx << ", " << my);
        for (const float aspect : {0.0f, 1.5f}) {
          CropBox pushed = Box({100, 50, 80, 60}), trimmed = pushed;
          pushed.BeginCropDrag(code, 0, 0);
          trimmed.BeginCropDrag(code, 0, 0);
          if (pushed.DragCropTo(mx, my, 0.5f, aspect)) pushed.PushCropInside(W, H);
          if (trimmed.DragCropTo(mx, my, 0.5f, aspect)) trimmed.TrimCropTo(W, H);
          EXPECT_GE(pushed.cropX, 0);
          EXPECT_GE(pushed.cropY, 0);
          EXPECT_LE(pushed.cropX + pushed.cropW, W);
          EXPECT_LE(pushed.cropY + pushed.cropH, H);
          EXPECT_GE(pushed.cropW, ui::kMinCropSide);
          EXPECT_GE(pushed.cropH, ui::kMinCropSide);
          EXPECT_GE(trimmed.cropX, 0);
          EXPECT_GE(trimmed.cropY, 0);
          EXPECT_TRUE(trimmed.cropX + trimmed.cropW <= W || trimmed.cropW == ui::kMinCropSide);
          EXPECT_TRUE(trimmed.cropY + trimmed.cropH <= H || trimmed.cropH == ui::kMinCropSide);
        }
      }
    }
  }
}

}  // namespace
