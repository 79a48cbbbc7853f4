/*
 * A custom toolkit widget floats over the image stack. Showing it starts a thread that posts
 * WM_SPINNER_TICK every 80 ms, and hiding it stops and joins that thread. loading_overlay_tick
 * advances g_phase and repaints the window. g_visible gates both drawing and ticks, and
 * g_spinner_running keeps a second thread from starting.
 */
#include "viewer/app/main/loading_overlay.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "toolkit/api/ui_api.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_wnd_proc.h"

namespace {

uint64_t g_overlay = 0;
uint64_t g_parent = 0;
int g_phase = 0;  // UI thread only
std::atomic<bool> g_visible{false};
std::atomic<bool> g_spinner_running{false};
std::thread g_spinner;

constexpr float kHalf = 36.0f;

// A 72 x 72 square centred on the parent: a parent spanning 0..800 by 0..600 gives 364..436 by
// 264..336.
UiRect centred_rect() {
  const UiRect p = ui_widget_get_rect(g_parent);
  const float cx = p.left + 0.5f * (p.right - p.left);
  const float cy = p.top + 0.5f * (p.bottom - p.top);
  return UiRect{cx - kHalf, cy - kHalf, cx + kHalf, cy + kHalf};
}

// The user data is the parent handle given at creation, so each layout centres the box on it
// again.
void on_layout(uint64_t widget, const UiRect*, void* user) {
  g_parent = reinterpret_cast<uint64_t>(user);
  ui_widget_set_rect(widget, centred_rect());
}

void on_draw(uint64_t, void* renderer, const UiRect* rect, void*) {
  if (!g_visible.load() || !rect) return;
  ui_draw_fill_rounded_rect(renderer, *rect, 12, 12, UiColor{0, 0, 0, 0.55f});
  const float cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  constexpr float kPi = 3.14159265358979f;
  for (int i = 0; i < 8; ++i) {
    const float angle = i * kPi / 4 - kPi / 2;
    const float x = cx + 22 * std::cos(angle), y = cy + 22 * std::sin(angle);
    // k is how far dot i trails the phase, taken modulo 8 with a negative remainder lifted. At
    // phase 2, dot 3 gives k = 7 and alpha 1.0, while dot 2 gives k = 0 and alpha 0.15.
    int k = (g_phase - i) % 8;
    if (k < 0) k += 8;
    const float alpha = 0.15f + (k / 7.0f) * 0.85f;
    ui_draw_fill_rounded_rect(renderer, UiRect{x - 3.5f, y - 3.5f, x + 3.5f, y + 3.5f}, 3.5f, 3.5f,
                              UiColor{1, 1, 1, alpha});
  }
}

void loading_spinner_thread(HWND window) {
  while (g_spinner_running.load()) {
    if (window) PostMessageW(window, WM_SPINNER_TICK, 0, 0);
    Sleep(80);
  }
}

}  // namespace

uint64_t create_loading_overlay(uint64_t parent) {
  g_parent = parent;
  g_overlay = ui_custom();
  ui_widget_set_size(g_overlay, 72, 72);
  ui_custom_on_layout(g_overlay, on_layout, reinterpret_cast<void*>(parent));
  ui_custom_on_draw(g_overlay, on_draw, nullptr);
  ui_widget_add_child(parent, g_overlay);
  ui_widget_set_visible(g_overlay, 0);
  return g_overlay;
}

void show_loading_overlay() {
  if (!g_overlay || !g_parent) return;
  ui_widget_set_rect(g_overlay, centred_rect());
  ui_widget_set_visible(g_overlay, 1);
  g_visible.store(true);
  // The exchange lets only a show that finds no spinner start one. A stopped earlier thread is
  // joined first, because assigning to a joinable std::thread terminates the program.
  if (!g_spinner_running.exchange(true)) {
    g_phase = 0;
    if (g_spinner.joinable()) g_spinner.join();
    g_spinner = std::thread(loading_spinner_thread, ui_window_hwnd(g_main.window));
  }
  ui_window_invalidate(g_main.window);
}

void hide_loading_overlay() {
  if (!g_overlay) return;
  g_visible.store(false);
  ui_widget_set_visible(g_overlay, 0);
  if (g_spinner_running.exchange(false) && g_spinner.joinable()) g_spinner.join();
  ui_window_invalidate(g_main.window);
}

void loading_overlay_tick() {
  if (!g_visible.load()) return;
  ++g_phase;
  ui_window_invalidate(g_main.window);
}

int loading_overlay_phase() { return g_phase; }
bool loading_overlay_visible() { return g_visible.load(); }
bool loading_spinner_running() { return g_spinner_running.load(); }
