// The window procedure of ui::UiWindowImpl: one line per message into small handlers, the window
// timers, size and DPI changes, and invoke-sync.
#include <dwmapi.h>
#include <windowsx.h>

#include "toolkit/window/context_menu.h"
#include "toolkit/window/owned_window_order.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

bool IsToolkitWindow(HWND window) {
  wchar_t name[32] = {};
  if (!GetClassNameW(window, name, 32)) return false;
  return wcscmp(name, kWindowClassName) == 0;
}

void RunInvokeRecord(LPARAM lParam) {
  auto* record = reinterpret_cast<InvokeRecord*>(lParam);
  if (!record || record->tag != kInvokeTag || !record->fn) return;
  record->fn(record->user);
  record->ran = true;  // the record lives on the sender's stack, whatever fn did to the window
}

}  // namespace

LRESULT CALLBACK UiWindowImpl::WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  UiWindowImpl* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<UiWindowImpl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self) self->hwnd = window;
  } else {
    self = reinterpret_cast<UiWindowImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(window, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT UiWindowImpl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND window = hwnd;
  const std::weak_ptr<char> life = lifeToken;
  LRESULT result = 0;
  const bool done = Dispatch(msg, wParam, lParam, result);
  // A handler's callback may have destroyed the window and this object with it.
  if (life.expired()) return done ? result : DefWindowProcW(window, msg, wParam, lParam);
  if (msg == WM_PAINT || msg == WM_MOUSEMOVE) KeepOwnedAbove();
  if (done) return result;
  result = NonClientStep(msg, wParam, lParam);
  // After the default handling, which gives this window the keyboard focus.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !life.expired()) StackOnActivation();
  return result;
}

bool UiWindowImpl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const float x = float(GET_X_LPARAM(lParam)), y = float(GET_Y_LPARAM(lParam));
  switch (msg) {
    case WM_DESTROY: OnDestroyMessage(); return true;
    case WM_SIZE: OnSizeMessage(wParam, lParam); return true;
    case WM_KILLFOCUS: OnKillFocusMessage(); return true;
    case WM_PAINT:
    // Validated before the paint, not after: a paint that asks for the next frame (animations, a
    // loading image view) must keep that request.
    case WM_DISPLAYCHANGE: ValidateRect(hwnd, nullptr); OnPaint(); return true;
    case WM_CLOSE: OnCloseMessage(); return true;
    case WM_SETCURSOR: OnSetCursorMessage(lParam); result = TRUE; return true;
    case WM_ERASEBKGND: result = 1; return true;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return true;
    case WM_KEYDOWN: return OnKeyDownMessage(wParam);
    case WM_SYSKEYDOWN: return OnSysKeyDownMessage(wParam);
    case WM_SYSCHAR: return OnSysCharMessage();
    case WM_CHAR: return OnCharMessage(wParam);
    case WM_TIMER: return OnTimerMessage(wParam);
    case WM_MOUSEMOVE: OnMouseMove(x, y); return true;
    case WM_LBUTTONDOWN: OnMouseDown(x, y); return true;
    case WM_LBUTTONUP: OnMouseUp(x, y); return true;
    case WM_RBUTTONUP: OnRightButtonUp(lParam); return true;
    case WM_MOUSEWHEEL: OnWheelMessage(wParam, lParam); return true;
    case WM_MOVING: DwmFlush(); return false;
    case WM_ENTERSIZEMOVE: CloseMenu(); return false;
    case WM_EXITSIZEMOVE: Invalidate(); return false;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return true;
    case WM_MOUSELEAVE: OnMouseLeaveMessage(); return true;
    case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam)); return true;
    case WM_ACTIVATE: OnActivateMessage(wParam); return false;
    case kMsgMenuChosen: OnMenuChosen(wParam); return true;
    case kMsgInvokeSync: RunInvokeRecord(lParam); return true;
    default: return false;
  }
}

LRESULT UiWindowImpl::NonClientStep(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (borderless) {
    switch (msg) {
      case WM_NCCALCSIZE: return OnNcCalcSize(wParam, lParam);
      case WM_NCHITTEST: return OnNcHitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      case WM_NCPAINT: return 0;
      case WM_NCACTIVATE: return DefWindowProcW(hwnd, WM_NCACTIVATE, wParam, -1);
      case WM_NCLBUTTONDBLCLK:
        if (wParam != HTCAPTION) break;
        ShowWindow(hwnd, maximized ? SW_RESTORE : SW_MAXIMIZE);
        return 0;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void UiWindowImpl::OnDestroyMessage() {
  if (caretTimerOn) {
    KillTimer(hwnd, kCaretTimer);
    caretTimerOn = false;
  }
  const HWND old = hwnd;
  const uint64_t oldId = id;
  hwnd = nullptr;
  id = 0;
  SetWindowLongPtrW(old, GWLP_USERDATA, 0);
  Context* ctx = GetContext();
  // Only registered windows count for the quit rule; an unregistered one is nobody's last window.
  if (ctx->IsShuttingDown() || oldId == 0) return;
  ctx->RemoveWindow(oldId);  // destroys this object: nothing of it may be touched below
  if (!ctx->HasWindows()) PostQuitMessage(0);
}

void UiWindowImpl::OnSizeMessage(WPARAM wParam, LPARAM lParam) {
  const uint32_t width = LOWORD(lParam), height = HIWORD(lParam);
  if (!openClose.Running()) {
    ApplySize(wParam, width, height);
    return;
  }
  // The frame is frozen while the window animates; the size is applied when the animation ends.
  maximized = wParam == SIZE_MAXIMIZED;
  pendingSize = true;
  pendingSizeKind = wParam;
  pendingWidth = width;
  pendingHeight = height;
}

void UiWindowImpl::ApplySize(WPARAM kind, uint32_t width, uint32_t height) {
  const std::weak_ptr<char> life = lifeToken;
  OnResize(width, height);
  if (life.expired()) return;
  maximized = kind == SIZE_MAXIMIZED;
  if (root) UpdateMaxButtonIcon(root.get(), maximized);
  if (borderless) ExtendFrame();
  renderer.presentNoVsyncOnce = true;
  ValidateRect(hwnd, nullptr);
  OnPaint();
}

void UiWindowImpl::OnResize(uint32_t width, uint32_t height) {
  renderer.Resize(width, height);
  LayoutRoot();
  if (!onResize) return;
  const auto callback = onResize;
  callback(int(width), int(height));
}

void UiWindowImpl::OnDpiChanged(uint32_t newDpi, const RECT* suggested) {
  dpi = newDpi ? newDpi : 96;
  dpiScale = float(dpi) / 96.0f;
  lastFrame.Reset();
  renderer.CreateRenderTarget(hwnd);
  if (suggested)
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void UiWindowImpl::OnKillFocusMessage() {
  if (root) HookFocusLoss();
  UpdateCaretBlinkTimer();
  Invalidate();
}

void UiWindowImpl::OnActivateMessage(WPARAM wParam) { watchOwnedOrder = LOWORD(wParam) != WA_INACTIVE; }

// After a paint or a pointer move: by then Wine's z-order shows a raise it made in X.
void UiWindowImpl::KeepOwnedAbove() {
  if (watchOwnedOrder && hwnd) KeepOwnedWindowsAbove(hwnd);
}

// Wine's X11 driver raised this window in X as it took the focus, above its owned windows too,
// and its own z-order follows only once X reports what it uncovered: a key pressed right after
// the click that activated it would meet the old order (the Escape that closes what lies on top
// closed a window X showed below). Stacking it and then its owned windows now carries out the
// same order in both. On Windows the activation has already done this and nothing moves.
// Only a window with an owner, whose order among its owner's windows is what such keys look at:
// restacking the maximised main window as well made a title-bar double-click after a load go
// unanswered now and then under Wine.
void UiWindowImpl::StackOnActivation() {
  if (!hwnd || IsIconic(hwnd) || !GetWindow(hwnd, GW_OWNER)) return;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  KeepOwnedWindowsAbove(hwnd);
}

void UiWindowImpl::OnCloseMessage() {
  const HWND window = hwnd;
  if (onClose && !RunCallback(onClose)) return;  // the callback destroyed the window itself
  DestroyWindow(window);
}

void UiWindowImpl::OnSetCursorMessage(LPARAM lParam) {
  const WORD code = LOWORD(lParam);
  LPCWSTR cursor = IDC_ARROW;
  switch (code) {
    case HTCLIENT:
      if (HookClientCursor()) return;
      break;
    case HTLEFT:
    case HTRIGHT: cursor = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: cursor = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
    default: break;
  }
  SetCursor(LoadCursorW(nullptr, cursor));
}

bool UiWindowImpl::OnKeyDownMessage(WPARAM key) {
  const std::weak_ptr<char> life = lifeToken;
  if (DispatchKeyDown(int(key)) || life.expired()) return true;
  if (onKey) {
    const auto callback = onKey;
    callback(int(key));
  }
  return false;
}

// Keys held with Alt (and F10) arrive as system keys. Only registered shortcuts see them; the
// rest go on to the system (Alt+F4, Alt+Space, the menu key).
bool UiWindowImpl::OnSysKeyDownMessage(WPARAM key) {
  const std::weak_ptr<char> life = lifeToken;
  sysCharSwallowed = false;
  if (!RunShortcut(int(key))) return false;
  if (life.expired()) return true;
  // The character TranslateMessage makes of the key would make the system beep: no menu has it.
  sysCharSwallowed = true;
  Invalidate();
  return true;
}

bool UiWindowImpl::OnSysCharMessage() {
  const bool swallowed = sysCharSwallowed;
  sysCharSwallowed = false;
  return swallowed;
}

bool UiWindowImpl::OnCharMessage(WPARAM ch) {
  if (ch == VK_TAB) return true;  // Tab moves the focus; it is never typed into a widget
  if (!focusedWidget) return false;
  const std::weak_ptr<char> life = lifeToken;
  const auto hold = Hold(focusedWidget);
  if (!focusedWidget->OnKeyChar(wchar_t(ch))) return life.expired();
  if (!life.expired()) Invalidate();
  return true;
}

bool UiWindowImpl::OnTimerMessage(WPARAM timerId) {
  switch (timerId) {
    case kTooltipTimer: TickTooltip(); return true;
    case kCaretTimer: TickCaret(); return true;
    case kWidgetAnimTimer: TickWidgetAnimations(); return true;
    case kToastTimer: TickToast(); return true;
    case kOpenAnimTimer:
      if (openClose.CurrentPhase() != WindowOpenCloseAnimation::Phase::Opening) return false;
      TickOpenAnimation();
      return true;
    case kCloseAnimTimer:
      if (openClose.CurrentPhase() != WindowOpenCloseAnimation::Phase::Closing) return false;
      TickCloseAnimation();
      return true;
    default: return false;
  }
}

void UiWindowImpl::OnRightButtonUp(LPARAM lParam) {
  SimRightClick(float(GET_X_LPARAM(lParam)) / dpiScale, float(GET_Y_LPARAM(lParam)) / dpiScale);
}

void UiWindowImpl::OnWheelMessage(WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(hwnd, &p);
  OnMouseWheel(float(p.x), float(p.y), GET_WHEEL_DELTA_WPARAM(wParam));
}

void UiWindowImpl::OnMouseLeaveMessage() {
  if (hoveredWidget) hoveredWidget->hovered = false;
  hoveredWidget = nullptr;
  tooltip.Hide();
  Invalidate();
}

// Only real item ids reach the program: a submenu row chosen by the automation carries -1.
void UiWindowImpl::OnMenuChosen(WPARAM itemId) {
  activeMenu.reset();
  const std::weak_ptr<char> life = lifeToken;
  const int id = int(INT_PTR(itemId));
  if (onMenu && id >= 0) {
    const auto callback = onMenu;
    callback(id);
  }
  if (!life.expired()) Invalidate();
}

bool UiWindowImpl::RunCallback(const std::function<void()>& callback) {
  const std::weak_ptr<char> life = lifeToken;
  // A copy: the callback's owner (a widget, this window) may be destroyed while it runs.
  const std::function<void()> copy = callback;
  if (copy) copy();
  return !life.expired();
}

std::shared_ptr<Widget> UiWindowImpl::Hold(Widget* w) { return w ? w->weak_from_this().lock() : nullptr; }

bool UiWindowImpl::InvokeSync(InvokeFn fn, void* user) { return InvokeSyncOn(hwnd, fn, user); }

// SendMessageW runs the handler on the window's thread: directly when that is the calling thread,
// otherwise by blocking until that thread has handled it. A destroyed window, or one past its
// WM_DESTROY, never runs fn, and the record's flag tells the caller so.
bool UiWindowImpl::InvokeSyncOn(HWND window, InvokeFn fn, void* user) {
  if (!fn || !window) return false;
  DWORD process = 0;
  if (!GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId()) return false;
  if (!IsToolkitWindow(window)) return false;
  InvokeRecord record;
  record.fn = fn;
  record.user = user;
  record.tag = kInvokeTag;
  SendMessageW(window, kMsgInvokeSync, 0, reinterpret_cast<LPARAM>(&record));
  return record.ran;
}

}  // namespace ui
