// The zoom of the three image views stays positive whatever range they are given: a minimum of 0
// or below, crossed bounds, or a fit of a view without size once let the zoom reach 0, and the
// next wheel step divided by it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "tests/support/mouse_input.h"
#include "toolkit/render/image_source.h"
#include "toolkit/render/renderer.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_gdi.h"
#include "toolkit/window/image_view_plus.h"
#include "toolkit/window/image_view_zoom.h"

namespace {


struct Range {
  const char* name;
  float min, max;
  float asked;  // the zoom set before the wheel
};

const Range kRanges[] = {
    {"minimum 0", 0, 64, 0},
    {"negative minimum", -1, 64, -5},
    {"crossed, negative", 64, -1, 0},
    {"both 0", 0, 0, 1},
    {"NaN minimum", NAN, 64, 0},
};

// The picture stays where the wheel put it: finite, positive zoom and pan.
void ExpectSane(float zoom, float panX, float panY) {
  EXPECT_GT(zoom, 0);
  EXPECT_TRUE(std::isfinite(zoom));
  EXPECT_TRUE(std::isfinite(panX));
  EXPECT_TRUE(std::isfinite(panY));
}

TEST(ImageViewZoom, ClampKeepsTheLowerBoundFirstAndAFloor) {
  EXPECT_FLOAT_EQ(ui::ClampZoom(100, 0.01f, 64), 64);
  EXPECT_FLOAT_EQ(ui::ClampZoom(0.001f, 0.01f, 64), 0.01f);
  EXPECT_FLOAT_EQ(ui::ClampZoom(3, 5, 2), 5);  // crossed: the lower bound
  EXPECT_FLOAT_EQ(ui::ClampZoom(0, 0, 64), ui::kZoomFloor);
  EXPECT_FLOAT_EQ(ui::ClampZoom(-3, -10, 64), ui::kZoomFloor);
  EXPECT_FLOAT_EQ(ui::ClampZoom(NAN, 0.01f, 64), 0.01f);
  EXPECT_FLOAT_EQ(ui::ClampZoom(1, NAN, 64), ui::kZoomFloor);
}

TEST(ImageViewZoom, Direct2DViewStaysPositive) {
  ui::Renderer unused;
  for (const Range& c : kRanges) {
    SCOPED_TRACE(c.name);
    ui::ImageViewWidget view;
    view.rect = D2D1::RectF(0, 0, 400, 300);
    view.SetTiled(800, 600, 0, unused);
    view.SetZoomRange(c.min, c.max);
    view.SetZoom(c.asked);
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    ASSERT_TRUE(view.OnMouseWheel(testsupport::HoverAt(300, 200, 120)));
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    ASSERT_TRUE(view.OnMouseWheel(testsupport::HoverAt(100, 50, -120)));
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    // A fit while the view has no size.
    view.rect = D2D1::RectF(0, 0, 0, 0);
    view.FitToView();
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
  }
}

TEST(ImageViewZoom, SourceViewStaysPositive) {
  ui::Renderer unused;
  for (const Range& c : kRanges) {
    SCOPED_TRACE(c.name);
    ui::ImageViewPlusWidget view;
    view.rect = D2D1::RectF(0, 0, 400, 300);
    view.SetSource(ui::IImageSource::CreateTiled(800, 600, 0, unused));
    view.SetZoomRange(c.min, c.max);
    view.SetZoom(c.asked);
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    ASSERT_TRUE(view.OnMouseWheel(testsupport::HoverAt(300, 200, 120)));
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    ASSERT_TRUE(view.OnMouseWheel(testsupport::HoverAt(100, 50, -120)));
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    view.FitToView();
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
  }
}

TEST(ImageViewZoom, GdiViewStaysPositive) {
  const float asked[] = {0, -5, NAN};
  for (const float z : asked) {
    SCOPED_TRACE(z);
    ui::ImageViewGDIWidget view;
    view.SetZoom(z);
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
    view.OnChildWheel(120, 10, 10);
    ExpectSane(view.Zoom(), view.PanX(), view.PanY());
  }
}

}  // namespace
