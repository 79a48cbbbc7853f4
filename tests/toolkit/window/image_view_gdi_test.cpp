// The GDI image view in a real toolkit window: files decoded on the loader thread and shown in
// the view's own window (pixels read back through WM_PRINTCLIENT and from the window's DC),
// files that fail, views destroyed while their file loads, owners destroyed first, and the
// view's zoom, pan, fitting and pixel copies.
#include <windows.h>
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/colors.h"
#include "tests/support/fixtures.h"
#include "tests/support/mouse_input.h"
#include "tests/support/pump.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view_gdi.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace {

using testsupport::Bgr;

constexpr Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kBlack{0, 0, 0};

// The theme's background as GDI fills it: each channel truncated, not rounded.
Bgr Background() {
  const D2D1_COLOR_F& c = theme::kContentBg();
  return {int(255 * c.b) & 0xFF, int(255 * c.g) & 0xFF, int(255 * c.r) & 0xFF};
}

::testing::AssertionResult IsColour(const Bgr& got, const Bgr& want, int tolerance = 0) {
  return testsupport::IsNear(got, want, tolerance);
}

// Pixels of a window's client area, top-down BGRX.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  Bgr At(int x, int y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

// Paints `hwnd` into a memory DC: through its own procedure (WM_PRINTCLIENT), or by copying what
// its real paint left in the window (`fromScreen`).
Capture CaptureClient(HWND hwnd, bool fromScreen = false) {
  Capture cap;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  cap.width = rc.right;
  cap.height = rc.bottom;
  if (cap.width < 1 || cap.height < 1) return cap;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cap.width;
  bmi.bmiHeader.biHeight = -cap.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const win::UniqueMemoryDc mem(CreateCompatibleDC(nullptr));
  const win::UniqueGdi<HBITMAP> bmp(CreateDIBSection(mem.get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  HGDIOBJ old = SelectObject(mem.get(), bmp.get());
  if (fromScreen) {
    UpdateWindow(hwnd);
    BitBlt(mem.get(), 0, 0, cap.width, cap.height, win::window_dc(hwnd).get(), 0, 0, SRCCOPY);
  } else {
    SendMessageW(hwnd, WM_PRINTCLIENT, WPARAM(mem.get()), PRF_CLIENT);
  }
  GdiFlush();
  cap.bgra.assign(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + size_t(cap.width) * cap.height * 4);
  SelectObject(mem.get(), old);
  return cap;
}

// Top-down BGRA: the left half red, the right half blue, opaque.
std::vector<uint8_t> TwoHalves(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const bool left = x < w / 2;
      p[0] = left ? 0 : 255;
      p[1] = 0;
      p[2] = left ? 255 : 0;
      p[3] = 255;
    }
  return px;
}

std::vector<uint8_t> Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

class ImageViewGdiTest : public testsupport::ToolkitWindowTest {
 protected:
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(gdiplusToken); }

  void SetUp() override {
    ToolkitWindowTest::SetUp();
    view = std::make_shared<ui::ImageViewGDIWidget>();
    view->absolute = true;
    view->anchorLeft = 20;
    view->anchorTop = 30;
    view->width = 300;
    view->height = 200;
    root->AddChild(view);
    WindowOptions options;
    options.title = L"gdi view";
    options.x = options.y = 30;
    ASSERT_TRUE(Open(options));
    view->SetParentHwnd(hwnd);
  }
  void TearDown() override {
    // Lets every loader thread run to its end, so none is still leaving when the program exits.
    for (const auto& load : loads) {
      WaitDone(load);
      testsupport::PollUntil([&load] { return load.use_count() == 1; }, 60000, 5);
    }
    view.reset();
    root.reset();
    ToolkitWindowTest::TearDown();
  }
  void Show() {
    ToolkitWindowTest::Show();
    w->OnPaint();
  }
  static void Pump() { testsupport::PumpOnce(); }
  // Runs the message loop until the view has taken its load; a guard against hanging only.
  bool WaitLoaded() {
    return testsupport::PumpUntil([this] { return !view->IsLoading(); }, 60000);
  }
  // Waits for the loader to finish without running the message loop.
  static bool WaitDone(const std::shared_ptr<ui::GdiImageLoad>& load) {
    return testsupport::PollUntil(
        [&load] {
          std::lock_guard<std::mutex> lock(load->mutex);
          return load->done;
        },
        60000, 5);
  }

  std::shared_ptr<ui::GdiImageLoad> Track(std::shared_ptr<ui::GdiImageLoad> load) {
    if (load) loads.push_back(load);
    return load;
  }

  static ULONG_PTR gdiplusToken;
  std::vector<std::shared_ptr<ui::GdiImageLoad>> loads;
  std::shared_ptr<ui::ImageViewGDIWidget> view;
};
ULONG_PTR ImageViewGdiTest::gdiplusToken = 0;

TEST_F(ImageViewGdiTest, FileLoadedOnTheLoaderIsShownFittedInTheViewsOwnWindow) {
  struct Case {
    const char* name;
    std::vector<uint8_t> (*encode)(const std::vector<uint8_t>&, int, int);
    const wchar_t* file;
    int tolerance;
  };
  const Case cases[] = {{"png", testsupport::EncodePngWic, L"halves.png", 0},
                        {"jpeg", testsupport::EncodeJpegWic, L"halves.jpg", 40}};
  testsupport::TempDir dir;
  Show();
  ASSERT_NE(view->ChildHwnd(), nullptr);  // made by the first draw
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir.Write(c.file, c.encode(TwoHalves(600, 200), 600, 200));
    ASSERT_FALSE(path.empty());
    std::vector<float> reports;
    view->onViewport = [&](float z, float px, float py) { reports = {z, px, py}; };
    view->SetFile(path);
    Track(view->PendingLoad());
    EXPECT_TRUE(view->IsLoading());
    EXPECT_EQ(view->ImageWidth(), 0);  // nothing is taken outside the UI thread's message
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(view->ImageWidth(), 600);
    ASSERT_EQ(view->ImageHeight(), 200);
    EXPECT_EQ(view->PendingLoad(), nullptr);
    // 600 x 200 pixels in 300 x 200 DIPs: zoom 0.5, centred.
    EXPECT_FLOAT_EQ(view->Zoom(), 0.5f);
    EXPECT_EQ(reports, (std::vector<float>{0.5f, 0, 0}));

    HWND child = view->ChildHwnd();
    ASSERT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(GetWindow(child, GW_OWNER), hwnd);
    RECT wr{};
    GetWindowRect(child, &wr);
    POINT origin{20, 30};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(wr.left, origin.x);
    EXPECT_EQ(wr.top, origin.y);
    EXPECT_EQ(wr.right - wr.left, 300);
    EXPECT_EQ(wr.bottom - wr.top, 200);

    for (bool fromScreen : {false, true}) {
      SCOPED_TRACE(fromScreen ? "window DC" : "WM_PRINTCLIENT");
      const Capture cap = CaptureClient(child, fromScreen);
      ASSERT_EQ(cap.width, 298);  // inside the border
      ASSERT_EQ(cap.height, 198);
      // The picture is 300 x 100 pixels from y = 49; above and below lies the background.
      EXPECT_TRUE(IsColour(cap.At(20, 99), kRed, c.tolerance));
      EXPECT_TRUE(IsColour(cap.At(278, 99), kBlue, c.tolerance));
      EXPECT_TRUE(IsColour(cap.At(149, 10), Background()));
      EXPECT_TRUE(IsColour(cap.At(149, 190), Background()));
    }
  }
}

TEST_F(ImageViewGdiTest, FileThatCannotBeLoadedLeavesTheViewEmpty) {
  testsupport::TempDir dir;
  const std::wstring garbage = dir.Write(L"garbage.png", std::vector<uint8_t>(300, 0x5A));
  const std::wstring missing = dir.Path() + L"\\no such file.png";
  Show();
  view->SetPixels(Solid(10, 10, 0, 255, 0).data(), 10, 10, 0);
  for (const std::wstring& path : {missing, garbage}) {
    view->SetFile(path);
    Track(view->PendingLoad());
    EXPECT_EQ(view->ImageWidth(), 0);  // cleared at once
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(view->ImageWidth(), 0);
    EXPECT_EQ(view->ImageHeight(), 0);
    EXPECT_EQ(view->PendingLoad(), nullptr);
    const Capture cap = CaptureClient(view->ChildHwnd());
    ASSERT_GT(cap.width, 0);
    EXPECT_TRUE(IsColour(cap.At(cap.width / 2, cap.height / 2), Background()));
  }
}

// The latest file wins: a second file while the first still loads replaces that load, whose
// picture is dropped by its loader and never shown, even when its message comes later.
TEST_F(ImageViewGdiTest, SecondFileWhileLoadingReplacesTheRunningLoad) {
  testsupport::TempDir dir;
  const std::wstring first = dir.Write(L"first.png", testsupport::EncodePngWic(TwoHalves(90, 60), 90, 60));
  const std::wstring second = dir.Write(L"second.png", testsupport::EncodePngWic(TwoHalves(30, 20), 30, 20));
  Show();
  view->SetFile(first);
  auto load = Track(view->PendingLoad());
  ASSERT_TRUE(WaitDone(load));  // finished, its message still in the queue
  view->SetFile(second);
  auto latest = Track(view->PendingLoad());
  EXPECT_NE(latest, load);
  EXPECT_TRUE(view->IsLoading());
  {
    std::lock_guard<std::mutex> lock(load->mutex);
    EXPECT_TRUE(load->abandoned);
    EXPECT_FALSE(load->picture.dib) << "the dropped load's picture is freed";
  }
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(view->ImageWidth(), 30);
  EXPECT_EQ(view->ImageHeight(), 20);
  Pump();  // any message left over takes nothing
  EXPECT_EQ(view->ImageWidth(), 30);

  // Two files in a row without waiting: only the second is shown.
  view->SetFile(first);
  Track(view->PendingLoad());
  view->SetFile(second);
  Track(view->PendingLoad());
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(view->ImageWidth(), 30);
}

TEST_F(ImageViewGdiTest, ViewDestroyedWhileLoadingFreesThePictureAndIsNeverTouched) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"big.png", testsupport::EncodePngWic(TwoHalves(1200, 900), 1200, 900));
  ASSERT_FALSE(path.empty());
  Show();
  // Destroyed at once (most likely while the loader still runs), and destroyed after the
  // loader stored its result but before the view took it from its message.
  for (bool afterDone : {false, true}) {
    SCOPED_TRACE(afterDone ? "after the loader finished" : "at once");
    auto loaded = std::make_shared<ui::ImageViewGDIWidget>();
    loaded->SetParentHwnd(hwnd);
    loaded->SetFile(path);
    HWND child = loaded->ChildHwnd();
    ASSERT_NE(child, nullptr);
    std::shared_ptr<ui::GdiImageLoad> load = Track(loaded->PendingLoad());
    ASSERT_NE(load, nullptr);
    HBITMAP stored = nullptr;
    if (afterDone) {
      ASSERT_TRUE(WaitDone(load));
      std::lock_guard<std::mutex> lock(load->mutex);
      stored = load->picture.dib.get();
      EXPECT_NE(stored, nullptr);
      EXPECT_TRUE(load->posted);
    }
    loaded.reset();
    EXPECT_FALSE(IsWindow(child));
    ASSERT_TRUE(WaitDone(load));
    Pump();  // a message posted before the view went has nowhere to go
    std::lock_guard<std::mutex> lock(load->mutex);
    EXPECT_TRUE(load->abandoned);
    EXPECT_FALSE(load->picture.dib);
    EXPECT_FALSE(load->picture.section);
    EXPECT_EQ(load->notify, nullptr);
    if (stored) {
      EXPECT_EQ(GetObjectType(stored), 0u);  // deleted
    }
  }
}

TEST_F(ImageViewGdiTest, LoadWithoutOwnerIsTakenAtTheNextLayoutAndShownOnceTheWindowExists) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"small.png", testsupport::EncodePngWic(TwoHalves(120, 80), 120, 80));
  view->SetParentHwnd(nullptr);
  view->SetFile(path);
  EXPECT_EQ(view->ChildHwnd(), nullptr);
  auto load = Track(view->PendingLoad());
  ASSERT_TRUE(WaitDone(load));
  EXPECT_FALSE(load->posted);
  EXPECT_TRUE(view->IsLoading());
  Show();  // lays out the tree: the view takes the picture
  EXPECT_FALSE(view->IsLoading());
  EXPECT_EQ(view->ImageWidth(), 120);
  EXPECT_EQ(view->ChildHwnd(), nullptr);

  view->SetParentHwnd(hwnd);
  w->OnPaint();
  HWND child = view->ChildHwnd();
  ASSERT_NE(child, nullptr);
  RECT wr{};
  GetWindowRect(child, &wr);
  POINT origin{20, 30};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(wr.left, origin.x);
  EXPECT_EQ(wr.top, origin.y);
  const Capture cap = CaptureClient(child);
  // Never enlarged: 120 x 80 at zoom 1 in the middle of 298 x 198.
  EXPECT_FLOAT_EQ(view->Zoom(), 1);
  EXPECT_TRUE(IsColour(cap.At(149 - 30, 99), kRed));
  EXPECT_TRUE(IsColour(cap.At(149 + 30, 99), kBlue));
  EXPECT_TRUE(IsColour(cap.At(20, 99), Background()));
}

TEST_F(ImageViewGdiTest, OwnerDestroyedFirstTakesTheViewsWindowAndTheViewForgetsIt) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"a.png", testsupport::EncodePngWic(TwoHalves(64, 64), 64, 64));
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  ui::ImageViewGDIWidget orphan;
  orphan.rect = {10, 10, 110, 110};
  orphan.SetParentHwnd(owner);
  orphan.SetFile(path);
  HWND child = orphan.ChildHwnd();
  ASSERT_NE(child, nullptr);
  auto load = Track(orphan.PendingLoad());
  // The owner may go before or after the loader has posted its message: either way the
  // message is lost with the window, and the next layout takes the picture.
  DestroyWindow(owner);  // the system destroys the owned popup with it
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(orphan.ChildHwnd(), nullptr);
  ASSERT_TRUE(WaitDone(load));
  Pump();
  orphan.DoLayout();
  EXPECT_EQ(orphan.ImageWidth(), 64);
  EXPECT_FALSE(orphan.IsLoading());
}

TEST_F(ImageViewGdiTest, ClippedPictureFillsOnlyTheUncoveredBands) {
  Show();
  HWND child = view->ChildHwnd();
  view->SetPixels(Solid(100, 100, 0, 255, 0).data(), 100, 100, 0);
  const Bgr green = kGreen;
  struct Case {
    const char* name;
    float zoom, panX, panY;
    std::vector<std::pair<POINT, bool>> probes;  // point, covered by the picture
  };
  // Client 298 x 198, centre (149, 99).
  const Case cases[] = {
      {"centred", 1, 0, 0, {{{149, 99}, true}, {{98, 99}, false}, {{149, 48}, false}, {{200, 99}, false}}},
      {"off the left edge", 1, -120, 0, {{{0, 99}, true}, {{78, 99}, true}, {{81, 99}, false}, {{20, 40}, false}}},
      {"off the bottom right", 3, 100, 60, {{{297, 197}, true}, {{110, 60}, true}, {{90, 99}, false}, {{200, 5}, false}}},
      {"entirely outside", 1, 400, 0, {{{0, 0}, false}, {{149, 99}, false}, {{297, 197}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetZoom(c.zoom);
    view->SetPan(c.panX, c.panY);
    const Capture cap = CaptureClient(child);
    for (const auto& [pt, covered] : c.probes) {
      SCOPED_TRACE(::testing::Message() << pt.x << "," << pt.y);
      EXPECT_TRUE(IsColour(cap.At(pt.x, pt.y), covered ? green : Background()));
    }
  }
}

// Fitted, a long thin picture is thinner than a pixel; it still shows as a line one pixel thick
// along its whole length, through the centre.
TEST_F(ImageViewGdiTest, FittedThinPictureShowsALineOfOnePixel) {
  Show();
  HWND child = view->ChildHwnd();
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {{"2 x 3000", 2, 3000}, {"3000 x 2", 3000, 2}, {"1 x 4000", 1, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetPixels(Solid(c.w, c.h, 0, 0, 255).data(), c.w, c.h, 0);
    view->FitToView();
    const bool tall = c.h > c.w;
    ASSERT_LT(view->Zoom() * float(tall ? c.w : c.h), 1.0f);
    const Capture cap = CaptureClient(child);
    ASSERT_EQ(cap.width, 298);
    int count = 0, x0 = cap.width, x1 = -1, y0 = cap.height, y1 = -1;
    for (int y = 0; y < cap.height; ++y)
      for (int x = 0; x < cap.width; ++x) {
        if (!IsColour(cap.At(x, y), kRed, 60)) continue;
        ++count;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    ASSERT_GT(count, 0) << "the picture is not drawn at all";
    // A zoom of 200 / 3000 (or 300 / 3000 across): the whole client's height (or width).
    EXPECT_EQ(tall ? x1 - x0 : y1 - y0, 0) << "one pixel thick";
    EXPECT_GE(count, tall ? cap.height - 2 : cap.width - 2);
    EXPECT_NEAR(tall ? x0 : y0, (tall ? cap.width : cap.height) / 2, 1);
  }
}

TEST_F(ImageViewGdiTest, WheelZoomsAtTheCursorSnappingAtOneAndStoppingAtTheLimits) {
  Show();
  HWND child = view->ChildHwnd();
  view->SetPixels(Solid(100, 100, 0, 255, 0).data(), 100, 100, 0);
  auto wheel = [&](int delta, int x, int y) { testsupport::SendWheel(child, x, y, delta); };
  struct Case {
    float from;
    int delta;
    float want;
  };
  const Case cases[] = {{0.9f, 120, 1}, {1, 120, 1.15f}, {1.1f, -120, 1}, {1, 0, 0.86956525f},
                        {60, 120, 64}, {64, 120, 64}, {0.0105f, -120, 0.01f}, {0.01f, -240, 0.01f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.delta);
    view->SetPan(0, 0);
    view->SetZoom(c.from);
    wheel(c.delta, 149, 99);  // the centre: the pan stays
    EXPECT_FLOAT_EQ(view->Zoom(), c.want);
    EXPECT_NEAR(view->PanX(), 0, 1e-3);
    EXPECT_NEAR(view->PanY(), 0, 1e-3);
  }
  // Off the centre the picture point under the cursor stays under it.
  view->SetZoom(1);
  view->SetPan(10, -5);
  std::vector<float> reports;
  view->onViewport = [&](float z, float px, float py) { reports = {z, px, py}; };
  wheel(120, 200, 50);
  const float mx = 200, my = 50, vw = 298, vh = 198;
  const float ix = (mx - vw / 2 - 10) / 1, iy = (my - vh / 2 + 5) / 1;
  EXPECT_NEAR(view->PanX(), mx - vw / 2 - 1.15f * ix, 1e-3);
  EXPECT_NEAR(view->PanY(), my - vh / 2 - 1.15f * iy, 1e-3);
  EXPECT_EQ(reports, (std::vector<float>{view->Zoom(), view->PanX(), view->PanY()}));
}

// Zooming in far beside a small picture would carry it off the view to the other side: every notch
// keeps it inside while it is smaller than the view, and the view covered once it is larger.
TEST_F(ImageViewGdiTest, WheelKeepsThePictureInTheView) {
  Show();
  HWND child = view->ChildHwnd();
  view->SetPixels(Solid(20, 20, 0, 255, 0).data(), 20, 20, 0);
  view->SetZoom(1);
  view->SetPan(-130, 0);  // at the left edge of the 298-pixel view
  const float vw = 298, vh = 198;
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    testsupport::SendWheel(child, 290, 20, 120);
    const float shown = 20 * view->Zoom();
    EXPECT_LE(std::fabs(view->PanX()), std::fabs(shown - vw) / 2 + 1e-3f);
    EXPECT_LE(std::fabs(view->PanY()), std::fabs(shown - vh) / 2 + 1e-3f);
  }
  EXPECT_GT(view->Zoom(), 16.0f);  // larger than the view by now
}

TEST_F(ImageViewGdiTest, DragPansWithoutLimitOnlyWithAPicture) {
  Show();
  HWND child = view->ChildHwnd();
  testsupport::SendDown(child, 50, 50);
  testsupport::SendMove(child, 90, 60, true);
  testsupport::SendUp(child, 90, 60);
  EXPECT_EQ(view->PanX(), 0);  // nothing to drag

  view->SetPixels(Solid(20, 20, 0, 255, 0).data(), 20, 20, 0);
  view->SetPan(5, 5);
  testsupport::SendDown(child, 50, 50);
  EXPECT_EQ(GetCapture(), child);
  testsupport::SendMove(child, 2050, 40, true);
  EXPECT_FLOAT_EQ(view->PanX(), 2005);
  EXPECT_FLOAT_EQ(view->PanY(), -5);
  testsupport::SendUp(child, 2050, 40);
  EXPECT_NE(GetCapture(), child);
  testsupport::SendMove(child, 0, 0);
  EXPECT_FLOAT_EQ(view->PanX(), 2005);  // the drag ended
}

TEST_F(ImageViewGdiTest, PixelRowsAreCopiedByStride) {
  Show();
  HWND child = view->ChildHwnd();
  // 40 x 20 pixels, even rows red and odd rows blue, each source row `stride` bytes from the last
  // with filler between; a stride under 160 bytes gives only that many bytes of each row, and
  // the rest of the row stays zero. Shown at zoom 1, so the copy to the window is exact.
  struct Case {
    const char* name;
    int stride;
    int copiedPixels;
  };
  const Case cases[] = {{"wider", 200, 40}, {"packed", 0, 40}, {"negative", -4, 40}, {"narrower", 80, 20}};
  const Bgr red = kRed, blue = kBlue, zero = kBlack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rowBytes = c.stride > 0 ? c.stride : 160;
    std::vector<uint8_t> src(size_t(rowBytes) * 20 + 160, 0x77);
    for (int r = 0; r < 20; ++r)
      for (int x = 0; x < rowBytes / 4 && x < 40; ++x) {
        uint8_t* p = &src[size_t(r) * rowBytes + size_t(x) * 4];
        p[0] = r % 2 ? 255 : 0, p[1] = 0, p[2] = r % 2 ? 0 : 255, p[3] = 255;
      }
    view->SetPixels(src.data(), 40, 20, c.stride);
    ASSERT_EQ(view->ImageWidth(), 40);
    ASSERT_EQ(view->ImageHeight(), 20);
    const Capture cap = CaptureClient(child);
    const int left = 149 - 20, top = 99 - 10;
    for (int r : {0, 1, 18, 19}) {
      SCOPED_TRACE(::testing::Message() << "row " << r);
      const Bgr colour = r % 2 ? blue : red;
      EXPECT_TRUE(IsColour(cap.At(left, top + r), colour));
      EXPECT_TRUE(IsColour(cap.At(left + c.copiedPixels - 1, top + r), colour));
      if (c.copiedPixels < 40) {
        EXPECT_TRUE(IsColour(cap.At(left + c.copiedPixels, top + r), zero));
      }
    }
  }
  view->SetPixels(nullptr, 4, 2, 0);
  EXPECT_EQ(view->ImageWidth(), 0);
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST(ImageViewGdiState, FitClearAndZoomKeepOrResetTheView) {
  ui::ImageViewGDIWidget view;
  view.rect = {0, 0, 500, 500};
  struct Case {
    int w, h;
    float fit;
  };
  const Case cases[] = {{2000, 1000, 0.25f}, {100, 100, 1}, {1000, 2000, 0.25f}, {200000, 10, 0.01f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    std::vector<uint8_t> px(size_t(c.w) * c.h * 4, 0);
    view.SetPixels(px.data(), c.w, c.h, 0);
    ASSERT_EQ(view.ImageWidth(), c.w);
    EXPECT_FLOAT_EQ(view.Zoom(), 1);  // not fitted by itself
    view.SetPan(30, 40);
    view.FitToView();
    EXPECT_FLOAT_EQ(view.Zoom(), c.fit);
    EXPECT_EQ(view.PanX(), 0);
    EXPECT_EQ(view.PanY(), 0);
  }
  view.SetPan(7, 8);
  view.SetZoom(100);
  EXPECT_FLOAT_EQ(view.Zoom(), 64);
  EXPECT_EQ(view.PanX(), 7);  // zoom keeps the pan
  view.Clear();
  EXPECT_EQ(view.ImageWidth(), 0);
  EXPECT_FLOAT_EQ(view.Zoom(), 1);
  EXPECT_EQ(view.PanX(), 0);
  view.FitToView();  // nothing to fit
  EXPECT_FLOAT_EQ(view.Zoom(), 1);
  EXPECT_TRUE(view.expand);
  EXPECT_EQ(view.SizeHint().width, 0);
}

}  // namespace
