// ui::UiWindowImpl kept on the screens: the system's side of the rule in window_placement.h.
#include <utility>

#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"
#include "toolkit/window/window_placement.h"

namespace ui {

namespace {

ScreenRect ToScreenRect(const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; }

// Called once per monitor. A monitor whose info cannot be read is skipped, and returning TRUE
// keeps the enumeration going either way.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  auto& areas = *reinterpret_cast<std::vector<ScreenRect>*>(list);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  areas.push_back(ToScreenRect(info.rcWork));
  // The primary monitor, just pushed to the back, is swapped to the front as CentredWindowRect
  // needs. The area that was first moves to the end, so the order of the others is not kept.
  if (info.dwFlags & MONITORINFOF_PRIMARY) std::swap(areas.front(), areas.back());
  return TRUE;
}

}  // namespace

// The list can be empty, and KeptInWorkAreas then leaves the window as it is.
std::vector<ScreenRect> MonitorWorkAreas() {
  std::vector<ScreenRect> areas;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

void UiWindowImpl::KeepInWorkArea() {
  if (!hwnd) return;
  RECT r{};
  // When the rectangle cannot be read, the window is left where it is.
  if (GetWindowRect(hwnd, &r)) MoveWithinWorkArea(r);
}

void UiWindowImpl::SetWindowPosition(int x, int y) {
  if (!hwnd) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  // Only the origin changes; the width and height are kept from the current outer rectangle.
  MoveWithinWorkArea(RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
}

void UiWindowImpl::MoveWithinWorkArea(const RECT& wanted) {
  RECT now{};
  GetWindowRect(hwnd, &now);
  // A maximised or minimised window has its place from the system; its normal one is not this.
  const bool free = !IsIconic(hwnd) && !IsZoomed(hwnd);
  const ScreenRect kept = free ? KeptInWorkAreas(ToScreenRect(wanted), MonitorWorkAreas()) : ToScreenRect(wanted);
  // Nothing is called when the kept rectangle equals the current one.
  if (kept.left == now.left && kept.top == now.top && kept.right == now.right && kept.bottom == now.bottom) return;
  // SWP_NOSIZE is added when only the position changes.
  const bool sameSize = kept.Width() == now.right - now.left && kept.Height() == now.bottom - now.top;
  SetWindowPos(hwnd, nullptr, kept.left, kept.top, kept.Width(), kept.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | (sameSize ? SWP_NOSIZE : 0));
}

}  // namespace ui
