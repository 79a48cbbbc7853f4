// The popup window of ui::ContextMenu: the "UiBexa_MenuPopup" class, creating and destroying a
// popup, painting the rows, mouse input and the 50 ms timer by which an open menu closes itself
// when the user clicks elsewhere or another window comes to the foreground.
//
// The popup's user data names its menu only while the menu owns the window: the menu clears it
// before it destroys the window itself, so no message of a dying popup reaches a menu that is
// being destroyed.
#include <windowsx.h>
#include <dwmapi.h>

#include <algorithm>

#include "toolkit/render/theme.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"

namespace ui {

namespace {

constexpr wchar_t kPopupClassName[] = L"UiBexa_MenuPopup";
constexpr UINT_PTR kAutoCloseTimer = 1;
constexpr UINT kAutoCloseMs = 50;

// Missing from the MinGW headers; the values are the documented ones.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmWindowCornerPreference = 33;
constexpr int kDwmCornerRoundSmall = 3;

// The executable's module, as for the toolkit's windows: the class belongs to the program.
HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

// Borderless with the system's shadow and small rounded corners (stubs where DWM has none).
void ApplyPopupFrame(HWND popup, int width, int height) {
  const MARGINS margins{1, 1, 1, 1};
  DwmExtendFrameIntoClientArea(popup, &margins);
  const BOOL dark = theme::IsDark() ? TRUE : FALSE;
  DwmSetWindowAttribute(popup, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
  const int corner = kDwmCornerRoundSmall;
  DwmSetWindowAttribute(popup, kDwmWindowCornerPreference, &corner, sizeof(corner));
  SetWindowPos(popup, nullptr, 0, 0, width, height,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

bool InsideAny(const std::vector<HWND>& windows, POINT p) {
  for (HWND w : windows) {
    RECT r{};
    if (GetWindowRect(w, &r) && PtInRect(&r, p)) return true;
  }
  return false;
}

}  // namespace

// Registered on the first success only: a failed attempt (say, the name taken by someone else for
// the moment) is tried again at the next opening.
bool ContextMenu::RegisterPopupClass() {
  if (popupClassRegistered_) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &ContextMenu::PopupWndProc;
  wc.hInstance = ProgramInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = kPopupClassName;
  popupClassRegistered_ = RegisterClassExW(&wc) != 0;
  return popupClassRegistered_;
}

bool ContextMenu::CreatePopupWindow(HWND owner, int screenX, int screenY, int width, int height) {
  if (!RegisterPopupClass()) return false;
  const HWND popup = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClassName, L"",
                                     WS_POPUP | WS_THICKFRAME, screenX, screenY, width, height, owner, nullptr,
                                     ProgramInstance(), this);
  if (!popup) return false;
  popupHwnd = popup;
  ApplyPopupFrame(popup, width, height);
  Context* ctx = GetContext();
  targetReady = renderer.Init(ctx->D2DFactory(), ctx->DWFactory(), ctx->WICFactory()) &&
                renderer.CreateRenderTarget(popup);
  PaintPopup();
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  SetTimer(popup, kAutoCloseTimer, kAutoCloseMs, nullptr);
  return true;
}

void ContextMenu::DestroyPopupWindow() {
  const HWND popup = popupHwnd;
  popupHwnd = nullptr;
  targetReady = false;
  if (!popup) return;
  KillTimer(popup, kAutoCloseTimer);
  SetWindowLongPtrW(popup, GWLP_USERDATA, 0);
  DestroyWindow(popup);
}

// The system destroys owned popups together with their owner window: the menu closes with them,
// so it neither reports itself open nor later destroys a window that reuses the handle.
void ContextMenu::OnPopupDestroyed(HWND hwnd) {
  if (popupHwnd != hwnd) return;
  popupHwnd = nullptr;
  targetReady = false;
  Close();
}

float ContextMenu::PopupScale() const {
  const UINT dpi = popupHwnd ? GetDpiForWindow(popupHwnd) : 96;
  return dpi ? float(dpi) / 96.0f : 1.0f;
}

void ContextMenu::RepaintPopup() const {
  if (popupHwnd) InvalidateRect(popupHwnd, nullptr, FALSE);
}

// ---- Painting ----

void ContextMenu::PaintPopup() {
  if (!popupHwnd || !targetReady || !renderer.RT()) return;
  renderer.BeginDraw();
  renderer.Clear(hasBgColor ? bgColor : theme::kToolbarBg());
  Draw(renderer);
  // A popup's target is never rebuilt: a lost frame just leaves it undrawn until it reopens.
  renderer.EndDraw();
}

void ContextMenu::Draw(Renderer& r) {
  if (!visible) return;
  const float w = MenuWidth();
  const float iconColumn = HasAnyIcon() ? 32.0f : 12.0f;
  float t = y + 4;
  for (int i = 0; i < ItemCount(); ++i) {
    const MenuItem& item = items[i];
    if (item.separator) {
      r.DrawLine(x + 8, t + 4.5f, x + w - 8, t + 4.5f, theme::kDivider(), 1);
      t += 9;
      continue;
    }
    DrawItem(r, item, i, t, iconColumn);
    t += 32;
  }
}

void ContextMenu::DrawItem(Renderer& r, const MenuItem& item, int index, float t, float iconColumn) {
  const float w = MenuWidth();
  if (index == hoverIndex && item.enabled) {
    const D2D1_COLOR_F hover = theme::IsDark() ? D2D1::ColorF(1, 1, 1, 0.1f) : D2D1::ColorF(0, 0, 0, 0.06f);
    r.FillRoundedRect(D2D1::RectF(x + 4, t + 1, x + w - 4, t + 31), 4, 4, hover);
  }
  const D2D1_COLOR_F text = item.enabled ? theme::kBtnText() : D2D1::ColorF(0.5f, 0.5f, 0.5f, 0.6f);
  if (item.hasIcon) {
    const float left = x + 4 + (iconColumn - 16) / 2;
    r.DrawSvgIcon(item.icon, D2D1::RectF(left, t + 8, left + 16, t + 24), text);
  }
  r.DrawTextW(item.text, D2D1::RectF(x + 4 + iconColumn, t, x + w - 12, t + 32), text, 14,
              DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  if (!item.shortcut.empty()) {
    const D2D1_COLOR_F hint = D2D1::ColorF(0.5f, 0.5f, 0.55f, item.enabled ? 0.8f : 0.4f);
    r.DrawTextW(item.shortcut, D2D1::RectF(x + w - 84, t, x + w - 12, t + 32), hint, 12,
                DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  }
  if (item.submenu)
    r.DrawTextW(L"\u25B8", D2D1::RectF(x + w - 20, t, x + w - 6, t + 32), text, 12, DWRITE_TEXT_ALIGNMENT_CENTER,
                DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

// ---- Mouse ----

void ContextMenu::HandleMouseMove(float px, float py) {
  if (!visible) return;
  hoverIndex = HitTest(px, py);
  if (hoverIndex < 0 || items[hoverIndex].separator) return;  // the open submenu stays
  const MenuItem& item = items[hoverIndex];
  if (item.submenu && item.enabled) {
    if (hoverIndex != openSubmenuIndex) OpenSubmenuAt(hoverIndex);
    return;
  }
  CloseOpenSubmenu();
}

bool ContextMenu::HandleMouseDown(float, float) { return false; }

bool ContextMenu::HandleMouseUp(float px, float py) {
  if (!visible) return false;
  const int row = HitTest(px, py);
  if (row >= 0) {
    const MenuItem& item = items[row];
    if (item.separator || !item.enabled || item.submenu) return false;
    clickedItemId = item.id;
    Close();
    return true;
  }
  if (Contains(px, py)) return false;  // the margins
  Close();
  return true;
}

void ContextMenu::OnPopupMouseUp(float px, float py) {
  // Taken before the close, which lets go of the parent.
  std::shared_ptr<ContextMenu> parent = parentMenu.lock();
  if (!HandleMouseUp(px, py)) return;
  if (clickedItemId >= 0) PostChosen(clickedItemId);
  // The whole cascade closes; a submenu was opened with its parent's owner, so the id went to the
  // same window as the top menu's would.
  while (parent) {
    std::shared_ptr<ContextMenu> next = parent->parentMenu.lock();
    parent->Close();
    parent = std::move(next);
  }
}

// ---- Closing by itself ----

void ContextMenu::AutoCloseTick() {
  if (suppressAutoClose_ || !popupHwnd) return;
  const std::vector<HWND> cascade = CascadeWindows();
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
    POINT cursor{};
    if (GetCursorPos(&cursor) && !InsideAny(cascade, cursor)) {
      KillTimer(popupHwnd, kAutoCloseTimer);
      Close();
    }
    return;
  }
  const HWND foreground = GetForegroundWindow();
  if (!foreground || foreground == ownerHwnd) return;
  if (std::find(cascade.begin(), cascade.end(), foreground) != cascade.end()) return;
  KillTimer(popupHwnd, kAutoCloseTimer);
  Close();
}

// ---- Window procedure ----

LRESULT CALLBACK ContextMenu::PopupWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* menu = reinterpret_cast<ContextMenu*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!menu) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Kept alive while it handles the message, in case a handler lets go of its last holder.
  const std::shared_ptr<ContextMenu> hold = menu->weak_from_this().lock();
  LRESULT result = 0;
  if (menu->OnPopupMessage(hwnd, msg, wParam, lParam, result)) return result;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool ContextMenu::OnPopupMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  const auto dips = [&](LPARAM p, float& px, float& py) {
    const UINT dpi = GetDpiForWindow(hwnd);
    const float s = dpi ? float(dpi) / 96.0f : 1.0f;
    px = float(GET_X_LPARAM(p)) / s;
    py = float(GET_Y_LPARAM(p)) / s;
  };
  float px = 0, py = 0;
  switch (msg) {
    case WM_SIZE:
      if (hwnd == popupHwnd && targetReady) renderer.Resize(LOWORD(lParam), HIWORD(lParam));
      return true;
    case WM_PAINT:
      if (hwnd == popupHwnd) PaintPopup();
      ValidateRect(hwnd, nullptr);
      return true;
    case WM_ERASEBKGND: result = 1; return true;
    case WM_NCHITTEST: result = HTCLIENT; return true;
    // A click leaves the owner active with the keyboard, so Escape still reaches it. Windows
    // keeps a no-activate window from a click by itself; Wine's default answer activates it.
    case WM_MOUSEACTIVATE: result = MA_NOACTIVATE; return true;
    case WM_NCCALCSIZE: return wParam == TRUE;  // the client area is the whole window
    case WM_TIMER:
      if (wParam == kAutoCloseTimer && hwnd == popupHwnd) AutoCloseTick();
      return true;
    case WM_MOUSEMOVE: {
      dips(lParam, px, py);
      HandleMouseMove(px, py);
      RepaintPopup();
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&track);
      return true;
    }
    case WM_LBUTTONDOWN: return true;
    case WM_LBUTTONUP:
      dips(lParam, px, py);
      OnPopupMouseUp(px, py);
      return true;
    case WM_MOUSELEAVE:
      hoverIndex = -1;
      RepaintPopup();
      return true;
    case WM_DESTROY: OnPopupDestroyed(hwnd); return false;
    default: return false;
  }
}

}  // namespace ui
