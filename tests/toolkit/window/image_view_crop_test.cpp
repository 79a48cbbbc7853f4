// ui::ImageViewWidget crop mode: the mapping between image pixels and window DIPs at zoom, pan and
// the four rotations, the clamps, the handle hit test, drags of every handle and of the whole
// rectangle with what they report, and the overlay rendered offscreen and checked pixel by pixel.
//
// Set TALVO_TEST_PNG_DIR to a folder to keep the rendered pictures as PNG files.
#include "toolkit/window/image_view.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::ImageViewWidget;

namespace {

using testsupport::At;

// A view over a tiled image of w x h pixels: an image for the geometry that needs no renderer.
std::shared_ptr<ImageViewWidget> GeometryView(D2D1_RECT_F viewRect, int w, int h) {
  ui::Renderer unused;
  auto view = std::make_shared<ImageViewWidget>();
  view->rect = viewRect;
  view->SetTiled(w, h, 0, unused);
  return view;
}

struct Crop {
  float x, y, w, h;
};

Crop CropOf(const ImageViewWidget& view) {
  Crop c{};
  view.GetCropRect(c.x, c.y, c.w, c.h);
  return c;
}

void ExpectCrop(const ImageViewWidget& view, Crop want) {
  const Crop got = CropOf(view);
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.w, want.w);
  EXPECT_FLOAT_EQ(got.h, want.h);
}

// ---- Mapping ----

TEST(ImageViewCropGeometry, ImageAndScreenPointsMapBothWaysAtZoomPanAndRotation) {
  // View (100, 50)-(500, 350): centre (300, 200). Image 300 x 200, shown 200 x 300 when turned a
  // quarter either way.
  struct Case {
    const char* name;
    int rotation;
    float zoom, panX, panY, ix, iy, sx, sy;
  };
  const Case cases[] = {
      {"upright, zoom 1, origin", 0, 1, 0, 0, 0, 0, 150, 100},
      {"upright, zoom 1, far corner", 0, 1, 0, 0, 300, 200, 450, 300},
      {"quarter turn, zoom 2, panned, origin", 90, 2, 30, -40, 0, 0, 130, -140},
      {"quarter turn, zoom 2, panned", 90, 2, 30, -40, 50, 75, 230, 10},
      {"half turn, zoom 0.5, panned", 180, 0.5f, -10, 20, 100, 40, 265, 190},
      {"three quarters, zoom 4, centre", 270, 4, 0, 0, 100, 150, 300, 200},
      {"three quarters, zoom 4", 270, 4, 0, 0, 110, 140, 340, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(D2D1::RectF(100, 50, 500, 350), 300, 200);
    view->SetRotation(c.rotation);
    view->SetZoom(c.zoom);
    view->SetPan(c.panX, c.panY);
    float sx = 0, sy = 0, ix = 0, iy = 0;
    view->ImageToScreen(c.ix, c.iy, sx, sy);
    EXPECT_FLOAT_EQ(sx, c.sx);
    EXPECT_FLOAT_EQ(sy, c.sy);
    view->ScreenToImage(c.sx, c.sy, ix, iy);
    EXPECT_FLOAT_EQ(ix, c.ix);
    EXPECT_FLOAT_EQ(iy, c.iy);
    // The displayed image's corners are the image box's.
    const D2D1_RECT_F box = view->ImageBox();
    view->ImageToScreen(0, 0, sx, sy);
    EXPECT_FLOAT_EQ(sx, box.left);
    EXPECT_FLOAT_EQ(sy, box.top);
    view->ImageToScreen(float(view->ImageWidth()), float(view->ImageHeight()), sx, sy);
    EXPECT_FLOAT_EQ(sx, box.right);
    EXPECT_FLOAT_EQ(sy, box.bottom);
  }
}

TEST(ImageViewCropGeometry, CropScreenRectFollowsZoomAndPan) {
  auto view = GeometryView(D2D1::RectF(0, 0, 400, 400), 200, 200);
  view->SetCropRect(50, 60, 70, 80);
  view->SetZoom(2);
  view->SetPan(10, -20);
  // Image origin on screen: 200 + 10 - 200, 200 - 20 - 200.
  const D2D1_RECT_F r = view->CropScreenRect();
  EXPECT_FLOAT_EQ(r.left, 110);
  EXPECT_FLOAT_EQ(r.top, 100);
  EXPECT_FLOAT_EQ(r.right, 250);
  EXPECT_FLOAT_EQ(r.bottom, 260);
}

// ---- Rectangle and clamps ----

TEST(ImageViewCropGeometry, SetCropRectClampsIntoTheDisplayedImage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int w, h, rotation;
    Crop in, out;
  };
  const Case cases[] = {
      {"inside stays", 100, 100, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"negative origin pushed in at its size", 100, 100, 0, {-5, -5, 20, 20}, {0, 0, 20, 20}},
      {"past the right edge pushed back at its size", 100, 100, 0, {90, 0, 50, 50}, {50, 0, 50, 50}},
      {"past the bottom edge", 100, 100, 0, {0, 95, 30, 30}, {0, 70, 30, 30}},
      {"sides at least 10", 100, 100, 0, {40, 40, 5, 3}, {40, 40, 10, 10}},
      {"negative sides become 10", 100, 100, 0, {40, 40, -20, -1}, {40, 40, 10, 10}},
      {"larger than the image", 100, 100, 0, {-50, -50, 500, 500}, {0, 0, 100, 100}},
      {"turned image clamps to its displayed size", 300, 200, 90, {150, 250, 100, 100}, {100, 200, 100, 100}},
      {"half turn keeps the size", 300, 200, 180, {250, 150, 100, 100}, {200, 100, 100, 100}},
      {"image narrower than 10 keeps the origin", 6, 4, 0, {3, 2, 2, 2}, {0, 0, 10, 10}},
      {"not-a-number origin and sides", 100, 100, 0, {nan, nan, nan, nan}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = GeometryView(D2D1::RectF(0, 0, 400, 400), c.w, c.h);
    view->SetRotation(c.rotation);
    int reported = 0;
    view->onCropChanged = [&](float, float, float, float) { ++reported; };
    view->SetCropRect(c.in.x, c.in.y, c.in.w, c.in.h);
    ExpectCrop(*view, c.out);
    EXPECT_EQ(reported, 0);
  }
}

TEST(ImageViewCropGeometry, WithoutAnImageNothingIsClampedAndResetIsEmpty) {
  ImageViewWidget view;
  view.rect = D2D1::RectF(0, 0, 100, 100);
  view.SetCropRect(-5, -5, 3, 3);
  ExpectCrop(view, {-5, -5, 3, 3});
  view.ResetCrop();
  ExpectCrop(view, {0, 0, 0, 0});
  view.SetCropMode(true);
  EXPECT_TRUE(view.cropMode);
  ExpectCrop(view, {0, 0, 0, 0});
}

TEST(ImageViewCropGeometry, CropModeCoversTheImageOnlyWhenNoRectangleIsLeft) {
  auto view = GeometryView(D2D1::RectF(0, 0, 400, 400), 300, 200);
  view->SetRotation(90);
  view->SetCropMode(true);
  ExpectCrop(*view, {0, 0, 200, 300});

  view->SetCropRect(20, 30, 40, 50);
  view->SetCropMode(false);
  EXPECT_FALSE(view->cropMode);
  ExpectCrop(*view, {20, 30, 40, 50});
  view->SetCropMode(true);
  ExpectCrop(*view, {20, 30, 40, 50});

  // A new picture leaves the rectangle; the next reset fits it.
  ui::Renderer unused;
  view->SetTiled(640, 480, 0, unused);
  view->SetRotation(0);
  ExpectCrop(*view, {20, 30, 40, 50});
  view->ResetCrop();
  ExpectCrop(*view, {0, 0, 640, 480});
}

// ---- Hit test ----

TEST(ImageViewCropGeometry, HitTestFindsCornersSidesAndInside) {
  // Image 200 x 200 at zoom 1 in a 400 x 400 view: crop (50, 50, 100, 100) lies at 150..250.
  struct Case {
    const char* name;
    float x, y;
    int code;
  };
  const Case cases[] = {
      {"top-left 7.9 away on both axes", 142.1f, 142.1f, 2},
      {"top-left 8 away", 142, 142, 0},
      {"top-left 7.9 inside", 157.9f, 157.9f, 2},
      {"top-left 8 inside is the inside", 158, 158, 1},
      {"top-right", 257.9f, 142.1f, 4},
      {"bottom-left", 142.1f, 257.9f, 8},
      {"bottom-right", 250, 250, 6},
      {"left side", 150, 200, 9},
      {"left side just outside", 143, 200, 9},
      {"right side", 255, 200, 5},
      {"top side", 200, 145, 3},
      {"bottom side", 200, 252, 7},
      {"inside", 200, 200, 1},
      {"outside", 300, 300, 0},
      {"on the top line but left of the rectangle", 120, 150, 0},
      {"on the left line but above the rectangle", 150, 130, 0},
      {"on the bottom line right of the rectangle", 280, 250, 0},
  };
  auto view = GeometryView(D2D1::RectF(0, 0, 400, 400), 200, 200);
  view->SetCropRect(50, 50, 100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(view->HitTestCropHandle(c.x, c.y), c.code);
  }
}

TEST(ImageViewCropGeometry, CornersWinOverSidesOnASmallRectangle) {
  auto view = GeometryView(D2D1::RectF(0, 0, 400, 400), 200, 200);
  view->SetCropRect(50, 50, 10, 10);  // 150..160 on screen: every inner point is near all four lines
  EXPECT_EQ(view->HitTestCropHandle(155, 155), 2);
  EXPECT_EQ(view->HitTestCropHandle(159, 159), 6);
  EXPECT_EQ(view->HitTestCropHandle(159, 151), 4);
  EXPECT_EQ(view->HitTestCropHandle(151, 159), 8);
}

// ---- Handle drag ----

class ImageViewCropDrag : public ::testing::Test {
 protected:
  // Image 200 x 200 at zoom 2 in a 400 x 400 view: a screen point is twice the image point.
  void SetUp() override {
    view = GeometryView(D2D1::RectF(0, 0, 400, 400), 200, 200);
    view->SetZoom(2);
    view->SetCropMode(true);
    view->onCropChanged = [this](float x, float y, float w, float h) { reports.push_back({x, y, w, h}); };
  }

  std::shared_ptr<ImageViewWidget> view;
  std::vector<Crop> reports;
};

TEST_F(ImageViewCropDrag, EachHandleMovesItsEdges) {
  struct Case {
    const char* name;
    float pressX, pressY;
    int code;
    Crop out;
  };
  // Crop (50, 50, 100, 100) lies at 100..300; every drag moves 20 right, 10 down: 10 and 5 pixels.
  const Case cases[] = {
      {"inside", 200, 200, 1, {60, 55, 100, 100}},     {"top-left", 100, 100, 2, {60, 55, 90, 95}},
      {"top", 200, 100, 3, {50, 55, 100, 95}},         {"top-right", 300, 100, 4, {50, 55, 110, 95}},
      {"right", 300, 200, 5, {50, 50, 110, 100}},      {"bottom-right", 300, 300, 6, {50, 50, 110, 105}},
      {"bottom", 200, 300, 7, {50, 50, 100, 105}},     {"bottom-left", 100, 300, 8, {60, 50, 90, 105}},
      {"left", 100, 200, 9, {60, 50, 90, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetCropRect(50, 50, 100, 100);
    reports.clear();
    ASSERT_TRUE(view->OnMouseDown(At(c.pressX, c.pressY)));
    EXPECT_EQ(view->cropHandle, c.code);
    EXPECT_FALSE(view->dragging);
    EXPECT_TRUE(view->OnMouseMove(At(c.pressX + 20, c.pressY + 10)));
    ExpectCrop(*view, c.out);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(reports[0].x, c.out.x);
    EXPECT_FLOAT_EQ(reports[0].y, c.out.y);
    EXPECT_FLOAT_EQ(reports[0].w, c.out.w);
    EXPECT_FLOAT_EQ(reports[0].h, c.out.h);
    EXPECT_FLOAT_EQ(view->PanX(), 0);
    EXPECT_FLOAT_EQ(view->PanY(), 0);
    EXPECT_TRUE(view->OnMouseUp(At(c.pressX + 20, c.pressY + 10)));
    EXPECT_EQ(view->cropHandle, 0);
    EXPECT_EQ(reports.size(), 1u);
    ExpectCrop(*view, c.out);
  }
}

TEST_F(ImageViewCropDrag, AStepThatWouldLeaveASideUnder10IsDropped) {
  view->SetCropRect(0, 0, 100, 100);  // right side at screen 200
  ASSERT_TRUE(view->OnMouseDown(At(200, 100)));
  ASSERT_EQ(view->cropHandle, 5);
  EXPECT_TRUE(view->OnMouseMove(At(100, 100)));  // 50 pixels left
  ExpectCrop(*view, {0, 0, 50, 100});
  EXPECT_TRUE(view->OnMouseMove(At(10, 100)));  // 95 pixels left: width 5
  ExpectCrop(*view, {0, 0, 50, 100});
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(view->OnMouseMove(At(182, 100)));  // back to 9 pixels left, from the press
  ExpectCrop(*view, {0, 0, 91, 100});
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ImageViewCropDrag, AMovedRectangleStopsAtTheEdgeAndLeavesNoTrace) {
  view->SetCropRect(50, 50, 100, 100);
  ASSERT_TRUE(view->OnMouseDown(At(200, 200)));
  EXPECT_TRUE(view->OnMouseMove(At(400, 0)));  // 100 right, 100 up: pushed back inside
  ExpectCrop(*view, {100, 0, 100, 100});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FLOAT_EQ(reports[0].x, 100);
  EXPECT_FLOAT_EQ(reports[0].y, 0);
  EXPECT_TRUE(view->OnMouseMove(At(200, 200)));
  ExpectCrop(*view, {50, 50, 100, 100});
}

TEST_F(ImageViewCropDrag, ACornerDraggedPastTheImageKeepsTheGrownSize) {
  // The clamp keeps the size and pushes the rectangle back inside.
  view->SetCropRect(10, 10, 50, 50);  // top-left at screen 20
  ASSERT_TRUE(view->OnMouseDown(At(20, 20)));
  EXPECT_TRUE(view->OnMouseMove(At(0, 0)));  // 10 pixels up and left: (0, 0, 60, 60)
  ExpectCrop(*view, {0, 0, 60, 60});
  EXPECT_TRUE(view->OnMouseMove(At(-20, 0)));  // x -10, w 70: pushed back to 0
  ExpectCrop(*view, {0, 0, 70, 60});
}

TEST_F(ImageViewCropDrag, PressesOffTheHandlesOrOutsideCropModePan) {
  view->SetCropRect(50, 50, 50, 50);  // 100..200 on screen
  ASSERT_TRUE(view->OnMouseDown(At(300, 300)));
  EXPECT_EQ(view->cropHandle, 0);
  EXPECT_TRUE(view->dragging);
  view->OnMouseUp(At(300, 300));

  view->SetCropMode(false);
  ASSERT_TRUE(view->OnMouseDown(At(150, 150)));
  EXPECT_EQ(view->cropHandle, 0);
  EXPECT_TRUE(view->dragging);
  EXPECT_TRUE(view->OnMouseMove(At(160, 150)));
  ExpectCrop(*view, {50, 50, 50, 50});
  EXPECT_TRUE(reports.empty());
  view->OnMouseUp(At(160, 150));
  EXPECT_FALSE(view->dragging);

  EXPECT_FALSE(view->OnMouseDown(At(450, 150)));  // outside the view
}

TEST_F(ImageViewCropDrag, MouseCallbacksComeFirst) {
  view->SetCropRect(50, 50, 50, 50);
  view->onMouseDown = [](float, float, int) { return true; };
  ASSERT_TRUE(view->OnMouseDown(At(150, 150)));
  EXPECT_EQ(view->cropHandle, 0);
  EXPECT_FALSE(view->dragging);
  view->onMouseDown = nullptr;

  ASSERT_TRUE(view->OnMouseDown(At(150, 150)));
  ASSERT_EQ(view->cropHandle, 1);
  bool takeMoves = true;
  view->onMouseMove = [&](float, float) { return takeMoves; };
  EXPECT_TRUE(view->OnMouseMove(At(170, 150)));
  EXPECT_EQ(view->cropHandle, 0);  // the handle drag is over
  takeMoves = false;
  EXPECT_TRUE(view->OnMouseMove(At(190, 150)));
  ExpectCrop(*view, {50, 50, 50, 50});
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(view->OnMouseUp(At(190, 150)));
}

TEST_F(ImageViewCropDrag, TurnedImageDragsInItsDisplayedFrame) {
  ui::Renderer unused;
  view->SetTiled(200, 100, 0, unused);  // shown 100 x 200 turned a quarter
  view->SetRotation(90);
  view->SetZoom(1);
  view->ResetCrop();
  // Image origin on screen: (150, 100); bottom edge at 300.
  ASSERT_TRUE(view->OnMouseDown(At(200, 300)));
  ASSERT_EQ(view->cropHandle, 7);
  EXPECT_TRUE(view->OnMouseMove(At(200, 250)));
  ExpectCrop(*view, {0, 0, 100, 150});
}

TEST_F(ImageViewCropDrag, ZoomZeroMapsToTheCentreAndDropsSteps) {
  view->SetCropRect(50, 50, 100, 100);
  ASSERT_TRUE(view->OnMouseDown(At(200, 200)));
  view->zoom = 0;
  EXPECT_TRUE(view->OnMouseMove(At(240, 200)));
  ExpectCrop(*view, {50, 50, 100, 100});
  EXPECT_TRUE(reports.empty());
  float ix = -1, iy = -1;
  view->ScreenToImage(10, 390, ix, iy);
  EXPECT_FLOAT_EQ(ix, 100);
  EXPECT_FLOAT_EQ(iy, 100);
}

// ---- Overlay ----

using Px = std::array<int, 4>;  // B, G, R, A

Px ToPx(const D2D1_COLOR_F& c) {
  return {int(std::lround(c.b * 255)), int(std::lround(c.g * 255)), int(std::lround(c.r * 255)), 255};
}
Px Halved(Px p) { return {p[0] / 2, p[1] / 2, p[2] / 2, 255}; }
int Brightness(Px p) { return p[0] + p[1] + p[2]; }

// Colour only: the alpha byte is left out.
testing::AssertionResult Near(Px got, Px want, int tolerance = 2) {
  return testsupport::IsNear(testsupport::Bgr{got[0], got[1], got[2]}, testsupport::Bgr{want[0], want[1], want[2]},
                             tolerance);
}

class ImageViewCropOverlay : public ::testing::Test {
 protected:
  static constexpr int kSize = 80;
  static constexpr Px kImage{200, 120, 60, 255};
  static constexpr Px kWhite{255, 255, 255, 255};

  ImageViewCropOverlay() : screen(renderer, kSize, kSize) {}
  void SetUp() override {
    ASSERT_TRUE(screen.Ok());
    theme::SetMode(theme::Light);
    view = std::make_shared<ImageViewWidget>();
    view->rect = D2D1::RectF(0, 0, kSize, kSize);
  }

  void ShowSolid(int w, int h) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {200, 120, 60, 255});
    view->SetBitmapFromPixels(pixels.data(), w, h, 0, renderer);
  }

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

  Px At(int x, int y) const { return screen.Pixel(x, y); }
  Px Background() const { return ToPx(theme::kContentBg()); }

  ui::Renderer renderer;
  testsupport::Offscreen screen;
  std::shared_ptr<ImageViewWidget> view;
};

TEST_F(ImageViewCropOverlay, DimsAroundTheRectangleAndDrawsFrameThirdsAndHandles) {
  ShowSolid(60, 60);  // image box 10..70
  view->SetCropMode(true);
  view->SetCropRect(10, 10, 40, 40);  // screen 20..60
  Paint(L"image_view_crop_overlay.png");
  EXPECT_EQ(renderer.RT()->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

  struct Probe {
    const char* name;
    int x, y;
    Px want;
  };
  const Probe probes[] = {
      {"dimmed view outside the image", 5, 5, Halved(Background())},
      {"dimmed image above", 40, 12, Halved(kImage)},
      {"dimmed image below", 40, 66, Halved(kImage)},
      {"dimmed image left", 12, 40, Halved(kImage)},
      {"dimmed image right", 66, 28, Halved(kImage)},
      {"dimmed view beside the image", 75, 40, Halved(Background())},
      {"clear inside", 27, 27, kImage},
      {"clear inside, lower right", 52, 52, kImage},
      {"top-left handle over the band", 17, 17, kWhite},
      {"top-right handle", 62, 17, kWhite},
      {"bottom-left handle", 17, 62, kWhite},
      {"bottom-right handle", 62, 62, kWhite},
      {"top handle", 40, 17, kWhite},
      {"bottom handle", 40, 62, kWhite},
      {"left handle", 17, 40, kWhite},
      {"right handle", 62, 40, kWhite},
      {"handle inside the rectangle", 22, 22, kWhite},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(Near(At(p.x, p.y), p.want));
  }

  // The white frame on the rectangle's edges, away from the handles. A 1-DIP line on a pixel
  // boundary covers half of each neighbour on Windows and the whole of one of them under Wine.
  auto edge = [&](int x0, int y0, int x1, int y1) {
    return std::max(Brightness(At(x0, y0)), Brightness(At(x1, y1)));
  };
  EXPECT_GT(edge(19, 30, 20, 30), Brightness(kImage) + 60);
  EXPECT_GT(edge(30, 59, 30, 60), Brightness(kImage) + 60);
  EXPECT_GT(edge(59, 30, 60, 30), Brightness(kImage) + 60);
  EXPECT_GT(edge(30, 19, 30, 20), Brightness(kImage) + 60);
  // Faint thirds lines at 33.3 and 46.7: brighter than the image, far from white.
  for (const auto& xy : {std::array<int, 2>{33, 27}, {46, 27}, {27, 33}, {27, 46}}) {
    SCOPED_TRACE(testing::Message() << xy[0] << "," << xy[1]);
    const int b = Brightness(At(xy[0], xy[1]));
    EXPECT_GT(b, Brightness(kImage) + 10);
    EXPECT_LT(b, Brightness(kImage) + 200);
  }
  // The handles' faint dark outline: the pixels just outside a handle are darker than the band.
  EXPECT_LT(Brightness(At(14, 40)), Brightness(Halved(kImage)) - 3);
}

// Where the top or bottom band meets a side band inside one pixel row, the row is dimmed once,
// exactly by half: the bands do not overlap, and being filled aliased they leave no antialiased
// seam (Wine fills these rectangles aliased in any mode; Windows needs the switch).
TEST_F(ImageViewCropOverlay, BandsMeetWithoutASeam) {
  ShowSolid(60, 60);
  view->SetCropMode(true);
  view->SetCropRect(20, 20.3f, 20, 20.4f);  // screen top 30.3, bottom 50.7
  Paint();
  for (int y : {29, 30, 31, 49, 50, 51}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(Near(At(5, y), Halved(Background()), 1));
  }
  EXPECT_EQ(renderer.RT()->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

TEST_F(ImageViewCropOverlay, TurnedImageIsCroppedInItsDisplayedFrame) {
  ShowSolid(60, 30);
  view->SetRotation(90);  // shown 30 x 60: box 25..55 by 10..70
  view->SetCropMode(true);
  ExpectCrop(*view, {0, 0, 30, 60});
  Paint();
  EXPECT_TRUE(Near(At(40, 40), kImage));
  EXPECT_TRUE(Near(At(12, 40), Halved(Background())));
  EXPECT_TRUE(Near(At(40, 1), Halved(Background())));
}

TEST_F(ImageViewCropOverlay, NoOverlayWhenOffLoadingOrTiled) {
  struct Case {
    const char* name;
    bool crop, loading, tiled;
  };
  ShowSolid(60, 60);
  const Case cases[] = {
      {"crop off", false, false, false},
      {"loading", true, true, false},
      {"tiled", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetLoading(c.loading);
    if (c.tiled) view->SetTiled(60, 60, 0, renderer);
    view->SetCropMode(c.crop);
    view->SetCropRect(20, 20, 20, 20);
    Paint();
    // Outside the image and the rectangle: dimmed if an overlay were drawn.
    EXPECT_TRUE(Near(At(5, 40), Background()));
    EXPECT_TRUE(Near(At(5, 5), Background()));
    view->SetLoading(false);
  }
}

}  // namespace
