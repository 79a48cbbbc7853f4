#include "viewer/app/main/window_placement.h"

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/view_math.h"

RECT workspace_to_screen(const RECT& workspace, POINT work_origin, POINT monitor_origin) {
  const LONG dx = work_origin.x - monitor_origin.x, dy = work_origin.y - monitor_origin.y;
  return RECT{workspace.left + dx, workspace.top + dy, workspace.right + dx, workspace.bottom + dy};
}

bool restore_window_position(uint64_t window) {
  int x = settings_get_int(L"window", L"x", -1);
  int y = settings_get_int(L"window", L"y", -1);
  RECT rc{};
  if (x != -1 && y != -1 && GetWindowRect(ui_window_hwnd(window), &rc)) {
    clamp_restored_position(x, y, rc.right - rc.left, rc.bottom - rc.top, GetSystemMetrics(SM_XVIRTUALSCREEN),
                            GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                            GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // The toolkit moves the window on onto the monitors' work areas: the size is saved in 96-DPI
    // units and the place in pixels, so a placement saved at a smaller DPI, or a taskbar, would
    // otherwise leave part of it off the screen. Done before any maximising, so that restoring
    // the window later brings it back on the screen too.
    ui_window_set_position(window, x, y);
  }
  return settings_get_int(L"window", L"maximized", 0) != 0;
}

void save_window_placement() {
  HWND window = ui_window_hwnd(g_main.window);
  if (!window) return;
  RECT rect{};
  int maximized = 0;
  if (!(is_borderless() && borderless_saved_rect(&rect) && rect.right > rect.left)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return;
    rect = placement.rcNormalPosition;
    maximized = placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0;
    // Saved as screen pixels, since that is how start-up moves the window back.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) {
      rect = workspace_to_screen(rect, POINT{info.rcWork.left, info.rcWork.top},
                                 POINT{info.rcMonitor.left, info.rcMonitor.top});
    }
  }
  int dpi = 96;
  if (win::UniqueWindowDc dc = win::window_dc(window)) {
    dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
    if (dpi <= 0) dpi = 96;
  }
  settings_set_int(L"window", L"x", rect.left);
  settings_set_int(L"window", L"y", rect.top);
  settings_set_int(L"window", L"w", MulDiv(rect.right - rect.left, 96, dpi));
  settings_set_int(L"window", L"h", MulDiv(rect.bottom - rect.top, 96, dpi));
  settings_set_int(L"window", L"maximized", maximized);
}
