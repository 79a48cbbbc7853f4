/*
 * Hides, raises and closes the viewer's secondary windows. The foreground moves on a hide only
 * when the hidden window was active. Closing the top one takes the shown windows among the four
 * this file names, then walks this thread's top-level windows to find the highest of them.
 */
#include "viewer/app/windows/secondary_windows.h"

#include <algorithm>
#include <vector>

#include "toolkit/api/ui_api.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/windows/about_page.h"
#include "viewer/app/windows/debug_window.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/app/windows/settings_window.h"

namespace {

BOOL CALLBACK collect_window(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

}  // namespace

void hide_secondary_window(HWND hwnd) {
  if (!hwnd) return;
  // Read before ShowWindow, because once hidden the window no longer counts as the active one.
  const bool active = GetActiveWindow() == hwnd;
  ShowWindow(hwnd, SW_HIDE);
  if (!active) return;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  // A hidden owner cannot usefully take the keyboard, so the main window takes it instead.
  if (!owner || !IsWindowVisible(owner)) owner = g_main.hwnd;
  if (owner) SetForegroundWindow(owner);
}

void activate_secondary_window(HWND hwnd) {
  if (!hwnd) return;
  SetWindowPos(hwnd, is_pinned() ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

bool close_top_secondary_window() {
  std::vector<HWND> shown;
  // A window that is not built yet gives 0, and its HWND lookup is skipped by the visibility test.
  for (const uint64_t window : {settings_window(), info_window(), debug_window(), licenses_window()}) {
    const HWND hwnd = ui_window_hwnd(window);
    if (hwnd && IsWindowVisible(hwnd)) shown.push_back(hwnd);
  }
  if (shown.empty()) return false;
  // This thread's windows in z-order, top first.
  std::vector<HWND> order;
  EnumThreadWindows(GetCurrentThreadId(), collect_window, reinterpret_cast<LPARAM>(&order));
  for (const HWND hwnd : order) {
    if (std::find(shown.begin(), shown.end(), hwnd) == shown.end()) continue;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);  // each of them hides itself on WM_CLOSE
    return true;
  }
  return false;
}
