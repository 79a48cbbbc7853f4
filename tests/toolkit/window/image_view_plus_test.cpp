// ui::ImageViewPlusWidget: content changes and load callbacks, the pan bounds with and without free
// pan, animation driven by the test clock, and pictures rendered offscreen: checkerboard only
// under sources with alpha, and the twelve-spoke spinner.
#include "toolkit/window/image_view_plus.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/colors.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_clock.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

using ui::ImageViewPlusWidget;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A

using testsupport::At;

std::vector<uint8_t> Solid(int w, int h, Px c) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])});
  return px;
}

Px Bytes(const D2D1_COLOR_F& c) {
  auto b = [](float v) { return int(std::lround(v * 255)); };
  return {b(c.b), b(c.g), b(c.r), 255};
}

using testsupport::Near;

class ImageViewPlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.Ok());
    view = std::make_shared<ImageViewPlusWidget>();
    view->rect = D2D1::RectF(0, 0, 800, 600);
    view->onViewport = [this](float, float, float) { ++viewportCalls; };
  }

  void ShowPixels(int w, int h, Px c) {
    const std::vector<uint8_t> px = Solid(w, h, c);
    view->SetPixels(px.data(), w, h, 0, renderer);
  }

  void Paint() {
    renderer.RT()->BeginDraw();
    renderer.Clear(D2D1::ColorF(0, 0, 0, 1));
    view->OnDraw(renderer);
    ASSERT_TRUE(SUCCEEDED(renderer.RT()->EndDraw()));
    ASSERT_TRUE(screen.ReadBack());
  }

  ui::Renderer renderer;
  testsupport::Offscreen screen{renderer, 60, 60};
  testsupport::TempDir dir;
  testsupport::TestClock clock{1000};
  std::shared_ptr<ImageViewPlusWidget> view;
  int viewportCalls = 0;
};

TEST_F(ImageViewPlusTest, LoadKeepsTheEarlierImageOnFailureAndResetsTheViewOnSuccess) {
  std::wstring failed;
  int loaded = 0;
  view->onLoadFailed = [&](const std::wstring& path) { failed = path; };
  view->onLoaded = [&] { ++loaded; };
  ShowPixels(3, 2, {0, 0, 255, 255});
  ui::IImageSource* earlier = view->Source();

  const std::wstring bad = dir.Write(L"bad.png", std::vector<uint8_t>(3, 7));
  EXPECT_FALSE(view->LoadFromFile(bad, renderer));
  EXPECT_EQ(failed, bad);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(view->Source(), earlier);

  view->SetZoom(3);
  view->SetPan(40, 50);
  viewportCalls = 0;
  const std::wstring good =
      dir.Write(L"good.png", testsupport::EncodePngWic(Solid(7, 5, {0, 255, 0, 255}), 7, 5));
  EXPECT_TRUE(view->LoadFromFile(good, renderer));
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(view->RawImageWidth(), 7);
  EXPECT_EQ(view->RawImageHeight(), 5);
  EXPECT_FLOAT_EQ(view->Zoom(), 1);
  EXPECT_FLOAT_EQ(view->PanX(), 0);
  EXPECT_FLOAT_EQ(view->PanY(), 0);
  EXPECT_EQ(viewportCalls, 0);
}

TEST_F(ImageViewPlusTest, ContentThatCannotBeMadeEmptiesTheView) {
  ShowPixels(3, 2, {0, 0, 255, 255});
  view->SetBitmap(nullptr);
  EXPECT_EQ(view->Source(), nullptr);
  EXPECT_EQ(view->FrameCount(), 0);
  EXPECT_EQ(view->ImageWidth(), 0);
  view->SetRotation(-90);
  ShowPixels(3, 2, {0, 0, 255, 255});
  EXPECT_EQ(view->Rotation(), 270);
  EXPECT_EQ(view->ImageWidth(), 2);
  EXPECT_EQ(view->ImageHeight(), 3);
  view->Clear();
  EXPECT_EQ(view->Source(), nullptr);
}

TEST_F(ImageViewPlusTest, PanIsCentredOrBoundedUnlessFree) {
  const struct {
    int width;
    bool freePan;
    float dragBy;
    float pan;
  } cases[] = {
      {100, false, 300, 0},      // fits: always centred
      {100, true, 300, 300},     // free: anywhere
      {2000, false, 900, 600},   // larger: stops at the edge
      {2000, false, -900, -600},
  };
  for (const auto& c : cases) {
    ShowPixels(c.width, 10, {255, 0, 0, 255});
    view->SetFreePan(c.freePan);
    EXPECT_TRUE(view->OnMouseDown(At(400, 300)));
    EXPECT_TRUE(view->OnMouseMove(At(400 + c.dragBy, 300)));
    EXPECT_FLOAT_EQ(view->PanX(), c.pan) << c.width << " " << c.dragBy;
    EXPECT_TRUE(view->OnMouseUp(At(0, 0)));
    EXPECT_FALSE(view->OnMouseMove(At(10, 10))) << "no drag after the release";
  }
  view->SetFreePan(false);
  EXPECT_FLOAT_EQ(view->PanX(), -600);
  ShowPixels(100, 10, {255, 0, 0, 255});
  view->SetFreePan(true);
  view->SetPan(250, -70);
  view->SetFreePan(false);
  EXPECT_FLOAT_EQ(view->PanX(), 0) << "switching free pan off re-centres";
  EXPECT_FLOAT_EQ(view->PanY(), 0);
}

// A wheel notch keeps the pan as a press does: a picture that fits is centred on that axis, a
// larger one keeps the view covered; with free pan the notch zooms about the cursor alone.
TEST_F(ImageViewPlusTest, WheelKeepsThePanAsAPressDoesUnlessFree) {
  const struct {
    const char* name;
    int width, height;
    bool freePan;
    float x, y, delta;
    float panX, panY;
  } cases[] = {
      // 100 x 10 zoomed in at the corner: 115 x 11.5, centred.
      {"fits, in at the corner", 100, 10, false, 790, 590, 120, 0, 0},
      // 2000 x 10, its left edge at the view's, zoomed out at the right: 1739 wide, left edge kept.
      {"wider, out at the right edge", 2000, 10, false, 790, 300, -120, 469.5652f, 0},
      {"fits, free", 100, 10, true, 790, 590, 120, -58.5f, -43.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPixels(c.width, c.height, {255, 0, 0, 255});
    view->SetFreePan(c.freePan);
    view->SetPan(c.width > 800 ? float(c.width - 800) / 2 : 0, 0);
    viewportCalls = 0;
    EXPECT_TRUE(view->OnMouseWheel(At(c.x, c.y, c.delta)));
    EXPECT_NEAR(view->PanX(), c.panX, 1e-3f);
    EXPECT_NEAR(view->PanY(), c.panY, 1e-3f);
    EXPECT_EQ(viewportCalls, 1);
  }
  view->SetFreePan(false);
}

// A turn keeps the pan as a press does, for the turned size: a picture that fits is centred on
// that axis, a larger one keeps the view covered; with free pan the turn leaves the pan alone. The
// turn is told either way.
TEST_F(ImageViewPlusTest, ATurnKeepsThePanAsAPressDoesUnlessFree) {
  const struct {
    const char* name;
    int width, height;
    bool freePan;
    float panX, panY;
    float wantX, wantY;
  } cases[] = {
      // 2000 x 1000 at its bottom right corner; turned 1000 x 2000: bounds +-100 x +-700.
      {"larger, at its corner", 2000, 1000, false, -600, -200, -100, -200},
      // 1000 x 200, at its left end; turned 200 x 1000: fits across, centred.
      {"fits across once turned", 1000, 200, false, 100, 0, 0, 0},
      {"free", 2000, 1000, true, -600, -200, -600, -200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetRotation(0);
    ShowPixels(c.width, c.height, {255, 0, 0, 255});
    view->SetFreePan(c.freePan);
    view->SetPan(c.panX, c.panY);
    viewportCalls = 0;
    view->SetRotation(90);
    EXPECT_NEAR(view->PanX(), c.wantX, 1e-3f);
    EXPECT_NEAR(view->PanY(), c.wantY, 1e-3f);
    EXPECT_FLOAT_EQ(view->Zoom(), 1);
    EXPECT_EQ(viewportCalls, 1);
    view->SetRotation(-270);  // the same turn
    EXPECT_EQ(viewportCalls, 1);
  }
  view->SetFreePan(false);
}

TEST_F(ImageViewPlusTest, SetPanIsStoredAsGivenAndToldToNobody) {
  ShowPixels(100, 10, {255, 0, 0, 255});
  viewportCalls = 0;
  view->SetPan(12345, -6789);
  EXPECT_FLOAT_EQ(view->PanX(), 12345);
  EXPECT_FLOAT_EQ(view->PanY(), -6789);
  EXPECT_EQ(viewportCalls, 0);
  EXPECT_TRUE(view->OnMouseUp(At(5, 5))) << "a release is taken even without a drag";
}

TEST_F(ImageViewPlusTest, InputNeedsASourceAndAPointInsideTheView) {
  EXPECT_FALSE(view->OnMouseDown(At(400, 300)));
  EXPECT_FALSE(view->OnMouseWheel(At(400, 300, 120)));
  ShowPixels(100, 10, {255, 0, 0, 255});
  EXPECT_FALSE(view->OnMouseDown(At(900, 300)));
  EXPECT_TRUE(view->OnMouseWheel(At(400, 300, 120)));
  EXPECT_FLOAT_EQ(view->Zoom(), 1.15f);
}

TEST_F(ImageViewPlusTest, AnimatedSourcesPlayOnOneTimerFedByTheClock) {
  ShowPixels(4, 4, {255, 0, 0, 255});
  view->StartAnimation();
  EXPECT_EQ(view->animTimerId, 0u) << "a still source starts no timer";

  testsupport::GifImage gif;
  gif.screenWidth = gif.screenHeight = 4;
  gif.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  for (uint8_t index : {1, 2}) {
    testsupport::GifFrame f = testsupport::SolidGifFrame(0, 0, 4, 4, index);
    f.delayCs = 10;
    gif.frames.push_back(f);
  }
  clock.Set(5000);
  ASSERT_TRUE(view->LoadFromFile(dir.Write(L"a.gif", testsupport::WriteGif(gif)), renderer));
  EXPECT_TRUE(view->IsAnimated());
  EXPECT_EQ(view->FrameCount(), 2);
  const UINT_PTR timer = view->animTimerId;
  EXPECT_NE(timer, 0u);
  view->StartAnimation();
  EXPECT_EQ(view->animTimerId, timer) << "a second start leaves the one timer";

  clock.Advance(60);
  view->OnAnimTick();
  EXPECT_EQ(view->CurrentFrame(), 0);
  clock.Advance(60);
  view->OnAnimTick();
  EXPECT_EQ(view->CurrentFrame(), 1);
  view->StopAnimation();
  EXPECT_EQ(view->animTimerId, 0u);
  EXPECT_FALSE(view->animating);
}

TEST_F(ImageViewPlusTest, CheckerboardOnlyUnderSourcesWithAlpha) {
  view->rect = D2D1::RectF(0, 0, 60, 60);
  const Px background = Bytes(theme::kContentBg());
  // Transparent pixels: the checkerboard shows through inside the image box only.
  ShowPixels(40, 40, {0, 0, 0, 0});
  Paint();
  EXPECT_FALSE(Near(screen.Pixel(30, 30), background));
  EXPECT_TRUE(Near(screen.Pixel(5, 5), background));
  // A tiled source has no alpha: with no tiles yet the background stays bare.
  view->BeginTiled(40, 40, 16, renderer);
  Paint();
  EXPECT_TRUE(Near(screen.Pixel(30, 30), background));
}

TEST_F(ImageViewPlusTest, SpinnerHasTwelveSpokesFadingInClockwise) {
  view->rect = D2D1::RectF(0, 0, 60, 60);
  ShowPixels(10, 10, {255, 0, 0, 255});
  view->SetLoading(true);
  EXPECT_NE(view->loadingTimerId, 0u);
  Paint();
  EXPECT_FLOAT_EQ(view->spinnerAngle, 8);
  const Px background = Bytes(theme::kContentBg());
  // Spoke 0 (angle 0) is transparent; spoke 11 (330 degrees) is the brightest; the image is hidden.
  EXPECT_TRUE(Near(screen.Pixel(30 + 17, 30), background));
  const float t = 330 * 3.1415927f / 180;
  const Px bright = screen.Pixel(int(30 + 17.5f * std::cos(t)), int(30 + 17.5f * std::sin(t)));
  EXPECT_FALSE(Near(bright, background, 20));
  EXPECT_TRUE(Near(screen.Pixel(30, 30), background));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const float d = std::hypot(x + 0.5f - 30, y + 0.5f - 30);
      if (d < 13 || d > 22) {
        ASSERT_TRUE(Near(screen.Pixel(x, y), background)) << x << "," << y;
      }
    }

  ShowPixels(10, 10, {255, 0, 0, 255});
  EXPECT_FALSE(view->IsLoading()) << "a new source ends the loading state";
  EXPECT_EQ(view->loadingTimerId, 0u);
}

// ---- Crop ----

TEST_F(ImageViewPlusTest, CropRectangleIsTrimmedToTheImageNotMoved) {
  ShowPixels(100, 100, {255, 0, 0, 255});
  view->SetRotation(90);  // the frame is the source's own, whatever the turn
  const struct {
    float x, y, w, h;
    float ex, ey, ew, eh;
  } cases[] = {
      {-5, -5, 20, 20, 0, 0, 15, 15},
      {90, 0, 50, 50, 90, 0, 10, 50},
      {10, 10, 3, 4, 10, 10, 10, 10},
      {0, 0, 100, 100, 0, 0, 100, 100},
  };
  for (const auto& c : cases) {
    view->SetCropRect(c.x, c.y, c.w, c.h);
    float x, y, w, h;
    view->GetCropRect(x, y, w, h);
    EXPECT_FLOAT_EQ(x, c.ex);
    EXPECT_FLOAT_EQ(y, c.ey);
    EXPECT_FLOAT_EQ(w, c.ew);
    EXPECT_FLOAT_EQ(h, c.eh);
  }
  view->SetCropMode(true);
  float x, y, w, h;
  view->GetCropRect(x, y, w, h);
  EXPECT_FLOAT_EQ(w, 100);
  EXPECT_FLOAT_EQ(h, 100);
}

TEST_F(ImageViewPlusTest, CropHandlesAreFoundAlongTheWholeSideLines) {
  ShowPixels(100, 100, {255, 0, 0, 255});
  view->SetCropMode(true);
  view->SetCropRect(20, 20, 60, 60);  // DIPs 370..430 by 270..330 at zoom 1
  const struct {
    float x, y;
    int code;
  } cases[] = {
      {370 + 7.9f, 270 - 7.9f, 2}, {370 + 8, 270 + 8, 1}, {430, 270, 4}, {370, 330, 8}, {430, 330, 6},
      {300, 270, 3},  // left of the rectangle, on the line of the top side
      {400, 334, 7},  {372, 300, 9}, {425, 300, 5},     {400, 300, 1}, {200, 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(view->HitTestCropHandle(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(ImageViewPlusTest, CropDragStepsInImagePixelsFromTheRectangleAtThePress) {
  ShowPixels(400, 300, {255, 0, 0, 255});
  std::vector<std::array<float, 4>> reported;
  view->onCropChanged = [&](float x, float y, float w, float h) { reported.push_back({x, y, w, h}); };
  view->SetZoom(2);
  view->SetCropMode(true);
  view->SetCropRect(0, 0, 100, 100);
  float sx, sy;
  view->ImageToScreen(50, 50, sx, sy);
  // The inside, 20 DIPs right at zoom 2: 10 image pixels; no pan drag starts.
  ASSERT_TRUE(view->OnMouseDown(At(sx, sy)));
  EXPECT_EQ(view->cropHandle, 1);
  EXPECT_TRUE(view->OnMouseMove(At(sx + 20, sy)));
  EXPECT_FLOAT_EQ(view->PanX(), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back(), (std::array<float, 4>{10, 0, 100, 100}));
  EXPECT_TRUE(view->OnMouseUp(At(0, 0)));
  EXPECT_EQ(view->cropHandle, 0);

  // The right side 95 pixels to the left would leave 5: that step is dropped, the last one stays.
  view->SetCropRect(0, 0, 100, 100);
  view->ImageToScreen(100, 50, sx, sy);
  ASSERT_TRUE(view->OnMouseDown(At(sx, sy)));
  EXPECT_EQ(view->cropHandle, 5);
  EXPECT_TRUE(view->OnMouseMove(At(sx - 2 * 30, sy)));
  EXPECT_TRUE(view->OnMouseMove(At(sx - 2 * 95, sy)));
  float x, y, w, h;
  view->GetCropRect(x, y, w, h);
  EXPECT_FLOAT_EQ(w, 70);
  view->OnMouseUp(At(0, 0));

  // With an aspect ratio of 2 the height follows the width.
  view->SetCropAspectRatio(2);
  view->SetCropRect(0, 0, 100, 50);
  view->ImageToScreen(100, 25, sx, sy);
  ASSERT_TRUE(view->OnMouseDown(At(sx, sy)));
  EXPECT_TRUE(view->OnMouseMove(At(sx + 2 * 20, sy)));
  view->GetCropRect(x, y, w, h);
  EXPECT_EQ((std::array<float, 4>{x, y, w, h}), (std::array<float, 4>{0, 0, 120, 60}));
}

TEST_F(ImageViewPlusTest, CropOverlayDimsOutsideTheRectangle) {
  view->rect = D2D1::RectF(0, 0, 60, 60);
  ShowPixels(40, 40, {255, 255, 255, 255});
  view->SetCropMode(true);
  view->SetCropRect(20, 0, 20, 40);  // DIPs 30..50 by 10..50
  Paint();
  EXPECT_EQ(screen.Pixel(40, 30), (Px{255, 255, 255, 255})) << "inside stays clear";
  EXPECT_TRUE(Near(screen.Pixel(20, 30), Px{128, 128, 128, 255}, 3)) << "outside is dimmed by half";
  EXPECT_EQ(screen.Pixel(30, 30), (Px{255, 255, 255, 255})) << "handle on the left side";
}

}  // namespace
