// ui::UiWindowImpl with real windows: creation, painting, resizing, closing and the quit rule,
// where a new window starts and how large, a window shown or placed off the screen kept within the
// work area, the custom frame's hit test and canvas mode, title-bar
// wiring, minimum sizes, DPI changes,
// invoke-sync from another thread, size changes during the open animation, the close animation
// and screenshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/colors.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/caption_button.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "tests/toolkit/window/window_test_access.h"

namespace {

std::shared_ptr<ui::Widget> Place(const std::shared_ptr<ui::Widget>& parent, float x, float y, float w, float h,
                                  D2D1_COLOR_F color = D2D1::ColorF(0, 0, 0, 0)) {
  auto child = std::make_shared<ui::Widget>();
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  child->bgColor = color;
  parent->AddChild(child);
  return child;
}

using testsupport::Bgra;
using testsupport::PumpUntil;
using testsupport::TakeQuit;

// A decoded PNG as straight BGRA, top-down.
struct Png {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  Bgra At(UINT x, UINT y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

bool ReadPng(const std::wstring& path, Png& out) {
  int w = 0, h = 0;
  out.bgra = testsupport::ReadPngBgra(path, &w, &h);
  out.width = UINT(w);
  out.height = UINT(h);
  return !out.bgra.empty();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ctx->Init()); }
  void TearDown() override {
    ctx->Shutdown();
    testsupport::DrainQuit();
  }

  // A registered window, created hidden like the flat interface does it.
  ui::UiWindowImpl* Open(int width, int height, bool borderless = true, bool layered = false) {
    testsupport::WindowOptions options;
    options.width = width;
    options.height = height;
    options.borderless = borderless;
    options.acceptFiles = true;
    options.layered = layered;
    return testsupport::CreateToolkitWindow(options);
  }

  // Prepared and shown at once, its first frame painted.
  ui::UiWindowImpl* OpenShown(int width, int height, std::shared_ptr<ui::Widget> root, bool borderless = true) {
    ui::UiWindowImpl* w = Open(width, height, borderless);
    if (!w) return nullptr;
    w->SetRoot(std::move(root));
    w->PrepareRT();
    w->ShowImmediate();
    return w;
  }

  ui::Context* ctx = ui::GetContext();
  testsupport::TempDir dir;
};

TEST_F(WindowTest, OpenPaintResizeAndClose) {
  auto root = std::make_shared<ui::Widget>();
  Place(root, 20, 20, 80, 40, D2D1::ColorF(1, 0, 0, 1));
  ui::UiWindowImpl* w = OpenShown(400, 300, root);
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  EXPECT_STREQ(cls, L"UiBexa_Window");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 400);  // the custom frame makes the whole window client area
  EXPECT_EQ(client.bottom, 300);
  EXPECT_FLOAT_EQ(root->rect.right, 400);

  const std::wstring shot = dir.Path() + L"\\window_open.png";
  ASSERT_EQ(w->Screenshot(shot.c_str()), 0);
  Png png;
  ASSERT_TRUE(ReadPng(shot, png));
  EXPECT_EQ(png.width, 400u);
  EXPECT_TRUE(testsupport::IsNear(png.At(50, 40), {0, 0, 255, 255}, 2));
  EXPECT_TRUE(testsupport::IsNear(png.At(200, 200), testsupport::ToBgra(theme::kWindowBg()), 2));

  std::vector<std::pair<int, int>> sizes;
  w->onResize = [&](int cw, int ch) { sizes.emplace_back(cw, ch); };
  w->SetWindowSize(500, 350);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), std::make_pair(500, 350));
  EXPECT_FLOAT_EQ(root->rect.right, 500);
  const D2D1_SIZE_U target = w->GetRenderer()->RT()->GetPixelSize();
  EXPECT_EQ(target.width, 500u);
  EXPECT_EQ(target.height, 350u);
  ASSERT_EQ(w->Screenshot(shot.c_str()), 0);
  ASSERT_TRUE(ReadPng(shot, png));
  EXPECT_EQ(png.width, 500u);
  // The one-DIP border of the custom frame.
  EXPECT_TRUE(testsupport::IsNear(png.At(499, 200), testsupport::ToBgra(theme::kWindowBorder()), 40));

  int closes = 0;
  w->onClose = [&] { ++closes; };
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(ctx->HasWindows());
}

TEST_F(WindowTest, OnlyTheLastCloseQuits) {
  ui::UiWindowImpl* first = Open(300, 200);
  ui::UiWindowImpl* second = Open(300, 200);
  ASSERT_TRUE(first && second);
  const uint64_t firstId = first->id;
  const HWND secondHwnd = second->Handle();
  int code = -1;
  SendMessageW(first->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(ctx->GetWindow(firstId), nullptr);
  EXPECT_FALSE(TakeQuit(&code));
  SendMessageW(secondHwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(TakeQuit(&code));
  EXPECT_EQ(code, 0);
}

TEST_F(WindowTest, ShutdownWithOpenWindowsPostsNoQuit) {
  ui::UiWindowImpl* w = Open(300, 200);
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  ctx->Shutdown();
  EXPECT_FALSE(IsWindow(hwnd));
  int code;
  EXPECT_FALSE(TakeQuit(&code));
  ASSERT_TRUE(ctx->Init());
}

// Translucent pixels come out with straight alpha, and the file holds the last painted frame
// even after several presents of the flip-model swap chain.
TEST_F(WindowTest, ScreenshotIsTheLastFrameWithStraightAlpha) {
  auto root = std::make_shared<ui::Widget>();
  auto box = Place(root, 10, 10, 100, 100, D2D1::ColorF(1, 0, 0, 0.5f));
  ui::UiWindowImpl* w = OpenShown(300, 200, root);
  ASSERT_NE(w, nullptr);
  w->SetBackgroundMode(1);
  const std::wstring shot = dir.Path() + L"\\window_alpha.png";
  Png png;
  const D2D1_COLOR_F frames[] = {D2D1::ColorF(0, 0, 1, 1), D2D1::ColorF(0, 1, 0, 0.5f), D2D1::ColorF(1, 0, 0, 0.5f)};
  for (const D2D1_COLOR_F& color : frames) {
    box->bgColor = color;
    w->OnPaint();
    ASSERT_EQ(w->Screenshot(shot.c_str()), 0);
    ASSERT_TRUE(ReadPng(shot, png));
    EXPECT_TRUE(testsupport::IsNear(png.At(50, 50), testsupport::ToBgra(color), 3));
    EXPECT_TRUE(testsupport::IsNear(png.At(200, 150), {0, 0, 0, 0}, 0));  // cleared to transparent black
  }
}

TEST_F(WindowTest, ScreenshotNeedsATargetAndARoot) {
  ui::UiWindowImpl* w = Open(300, 200);
  ASSERT_NE(w, nullptr);
  const std::wstring shot = dir.Path() + L"\\window_none.png";
  EXPECT_EQ(w->Screenshot(shot.c_str()), -1);  // no render target yet
  w->PrepareRT();
  EXPECT_EQ(w->Screenshot(shot.c_str()), -1);  // no root
  w->SetRoot(std::make_shared<ui::Widget>());
  w->OnPaint();
  EXPECT_EQ(w->Screenshot(L"Z:\\no\\such\\folder\\x.png"), -8);
}

TEST_F(WindowTest, CustomFrameHitTestAndCanvasMode) {
  auto root = std::make_shared<ui::Widget>();
  auto bar = std::make_shared<ui::TitleBarWidget>(L"Title");
  bar->absolute = true;
  bar->anchorLeft = 0;
  bar->anchorTop = 0;
  bar->width = 400;
  bar->height = 36;
  root->AddChild(bar);
  auto bottomButton = Place(root, 150, 290, 100, 10);
  ui::UiWindowImpl* w = OpenShown(400, 300, root);
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  EXPECT_EQ(bar->ownerHwnd, hwnd);
  const auto hit = [&](float x, float y) {
    POINT p{LONG(x), LONG(y)};
    ClientToScreen(hwnd, &p);
    return w->OnNcHitTest(p.x, p.y);
  };
  const D2D1_RECT_F close = bar->CloseBtn()->rect;
  struct Case {
    float x, y;
    LRESULT want;
  } cases[] = {
      {3, 3, HTTOPLEFT},   {397, 3, HTTOPRIGHT},  {3, 297, HTBOTTOMLEFT}, {200, 2, HTTOP},
      {2, 150, HTLEFT},    {398, 150, HTRIGHT},   {20, 297, HTBOTTOM},    {100, 20, HTCAPTION},
      {200, 150, HTCLIENT}, {200, 297, HTCLIENT},  // a control on the bottom edge keeps its clicks
      {(close.left + close.right) / 2, 20, HTCLIENT},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.want) << c.x << "," << c.y;

  w->EnableCanvasMode(true);
  EXPECT_FALSE(bar->visible);
  EXPECT_EQ(hit(200, 150), HTCAPTION);  // the whole window drags, not only the caption strip
  EXPECT_EQ(hit(200, 297), HTCLIENT);
  MINMAXINFO info{};
  w->OnGetMinMaxInfo(&info);
  EXPECT_EQ(info.ptMinTrackSize.x, 32);
  w->EnableCanvasMode(false);
  EXPECT_TRUE(bar->visible);
  EXPECT_EQ(hit(200, 150), HTCLIENT);
  w->OnGetMinMaxInfo(&info);
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
}

TEST_F(WindowTest, TitleBarButtonsAreWired) {
  auto root = std::make_shared<ui::Widget>();
  auto bar = std::make_shared<ui::TitleBarWidget>(L"Title");
  bar->absolute = true;
  bar->anchorLeft = 0;
  bar->anchorTop = 0;
  bar->width = 400;
  bar->height = 36;
  root->AddChild(bar);
  ui::UiWindowImpl* w = OpenShown(400, 300, root);
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  auto* max = dynamic_cast<ui::CaptionButtonWidget*>(bar->MaxBtn());
  ASSERT_NE(max, nullptr);
  SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(400, 300));
  EXPECT_EQ(max->glyph, std::wstring(1, L'\uE923'));
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
  EXPECT_EQ(max->glyph, std::wstring(1, L'\uE922'));

  // The close button posts WM_CLOSE: a click on it ends in the window's destruction.
  const D2D1_RECT_F r = bar->CloseBtn()->rect;
  w->SimMouseDown((r.left + r.right) / 2, 18);
  w->SimMouseUp((r.left + r.right) / 2, 18);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

TEST_F(WindowTest, MinimumSizeRules) {
  struct Case {
    int width, height, minW, minH;
    int wantW, wantH;
  } cases[] = {
      {400, 300, 0, 0, 400, 300},
      {800, 600, 0, 0, 480, 360},
      {800, 600, 32, 32, 32, 32},
  };
  for (const Case& c : cases) {
    ui::UiWindowImpl* w = Open(c.width, c.height);
    ASSERT_NE(w, nullptr);
    w->SetMinSize(c.minW, c.minH);
    MINMAXINFO info{};
    w->OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMinTrackSize.x, c.wantW);
    EXPECT_EQ(info.ptMinTrackSize.y, c.wantH);
  }
}

TEST_F(WindowTest, GeometryInPixelsAndDips) {
  ui::UiWindowImpl* w = Open(400, 300, false);
  ASSERT_NE(w, nullptr);
  w->SetWindowRect(100, 120, 640, 480);
  int x = 0, y = 0, width = 0, height = 0;
  w->GetWindowRectScreen(&x, &y, &width, &height);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  w->GetWindowRectScreen(nullptr, nullptr, &width, nullptr);  // null outputs are skipped

  // A DPI change takes the suggested rectangle; geometry then converts at 1.5.
  const RECT suggested{50, 60, 50 + 900, 60 + 600};
  SendMessageW(w->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_FLOAT_EQ(w->DpiScale(), 1.5f);
  w->GetWindowRectScreen(&x, &y, &width, &height);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 400);
  w->SetWindowRect(100, 100, 400, 300);
  RECT outer{};
  GetWindowRect(w->Handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, 600);
  EXPECT_EQ(outer.bottom - outer.top, 450);

  // Right-button release at client pixel (150, 75) is reported in DIPs.
  float rx = 0, ry = 0;
  w->onRightClick = [&](float px, float py) { rx = px, ry = py; };
  SendMessageW(w->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(150, 75));
  EXPECT_FLOAT_EQ(rx, 100);
  EXPECT_FLOAT_EQ(ry, 50);
}

TEST_F(WindowTest, CentredWhenAPositionIsMissing) {
  for (const auto& pos : {std::make_pair(INT_MIN, 10), std::make_pair(10, INT_MIN)}) {
    ui::UiWindowImpl w;
    ASSERT_TRUE(w.Create(L"c", 300, 200, {.x = pos.first, .y = pos.second, .borderless = true}));
    RECT r{};
    GetWindowRect(w.Handle(), &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 200) / 2);
  }
}

// The primary monitor's work area and the system DPI the window takes its size from.
RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

int SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

TEST_F(WindowTest, AWindowLargerThanTheWorkAreaIsCutToItAndACentredOneStartsInside) {
  const RECT work = PrimaryWorkArea();
  ASSERT_GT(work.right - work.left, 0);
  const int dpi = SystemDpi();
  // Twice the work area in DIPs, whatever the DPI: larger on both sides.
  const int wideDips = MulDiv(work.right - work.left, 2 * 96, dpi);
  const int tallDips = MulDiv(work.bottom - work.top, 2 * 96, dpi);
  for (const bool borderless : {true, false}) {
    SCOPED_TRACE(borderless ? "custom frame" : "system frame");
    testsupport::WindowOptions options;
    options.x = options.y = INT_MIN;
    options.width = wideDips;
    options.height = tallDips;
    options.borderless = borderless;
    ui::UiWindowImpl* centred = testsupport::CreateToolkitWindow(options);
    ASSERT_NE(centred, nullptr);
    // Shown, it stays where it was made.
    testsupport::ShowToolkitWindow(centred, std::make_shared<ui::Widget>());
    RECT r{};
    GetWindowRect(centred->Handle(), &r);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, work.top);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.bottom, work.bottom);

    // Only one side too long: that side is cut, the other stays centred.
    options.width = 300;
    ui::UiWindowImpl* tall = testsupport::CreateToolkitWindow(options);
    ASSERT_NE(tall, nullptr);
    GetWindowRect(tall->Handle(), &r);
    EXPECT_EQ(r.right - r.left, MulDiv(300, dpi, 96));
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - MulDiv(300, dpi, 96)) / 2);
    EXPECT_EQ(r.top, work.top);
    EXPECT_EQ(r.bottom, work.bottom);

    // A window given a position is moved in to make room, then cut.
    options.x = options.y = 40;
    options.width = wideDips;
    ui::UiWindowImpl* placed = testsupport::CreateToolkitWindow(options);
    ASSERT_NE(placed, nullptr);
    GetWindowRect(placed->Handle(), &r);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, work.top);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.bottom, work.bottom);
  }
}

::testing::AssertionResult WithinWorkArea(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  const RECT work = PrimaryWorkArea();
  if (r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                       << ") reaches past the work area (" << work.left << ", " << work.top << ", "
                                       << work.right << ", " << work.bottom << ")";
}

TEST_F(WindowTest, AWindowPutOffTheScreenIsShownWithinTheWorkAreaAtItsSize) {
  const RECT work = PrimaryWorkArea();
  ASSERT_GT(work.right - work.left, 0);
  struct Case {
    const char* name;
    int x, y;  // where the program puts the 400 x 300 pixel window, before or after creating it
  };
  const Case cases[] = {
      {"off the left", -250, 100},
      {"off the top", 100, -250},
      {"off the right", work.right - 100, 100},
      {"off the bottom", 100, work.bottom - 50},
      {"off the bottom right", work.right + 500, work.bottom + 500},
  };
  // One window for each road, hidden and put somewhere else for each case.
  ui::UiWindowImpl* animated = Open(400, 300);
  ui::UiWindowImpl* immediate = Open(400, 300);
  ui::UiWindowImpl* hidden = Open(400, 300);
  ASSERT_TRUE(animated && immediate && hidden);
  animated->SetRoot(std::make_shared<ui::Widget>());
  immediate->SetRoot(std::make_shared<ui::Widget>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placed with the system's own call, as the viewer places its windows by their owner: the
    // window is moved in when it is shown, by the open animation's road and by the immediate one.
    for (ui::UiWindowImpl* w : {animated, immediate}) {
      w->Hide();
      ASSERT_TRUE(SetWindowPos(w->Handle(), nullptr, c.x, c.y, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE));
      if (w == immediate) {
        w->PrepareRT();
        w->ShowImmediate();
      } else {
        w->Show();
        ASSERT_TRUE(PumpUntil([w] {
          return ui::UiWindowTestAccess::WindowAnimation(*w) == ui::WindowOpenCloseAnimation::Phase::None;
        }));
      }
      EXPECT_TRUE(WithinWorkArea(w->Handle())) << (w == immediate ? "shown at once" : "shown with the animation");
      RECT r{};
      GetWindowRect(w->Handle(), &r);
      EXPECT_EQ(r.right - r.left, 400);
      EXPECT_EQ(r.bottom - r.top, 300);
      // Moved the least distance: the side that was on the screen did not move.
      if (c.x >= work.left && c.x + 400 <= work.right) EXPECT_EQ(r.left, c.x);
      if (c.y >= work.top && c.y + 300 <= work.bottom) EXPECT_EQ(r.top, c.y);
    }
    // Placed with the toolkit's own call, hidden: in at once.
    hidden->SetWindowPosition(c.x, c.y);
    EXPECT_TRUE(WithinWorkArea(hidden->Handle()));
  }
  // A window within the work area stays exactly where it was put.
  hidden->SetWindowPosition(work.left + 7, work.top + 9);
  testsupport::ShowToolkitWindow(hidden, std::make_shared<ui::Widget>());
  RECT r{};
  GetWindowRect(hidden->Handle(), &r);
  EXPECT_EQ(r.left, work.left + 7);
  EXPECT_EQ(r.top, work.top + 9);
}

TEST_F(WindowTest, AWindowLargerThanTheWorkAreaIsCutWhenShownAndAMaximisedOneIsLeftAlone) {
  const RECT work = PrimaryWorkArea();
  const int wide = 2 * (work.right - work.left), tall = 2 * (work.bottom - work.top);
  ui::UiWindowImpl* w = Open(400, 300);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(SetWindowPos(w->Handle(), nullptr, 128, 16, wide, tall, SWP_NOZORDER | SWP_NOACTIVATE));
  testsupport::ShowToolkitWindow(w, std::make_shared<ui::Widget>());
  RECT r{};
  GetWindowRect(w->Handle(), &r);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
  // The client area follows: the root is laid out over the cut size.
  RECT client{};
  GetClientRect(w->Handle(), &client);
  EXPECT_EQ(int(w->Root()->rect.right * w->DpiScale() + 0.5f), client.right);

  // Maximised, the system places it (a system frame's borders reach past the work area on
  // Windows); the rule does not touch it.
  ui::UiWindowImpl* framed = Open(400, 300, false);
  ASSERT_NE(framed, nullptr);
  testsupport::ShowToolkitWindow(framed, std::make_shared<ui::Widget>());
  ShowWindow(framed->Handle(), SW_MAXIMIZE);
  RECT maxRect{};
  GetWindowRect(framed->Handle(), &maxRect);
  framed->KeepInWorkArea();
  GetWindowRect(framed->Handle(), &r);
  EXPECT_TRUE(EqualRect(&r, &maxRect));
  EXPECT_TRUE(IsZoomed(framed->Handle()));
}

TEST_F(WindowTest, IconIsPremultiplied) {
  ui::UiWindowImpl* w = Open(300, 200);
  ASSERT_NE(w, nullptr);
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {255, 0, 0, 128});
  w->SetIconFromPixels(pixels.data(), 16, 16);
  const HICON icon = reinterpret_cast<HICON>(SendMessageW(w->Handle(), WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  const win::UniqueGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<uint8_t> bits(16 * 16 * 4);
  ASSERT_EQ(GetDIBits(win::window_dc(nullptr).get(), color.get(), 0, 16, bits.data(), &bi, DIB_RGB_COLORS), 16);
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[1], 0);
  EXPECT_EQ(bits[2], 128);
  EXPECT_EQ(bits[3], 128);
}

// A size change while the open animation freezes the frame is applied when it ends.
TEST_F(WindowTest, SizeDuringOpenAnimationIsAppliedAtItsEnd) {
  auto root = std::make_shared<ui::Widget>();
  ui::UiWindowImpl* w = Open(400, 300, true, true);
  ASSERT_NE(w, nullptr);
  w->SetRoot(root);
  w->Show();
  const HWND hwnd = w->Handle();
  SetWindowPos(hwnd, nullptr, 0, 0, 520, 380, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(w->GetRenderer()->RT()->GetPixelSize().width, 400u);  // frozen
  ASSERT_TRUE(PumpUntil([&] { return w->GetRenderer()->RT()->GetPixelSize().width == 520u; }));
  EXPECT_EQ(w->GetRenderer()->RT()->GetPixelSize().height, 380u);
  EXPECT_FLOAT_EQ(root->rect.right, 520);
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags)) EXPECT_EQ(alpha, 255);
}

// A window moved while it slides in stays where it was put; the slide does not pull it back.
TEST_F(WindowTest, MoveDuringOpenAnimationIsKept) {
  auto root = std::make_shared<ui::Widget>();
  ui::UiWindowImpl* w = Open(400, 300, true, true);
  ASSERT_NE(w, nullptr);
  w->SetRoot(root);
  w->Show();
  const HWND hwnd = w->Handle();
  SetWindowPos(hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Past the slide's end, its last frame included.
  PumpUntil(
      [w] { return ui::UiWindowTestAccess::WindowAnimation(*w) == ui::WindowOpenCloseAnimation::Phase::None; });
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 150);
  EXPECT_EQ(rc.top, 120);
  EXPECT_EQ(rc.right - rc.left, 400);
}

using Phase = ui::WindowOpenCloseAnimation::Phase;
using Access = ui::UiWindowTestAccess;

// A layered window that animates when shown; it never takes the foreground, which the display
// shares with the other test programs.
ui::UiWindowImpl* OpenAnimated() {
  testsupport::WindowOptions options;
  options.layered = true;
  options.noActivate = true;
  ui::UiWindowImpl* w = testsupport::CreateToolkitWindow(options);
  if (w) w->SetRoot(std::make_shared<ui::Widget>());
  return w;
}

// The window's alpha as the layered-window attributes hold it; -1 when they cannot be read.
int LayeredAlpha(HWND hwnd) {
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA)) return -1;
  return alpha;
}

double MsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now{}, freq{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return 1000.0 * double(now.QuadPart - start.QuadPart) / double(freq.QuadPart);
}

// Every frame the close animation shows keeps the window's centre and shape; it swells a little,
// then shrinks, and stays opaque for the first 40 % of its 180 ms; then the window is gone and
// with it the last window, so the loop is told to end. Which frames are seen depends on how busy
// the machine is; what is checked holds for any of them (a frame seen t ms after the start was
// made no later than t ms into the animation).
TEST_F(WindowTest, CloseAnimationShrinksAboutTheCentreFadesAndDestroys) {
  ui::UiWindowImpl* w = OpenAnimated();
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  const uint64_t id = w->id;
  w->Show();
  ASSERT_TRUE(PumpUntil([&] { return Access::WindowAnimation(*w) == Phase::None; }));
  RECT rest{};
  GetWindowRect(hwnd, &rest);
  const int width = rest.right - rest.left, height = rest.bottom - rest.top;
  const int cx2 = rest.left + rest.right, cy2 = rest.top + rest.bottom;  // twice the centre

  LARGE_INTEGER started{};
  QueryPerformanceCounter(&started);
  w->StartWindowCloseAnimation();
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(Access::WindowAnimation(*w), Phase::Closing);
  std::vector<RECT> rects;
  std::vector<int> alphas;
  std::vector<double> seenMs;
  ASSERT_TRUE(PumpUntil([&] {
    if (!IsWindow(hwnd)) return true;
    RECT r{};
    GetWindowRect(hwnd, &r);
    rects.push_back(r);
    alphas.push_back(LayeredAlpha(hwnd));
    seenMs.push_back(MsSince(started));
    return false;
  }));
  EXPECT_GE(MsSince(started), 179.0);
  EXPECT_EQ(ctx->GetWindow(id), nullptr);
  EXPECT_FALSE(ctx->HasWindows());
  int code = -1;
  ASSERT_TRUE(TakeQuit(&code));
  EXPECT_EQ(code, 0);

  bool shrinking = false;
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    const RECT& r = rects[i];
    const int fw = r.right - r.left, fh = r.bottom - r.top;
    EXPECT_NEAR(r.left + r.right, cx2, 2);
    EXPECT_NEAR(r.top + r.bottom, cy2, 2);
    EXPECT_GE(fw, int(0.88 * width) - 1);
    EXPECT_LE(fw, int(1.02 * width) + 1);
    EXPECT_NEAR(double(fh) / height, double(fw) / width, 2.0 / height);
    if (seenMs[i] < 0.18 * 180) EXPECT_GE(fw, width) << "swelling";
    if (seenMs[i] < 0.4 * 180 && alphas[i] >= 0) EXPECT_EQ(alphas[i], 255) << "still opaque";
    if (fw < width - 1 && alphas[i] >= 0) EXPECT_LT(alphas[i], 255) << "fading once smaller than at rest";
    if (i == 0) continue;
    const int before = rects[i - 1].right - rects[i - 1].left;
    if (fw < before) shrinking = true;
    if (shrinking) EXPECT_LE(fw, before) << "it swells only before it shrinks";
    if (alphas[i] >= 0 && alphas[i - 1] >= 0) EXPECT_LE(alphas[i], alphas[i - 1]);
  }
}

// Closing a window while it still slides in: it closes all the same, by the close animation or at
// once, and a WM_CLOSE in the middle of the close animation ends it at once.
TEST_F(WindowTest, AWindowClosedDuringItsOpenAnimationStillCloses) {
  struct Case {
    const char* how;
    void (*close)(ui::UiWindowImpl* w);
  };
  const Case cases[] = {
      {"close animation", [](ui::UiWindowImpl* w) { w->StartWindowCloseAnimation(); }},
      {"WM_CLOSE", [](ui::UiWindowImpl* w) { PostMessageW(w->Handle(), WM_CLOSE, 0, 0); }},
      {"close animation, then WM_CLOSE",
       [](ui::UiWindowImpl* w) {
         w->StartWindowCloseAnimation();
         PostMessageW(w->Handle(), WM_CLOSE, 0, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ui::UiWindowImpl* w = OpenAnimated();
    ASSERT_NE(w, nullptr);
    const HWND hwnd = w->Handle();
    w->Show();
    ASSERT_EQ(Access::WindowAnimation(*w), Phase::Opening);
    c.close(w);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_FALSE(ctx->HasWindows());
    int code = -1;
    EXPECT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0);
    testsupport::DrainQuit();
  }
}

struct InvokeProbe {
  DWORD thread = 0;
  int runs = 0;
};

void RecordThread(void* user) {
  auto* probe = static_cast<InvokeProbe*>(user);
  probe->thread = GetCurrentThreadId();
  ++probe->runs;
}

TEST_F(WindowTest, InvokeSyncRunsOnTheWindowThreadAndReports) {
  ui::UiWindowImpl* w = Open(300, 200);
  ASSERT_NE(w, nullptr);
  const HWND hwnd = w->Handle();
  InvokeProbe here;
  EXPECT_TRUE(w->InvokeSync(&RecordThread, &here));
  EXPECT_EQ(here.thread, GetCurrentThreadId());
  EXPECT_FALSE(w->InvokeSync(nullptr, nullptr));

  InvokeProbe there;
  std::atomic<int> result{-1};
  std::thread worker([&] { result = ui::UiWindowImpl::InvokeSyncOn(hwnd, &RecordThread, &there) ? 1 : 0; });
  EXPECT_TRUE(PumpUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(there.thread, GetCurrentThreadId());

  // Once the window is gone, nothing runs and the caller is told so, from any thread.
  DestroyWindow(hwnd);
  InvokeProbe late;
  std::thread lateWorker([&] { result = ui::UiWindowImpl::InvokeSyncOn(hwnd, &RecordThread, &late) ? 1 : 0; });
  lateWorker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ui::UiWindowImpl::InvokeSyncOn(hwnd, &RecordThread, &late));
  EXPECT_EQ(late.runs, 0);

  ui::UiWindowImpl never;  // never created: no thread to run on
  EXPECT_FALSE(never.InvokeSync(&RecordThread, &late));
  EXPECT_EQ(late.runs, 0);
}

// A window that is not the toolkit's does not run the record, whatever its number.
TEST_F(WindowTest, InvokeSyncIgnoresOtherWindows) {
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  InvokeProbe probe;
  EXPECT_FALSE(ui::UiWindowImpl::InvokeSyncOn(other, &RecordThread, &probe));
  EXPECT_EQ(probe.runs, 0);
  DestroyWindow(other);
}

}  // namespace
