// Windows of the flat interface through bexa-ui.dll: what a UiWindowDesc makes (defaults, centring,
// frame, tool window, icon pixels), titles and roots, destroying, geometry in screen pixels and
// DIPs at two scales, minimum sizes, canvas mode and drag areas.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/toolkit/api/api_test_util.h"
#include "toolkit/widgets/title_bar.h"

namespace {

using namespace apitest;

using WindowTest = ApiTest;

// WM_GETMINMAXINFO is sent straight to the window with a zeroed struct, so the result is only what
// the window procedure writes into it.
POINT MinTrackSize(HWND h) {
  MINMAXINFO info{};
  SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info.ptMinTrackSize;
}

// Gives true only for a layered window whose layered attributes hold LWA_ALPHA with an alpha of 0,
// meaning it starts fully transparent.
bool StartsTransparent(HWND h) {
  BYTE alpha = 255;
  DWORD flags = 0;
  if (!(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED)) return false;
  return GetLayeredWindowAttributes(h, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) && alpha == 0;
}

TEST_F(WindowTest, DescriptorDefaultsGiveACentredEightHundredBySixHundredWindow) {
  UiWindowDesc d{};  // everything 0, null title
  const uint64_t window = Open(d);
  const HWND h = ui_window_hwnd(window);
  ASSERT_NE(h, nullptr);
  const RECT r = OuterRect(h);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  // The window is centred on the primary screen: on a 1920 x 1080 screen it would sit at (560,
  // 240).
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 800) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 600) / 2);
  EXPECT_EQ(GetWindowTextLengthW(h), 0);
  EXPECT_FALSE(IsWindowVisible(h)) << "created hidden";
  // No WS_CAPTION bits are set, because with systemFrame 0 the window draws its own frame.
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION, 0) << "systemFrame 0 draws its own frame";
  EXPECT_TRUE(StartsTransparent(h)) << "unless noLayered";
}

TEST_F(WindowTest, DescriptorFieldsReachTheWindow) {
  // Each case pairs the descriptor flags with the outer corner they should produce; the size is
  // always 320 x 240.
  const struct {
    int x, y, systemFrame, noActivate, acceptFiles, noLayered;
    long left, top;
  } cases[] = {
      {0, 100, 1, 0, 1, 1, 0, 100},    // one coordinate 0 is a position, not the centre marker
      {120, 0, 0, 1, 0, 0, 120, 0},
      {-50, 30, 0, 0, 0, 1, 0, 30},    // a corner off the screen is moved in, the size kept
  };
  for (const auto& c : cases) {
    // Tagging with x is enough, since x differs in every case.
    SCOPED_TRACE(c.x);
    UiWindowDesc d = Desc(320, 240, c.x, c.y);
    d.title = L"Titel \u00e4\u4e2d";
    d.systemFrame = c.systemFrame;
    d.noActivate = c.noActivate;
    d.acceptFiles = c.acceptFiles;
    d.noLayered = c.noLayered;
    const HWND h = ui_window_hwnd(Open(d));
    ASSERT_NE(h, nullptr);
    const RECT r = OuterRect(h);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    wchar_t title[32] = {};
    GetWindowTextW(h, title, 32);
    EXPECT_EQ(std::wstring(title), L"Titel \u00e4\u4e2d");
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE), ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    // A nonzero systemFrame gives the full WS_CAPTION style, border and title bar together.
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.systemFrame != 0);
    // noActivate swaps the taskbar's app-window style for a tool window.
    EXPECT_EQ((ex & WS_EX_TOOLWINDOW) != 0, c.noActivate != 0);
    EXPECT_EQ((ex & WS_EX_APPWINDOW) != 0, c.noActivate == 0);
    EXPECT_EQ((ex & WS_EX_ACCEPTFILES) != 0, c.acceptFiles != 0);
    EXPECT_EQ(StartsTransparent(h), c.noLayered == 0);
  }
}

// Reads the icon's colour bitmap as 32-bit BGRA, top-down.
std::vector<uint8_t> IconPixels(HICON icon, int* width, int* height) {
  // If GetIconInfo fails, the vector comes back empty and width and height are left unwritten.
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  // GetIconInfo hands the caller new colour and mask bitmaps, and these wrappers free them when
  // the function returns.
  const win::UniqueGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  GetObjectW(color.get(), sizeof(bm), &bm);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks GetDIBits for rows from the top down, so px[0] is the top-left pixel.
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> px(size_t(bm.bmWidth) * bm.bmHeight * 4);
  // GetDIBits converts the colour bitmap into the 32-bit layout described by bi, using the screen
  // DC.
  GetDIBits(win::window_dc(nullptr).get(), color.get(), 0, UINT(bm.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return px;
}

// Straight RGBA goes in and premultiplied BGRA comes out: half-transparent blue (0,0,255,128)
// becomes B=128 with alpha 128, and transparent white becomes all zeros.
TEST_F(WindowTest, IconPixelsAreReadAsRgbaAndPremultiplied) {
  // 2 x 2: opaque red, half-transparent blue / opaque green, transparent white.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 255, 255, 255, 255, 0};
  UiWindowDesc d = Desc();
  d.iconPixels = rgba;
  d.iconWidth = 2;
  d.iconHeight = 2;
  const HWND h = ui_window_hwnd(Open(d));
  ASSERT_NE(h, nullptr);
  // Both the large and the small icon must hold the same pixels.
  for (WPARAM kind : {WPARAM(ICON_BIG), WPARAM(ICON_SMALL)}) {
    const HICON icon = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, kind, 0));
    ASSERT_NE(icon, nullptr);
    int w = 0, hgt = 0;
    const std::vector<uint8_t> px = IconPixels(icon, &w, &hgt);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(hgt, 2);
    const uint8_t want[] = {0, 0, 255, 255, 128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0};  // B, G, R, A
    // A tolerance of 1 covers rounding in the premultiplication, for example 255 * 128 / 255.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(px[size_t(i)], want[i], 1) << "byte " << i;
  }
}

// A zero width with pixels present counts as no icon at all.
TEST_F(WindowTest, IconFieldsWithoutSizeAreIgnored) {
  const uint8_t rgba[] = {255, 0, 0, 255};
  UiWindowDesc d = Desc();
  d.iconPixels = rgba;
  d.iconWidth = 0;
  d.iconHeight = 1;
  // No icon resource in the test program either: the window goes without an icon and still opens.
  const HWND h = ui_window_hwnd(Open(d));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(WindowTest, TitleAndRootChangeOnlyForRealValues) {
  const uint64_t window = Open();
  const HWND h = ui_window_hwnd(window);
  ui_window_set_title(window, L"new");
  // A null title is ignored, so the title set before it stays.
  ui_window_set_title(window, nullptr);
  wchar_t title[16] = {};
  GetWindowTextW(h, title, 16);
  EXPECT_STREQ(title, L"new");

  std::shared_ptr<ui::Widget> root;
  const uint64_t widget = NewWidget(D2D1::ColorF(0, 0, 0, 0), &root);
  ui_window_prepare_rt(window);
  ui_window_set_root(window, widget);
  EXPECT_EQ(Impl(window)->Root(), root);
  // The root takes the full client area, which is 400 DIPs wide here and, as the relayout below
  // shows, 300 high.
  EXPECT_EQ(root->rect.right, 400.0f) << "laid out over the client area";
  // An unknown handle and 0 both leave the current root in place.
  ui_window_set_root(window, widget + 1000);
  ui_window_set_root(window, 0);
  EXPECT_EQ(Impl(window)->Root(), root) << "an unknown widget leaves the root";

  // Shrinking the rect by hand and then relaying out shows that relayout recomputes the root's
  // size from the client area.
  root->rect = D2D1::RectF(0, 0, 1, 1);
  ui_window_relayout(window);
  EXPECT_EQ(root->rect.bottom, 300.0f);
}

TEST_F(WindowTest, DestroyingKeepsWidgetsThatHaveHandles) {
  const uint64_t window = Open();
  std::shared_ptr<ui::Widget> root;
  const uint64_t widget = NewWidget(D2D1::ColorF(0, 0, 0, 0), &root);
  ui_window_set_root(window, widget);
  // The test gives up its own reference, so only the handle table can still be keeping the widget
  // alive.
  root.reset();
  ui_window_destroy(window);
  EXPECT_EQ(ui_window_hwnd(window), nullptr);
  EXPECT_EQ(Impl(window), nullptr);
  EXPECT_NE(ui::GetContext()->handles.LookupRaw(widget), nullptr);
  int code = -1;
  // Destroying the last open window posts a quit message with exit code 0.
  EXPECT_TRUE(TakeQuit(&code)) << "the last window went";
  EXPECT_EQ(code, 0);
}

// The position stays in screen pixels while the size is in DIPs: at 120 DPI, 333 x 201 DIPs become
// 416 x 251 pixels after rounding down, and reading back gives 416 * 96 / 120 = 332.8, which
// becomes 332.
TEST_F(WindowTest, GeometryIsScreenPixelsAndDipsAtEachScale) {
  const struct {
    UINT dpi;
    int width, height;     // DIPs handed in
    long pixelW, pixelH;   // the outer size that results
  } cases[] = {{96, 400, 300, 400, 300}, {144, 400, 300, 600, 450}, {120, 333, 201, 416, 251}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const uint64_t window = Open();
    const HWND h = ui_window_hwnd(window);
    ui_window_set_min_size(window, 20, 20);  // the sizes below stay above the minimum tracking size
    SetWindowDpi(h, c.dpi);

    ui_window_set_rect(window, 70, 80, c.width, c.height);
    RECT r = OuterRect(h);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right - r.left, c.pixelW);
    EXPECT_EQ(r.bottom - r.top, c.pixelH);
    int x = -1, y = -1, w = -1, hgt = -1;
    ui_window_get_rect_screen(window, &x, &y, &w, &hgt);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(w, int(float(c.pixelW) * 96 / float(c.dpi)));
    EXPECT_EQ(hgt, int(float(c.pixelH) * 96 / float(c.dpi)));

    ui_window_set_position(window, 15, 25);
    r = OuterRect(h);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right - r.left, c.pixelW) << "moving keeps the size";

    ui_window_set_size(window, c.width / 2, c.height / 2);
    r = OuterRect(h);
    EXPECT_EQ(r.left, 15) << "resizing keeps the corner";
    // The halved width uses integer division, so at 120 DPI 333 / 2 = 166 and 1.25 * 166 = 207.5,
    // giving 207 pixels.
    EXPECT_EQ(r.right - r.left, long(float(c.dpi) / 96 * float(c.width / 2)));

    // The window point (10, 20) DIPs lands on the screen point (500, 400).
    ui_window_resize_with_anchor(window, 200, 100, 10, 20, 500, 400);
    // At 144 DPI the anchor (10, 20) DIPs is 15 x 30 pixels, so the corner lands at (485, 370) and
    // the size is 300 x 150.
    r = OuterRect(h);
    const float s = float(c.dpi) / 96;
    EXPECT_EQ(r.left, 500 - int(s * 10));
    EXPECT_EQ(r.top, 400 - int(s * 20));
    EXPECT_EQ(r.right - r.left, long(s * 200));
    EXPECT_EQ(r.bottom - r.top, long(s * 100));

    // Only the height is asked for, and it comes back as 100 DIPs whatever the scale.
    ui_window_get_rect_screen(window, nullptr, nullptr, nullptr, &hgt);  // null outputs skipped
    EXPECT_EQ(hgt, 100);
    ui_window_destroy(window);
  }
}

// A minimum above 0 is used as given; 0 or a negative value on an axis falls back to the smaller
// of 480 x 360 and the creation size, so a 400 x 700 window gets 400 x 360.
TEST_F(WindowTest, MinimumSizeDefaultsToTheCreationSizeWhenSmall) {
  const struct {
    int createW, createH, minW, minH;
    long wantW, wantH;
  } cases[] = {
      {800, 600, 300, 200, 300, 200},
      {800, 600, 0, 0, 480, 360},
      {800, 600, -5, 250, 480, 250},  // negative counts as 0: the default
      {400, 300, 0, -1, 400, 300},    // below 480 x 360 the creation size is the default
      {400, 700, 0, 0, 400, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.createW << "x" << c.createH << " min " << c.minW << "," << c.minH);
    const uint64_t window = Open(Desc(c.createW, c.createH));
    ui_window_set_min_size(window, c.minW, c.minH);
    const POINT p = MinTrackSize(ui_window_hwnd(window));
    EXPECT_EQ(p.x, c.wantW);
    EXPECT_EQ(p.y, c.wantH);
    ui_window_destroy(window);
  }
}

TEST_F(WindowTest, CanvasModeTogglesMinimumSizeDragAndTitleBar) {
  const uint64_t window = Open();
  std::shared_ptr<ui::Widget> root;
  ui_window_set_root(window, NewWidget(D2D1::ColorF(0, 0, 0, 0), &root));
  auto bar = std::make_shared<ui::TitleBarWidget>(L"bar");
  bar->absolute = true;
  bar->width = 400;
  bar->height = 36;
  root->AddChild(bar);
  ui_window_prepare_rt(window);
  const HWND h = ui_window_hwnd(window);

  // Canvas mode lowers the minimum to 32 x 32, makes the root drag the window and hides the title
  // bar.
  ui_window_enable_canvas_mode(window, 1);
  EXPECT_EQ(MinTrackSize(h).x, 32);
  EXPECT_EQ(MinTrackSize(h).y, 32);
  EXPECT_TRUE(root->dragWindow);
  EXPECT_FALSE(bar->visible);
  ui_window_show_immediate(window);
  Png frame;
  ASSERT_TRUE(Frame(window, frame));
  // The centre of the frame is checked for full transparency.
  EXPECT_EQ(frame.At(200, 150)[3], 0) << "canvas mode clears to transparent";

  ui_window_enable_canvas_mode(window, 0);
  // 400 is the default window's creation width, which is below 480, so it is the default minimum
  // that returns.
  EXPECT_EQ(MinTrackSize(h).x, 400);
  EXPECT_FALSE(root->dragWindow);
  EXPECT_TRUE(bar->visible);
  // WM_PAINT is sent directly so the window repaints before Frame captures it.
  SendMessageW(h, WM_PAINT, 0, 0);
  ASSERT_TRUE(Frame(window, frame));
  EXPECT_EQ(frame.At(200, 150)[3], 255) << "back to the theme's background";

  // Background mode 1 also gives a transparent background, without canvas mode.
  ui_window_set_background_mode(window, 1);
  SendMessageW(h, WM_PAINT, 0, 0);
  ASSERT_TRUE(Frame(window, frame));
  EXPECT_EQ(frame.At(200, 150)[3], 0);
}

// The area covers client DIPs 100 to 200 on both axes, so (150, 150) lies inside it.
TEST_F(WindowTest, DragAreaWidgetMovesTheWindowAsItsCaption) {
  const uint64_t window = Open();
  std::shared_ptr<ui::Widget> root, area;
  ui_window_set_root(window, NewWidget(D2D1::ColorF(0, 0, 0, 0), &root));
  const uint64_t areaHandle = NewWidget(D2D1::ColorF(0, 0, 0, 0), &area);
  area->absolute = true;
  area->anchorLeft = 100;
  area->anchorTop = 100;
  area->width = 100;
  area->height = 100;
  root->AddChild(area);
  ui_window_prepare_rt(window);
  ui_window_relayout(window);
  const HWND h = ui_window_hwnd(window);
  POINT p{150, 150};
  // WM_NCHITTEST takes screen coordinates, so the client point is converted first.
  ClientToScreen(h, &p);
  const auto hit = [&] { return SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)); };
  EXPECT_EQ(hit(), HTCLIENT);
  ui_widget_set_drag_window(areaHandle, 1);
  // With drag enabled the area answers as a caption, so pressing there moves the window; turning
  // it off restores HTCLIENT.
  EXPECT_EQ(hit(), HTCAPTION);
  ui_widget_set_drag_window(areaHandle, 0);
  EXPECT_EQ(hit(), HTCLIENT);
}

}  // namespace
