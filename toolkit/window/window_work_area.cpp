// ui::UiWindowImpl kept within its monitor's work area: the system's side of the rule in
// window_placement.h.
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"
#include "toolkit/window/window_placement.h"

namespace ui {

namespace {

ScreenRect ToScreenRect(const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; }

// The work area of the monitor that holds most of `r`, or is nearest to it.
ScreenRect WorkAreaNearest(const RECT& r) { return WorkAreaOf(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST)); }

}  // namespace

ScreenRect WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return {};
  return ToScreenRect(info.rcWork);
}

void UiWindowImpl::KeepInWorkArea() {
  if (!hwnd) return;
  RECT r{};
  if (GetWindowRect(hwnd, &r)) MoveWithinWorkArea(r);
}

void UiWindowImpl::SetWindowPosition(int x, int y) {
  if (!hwnd) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  MoveWithinWorkArea(RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
}

void UiWindowImpl::MoveWithinWorkArea(const RECT& wanted) {
  RECT now{};
  GetWindowRect(hwnd, &now);
  // A maximised or minimised window has its place from the system; its normal one is not this.
  const bool free = !IsIconic(hwnd) && !IsZoomed(hwnd);
  const ScreenRect kept = free ? KeptInWorkArea(ToScreenRect(wanted), WorkAreaNearest(wanted)) : ToScreenRect(wanted);
  if (kept.left == now.left && kept.top == now.top && kept.right == now.right && kept.bottom == now.bottom) return;
  const bool sameSize = kept.Width() == now.right - now.left && kept.Height() == now.bottom - now.top;
  SetWindowPos(hwnd, nullptr, kept.left, kept.top, kept.Width(), kept.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | (sameSize ? SWP_NOSIZE : 0));
}

}  // namespace ui
