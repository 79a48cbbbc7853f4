// ui::ImageViewWidget: the viewing model (rotation, fit, wheel zoom about the cursor, pan bounds,
// drags), content (pixels, regions, files, GIF playback on thread timers) and pictures rendered
// offscreen and checked pixel by pixel: a small image at zoom 1 and 2 and turned a quarter, the
// checkerboard, the spinner, and a tiled image whose tiles arrive out of order, turned too.
//
// Set TALVO_TEST_PNG_DIR to a folder to keep the rendered pictures as PNG files.
#include "toolkit/window/image_view.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/colors.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/pump.h"
#include "tests/support/test_clock.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using Microsoft::WRL::ComPtr;
using ui::ImageViewWidget;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A

using testsupport::At;

// A view of the given size at the origin showing a tiled image of w x h pixels: an image for the
// viewing model without any bitmap (tiled mode needs no renderer).
std::shared_ptr<ImageViewWidget> GeometryView(float viewW, float viewH, int w, int h) {
  ui::Renderer unused;
  auto view = std::make_shared<ImageViewWidget>();
  view->rect = D2D1::RectF(0, 0, viewW, viewH);
  view->SetTiled(w, h, 0, unused);
  return view;
}

// ---- Viewing model ----

TEST(ImageViewModel, ConstructedExpandingAtDefaults) {
  ImageViewWidget view;
  EXPECT_TRUE(view.expand);
  EXPECT_FLOAT_EQ(view.Zoom(), 1);
  EXPECT_FLOAT_EQ(view.zoomMin, 0.01f);
  EXPECT_FLOAT_EQ(view.zoomMax, 64);
  EXPECT_EQ(view.tileSize, 512);
  EXPECT_TRUE(view.checkerboard);
  EXPECT_FALSE(view.HasImage());
  EXPECT_EQ(view.FrameCount(), 1);
  EXPECT_EQ(view.SizeHint().width, 200);
  view.width = 50;
  EXPECT_EQ(view.SizeHint().width, 50);
  EXPECT_EQ(view.SizeHint().height, 200);
}

TEST(ImageViewModel, RotationIsNormalisedAndSwapsTheDisplayedSizeAtQuarterTurns) {
  struct Case {
    int degrees, stored;
    bool swapped;
  };
  const Case cases[] = {{0, 0, false},     {90, 90, true},     {-90, 270, true}, {450, 90, true},
                        {180, 180, false}, {45, 45, false},    {360, 0, false},  {-450, 270, true},
                        {-360, 0, false},  {719, 359, false},  {270, 270, true}, {-1, 359, false}};
  auto view = GeometryView(800, 600, 300, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    view->SetRotation(c.degrees);
    EXPECT_EQ(view->Rotation(), c.stored);
    EXPECT_EQ(view->ImageWidth(), c.swapped ? 200 : 300);
    EXPECT_EQ(view->ImageHeight(), c.swapped ? 300 : 200);
  }
}

TEST(ImageViewModel, FitToViewNeverEnlargesAndHonoursTheRange) {
  struct Case {
    const char* name;
    int w, h, rotation;
    float viewW, viewH, zoomMin, zoom;
  };
  const Case cases[] = {
      {"large image", 4000, 3000, 0, 800, 600, 0.01f, 0.2f},
      {"small image stays at 1", 100, 100, 0, 800, 600, 0.01f, 1},
      {"range lower bound wins", 4000, 3000, 0, 800, 600, 2, 2},
      {"height limits", 1000, 3000, 0, 800, 600, 0.01f, 0.2f},
      {"turned image fits by its displayed size", 4000, 2000, 90, 800, 600, 0.01f, 0.15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(c.viewW, c.viewH, c.w, c.h);
    view->SetRotation(c.rotation);
    view->SetZoomRange(c.zoomMin, 64);
    view->SetPan(30, -40);
    int notified = 0;
    view->onViewport = [&](float z, float x, float y) {
      ++notified;
      EXPECT_FLOAT_EQ(z, c.zoom);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
    };
    view->FitToView();
    EXPECT_FLOAT_EQ(view->Zoom(), c.zoom);
    EXPECT_EQ(view->PanX(), 0);
    EXPECT_EQ(view->PanY(), 0);
    EXPECT_EQ(notified, 1);
  }
}

TEST(ImageViewModel, FitResetAndZoomOnAnEmptyView) {
  ImageViewWidget view;
  view.rect = D2D1::RectF(0, 0, 800, 600);
  int notified = 0;
  view.onViewport = [&](float, float, float) { ++notified; };
  view.SetZoom(3);
  view.FitToView();  // no image: nothing happens, nothing is told
  EXPECT_FLOAT_EQ(view.Zoom(), 3);
  EXPECT_EQ(notified, 1);
  view.SetZoomRange(0.5f, 2);
  EXPECT_FLOAT_EQ(view.Zoom(), 3);  // the range does not re-clamp
  view.SetZoom(100);
  EXPECT_FLOAT_EQ(view.Zoom(), 2);
  view.SetZoom(0.1f);
  EXPECT_FLOAT_EQ(view.Zoom(), 0.5f);
  view.SetPan(5000, -5000);  // stored as given
  EXPECT_EQ(view.PanX(), 5000);
  view.ResetView();  // not clamped to the range
  EXPECT_FLOAT_EQ(view.Zoom(), 1);
  EXPECT_EQ(view.PanX(), 0);
  EXPECT_EQ(notified, 5);
}

TEST(ImageViewModel, WheelStepsStopAtOneAndAtTheLimits) {
  struct Case {
    float from, delta, to;
  };
  const Case cases[] = {
      {0.9f, 120, 1},         // not 1.035: the step crosses 1 and stops there
      {1, 120, 1.15f},        // a step from exactly 1 does not stop
      {1.1f, -120, 1},        // not 0.9565
      {64, 120, 64},          // at the top already
      {1, -120, 0.8695652f},  // 1 / 1.15
      {0.5f, 120, 0.575f},
      {2, -30, 2 / 1.15f},    // one step whatever the delta's size
      {2, 960, 2.3f},
      {0.0101f, -120, 0.01f},
      {60, 120, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.delta);
    auto view = GeometryView(800, 600, 1000, 1000);
    view->SetZoom(c.from);
    view->SetPan(10, 20);
    float told = -1;
    view->onViewport = [&](float z, float, float) { told = z; };
    EXPECT_TRUE(view->OnMouseWheel(At(600, 100, c.delta)));
    EXPECT_FLOAT_EQ(view->Zoom(), c.to);
    EXPECT_FLOAT_EQ(told, c.to);
    if (c.from == c.to) {  // k = 1: the pan stays
      EXPECT_EQ(view->PanX(), 10);
      EXPECT_EQ(view->PanY(), 20);
    }
  }
}

// The image point under the cursor, in image pixels from the image's centre.
D2D1_POINT_2F ImagePointUnder(const ImageViewWidget& v, float x, float y) {
  const D2D1_POINT_2F c = v.ViewCentre();
  return D2D1::Point2F((x - c.x - v.PanX()) / v.Zoom(), (y - c.y - v.PanY()) / v.Zoom());
}

// A picture well larger than the view, whose pan never meets its bounds on the way.
TEST(ImageViewModel, WheelZoomKeepsTheImagePointUnderTheCursor) {
  const D2D1_POINT_2F cursors[] = {{400, 300}, {10, 10}, {790, 590}, {123.5f, 456.25f}};
  const float deltas[] = {120, 120, 120, -120, -120, -120, -120, -120, 120, -120};
  for (const D2D1_POINT_2F& cur : cursors) {
    SCOPED_TRACE(testing::Message() << cur.x << "," << cur.y);
    auto view = GeometryView(800, 600, 3200, 2400);
    view->rect = D2D1::RectF(100, 50, 900, 650);
    view->SetZoom(0.93f);
    view->SetPan(-37, 12);
    const float x = cur.x + 100, y = cur.y + 50;
    const D2D1_POINT_2F before = ImagePointUnder(*view, x, y);
    for (float d : deltas) {
      ASSERT_TRUE(view->OnMouseWheel(At(x, y, d)));
      const D2D1_POINT_2F now = ImagePointUnder(*view, x, y);
      EXPECT_NEAR(now.x, before.x, 0.01f);
      EXPECT_NEAR(now.y, before.y, 0.01f);
    }
  }
}

// A wheel notch keeps the pan within the bounds a press keeps it in, and tells the kept pan: a
// small picture zoomed in from beside it, or a large one zoomed out at its corner, would otherwise
// be carried off the view. At the least zoom a notch moves nothing.
TEST(ImageViewModel, WheelKeepsThePanWithinThePressBounds) {
  struct Case {
    const char* name;
    int w, h;
    float zoom, panX, panY, x, y, delta;
  };
  const Case cases[] = {
      {"small picture, in at the far corner", 100, 100, 1, 0, 0, 790, 590, 120},
      {"small picture at the left, in at the right", 100, 100, 1, -350, 0, 790, 300, 120},
      {"large picture at its corner, out at the other", 2000, 1500, 1, 600, 450, 790, 590, -120},
      {"strip at its least zoom, out above it", 1600, 31, 0.5f, 0, -200, 200, 10, -120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(800, 600, c.w, c.h);
    view->SetZoomRange(0.5f, 64);
    view->SetZoom(c.zoom);
    view->SetPan(c.panX, c.panY);
    std::array<float, 3> told{};
    view->onViewport = [&](float z, float x, float y) { told = {z, x, y}; };
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(view->OnMouseWheel(At(c.x, c.y, c.delta)));
      const float rangeX = std::fabs(view->Zoom() * float(c.w) - 800) / 2;
      const float rangeY = std::fabs(view->Zoom() * float(c.h) - 600) / 2;
      EXPECT_LE(std::fabs(view->PanX()), rangeX + 1e-3f);
      EXPECT_LE(std::fabs(view->PanY()), rangeY + 1e-3f);
      EXPECT_EQ(told, (std::array<float, 3>{view->Zoom(), view->PanX(), view->PanY()}));
      // Nothing is left for a press to correct.
      const float panX = view->PanX(), panY = view->PanY();
      view->ConstrainPan();
      EXPECT_EQ(view->PanX(), panX);
      EXPECT_EQ(view->PanY(), panY);
    }
  }

  // At the least zoom the strip stays where it lies, notch after notch.
  auto view = GeometryView(800, 600, 1600, 31);
  view->SetZoomRange(0.5f, 64);
  view->SetZoom(0.5f);
  view->SetPan(0, -120);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(view->OnMouseWheel(At(200, 10, -120)));
  EXPECT_EQ(view->Zoom(), 0.5f);
  EXPECT_EQ(view->PanX(), 0);
  EXPECT_EQ(view->PanY(), -120);
}

// A turn keeps the pan as a press keeps it, for the turned size, and tells it: a picture zoomed in
// at its corner and turned would otherwise lie beside the view. A turn that leaves the pan within
// its bounds is told all the same (what lies under the view has changed); a turn to the rotation
// the view has, or on a view without an image or a size, moves and tells nothing.
TEST(ImageViewModel, ATurnKeepsThePanAsAPressDoes) {
  struct Case {
    const char* name;
    int w, h;
    float zoom, panX, panY;
    int rotation;
    float wantX, wantY;
  };
  const Case cases[] = {
      // Bounds +-19600 x +-4700 upright, +-4600 x +-19700 turned.
      {"large picture at its bottom right corner, a quarter turn", 40000, 10000, 1, -19600, -4700, 90, -4600, -4700},
      {"the other way", 40000, 10000, 1, 19600, 4700, 270, 4600, 4700},
      {"a tall picture at its top left turned wide", 10000, 40000, 1, 4600, 19700, 90, 4600, 4700},
      // At 0.05 the picture is 2000 x 500; turned, 500 x 2000, narrower than the view: inside it.
      {"at a smaller zoom, at its right end", 40000, 10000, 0.05f, 600, 0, 90, 150, 0},
      // 700 x 100 at the view's foot stands up 100 x 700: taller than the view, it covers it.
      {"a strip smaller than the view stands up", 700, 100, 1, 50, 250, 90, 50, 50},
      {"a half turn keeps the bounds", 40000, 10000, 1, -19600, -4700, 180, -19600, -4700},
      {"inside the turned bounds stays", 40000, 10000, 1, -1000, 2000, 90, -1000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(800, 600, c.w, c.h);
    view->SetZoom(c.zoom);
    view->SetPan(c.panX, c.panY);
    std::vector<std::array<float, 3>> told;
    view->onViewport = [&](float z, float x, float y) { told.push_back({z, x, y}); };
    view->SetRotation(c.rotation);
    EXPECT_EQ(view->Rotation(), c.rotation);
    EXPECT_FLOAT_EQ(view->Zoom(), c.zoom);
    EXPECT_NEAR(view->PanX(), c.wantX, 1e-3f);
    EXPECT_NEAR(view->PanY(), c.wantY, 1e-3f);
    EXPECT_EQ(told, (std::vector<std::array<float, 3>>{{view->Zoom(), view->PanX(), view->PanY()}}));
    // Nothing is left for a press to correct.
    const float panX = view->PanX(), panY = view->PanY();
    view->ConstrainPan();
    EXPECT_EQ(view->PanX(), panX);
    EXPECT_EQ(view->PanY(), panY);
    // The same rotation again is no turn.
    view->SetRotation(c.rotation + 360);
    EXPECT_EQ(told.size(), 1u);
  }

  // No image, or no size yet: the turn is stored, the pan left for the layout to keep.
  ImageViewWidget empty;
  empty.rect = D2D1::RectF(0, 0, 800, 600);
  int emptyTold = 0;
  empty.onViewport = [&](float, float, float) { ++emptyTold; };
  empty.SetPan(5000, 0);
  emptyTold = 0;
  empty.SetRotation(90);
  EXPECT_EQ(empty.Rotation(), 90);
  EXPECT_EQ(empty.PanX(), 5000);
  EXPECT_EQ(emptyTold, 0);
  auto unsized = GeometryView(0, 0, 40000, 10000);
  unsized->SetPan(-19600, -4700);
  int unsizedTold = 0;
  unsized->onViewport = [&](float, float, float) { ++unsizedTold; };
  unsized->SetRotation(90);
  EXPECT_EQ(unsized->PanX(), -19600);
  EXPECT_EQ(unsizedTold, 0);
}

TEST(ImageViewModel, PanBounds) {
  struct Case {
    const char* name;
    int w;
    float zoom, want, got;
  };
  const Case cases[] = {
      {"small image moves inside the view", 100, 1, 1000, 350},
      {"the other way", 100, 1, -1000, -350},
      {"inside the range stays", 100, 1, 200, 200},
      {"image exactly as wide as the view", 800, 1, 50, 0},
      {"larger image stops at the view's edge", 1600, 1, -1000, -400},
      {"zoom counts", 100, 4, 1000, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(800, 600, c.w, 600);
    view->SetZoom(c.zoom);
    int notified = 0;
    view->onViewport = [&](float, float, float) { ++notified; };
    view->SetPan(c.want, 0);
    view->ConstrainPan();
    EXPECT_FLOAT_EQ(view->PanX(), c.got);
    EXPECT_EQ(notified, 1);  // SetPan only: constraining tells nothing
  }
}

TEST(ImageViewModel, PanDragFollowsThePointerWithinBounds) {
  auto view = GeometryView(800, 600, 100, 100);
  std::vector<std::array<float, 3>> told;
  view->onViewport = [&](float z, float x, float y) { told.push_back({z, x, y}); };
  ASSERT_TRUE(view->OnMouseDown(At(400, 300)));
  EXPECT_TRUE(view->dragging);
  EXPECT_TRUE(view->OnMouseMove(At(430, 280)));
  EXPECT_EQ(view->PanX(), 30);
  EXPECT_EQ(view->PanY(), -20);
  EXPECT_TRUE(view->OnMouseMove(At(2000, 300)));  // beyond the bound; the capture keeps moves coming
  EXPECT_EQ(view->PanX(), 350);
  EXPECT_EQ(view->PanY(), 0);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(view->OnMouseUp(At(2000, 300)));
  EXPECT_FALSE(view->dragging);
  EXPECT_FALSE(view->OnMouseUp(At(2000, 300)));  // nothing left to end
  EXPECT_EQ(told.size(), 2u);                    // the release tells nothing
  // Without a drag a move only tracks hovering.
  EXPECT_TRUE(view->OnMouseMove(At(10, 10)));
  EXPECT_TRUE(view->hovered);
  EXPECT_FALSE(view->OnMouseMove(At(900, 10)));
  EXPECT_FALSE(view->hovered);
  EXPECT_EQ(view->PanX(), 350);
}

TEST(ImageViewModel, PressesOutsideOrOnAnEmptyViewAreNotTaken) {
  auto view = GeometryView(800, 600, 100, 100);
  EXPECT_FALSE(view->OnMouseDown(At(-1, 10)));
  EXPECT_FALSE(view->OnMouseDown(At(800, 10)));  // the right edge is outside
  EXPECT_FALSE(view->OnMouseWheel(At(10, 600, 120)));
  EXPECT_FALSE(view->dragging);
  ImageViewWidget empty;
  empty.rect = D2D1::RectF(0, 0, 800, 600);
  EXPECT_FALSE(empty.OnMouseDown(At(10, 10)));
  EXPECT_FALSE(empty.OnMouseWheel(At(10, 10, 120)));
  EXPECT_FLOAT_EQ(empty.Zoom(), 1);
}

TEST(ImageViewModel, MouseCallbacksHaveFirstRefusal) {
  auto view = GeometryView(800, 600, 100, 100);
  std::vector<int> pressed;
  bool takePress = true, takeMove = false;
  view->onMouseDown = [&](float, float, int left) {
    pressed.push_back(left);
    return takePress;
  };
  view->onMouseMove = [&](float, float) { return takeMove; };
  EXPECT_TRUE(view->OnMouseDown(At(10, 10, 0, false)));
  EXPECT_FALSE(view->dragging);  // a taken press starts no drag
  takePress = false;
  EXPECT_TRUE(view->OnMouseDown(At(10, 10)));
  EXPECT_TRUE(view->dragging);
  EXPECT_EQ(pressed, (std::vector<int>{0, 1}));
  takeMove = true;  // a taken move ends the drag
  EXPECT_TRUE(view->OnMouseMove(At(50, 50)));
  EXPECT_FALSE(view->dragging);
  EXPECT_EQ(view->PanX(), 0);
  // An empty view still offers moves.
  ImageViewWidget empty;
  int offered = 0;
  empty.onMouseMove = [&](float, float) { return ++offered > 0; };
  EXPECT_TRUE(empty.OnMouseMove(At(1, 1)));
  EXPECT_EQ(offered, 1);
}

TEST(ImageViewModel, LoadingFlagRestartsTheSpinnerOnlyOnAChange) {
  ImageViewWidget view;
  view.SetLoading(true);
  view.spinnerAngle = 40;
  view.SetLoading(true);
  EXPECT_EQ(view.spinnerAngle, 40);
  view.SetLoading(false);
  EXPECT_FALSE(view.IsLoading());
  view.spinnerAngle = 40;
  view.SetLoading(true);
  EXPECT_EQ(view.spinnerAngle, 0);
}

// ---- Tiles: bookkeeping and the visible range ----

TEST(ImageViewTiles, VisibleTileRange) {
  using Range = ImageViewWidget::TileRange;
  struct Case {
    const char* name;
    int w, h, ts, rotation;
    float viewW, viewH, zoom, panX, panY;
    Range want;
  };
  const Case cases[] = {
      {"whole image in view", 1000, 700, 512, 0, 1200, 900, 1, 0, 0, {0, 2, 0, 2}},
      {"fitted", 1000, 700, 512, 0, 800, 600, 0.8f, 0, 0, {0, 2, 0, 2}},
      // At zoom 2 a 200 x 200 view over the centre sees image pixels 450..550 by 300..400.
      {"centre only", 1000, 700, 512, 0, 200, 200, 2, 0, 0, {0, 2, 0, 1}},
      {"right part", 1000, 700, 512, 0, 200, 200, 2, -800, 0, {1, 2, 0, 1}},
      {"bottom-left corner", 1000, 700, 512, 0, 200, 200, 2, 900, -500, {0, 1, 1, 2}},
      {"small tiles", 1000, 700, 100, 0, 200, 200, 1, 30, 20, {3, 6, 2, 5}},
      // Turned a quarter, the view's 600 x 200 band covers 200 x 600 of the unturned image:
      // image pixels 380..580 by 80..680.
      {"quarter turn", 1000, 700, 100, 90, 600, 200, 1, 30, 20, {3, 6, 0, 7}},
      // Turned half, the view on the image's displayed right shows its unturned left columns.
      {"half turn", 1000, 700, 100, 180, 200, 200, 1, -410, 5, {0, 2, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(c.viewW, c.viewH, c.w, c.h);
    view->tileSize = c.ts;
    view->SetRotation(c.rotation);
    view->SetZoom(c.zoom);
    view->SetPan(c.panX, c.panY);
    const Range r = view->VisibleTileRange();
    EXPECT_EQ(r.c0, c.want.c0);
    EXPECT_EQ(r.c1, c.want.c1);
    EXPECT_EQ(r.r0, c.want.r0);
    EXPECT_EQ(r.r1, c.want.r1);
  }
}

TEST(ImageViewTiles, TiledModeBookkeeping) {
  ui::Renderer renderer;
  testsupport::Offscreen screen(renderer, 8, 8);
  ASSERT_TRUE(screen.Ok());
  ImageViewWidget view;
  const std::vector<uint8_t> px(size_t(488) * 188 * 4, 0x80);
  view.SetTile(0, 0, px.data(), 4, 4, 0, renderer);  // not tiled: ignored
  EXPECT_TRUE(view.tiles.empty());

  view.SetBitmapFromPixels(px.data(), 4, 4, 0, renderer);
  view.SetTiled(1000, 700, 0, renderer);
  EXPECT_TRUE(view.IsTiled());
  EXPECT_EQ(view.tileSize, 512);
  EXPECT_EQ(view.GetBitmap(), nullptr);
  EXPECT_EQ(view.RawImageWidth(), 0);
  EXPECT_EQ(view.ImageWidth(), 1000);
  EXPECT_TRUE(view.HasImage());

  view.SetTile(1, 1, px.data(), 488, 188, 0, renderer);
  view.SetTile(0, 1, nullptr, 4, 4, 0, renderer);
  view.SetTile(0, 1, px.data(), 0, 4, 0, renderer);
  view.SetTile(0, 1, px.data(), 4, 4, 8, renderer);  // a stride shorter than a row cannot be made
  ASSERT_EQ(view.tiles.size(), 1u);
  const auto& tile = view.tiles.at({1, 1});
  EXPECT_EQ(tile.width, 488);
  EXPECT_EQ(tile.height, 188);
  // A tile lives in a bitmap of the whole tile size, refilled when the tile comes again and kept
  // for the next tile when it is dropped.
  ID2D1Bitmap* first = tile.bitmap.Get();
  EXPECT_EQ(tile.bitmap->GetPixelSize().width, 512u);
  EXPECT_TRUE(tile.opaque == false);  // 0x80 alpha
  view.SetTile(1, 1, px.data(), 400, 100, 0, renderer);
  EXPECT_EQ(view.tiles.at({1, 1}).bitmap.Get(), first);
  EXPECT_EQ(view.tiles.at({1, 1}).width, 400);
  view.EvictTile(1, 1);
  view.EvictTile(5, 5);
  EXPECT_TRUE(view.tiles.empty());
  ASSERT_EQ(view.spareTiles.size(), 1u);
  view.SetTile(0, 0, px.data(), 8, 8, 0, renderer);
  EXPECT_EQ(view.tiles.at({0, 0}).bitmap.Get(), first);
  EXPECT_TRUE(view.spareTiles.empty());
  // A new grid for the same picture keeps the layer and spares the tiles' bitmaps.
  view.SetTilePreview(renderer.CreateBitmapFromPixels(px.data(), 4, 4, 0), 4, 4);
  view.Retile(2000, 1400, 512, renderer);
  EXPECT_TRUE(view.tiles.empty());
  EXPECT_EQ(view.spareTiles.size(), 1u);
  EXPECT_NE(view.tilePreview, nullptr);
  EXPECT_EQ(view.ImageWidth(), 2000);
  view.SetTiled(1000, 700, 512, renderer);  // a new picture drops the layer
  EXPECT_EQ(view.tilePreview, nullptr);

  view.SetTilePreview(renderer.CreateBitmapFromPixels(px.data(), 4, 4, 0), 4, 3);
  EXPECT_EQ(view.tilePreviewHeight, 3);
  view.ClearTiles();
  EXPECT_FALSE(view.IsTiled());
  EXPECT_FALSE(view.HasImage());
  EXPECT_EQ(view.tilePreview, nullptr);
  EXPECT_EQ(view.fullWidth, 0);
  EXPECT_EQ(view.tileSize, 512);
}

// ---- Rendering ----

Px ToPx(const D2D1_COLOR_F& c) {
  return {int(std::lround(c.b * 255)), int(std::lround(c.g * 255)), int(std::lround(c.r * 255)), 255};
}

// Colour only: the alpha byte is left out.
bool Near(const Px& a, const Px& b, int tolerance) {
  return testsupport::Near(testsupport::Bgr{a[0], a[1], a[2]}, testsupport::Bgr{b[0], b[1], b[2]}, tolerance);
}

std::vector<uint8_t> Solid(int w, int h, Px c) {
  std::vector<uint8_t> out;
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
  return out;
}

class ImageViewRender : public ::testing::Test {
 protected:
  static constexpr int kSize = 40;

  explicit ImageViewRender(int size = kSize) : size(size), screen(renderer, size, size) {}
  void SetUp() override {
    ASSERT_TRUE(screen.Ok());
    theme::SetMode(theme::Light);
    view = std::make_shared<ImageViewWidget>();
    view->rect = D2D1::RectF(0, 0, float(size), float(size));
  }
  void TearDown() override { theme::SetMode(theme::Light); }

  void Paint(const wchar_t* keepAs = nullptr) {
    renderer.BeginDraw();
    renderer.Clear(D2D1::ColorF(1, 0, 1));
    view->OnDraw(renderer);
    ASSERT_HRESULT_SUCCEEDED(renderer.EndDraw());
    ASSERT_TRUE(screen.ReadBack());
    wchar_t folder[MAX_PATH] = {};
    if (keepAs && GetEnvironmentVariableW(L"TALVO_TEST_PNG_DIR", folder, MAX_PATH) > 0)
      screen.SavePng(std::wstring(folder) + L"\\" + keepAs);
  }

  std::vector<uint8_t> ReadPixels(ID2D1Bitmap* bitmap) { return testsupport::ReadBitmapPixels(renderer.RT(), bitmap); }

  Px Background() const { return ToPx(theme::kContentBg()); }

  const int size;
  ui::Renderer renderer;
  testsupport::Offscreen screen;
  std::shared_ptr<ImageViewWidget> view;
};

// A 4 x 2 image of eight different opaque colours, so every turn and mirror shows.
constexpr int kImgW = 4, kImgH = 2;
Px ImagePx(int x, int y) { return {40 * x + 20, 100 * y + 50, 255 - 30 * (x + y), 255}; }
std::vector<uint8_t> TestImage() {
  std::vector<uint8_t> out;
  for (int y = 0; y < kImgH; ++y)
    for (int x = 0; x < kImgW; ++x) {
      const Px p = ImagePx(x, y);
      out.insert(out.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])});
    }
  return out;
}

TEST_F(ImageViewRender, SmallImageAtZoomOneTwoAndTurnedAQuarter) {
  struct Case {
    const char* name;
    const wchar_t* png;
    float zoom;
    int rotation;
  };
  const Case cases[] = {{"zoom 1", L"image_view_zoom1.png", 1, 0},
                        {"zoom 2", L"image_view_zoom2.png", 2, 0},
                        {"zoom 2 turned 90", L"image_view_rot90.png", 2, 90},
                        {"zoom 1 turned 90", L"image_view_rot90_z1.png", 1, 90},
                        {"zoom 2 turned 270", L"image_view_rot270.png", 2, 270},
                        {"zoom 3 turned 180", L"image_view_rot180.png", 3, 180}};
  const std::vector<uint8_t> img = TestImage();
  view->SetBitmapFromPixels(img.data(), kImgW, kImgH, 0, renderer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetZoom(c.zoom);
    view->SetRotation(c.rotation);
    Paint(c.png);
    const int z = int(c.zoom);
    const int dw = view->ImageWidth() * z, dh = view->ImageHeight() * z;
    const int left = (kSize - dw) / 2, top = (kSize - dh) / 2;
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        Px want = Background();
        if (x >= left && x < left + dw && y >= top && y < top + dh) {
          // Displayed pixel (u, v), taken back through the clockwise turn to the image's own.
          const int u = (x - left) / z, v = (y - top) / z;
          int ix = u, iy = v;
          if (c.rotation == 90) ix = v, iy = kImgH - 1 - u;
          if (c.rotation == 180) ix = kImgW - 1 - u, iy = kImgH - 1 - v;
          if (c.rotation == 270) ix = kImgW - 1 - v, iy = u;
          want = ImagePx(ix, iy);
        }
        if (screen.Pixel(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << screen.Pixel(x, y)[0] << " "
                        << screen.Pixel(x, y)[1] << " " << screen.Pixel(x, y)[2];
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Reduced, or magnified with antialiasing, the image goes through the smooth sampling path: a
// solid image still fills exactly its box, turned or not.
TEST_F(ImageViewRender, SmoothSamplingFillsTheImageBox) {
  const Px colour{30, 160, 220, 255};
  const std::vector<uint8_t> img = Solid(16, 8, colour);
  view->SetBitmapFromPixels(img.data(), 16, 8, 0, renderer);
  struct Case {
    float zoom;
    bool antialias;
    int rotation;
  };
  for (const Case& c : {Case{0.5f, false, 0}, Case{2, true, 0}, Case{0.5f, false, 90}, Case{2, true, 270}}) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.antialias << " " << c.rotation);
    view->SetZoom(c.zoom);
    view->SetAntialias(c.antialias);
    view->SetRotation(c.rotation);
    Paint();
    const D2D1_RECT_F box = view->ImageBox();
    EXPECT_TRUE(Near(screen.Pixel(int(box.left) + 1, int(box.top) + 1), colour, 3));
    EXPECT_TRUE(Near(screen.Pixel(int(box.right) - 2, int(box.bottom) - 2), colour, 3));
    EXPECT_EQ(screen.Pixel(int(box.left) - 2, int(box.top) - 2), Background());
    EXPECT_EQ(screen.Pixel(int(box.right) + 1, int(box.bottom) + 1), Background());
  }
}

TEST_F(ImageViewRender, ViewBitmapsAreDeviceContextBitmapsWhosePixelsReadBack) {
  const std::vector<uint8_t> img = TestImage();
  // The rows lie 24 bytes apart; the padding must not reach the bitmap, and the caller's buffer
  // may change afterwards.
  std::vector<uint8_t> padded(24 * kImgH, 0xEE);
  for (int y = 0; y < kImgH; ++y) std::memcpy(&padded[24 * y], &img[16 * y], 16);
  view->SetBitmapFromPixels(padded.data(), kImgW, kImgH, 24, renderer);
  std::fill(padded.begin(), padded.end(), 0);
  ASSERT_NE(view->GetBitmap(), nullptr);
  EXPECT_EQ(view->RawImageWidth(), kImgW);
  EXPECT_EQ(view->RawImageHeight(), kImgH);
  ComPtr<ID2D1Bitmap1> bitmap1;
  ASSERT_HRESULT_SUCCEEDED(view->GetBitmap()->QueryInterface(IID_PPV_ARGS(&bitmap1)));
  ComPtr<IDXGISurface> surface;
  EXPECT_HRESULT_SUCCEEDED(bitmap1->GetSurface(&surface));
  EXPECT_TRUE(surface);
  EXPECT_EQ(ReadPixels(view->GetBitmap()), img);

  view->CreateEmpty(3, 5, renderer);
  ASSERT_NE(view->GetBitmap(), nullptr);
  EXPECT_EQ(view->RawImageHeight(), 5);
  ASSERT_HRESULT_SUCCEEDED(view->GetBitmap()->QueryInterface(IID_PPV_ARGS(&bitmap1)));

  // What cannot be made leaves the view empty.
  view->SetBitmapFromPixels(nullptr, 4, 4, 0, renderer);
  EXPECT_FALSE(view->HasImage());
  EXPECT_EQ(view->RawImageWidth(), 0);
  view->CreateEmpty(0, 10, renderer);
  EXPECT_EQ(view->GetBitmap(), nullptr);
}

TEST_F(ImageViewRender, UpdateRegionWritesOnlyRectanglesInsideTheBitmap) {
  const Px base{10, 10, 10, 255}, patch{200, 100, 50, 255};
  const std::vector<uint8_t> img = Solid(6, 4, base);
  const std::vector<uint8_t> px = Solid(3, 3, patch);
  struct Case {
    const char* name;
    int x, y, w, h, stride;
    bool written;
  };
  // The source rows lie 3 pixels (12 bytes) apart.
  const Case cases[] = {{"inside", 1, 1, 2, 2, 12, true},          {"to the edge", 3, 1, 3, 3, 12, true},
                        {"stride 0 is the width", 0, 0, 3, 1, 0, true},
                        {"beyond the right", 4, 0, 3, 1, 12, false}, {"beyond the bottom", 0, 2, 1, 3, 12, false},
                        {"negative x", -1, 0, 2, 2, 12, false},     {"empty", 0, 0, 0, 2, 12, false},
                        {"huge", 1, 1, 0x7FFFFFFF, 1, 12, false},   {"stride shorter than a row", 0, 0, 3, 2, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetBitmapFromPixels(img.data(), 6, 4, 0, renderer);
    view->UpdateRegion(c.x, c.y, px.data(), c.w, c.h, c.stride);
    const auto out = ReadPixels(view->GetBitmap());
    ASSERT_EQ(out.size(), img.size());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inPatch = c.written && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const uint8_t* p = &out[(size_t(y) * 6 + x) * 4];
        EXPECT_EQ(Px({p[0], p[1], p[2], p[3]}), inPatch ? patch : base) << x << "," << y;
      }
  }
  const auto before = ReadPixels(view->GetBitmap());
  view->UpdateRegion(0, 0, nullptr, 1, 1, 0);  // no pixels: nothing changes
  EXPECT_EQ(ReadPixels(view->GetBitmap()), before);
  ImageViewWidget empty;
  empty.UpdateRegion(0, 0, px.data(), 1, 1, 0);  // no bitmap: none is made for the patch
  EXPECT_EQ(empty.GetBitmap(), nullptr);
  EXPECT_FALSE(empty.HasImage());
}

TEST_F(ImageViewRender, CheckerboardLiesInTargetCoordinatesAndFollowsTheThemeMode) {
  // A fully transparent 8 x 8 image at zoom 4 covers (4, 4)-(36, 36) with the checkerboard.
  const std::vector<uint8_t> clear(8 * 8 * 4, 0);
  view->SetBitmapFromPixels(clear.data(), 8, 8, 0, renderer);
  view->SetZoom(4);
  view->SetPan(0.5f, 0);  // the image moves; the pattern must not
  struct Mode {
    theme::Mode mode;
    Px a, b;
  };
  const Mode modes[] = {{theme::Light, {0xCC, 0xCC, 0xCC, 255}, {0x99, 0x99, 0x99, 255}},
                        {theme::Dark, {0x40, 0x40, 0x47, 255}, {0x33, 0x33, 0x38, 255}}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(int(m.mode));
    theme::SetMode(m.mode);
    Paint();
    for (int y = 6; y < 34; y += 3)
      for (int x = 6; x < 34; x += 3)
        EXPECT_EQ(screen.Pixel(x, y), ((x / 8 + y / 8) % 2 == 0) ? m.a : m.b) << x << "," << y;
    EXPECT_EQ(screen.Pixel(1, 1), Background());
  }
  view->SetCheckerboard(false);
  Paint();
  EXPECT_EQ(screen.Pixel(20, 20), Background());
}

class ImageViewSpinner : public ImageViewRender {
 protected:
  ImageViewSpinner() : ImageViewRender(80) {}
};

TEST_F(ImageViewSpinner, LoadingShowsOnlyTheSpinnerTurningEightDegreesAFrame) {
  const std::vector<uint8_t> img = Solid(80, 80, {0, 200, 0, 255});
  view->SetBitmapFromPixels(img.data(), 80, 80, 0, renderer);
  view->SetLoading(true);
  Paint(L"image_view_spinner.png");
  EXPECT_EQ(screen.CountNear(0, 200, 0, 10), 0);  // no image under the spinner
  // From 0 degrees the arc runs clockwise through the bottom, the left and the top; the quarter
  // between the top and the right stays open.
  auto onArc = [&](float degrees) {
    const float a = degrees * 3.1415927f / 180;
    return screen.Pixel(int(std::lround(40 + 20 * std::cos(a))), int(std::lround(40 + 20 * std::sin(a))));
  };
  for (float deg : {20.0f, 90.0f, 135.0f, 180.0f, 225.0f, 250.0f})
    EXPECT_FALSE(Near(onArc(deg), Background(), 40)) << deg;
  for (float deg : {290.0f, 315.0f, 340.0f}) EXPECT_TRUE(Near(onArc(deg), Background(), 2)) << deg;
  EXPECT_TRUE(Near(screen.Pixel(40, 40), Background(), 2));
  EXPECT_EQ(view->spinnerAngle, 8);
  for (int i = 1; i < 45; ++i) Paint();
  EXPECT_EQ(view->spinnerAngle, 0);
}

// A tiled image of 40 x 30 pixels in tiles of 16: three columns (16, 16, 8) and two rows (16, 14),
// over a half-size preview whose left half and right half differ, so its turn shows.
class ImageViewTiledRender : public ImageViewRender {
 protected:
  static constexpr Px kPreviewLeft{128, 128, 128, 255}, kPreviewRight{40, 90, 160, 255};
  static Px TileColour(int c, int r) { return {60 + 60 * c, 200 - 100 * r, 30 + 50 * (c + r), 255}; }
  static int TileW(int c) { return c < 2 ? 16 : 8; }
  static int TileH(int r) { return r < 1 ? 16 : 14; }
  static Px PreviewAt(float ix) { return ix < 20 ? kPreviewLeft : kPreviewRight; }

  void SetUp() override {
    ImageViewRender::SetUp();
    view->SetTiled(40, 30, 16, renderer);
    std::vector<uint8_t> preview;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 20; ++x) {
        const Px p = x < 10 ? kPreviewLeft : kPreviewRight;
        preview.insert(preview.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])});
      }
    view->SetTilePreview(renderer.CreateBitmapFromPixels(preview.data(), 20, 15, 0), 20, 15);
  }
  void Give(int c, int r) {
    const std::vector<uint8_t> px = Solid(TileW(c), TileH(r), TileColour(c, r));
    view->SetTile(c, r, px.data(), TileW(c), TileH(r), 0, renderer);
  }
  // The screen pixel showing the image pixel (ix, iy) at zoom 1, for the view's clockwise turn.
  Px Shown(float ix, float iy) const {
    const float cx = kSize / 2.0f, cy = kSize / 2.0f;
    const float dx = ix - 20, dy = iy - 15;
    D2D1_POINT_2F p{cx + dx, cy + dy};
    if (view->Rotation() == 90) p = {cx - dy, cy + dx};
    if (view->Rotation() == 180) p = {cx - dx, cy - dy};
    if (view->Rotation() == 270) p = {cx + dy, cy - dx};
    return screen.Pixel(int(std::floor(p.x)), int(std::floor(p.y)));
  }
  Px TileCentre(int c, int r) const { return Shown(16.0f * c + TileW(c) / 2.0f, 16.0f * r + TileH(r) / 2.0f); }
};

TEST_F(ImageViewTiledRender, TilesArrivingOutOfOrderShowOverThePreview) {
  for (const auto& cr : {std::pair{2, 1}, {0, 0}, {1, 1}, {0, 1}}) Give(cr.first, cr.second);
  Paint(L"image_view_tiles.png");
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << c << "," << r);
      const bool present = !(r == 0 && c >= 1);
      EXPECT_EQ(TileCentre(c, r), present ? TileColour(c, r) : kPreviewRight);
    }
  // The image box is (0, 5)-(40, 35); beyond it, the background.
  EXPECT_EQ(screen.Pixel(20, 2), Background());
  EXPECT_EQ(screen.Pixel(20, 37), Background());

  Give(2, 0);  // the last ones arrive; one is evicted again
  Give(1, 0);
  view->EvictTile(0, 1);
  Paint();
  EXPECT_EQ(TileCentre(2, 0), TileColour(2, 0));
  EXPECT_EQ(TileCentre(1, 0), TileColour(1, 0));
  EXPECT_EQ(TileCentre(0, 1), kPreviewLeft);
}

TEST_F(ImageViewTiledRender, TurnedTiledImageTurnsPreviewAndTilesTogether) {
  Give(0, 0);
  Give(2, 1);
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    view->SetRotation(rotation);
    Paint(rotation == 90 ? L"image_view_tiles_rot90.png" : nullptr);
    EXPECT_EQ(TileCentre(0, 0), TileColour(0, 0));
    EXPECT_EQ(TileCentre(2, 1), TileColour(2, 1));
    EXPECT_EQ(TileCentre(1, 0), kPreviewRight);
    EXPECT_EQ(TileCentre(0, 1), kPreviewLeft);
    EXPECT_EQ(Shown(5, 22), kPreviewLeft);
    EXPECT_EQ(Shown(35, 8), kPreviewRight);
    // The picture fills exactly the displayed box (30 x 40 at a quarter turn): just inside its
    // corners is the image, just beyond its sides the background.
    const D2D1_RECT_F box = view->ImageBox();
    const int l = int(box.left), t = int(box.top), rt = int(box.right), b = int(box.bottom);
    EXPECT_EQ(rt - l, rotation % 180 ? 30 : 40);
    for (const auto& in : {std::pair{l + 2, t + 2}, {rt - 3, t + 2}, {l + 2, b - 3}, {rt - 3, b - 3}})
      EXPECT_NE(screen.Pixel(in.first, in.second), Background()) << in.first << "," << in.second;
    for (const auto& out : {std::pair{l - 3, (t + b) / 2}, {rt + 2, (t + b) / 2}, {(l + rt) / 2, t - 3},
                            {(l + rt) / 2, b + 2}}) {
      if (out.first < 0 || out.second < 0 || out.first >= kSize || out.second >= kSize) continue;
      EXPECT_EQ(screen.Pixel(out.first, out.second), Background()) << out.first << "," << out.second;
    }
  }
}

// Tiles are refilled in the bitmaps of tiles dropped before; where opaque tiles cover the view the
// layer is not drawn, where a tile lets it through it still is.
TEST_F(ImageViewTiledRender, RefilledTilesShowTheirOwnPixelsAndTranslucentOnesTheLayerUnder) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) Give(c, r);
  Paint();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(TileCentre(c, r), TileColour(c, r)) << c << "," << r;

  // (0, 0) goes and its bitmap carries (1, 0)'s new pixels; (0, 0) comes back in a new one.
  view->EvictTile(0, 0);
  constexpr Px kNew{10, 220, 10, 255};
  const std::vector<uint8_t> fresh = Solid(16, 16, kNew);
  view->EvictTile(1, 0);
  view->SetTile(1, 0, fresh.data(), 16, 16, 0, renderer);
  Give(0, 0);
  Paint();
  EXPECT_EQ(TileCentre(1, 0), kNew);
  EXPECT_EQ(TileCentre(0, 0), TileColour(0, 0));

  // Half-covering premultiplied pixels: the layer shows through that tile.
  constexpr Px kHalf{0, 0, 100, 128};
  const std::vector<uint8_t> half = Solid(16, 16, kHalf);
  view->SetTile(0, 0, half.data(), 16, 16, 0, renderer);
  Paint();
  const Px p = TileCentre(0, 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], kHalf[k] + kPreviewLeft[k] * 127 / 255, 3) << k;
}

// Every pixel of the tiled image in a colour of its own, so a screen pixel tells which image pixel
// it shows.
TEST_F(ImageViewTiledRender, TilesMeetWithoutSeamAndShowEveryPixelOnceAtOneToOne) {
  auto coded = [](int ix, int iy) { return Px{6 * ix, 8 * iy, 200 - ix - iy, 255}; };
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      std::vector<uint8_t> px;
      for (int y = 0; y < TileH(r); ++y)
        for (int x = 0; x < TileW(c); ++x) {
          const Px p = coded(16 * c + x, 16 * r + y);
          px.insert(px.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])});
        }
      view->SetTile(c, r, px.data(), TileW(c), TileH(r), 0, renderer);
    }
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    view->SetRotation(rotation);
    Paint(rotation ? L"image_view_tiles_exact_rot90.png" : L"image_view_tiles_exact.png");
    for (int iy = 0; iy < 30; ++iy)
      for (int ix = 0; ix < 40; ++ix) ASSERT_EQ(Shown(ix + 0.5f, iy + 0.5f), coded(ix, iy)) << ix << "," << iy;
  }
  // Between whole pixels the tile edges fall inside screen pixels: each pixel still belongs to one
  // tile, and no preview or background shows between neighbours.
  view->SetRotation(0);
  for (float zoom : {0.7f, 1.3f, 2.45f}) {
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    Paint();
    const D2D1_RECT_F box = view->ImageBox();
    for (int y = std::max(0, int(std::ceil(box.top)) + 1); y < std::min(kSize, int(box.bottom) - 1); ++y)
      for (int x = std::max(0, int(std::ceil(box.left)) + 1); x < std::min(kSize, int(box.right) - 1); ++x) {
        const Px p = screen.Pixel(x, y);
        ASSERT_NE(p, kPreviewLeft) << x << "," << y;
        ASSERT_NE(p, kPreviewRight) << x << "," << y;
        ASSERT_NE(p, Background()) << x << "," << y;
      }
  }
}

// ---- Files and GIF playback ----

class ImageViewFiles : public ImageViewRender {
 protected:
  // Frames of one colour each over the whole 6 x 4 canvas.
  std::wstring WriteAnimation(const wchar_t* name, const std::vector<uint16_t>& delaysCs) {
    testsupport::GifImage gif;
    gif.screenWidth = 6;
    gif.screenHeight = 4;
    gif.palette = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
    for (size_t i = 0; i < delaysCs.size(); ++i) {
      testsupport::GifFrame f = testsupport::SolidGifFrame(0, 0, 6, 4, uint8_t(i % 3));
      f.delayCs = delaysCs[i];
      gif.frames.push_back(f);
    }
    return dir.Write(name, testsupport::WriteGif(gif));
  }
  Px BitmapPixel() {
    const auto px = ReadPixels(view->GetBitmap());
    return px.size() < 4 ? Px{-1, -1, -1, -1} : Px{px[0], px[1], px[2], px[3]};
  }

  testsupport::TempDir dir;
};

constexpr Px kGifRed{0, 0, 255, 255}, kGifBlue{255, 0, 0, 255};

TEST_F(ImageViewFiles, StillsIconsAndSingleFramesAreNotAnimated) {
  const std::wstring two = WriteAnimation(L"two.gif", {5, 5});
  // The same two-frame file named as an icon is never opened as an animation.
  const std::wstring asIcon = WriteAnimation(L"two.ICO", {5, 5});
  const std::wstring one = WriteAnimation(L"one.gif", {5});
  view->LoadFromFile(two, renderer);
  ASSERT_TRUE(view->IsAnimated());
  for (const std::wstring& path : {asIcon, one}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    view->LoadFromFile(path, renderer);
    EXPECT_FALSE(view->IsAnimated());
    EXPECT_EQ(view->FrameCount(), 1);
    EXPECT_EQ(view->animTimerId, 0u);
    ASSERT_NE(view->GetBitmap(), nullptr);
    EXPECT_EQ(view->RawImageWidth(), 6);
    EXPECT_EQ(BitmapPixel(), kGifRed);
  }
  view->SetZoom(3);
  view->LoadFromFile(dir.Path() + L"\\missing.png", renderer);
  EXPECT_FALSE(view->HasImage());
  EXPECT_EQ(view->RawImageWidth(), 0);
  EXPECT_FLOAT_EQ(view->Zoom(), 3);  // content changes leave the view alone
}

TEST_F(ImageViewFiles, TimerProcedureAdvancesFramesInOneBitmap) {
  testsupport::TestClock clock;
  view->LoadFromFile(WriteAnimation(L"anim.gif", {5, 7}), renderer);
  ASSERT_TRUE(view->IsAnimated());
  EXPECT_EQ(view->FrameCount(), 2);
  EXPECT_EQ(view->RawImageWidth(), 6);
  EXPECT_EQ(view->RawImageHeight(), 4);
  ComPtr<ID2D1Bitmap1> bitmap1;
  ASSERT_HRESULT_SUCCEEDED(view->GetBitmap()->QueryInterface(IID_PPV_ARGS(&bitmap1)));
  ID2D1Bitmap* shown = view->GetBitmap();
  EXPECT_EQ(BitmapPixel(), kGifRed);
  ASSERT_NE(view->animTimerId, 0u);

  const Px expected[] = {kGifBlue, kGifRed, kGifBlue};
  for (const Px& want : expected) {
    const UINT_PTR id = view->animTimerId;
    clock.Advance(1000);  // past every frame's delay
    ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_EQ(BitmapPixel(), want);
    EXPECT_EQ(view->GetBitmap(), shown);  // no bitmap per frame
    EXPECT_NE(view->animTimerId, 0u);
  }
  EXPECT_EQ(view->gifFrame, 1);
  clock.Advance(1000);
  ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, view->animTimerId + 12345, 0);  // not ours
  EXPECT_EQ(view->gifFrame, 1);

  // Replacing the content stops the timer; a late call with its id reaches nothing.
  const UINT_PTR old = view->animTimerId;
  view->SetBitmap(nullptr);
  EXPECT_EQ(view->animTimerId, 0u);
  EXPECT_FALSE(view->IsAnimated());
  ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, old, 0);
  EXPECT_FALSE(KillTimer(nullptr, old));
}

TEST_F(ImageViewFiles, DestroyedViewLeavesNoTimerBehind) {
  const std::wstring path = WriteAnimation(L"anim.gif", {2, 2});
  UINT_PTR id = 0;
  {
    auto doomed = std::make_shared<ImageViewWidget>();
    doomed->LoadFromFile(path, renderer);
    id = doomed->animTimerId;
    ASSERT_NE(id, 0u);
  }
  EXPECT_FALSE(KillTimer(nullptr, id));
  ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, id, 0);  // must find no view
  // Pumping past the delay finds no timer message for it either.
  int stale = 0;
  const ULONGLONG end = GetTickCount64() + 120;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      stale += msg.message == WM_TIMER && msg.wParam == id;
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  EXPECT_EQ(stale, 0);
}

TEST_F(ImageViewFiles, PlaybackRunsOnTheMessageLoopWithEachFramesOwnDelay) {
  // 50 ms for frame 0, then 2 s for frame 1, counted on the test clock: the system timer only wakes
  // the view, which moves on once the clock has passed the shown frame's delay.
  testsupport::TestClock clock;
  view->LoadFromFile(WriteAnimation(L"slow.gif", {5, 200}), renderer);
  ASSERT_TRUE(view->IsAnimated());
  ASSERT_EQ(view->gifFrame, 0);
  clock.Advance(49);
  ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, view->animTimerId, 0);  // woken early
  EXPECT_EQ(view->gifFrame, 0);
  ASSERT_NE(view->animTimerId, 0u) << "asleep for the rest of the delay";
  clock.Advance(1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return view->gifFrame != 0; }));
  EXPECT_EQ(view->gifFrame, 1);
  EXPECT_EQ(BitmapPixel(), kGifBlue);

  clock.Advance(1999);
  testsupport::PumpFor(50);  // whatever timers fire, frame 1's two seconds are not up
  ImageViewWidget::AnimTimerProc(nullptr, WM_TIMER, view->animTimerId, 0);
  EXPECT_EQ(view->gifFrame, 1);
  clock.Advance(1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return view->gifFrame != 1; }));
  EXPECT_EQ(view->gifFrame, 0);
  EXPECT_EQ(BitmapPixel(), kGifRed);
}

TEST_F(ImageViewFiles, AFrameRepaintsEveryToolkitWindowOfTheThread) {
  // Stand-ins for toolkit windows and for a window of another class, registered only when the
  // toolkit's own class is not registered in this process yet.
  WNDCLASSW existing{};
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (GetClassInfoW(instance, L"UiBexa_Window", &existing)) GTEST_SKIP() << "toolkit window class in use";
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = L"UiBexa_Window";
  ASSERT_TRUE(RegisterClassW(&wc));
  wc.lpszClassName = L"UiBexa_Window2";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND toolkit = CreateWindowExW(0, L"UiBexa_Window", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 instance, nullptr);
  HWND other = CreateWindowExW(0, L"UiBexa_Window2", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               instance, nullptr);
  ASSERT_TRUE(toolkit && other);
  // Hidden windows take no invalidation.
  ShowWindow(toolkit, SW_SHOWNA);
  ShowWindow(other, SW_SHOWNA);
  ValidateRect(toolkit, nullptr);
  ValidateRect(other, nullptr);
  view->LoadFromFile(WriteAnimation(L"anim.gif", {5, 5}), renderer);
  ASSERT_TRUE(view->IsAnimated());
  view->AdvanceFrame();
  EXPECT_TRUE(GetUpdateRect(toolkit, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(other, nullptr, FALSE));
  DestroyWindow(toolkit);
  DestroyWindow(other);
  UnregisterClassW(L"UiBexa_Window", instance);
  UnregisterClassW(L"UiBexa_Window2", instance);
}

TEST_F(ImageViewFiles, TiledModeKeepsAPlayingAnimationUntilTheContentIsReplaced) {
  view->LoadFromFile(WriteAnimation(L"anim.gif", {5, 5}), renderer);
  ASSERT_TRUE(view->IsAnimated());
  view->SetTiled(100, 100, 0, renderer);
  EXPECT_TRUE(view->IsAnimated());
  EXPECT_NE(view->animTimerId, 0u);
  view->AdvanceFrame();  // no bitmap: nothing changes
  EXPECT_EQ(view->gifFrame, 0);
  const std::vector<uint8_t> img = TestImage();
  view->ClearTiles();
  view->SetBitmapFromPixels(img.data(), kImgW, kImgH, 0, renderer);
  EXPECT_FALSE(view->IsAnimated());
  EXPECT_EQ(view->animTimerId, 0u);
}

}  // namespace
