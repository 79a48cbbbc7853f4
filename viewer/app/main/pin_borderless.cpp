/*
 * Switches the main window's pin and borderless modes, keeping their state in file-level globals.
 * Entering borderless mode records the outer rectangle, the minimap's hidden flag and the window's
 * longer side in DIPs, and leaving restores the first two and clears the side. The resize and fit
 * helpers act only while borderless mode is on, and they size the window from the image view's
 * size and zoom, limited by the primary screen measured in DIPs.
 */
#include "viewer/app/main/pin_borderless.h"

#include <algorithm>

#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/control/context_menu_main.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"

namespace {

bool g_pinned = false;
bool g_borderless = false;
// Zero width means no rectangle was taken.
RECT g_pre_borderless{0, 0, 0, 0};
float g_side = 0;  // DIPs; 0 = not set
bool g_saved_minimap_hidden = false;

constexpr UiColor kPinnedColor{0.3f, 0.6f, 1.0f, 1.0f};
constexpr UiColor kUnpinnedColor{0.7f, 0.7f, 0.75f, 1.0f};

// Without SWP_NOACTIVATE each window is activated as it moves; the last one ends up active.
void set_topmost(HWND hwnd, bool on) {
  SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

// Only visible windows are changed; a hidden settings or information window keeps its earlier
// z-order.
void set_topmost_if_shown(uint64_t window, bool on) {
  const HWND hwnd = window ? ui_window_hwnd(window) : nullptr;
  if (hwnd && IsWindowVisible(hwnd)) set_topmost(hwnd, on);
}

float outer_side_dips(HWND hwnd) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Physical pixels divided by the DPI scale: a 1200-pixel side at 144 DPI gives 800 DIPs.
  return float(std::max(w, h)) / dpi_scale();
}

}  // namespace

bool is_pinned() { return g_pinned; }

void toggle_pin() {
  g_pinned = !g_pinned;
  if (g_main.hwnd) set_topmost(g_main.hwnd, g_pinned);
  set_topmost_if_shown(settings_window(), g_pinned);
  set_topmost_if_shown(info_window(), g_pinned);
  if (g_main.pin_button) ui_icon_button_set_icon_color(g_main.pin_button, g_pinned ? kPinnedColor : kUnpinnedColor);
  ui_window_invalidate(g_main.window);
}

bool is_borderless() { return g_borderless; }

void toggle_borderless() {
  const HWND hwnd = g_main.hwnd;
  g_borderless = !g_borderless;
  if (g_borderless) {
    // The rectangle is taken before any chrome is hidden or the size changes, so leaving the mode
    // can return to the framed window exactly.
    GetWindowRect(hwnd, &g_pre_borderless);
    g_saved_minimap_hidden = minimap_hidden();
    minimap_set_hidden(true);
  } else {
    minimap_set_hidden(g_saved_minimap_hidden);
  }
  const int chrome = g_borderless ? 0 : 1;
  if (g_main.toolbar) ui_widget_set_visible(g_main.toolbar, chrome);
  if (g_main.minimap) ui_widget_set_visible(g_main.minimap, chrome);
  if (const uint64_t nav = find_widget_handle("nav_overlay")) ui_widget_set_visible(nav, chrome);
  ui_window_enable_canvas_mode(g_main.window, g_borderless ? 1 : 0);
  ui_widget_set_drag_window(g_main.image_view, g_borderless ? 1 : 0);
  // The layout is redone before the window is resized, so the resize applies to the layout without
  // chrome.
  relayout_main_window();
  if (!g_borderless) {
    g_side = 0;
    const RECT& r = g_pre_borderless;
    if (r.right > r.left) {
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    borderless_resize_to_image();
    ui_image_set_pan(g_main.image_view, 0, 0);
    // The side is read after the resize, so the next image is fitted to the window size this image
    // produced.
    g_side = outer_side_dips(hwnd);
  }
  destroy_context_menus();
  ui_window_invalidate(g_main.window);
}

void borderless_resize_to_image() {
  if (!g_borderless) return;
  const int w = ui_image_width(g_main.image_view), h = ui_image_height(g_main.image_view);
  const float z = ui_image_get_zoom(g_main.image_view);
  if (w < 1 || h < 1 || !(z > 0)) return;
  // Example: a 3000 x 2000 image at zoom 0.5 gives a 1500 x 1000 window, limited to the screen's
  // DIP size.
  int width = int(w * z + 0.5f), height = int(h * z + 0.5f);
  const float s = dpi_scale();
  width = std::min(width, int(GetSystemMetrics(SM_CXSCREEN) / s));
  height = std::min(height, int(GetSystemMetrics(SM_CYSCREEN) / s));
  ui_window_set_size(g_main.window, width, height);
  ui_image_set_pan(g_main.image_view, 0, 0);
}

void borderless_fit_zoom() {
  if (!g_borderless) return;
  const int w = ui_image_width(g_main.image_view), h = ui_image_height(g_main.image_view);
  if (w < 1 || h < 1) return;
  const float s = dpi_scale();
  if (g_side <= 0) g_side = outer_side_dips(g_main.hwnd);
  // Example: a side of 800 and a 4000 x 3000 image give z = 0.2. On a 1920 x 1080 screen at scale
  // 1 the limits are 0.432 and 0.324, so 0.2 is kept.
  float z = std::min(1.0f, g_side / float(std::max(w, h)));
  const float zx = 0.9f * (GetSystemMetrics(SM_CXSCREEN) / s) / w;
  const float zy = 0.9f * (GetSystemMetrics(SM_CYSCREEN) / s) / h;
  z = std::min({z, zx, zy});
  ui_image_set_zoom(g_main.image_view, z);
  borderless_resize_to_image();
}

float dpi_scale() {
  win::UniqueWindowDc dc = win::window_dc(g_main.hwnd);
  if (!dc) return 1.0f;
  const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
  // For example, 144 DPI gives 1.5.
  return dpi > 0 ? float(dpi) / 96.0f : 1.0f;
}

bool borderless_saved_rect(RECT* rect) {
  if (g_pre_borderless.right <= g_pre_borderless.left) return false;
  if (rect) *rect = g_pre_borderless;
  return true;
}

float borderless_remembered_side() { return g_side; }
void borderless_remember_side(float side) { g_side = side; }
