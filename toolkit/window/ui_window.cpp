// Creation, frame, geometry and life cycle of ui::UiWindowImpl.
#include "toolkit/window/ui_window.h"

#include <dwmapi.h>

#include <climits>

#include "toolkit/render/theme.h"
#include "toolkit/widgets/caption_button.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window_internal.h"
#include "toolkit/window/window_placement.h"

namespace ui {

namespace {

constexpr int kResizeBorderDips = 6;

// The executable's module, not this library's: the class and the windows belong to the program.
HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

// The static flag records success only, so a failed registration is tried again on the next
// Create.
bool RegisterWindowClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // Every window of the class enters through the static WndProc; Create passes the object as the
  // creation parameter of CreateWindowExW.
  wc.lpfnWndProc = &UiWindowImpl::WndProc;
  wc.hInstance = ProgramInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClassName;
  registered = RegisterClassExW(&wc) != 0;
  return registered;
}

// The result is ignored. Create, Show and PrepareRT all call it, so DWM's own transitions stay off
// however the window is first shown.
void DisableDwmTransitions(HWND hwnd) {
  const BOOL on = TRUE;
  DwmSetWindowAttribute(hwnd, DWMWA_TRANSITIONS_FORCEDISABLED, &on, sizeof(on));
}

// Placement scales DIP sizes by this value before any window exists. It falls back to 96 (a scale
// of 1) when the screen DC cannot be had or reports no positive DPI.
UINT SystemDpi() {
  const win::UniqueWindowDc screen = win::window_dc(nullptr);
  if (!screen) return 96;
  const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
  return dpi > 0 ? UINT(dpi) : 96;
}

// Title bars get the window and their caption buttons' actions; the walk does not enter them.
void WireTitleBar(Widget* w, HWND hwnd, UiWindowImpl* window, void (UiWindowImpl::*wireMenuBar)(Widget*)) {
  // The caption buttons' closures capture only the HWND, not the object. Close posts WM_CLOSE, so
  // closing takes the window procedure's usual path instead of destroying the window here.
  if (auto* bar = dynamic_cast<TitleBarWidget*>(w)) {
    bar->ownerHwnd = hwnd;
    if (Widget* close = bar->CloseBtn()) close->onClick = [hwnd] { PostMessageW(hwnd, WM_CLOSE, 0, 0); };
    if (Widget* max = bar->MaxBtn())
      max->onClick = [hwnd] { ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE); };
    if (Widget* min = bar->MinBtn()) min->onClick = [hwnd] { ShowWindow(hwnd, SW_MINIMIZE); };
    return;
  }
  (window->*wireMenuBar)(w);
  for (auto& child : w->Children()) WireTitleBar(child.get(), hwnd, window, wireMenuBar);
}

}  // namespace

// Updates every title bar that is not nested inside another one. A maximise button that is not a
// CaptionButtonWidget is left as it is.
void UpdateMaxButtonIcon(Widget* w, bool maximized) {
  if (auto* bar = dynamic_cast<TitleBarWidget*>(w)) {
    if (auto* button = dynamic_cast<CaptionButtonWidget*>(bar->MaxBtn()))
      button->glyph = std::wstring(1, maximized ? L'\uE923' : L'\uE922');
    return;
  }
  for (auto& child : w->Children()) UpdateMaxButtonIcon(child.get(), maximized);
}

// Each object gets its own token, so callers can tell later whether this particular object still
// exists.
UiWindowImpl::UiWindowImpl() : lifeToken(std::make_shared<char>(0)) {}

UiWindowImpl::~UiWindowImpl() {
  if (hwnd) DestroyWindow(hwnd);
}

// Returns false when class registration, window creation or renderer setup fails. After a late
// failure the HWND already exists and stays until the destructor destroys it.
bool UiWindowImpl::Create(const wchar_t* titleText, int width, int height, const WindowCreateOptions& options) {
  if (!RegisterWindowClass()) return false;
  borderless = options.borderless;
  resizable = options.resizable;
  noActivate = options.noActivate;
  title = titleText ? titleText : L"";
  // Kept in DIPs for OnGetMinMaxInfo, which lets a window created smaller than the theme's minimum
  // be resized back down to its creation size.
  initialWidth = width;
  initialHeight = height;

  // WS_EX_LAYERED lets the window start transparent and fade in. WS_EX_TOOLWINDOW keeps a
  // no-activate window off the taskbar, and WS_EX_APPWINDOW puts every other window on it.
  DWORD exStyle = WS_EX_COMPOSITED | WS_EX_LAYERED | (noActivate ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW);
  if (options.acceptFiles) exStyle |= WS_EX_ACCEPTFILES;
  DWORD style;
  // A borderless window keeps its minimise and maximise abilities without a system caption, and
  // gets a sizing frame only when it is resizable. A framed window that is not resizable loses
  // both the sizing frame and the maximise box.
  if (borderless)
    style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | (resizable ? WS_THICKFRAME : 0);
  else
    style = resizable ? WS_OVERLAPPEDWINDOW : (WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));

  // The system DPI is used here because the monitor that will hold the window is not known yet;
  // the window's own DPI is read after creation.
  const int systemDpi = int(SystemDpi());
  const std::vector<ScreenRect> workAreas = MonitorWorkAreas();
  // INT_MIN in either coordinate centres the window on both axes, so x = 100 with y = INT_MIN
  // ignores the 100.
  const ScreenRect place =
      options.x == INT_MIN || options.y == INT_MIN
          ? CentredWindowRect(width, height, systemDpi, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                              workAreas)
          : PlacedWindowRect(options.x, options.y, width, height, systemDpi, workAreas);
  const int px = place.left, py = place.top, pw = place.Width(), ph = place.Height();
  // Records the planned rectangle as the animation's resting place; Show and PrepareRT record the
  // real rectangle again before showing.
  openClose.SetRest(RECT{px, py, px + pw, py + ph});

  // The returned handle is not stored here. The member hwnd used below is filled in while the
  // creation messages run, from the object passed as the last argument.
  if (!CreateWindowExW(exStyle, kWindowClassName, title.c_str(), style, px, py, pw, ph, nullptr, nullptr,
                       ProgramInstance(), this))
    return false;
  // The window stays hidden and, unless noLayered is set, fully transparent until Show raises its
  // alpha, directly or through the open animation.
  if (!options.noLayered) SetWindowAlpha(hwnd, 0);
  ShowWindow(hwnd, SW_HIDE);
  DisableDwmTransitions(hwnd);
  // GetDpiForWindow gives 0 on failure, which falls back to 96. For example, 144 DPI gives a
  // dpiScale of 1.5.
  const UINT windowDpi = GetDpiForWindow(hwnd);
  dpi = windowDpi ? windowDpi : 96;
  dpiScale = float(dpi) / 96.0f;
  if (borderless) ExtendFrame();
  Context* ctx = GetContext();
  // The renderer draws with the context's shared factories, so Context::Init must have run before
  // any window is created.
  return renderer.Init(ctx->D2DFactory(), ctx->DWFactory(), ctx->WICFactory());
}

void UiWindowImpl::ExtendFrame() {
  // The one-pixel top margin keeps the system's shadow around a custom frame.
  const MARGINS margins{0, 0, maximized ? 0 : 1, 0};
  DwmExtendFrameIntoClientArea(hwnd, &margins);
}

// Converts straight RGBA input to premultiplied BGRA. For example, R 200, G 100, B 50, A 128 is
// stored as B 25, G 50, R 100, A 128, each channel scaled by a/255 and truncated.
void UiWindowImpl::SetIconFromPixels(const uint8_t* pixels, int width, int height) {
  if (!hwnd || !pixels || width <= 0 || height <= 0) return;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = width;
  // A negative height makes the DIB top-down, which matches the row order of the input.
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // The bit fields put alpha in the top byte of each 32-bit pixel, so the bytes lie in memory as
  // B, G, R, A.
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const win::UniqueGdi<HBITMAP> color(CreateDIBSection(win::window_dc(nullptr).get(),
                                                       reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                                       nullptr, 0));
  if (!color || !bits) return;
  auto* out = static_cast<uint8_t*>(bits);
  // The product is taken in size_t so it does not overflow int. The input must hold width × height
  // × 4 bytes.
  const size_t count = size_t(width) * size_t(height);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + i * 4;
    const unsigned a = p[3];
    out[i * 4 + 0] = uint8_t(p[2] * a / 255);
    out[i * 4 + 1] = uint8_t(p[1] * a / 255);
    out[i * 4 + 2] = uint8_t(p[0] * a / 255);
    out[i * 4 + 3] = uint8_t(a);
  }
  // CreateIconIndirect requires a monochrome mask; with a 32-bit colour bitmap the icon's shape
  // comes from the alpha channel.
  const win::UniqueGdi<HBITMAP> mask(CreateBitmap(width, height, 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.get();
  info.hbmMask = mask.get();
  // The icon holds copies of both bitmaps.
  win::UniqueIcon made(CreateIconIndirect(&info));
  // On failure the window keeps whatever icon it had.
  if (!made) return;
  icon = std::move(made);
  // The same icon serves both sizes. The member owns it for as long as the window may show it.
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.get()));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.get()));
}

// Show follows this order: keep the window on screen, refresh the resting rectangle, make sure the
// window is layered so its alpha can animate, and recompute the frame. It then creates the target,
// lays out and paints one frame while the window is still hidden, and only then animates it open.
void UiWindowImpl::Show() {
  if (!hwnd) return;
  KeepInWorkArea();
  const bool zoomed = IsZoomed(hwnd) != FALSE;
  RECT r{};
  GetWindowRect(hwnd, &r);
  openClose.SetRest(r);
  DisableDwmTransitions(hwnd);
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  if (zoomed) {
    // A maximised window only has its frame recomputed, so its maximised position and size are not
    // overwritten with the rectangle just read.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!renderer.RT()) renderer.CreateRenderTarget(hwnd);
  LayoutRoot();
  // Clears the pending paint request so the explicit OnPaint below is not followed by a second
  // WM_PAINT.
  ValidateRect(hwnd, nullptr);
  OnPaint();
  if (!zoomed) {
    StartWindowOpenAnimation();
    return;
  }
  // A maximised window skips the animation and appears at full opacity at once.
  SetWindowAlpha(hwnd, 255);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  if (!noActivate) SetForegroundWindow(hwnd);
}

// Does Show's groundwork without showing: the window loses WS_EX_LAYERED, has its frame recomputed
// and gets a render target and a layout, while its visibility stays as it was.
void UiWindowImpl::PrepareRT() {
  if (!hwnd) return;
  KeepInWorkArea();
  DisableDwmTransitions(hwnd);
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  if (ex & WS_EX_LAYERED) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_LAYERED));
  RECT r{};
  GetWindowRect(hwnd, &r);
  openClose.SetRest(r);
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!renderer.RT()) renderer.CreateRenderTarget(hwnd);
  LayoutRoot();
}

// Shows the window with no animation and no alpha change. SW_SHOWNA does not activate, so
// activation happens explicitly afterwards unless noActivate is set.
void UiWindowImpl::ShowImmediate() {
  if (!hwnd) return;
  KeepInWorkArea();
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!renderer.RT()) renderer.CreateRenderTarget(hwnd);
  LayoutRoot();
  // Set before the paint, so the flag applies to this first frame.
  renderer.presentNoVsyncOnce = true;
  ValidateRect(hwnd, nullptr);
  OnPaint();
  ShowWindow(hwnd, SW_SHOWNA);
  if (!noActivate) {
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
  }
}

void UiWindowImpl::Hide() {
  if (hwnd) ShowWindow(hwnd, SW_HIDE);
}

void UiWindowImpl::StartWindowOpenAnimation() {
  // If the animation cannot start, the window finishes opening at once, so its owned popups and
  // its activation still happen.
  if (hwnd && !openClose.StartOpen(hwnd)) FinishOpenAnimation();
}

void UiWindowImpl::TickOpenAnimation() {
  if (openClose.TickOpen(hwnd)) FinishOpenAnimation();
}

void UiWindowImpl::FinishOpenAnimation() {
  // Shows again the owned popups that were hidden with ShowOwnedPopups(FALSE).
  ShowOwnedPopups(hwnd, TRUE);
  if (!noActivate) SetForegroundWindow(hwnd);
  EndOpenAnimation();
}

// Size changes were held back while the frame was frozen; the window now takes the last one, so
// the swap chain and the layout match the window again.
void UiWindowImpl::EndOpenAnimation() {
  // Only the last size held back is kept, because later ones overwrote earlier ones. ApplySize
  // then handles it in place of the plain repaint below.
  if (pendingSize) {
    pendingSize = false;
    ApplySize(pendingSizeKind, pendingWidth, pendingHeight);
    return;
  }
  Invalidate();
}

void UiWindowImpl::StartWindowCloseAnimation() {
  // If the close animation cannot start, the window is destroyed now. The object may be deleted
  // during this call, so nothing may follow it.
  if (hwnd && !openClose.StartClose(hwnd)) DestroyWindow(hwnd);
}

void UiWindowImpl::TickCloseAnimation() {
  if (openClose.TickClose(hwnd)) DestroyWindow(hwnd);  // the object is gone after this
}

void UiWindowImpl::SetWindowRect(int x, int y, int width, int height) {
  if (!hwnd) return;
  // Sizes are scaled and truncated to pixels: 300 DIPs at 1.25 becomes 375 px, and 301 becomes
  // 376.25, truncated to 376. UpdateWindow then paints at once.
  SetWindowPos(hwnd, nullptr, x, y, int(dpiScale * float(width)), int(dpiScale * float(height)),
               SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOZORDER);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void UiWindowImpl::SetWindowSize(int width, int height) {
  // The top-left corner stays where it is; only the size changes.
  if (!hwnd) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  SetWindowRect(r.left, r.top, width, height);
}

// Sizes are converted back by truncation, so a round trip can lose one DIP: 376 px at 1.25 reads
// back as 300.8, truncated to 300, not 301. When there is no window, or an out pointer is null,
// that output is left untouched.
void UiWindowImpl::GetWindowRectScreen(int* x, int* y, int* width, int* height) const {
  if (!hwnd) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (x) *x = r.left;
  if (y) *y = r.top;
  if (width) *width = int(float(r.right - r.left) / dpiScale);
  if (height) *height = int(float(r.bottom - r.top) / dpiScale);
}

void UiWindowImpl::ResizeWithAnchor(int width, int height, float anchorX, float anchorY, int screenX, int screenY) {
  if (!hwnd) return;
  // Keeps the anchor point, given in DIPs within the window, under the screen point. With an
  // anchor of (100, 20) at scale 1.5 and the screen point (800, 400), the window's top-left goes
  // to (650, 370).
  SetWindowRect(screenX - int(dpiScale * anchorX), screenY - int(dpiScale * anchorY), width, height);
}

void UiWindowImpl::OnGetMinMaxInfo(MINMAXINFO* info) {
  // The close animation shrinks the window about its centre, below any minimum size: held at its
  // minimum, the window would only move and drift off the centre.
  if (openClose.CurrentPhase() == WindowOpenCloseAnimation::Phase::Closing) {
    info->ptMinTrackSize = POINT{1, 1};
    return;
  }
  // An explicit minimum of 1 or more wins. Otherwise the creation size is used when it is below
  // the theme minimum, and the theme minimum when it is not. A window created 200 wide under a
  // larger theme minimum can therefore shrink to 200.
  const int minW = minWindowWidth >= 1 ? minWindowWidth
                                       : (initialWidth >= 1 && initialWidth < theme::kMinWidth ? initialWidth
                                                                                                : theme::kMinWidth);
  const int minH = minWindowHeight >= 1 ? minWindowHeight
                                        : (initialHeight >= 1 && initialHeight < theme::kMinHeight ? initialHeight
                                                                                                   : theme::kMinHeight);
  info->ptMinTrackSize.x = int(dpiScale * float(minW));
  info->ptMinTrackSize.y = int(dpiScale * float(minH));
  // For a borderless window, Windows is told to maximise it over the work area rather than the
  // whole monitor, so a taskbar stays visible. With a 48 px taskbar on the left, ptMaxPosition.x
  // becomes 48.
  if (!borderless || !hwnd) return;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
  info->ptMaxPosition.x = mi.rcWork.left - mi.rcMonitor.left;
  info->ptMaxPosition.y = mi.rcWork.top - mi.rcMonitor.top;
  info->ptMaxSize.x = mi.rcWork.right - mi.rcWork.left;
  info->ptMaxSize.y = mi.rcWork.bottom - mi.rcWork.top;
}

LRESULT UiWindowImpl::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  // When Windows asks for the client area of a proposed rectangle, returning 0 leaves the client
  // area equal to the whole window, so no system frame shows. The other form goes to the default
  // procedure.
  if (wParam) return 0;
  return DefWindowProcW(hwnd, WM_NCCALCSIZE, wParam, lParam);
}

// The widget under the point is found first. Corners take precedence over edges, and resize edges
// apply only when the window is resizable and not maximised. After that, title bars and widgets
// marked dragWindow drag the window. Finally, the top strip of title-bar height acts as the
// caption.
LRESULT UiWindowImpl::OnNcHitTest(int screenX, int screenY) {
  POINT p{screenX, screenY};
  ScreenToClient(hwnd, &p);
  const float x = float(p.x) / dpiScale, y = float(p.y) / dpiScale;
  const D2D1_SIZE_F size = TargetSizeDips();
  const float border = float(kResizeBorderDips);
  Widget* hit = root ? root->HitTest(x, y) : nullptr;
  if (!maximized && resizable) {
    const bool left = x < border, right = x >= size.width - border;
    const bool top = y < border, bottom = y >= size.height - border;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (bottom) {
      // On the bottom edge a control takes the click, unless that control is the root or a title
      // bar, so controls along the bottom stay clickable.
      const bool control = hit && hit != root.get() && !dynamic_cast<TitleBarWidget*>(hit);
      return control ? HTCLIENT : HTBOTTOM;
    }
  }
  if (hit && hit != root.get())
    return dynamic_cast<TitleBarWidget*>(hit) || hit->dragWindow ? HTCAPTION : HTCLIENT;
  // A draggable root (canvas mode) drags from anywhere it is hit, not only in the caption strip.
  if (hit && hit->dragWindow) return HTCAPTION;
  return y < theme::kTitleBarHeight ? HTCAPTION : HTCLIENT;
}

// Turning canvas mode off resets the minimum size to 0, which OnGetMinMaxInfo reads as "use the
// creation size or theme defaults". It also shows every title bar that is not nested inside
// another one.
void UiWindowImpl::EnableCanvasMode(bool on) {
  SetMinSize(on ? 32 : 0, on ? 32 : 0);
  SetBackgroundMode(on ? 1 : 0);
  if (root) {
    root->dragWindow = on;
    if (on) {
      // ForEachWidget offers no early exit, so this flag limits the hiding to the first title bar
      // in walk order while the rest of the walk runs on.
      bool hidden = false;
      ForEachWidget(root.get(), [&](Widget* w) {
        if (hidden) return;
        if (dynamic_cast<TitleBarWidget*>(w)) {
          w->visible = false;
          hidden = true;
        }
      });
    } else {
      std::function<void(Widget*)> show = [&](Widget* w) {
        if (dynamic_cast<TitleBarWidget*>(w)) {
          w->visible = true;
          return;
        }
        for (auto& child : w->Children()) show(child.get());
      };
      show(root.get());
    }
    LayoutRoot();
  }
  Invalidate();
}

void UiWindowImpl::SetTitle(const std::wstring& text) {
  title = text;
  if (hwnd) SetWindowTextW(hwnd, title.c_str());
}

void UiWindowImpl::SetRoot(std::shared_ptr<Widget> newRoot) {
  // The old tree may be destroyed with this assignment; nothing may point into it afterwards.
  if (root && root != newRoot) ForgetWidget(root.get());
  root = std::move(newRoot);
  // Title bars are wired only when the window already exists, so a root set before Create is not
  // wired.
  if (root && hwnd) WireTitleBar(root.get(), hwnd, this, &UiWindowImpl::HookWireMenuBar);
  LayoutRoot();
  // The timers are checked again because the new tree may or may not hold text inputs or animating
  // toggles.
  UpdateCaretBlinkTimer();
  UpdateToggleAnimTimer();
  Invalidate();
}

void UiWindowImpl::ForgetWidget(Widget* widget) {
  if (!widget) return;
  auto forget = [widget](Widget*& slot) {
    if (slot && IsInSubtree(slot, widget)) slot = nullptr;
  };
  // The focused widget first loses its focused flag, then the pointer to it is cleared.
  if (focusedWidget && IsInSubtree(focusedWidget, widget)) focusedWidget->SetFocused(false);
  forget(focusedWidget);
  forget(hoveredWidget);
  forget(pressedWidget);
  tooltip.Forget(widget);
  if (activeDialog && IsInSubtree(activeDialog, widget)) activeDialog = nullptr;
}

void UiWindowImpl::LayoutRoot() {
  // Without a render target or a root this does nothing; Show, PrepareRT and ShowImmediate lay the
  // tree out again once a target exists.
  if (!renderer.RT() || !root) return;
  const D2D1_SIZE_F size = TargetSizeDips();
  root->rect = D2D1::RectF(0, 0, size.width, size.height);
  Viewport() = root->rect;
  // The pointer is set only for the duration of the layout, so text measured during the layout
  // uses this window's renderer and no pointer to it is left behind.
  g_activeRenderer = &renderer;
  root->DoLayout();
  g_activeRenderer = nullptr;
}

D2D1_SIZE_F UiWindowImpl::TargetSizeDips() const {
  if (!renderer.RT()) return D2D1::SizeF(0, 0);
  // A Direct2D render target reports its size in DIPs; the result is zero when there is no target.
  return renderer.RT()->GetSize();
}

}  // namespace ui
