// The automation family's inspection and input: tree dumps, widget centres, the debug frame,
// screenshots, simulated input through the window's own handlers, input posted into the window's
// queue, and the pump.
//
// A simulated step may run a program callback that destroys the window, so every step looks the
// window up again by id; a multi-step action stops (with -1) at the first step that finds it gone.
#include "toolkit/api/ui_api.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/api/ui_api_debug_internal.h"
#include "toolkit/api/ui_api_internal.h"
#include "toolkit/api/ui_debug.h"

using namespace ui::flat;

namespace ui::flat {

char* dupStr(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool WidgetCenter(const Widget* widget, float& x, float& y) {
  if (!widget) return false;
  const D2D1_RECT_F& r = widget->rect;
  // Written so that NaN edges count as no size too.
  if (!(r.right - r.left > 0) || !(r.bottom - r.top > 0)) return false;
  x = (r.left + r.right) / 2;
  y = (r.top + r.bottom) / 2;
  return true;
}

void FireValueChanged(Widget* widget, bool value) {
  if (!widget || !widget->onToggle) return;
  const auto callback = widget->onToggle;  // the handler may replace its own registration
  callback(value);
}

void RepaintIfValid(uint64_t window) {
  if (UiWindowImpl* win = Win(window)) win->Invalidate();
}

}  // namespace ui::flat

using ui::UiWindowImpl;

namespace {

HWND WinHwnd(uint64_t window) {
  UiWindowImpl* win = Win(window);
  return win ? win->Handle() : nullptr;
}

// The posting functions' position: scaled to client pixels, truncated, x low and y high 16 bits.
LPARAM PackXY(uint64_t window, float x, float y) {
  const float scale = Win(window)->DpiScale();
  const int px = int(x * scale), py = int(y * scale);
  return LPARAM((uint32_t(px) & 0xFFFFu) | ((uint32_t(py) & 0xFFFFu) << 16));
}

// One simulated step on the window if it still exists.
template <class Step>
int OnWindow(uint64_t window, Step step) {
  UiWindowImpl* win = Win(window);
  if (!win) return -1;
  step(*win);
  return 0;
}

int Repaint(uint64_t window) {
  RepaintIfValid(window);
  return 0;
}

int CenterOf(uint64_t widget, float& x, float& y) { return WidgetCenter(W(widget), x, y) ? 0 : -1; }

bool InTree(UiWindowImpl& win, ui::Widget* widget) {
  const std::shared_ptr<ui::Widget> root = win.Root();
  ui::Widget* top = widget;
  while (top && top->Parent()) top = top->Parent();
  return root && top == root.get();
}

int Post(uint64_t window, UINT first, WPARAM firstW, UINT second, WPARAM secondW, LPARAM lParam) {
  const HWND hwnd = WinHwnd(window);
  if (!hwnd) return -1;
  PostMessageW(hwnd, first, firstW, lParam);
  if (second) PostMessageW(hwnd, second, secondW, lParam);
  return 0;
}

}  // namespace

// ---- Inspection ----

char* ui_debug_dump_tree(uint64_t window) {
  UiWindowImpl* win = Win(window);
  const std::shared_ptr<ui::Widget> root = win ? win->Root() : nullptr;
  if (!root) return dupStr("null");
  return dupStr(ui::DebugDumpTree(root.get(), win->GetRenderer(), 0));
}

char* ui_debug_dump_widget(uint64_t widget) { return dupStr(ui::DebugDumpTree(W(widget), nullptr, 0)); }

void ui_debug_free(char* text) { std::free(text); }

int ui_debug_widget_center(uint64_t widget, float* x, float* y) {
  float cx = 0, cy = 0;
  if (CenterOf(widget, cx, cy) != 0) return -1;
  if (x) *x = cx;
  if (y) *y = cy;
  return 0;
}

int ui_debug_widget_is_visible(uint64_t widget) {
  const ui::Widget* w = W(widget);
  return w && w->visible ? 1 : 0;
}

void ui_debug_highlight(uint64_t window, const char* id) {
  if (UiWindowImpl* win = Win(window)) win->SetDebugHighlight(id);
}

int ui_debug_screenshot(uint64_t window, const wchar_t* path) {
  UiWindowImpl* win = Win(window);
  if (!win || !path) return -1;
  return win->Screenshot(path);
}

// ---- Simulated input ----

int ui_debug_mouse_move(uint64_t window, float x, float y) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseMove(x, y); }) != 0) return -1;
  return Repaint(window);
}

int ui_debug_mouse_down(uint64_t window, float x, float y) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseDown(x, y); }) != 0) return -1;
  return Repaint(window);
}

int ui_debug_mouse_up(uint64_t window, float x, float y) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseUp(x, y); }) != 0) return -1;
  return Repaint(window);
}

int ui_debug_click_at(uint64_t window, float x, float y) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseMove(x, y); }) != 0 ||
      OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseDown(x, y); }) != 0 ||
      OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseUp(x, y); }) != 0)
    return -1;
  return Repaint(window);
}

int ui_debug_click(uint64_t window, uint64_t widget) {
  float x = 0, y = 0;
  if (!Win(window) || CenterOf(widget, x, y) != 0) return -1;
  return ui_debug_click_at(window, x, y);
}

int ui_debug_double_click(uint64_t window, uint64_t widget) {
  const int first = ui_debug_click(window, widget);
  if (first != 0) return first;
  return ui_debug_click(window, widget);
}

int ui_debug_hover(uint64_t window, uint64_t widget) {
  float x = 0, y = 0;
  if (!Win(window) || CenterOf(widget, x, y) != 0) return -1;
  return ui_debug_mouse_move(window, x, y);
}

int ui_debug_right_click_at(uint64_t window, float x, float y) {
  // The window repaints after the callback itself.
  return OnWindow(window, [&](UiWindowImpl& w) { w.SimRightClick(x, y); });
}

int ui_debug_right_click(uint64_t window, uint64_t widget) {
  float x = 0, y = 0;
  if (!Win(window) || CenterOf(widget, x, y) != 0) return -1;
  return ui_debug_right_click_at(window, x, y);
}

int ui_debug_drag_to(uint64_t window, float x1, float y1, float x2, float y2) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseMove(x1, y1); }) != 0 ||
      OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseDown(x1, y1); }) != 0)
    return -1;
  for (int i = 1; i <= 5; ++i) {
    const float t = float(i) / 6;
    const float x = x1 + (x2 - x1) * t, y = y1 + (y2 - y1) * t;
    if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseMove(x, y); }) != 0) return -1;
  }
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseMove(x2, y2); }) != 0 ||
      OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseUp(x2, y2); }) != 0)
    return -1;
  return Repaint(window);
}

int ui_debug_drag(uint64_t window, uint64_t widget, float dx, float dy) {
  float x = 0, y = 0;
  if (!Win(window) || CenterOf(widget, x, y) != 0) return -1;
  return ui_debug_drag_to(window, x, y, x + dx, y + dy);
}

int ui_debug_wheel_at(uint64_t window, float x, float y, float delta) {
  if (OnWindow(window, [&](UiWindowImpl& w) { w.SimMouseWheel(x, y, delta); }) != 0) return -1;
  return Repaint(window);
}

int ui_debug_wheel(uint64_t window, uint64_t widget, float delta) {
  float x = 0, y = 0;
  if (!Win(window) || CenterOf(widget, x, y) != 0) return -1;
  return ui_debug_wheel_at(window, x, y, delta);
}

// Only widgets of the window's own tree: the window keeps a plain pointer to its focused widget
// and forgets it only when the widget leaves that tree, so a stranger could be freed under it.
int ui_debug_focus(uint64_t window, uint64_t widget) {
  UiWindowImpl* win = Win(window);
  ui::Widget* w = W(widget);
  if (!win || !w || !InTree(*win, w)) return -1;
  win->SetFocus(w);
  return Repaint(window);
}

int ui_debug_blur(uint64_t window) {
  UiWindowImpl* win = Win(window);
  if (!win) return -1;
  win->ClearFocus();
  return Repaint(window);
}

int ui_debug_key(uint64_t window, int virtualKey) {
  return OnWindow(window, [&](UiWindowImpl& w) { w.SimKeyDown(virtualKey); });
}

int ui_debug_type_char(uint64_t window, int ch) {
  return OnWindow(window, [&](UiWindowImpl& w) { w.SimKeyChar(wchar_t(ch)); });
}

int ui_debug_type_text(uint64_t window, const wchar_t* text) {
  if (!Win(window) || !text) return -1;
  for (const wchar_t* p = text; *p; ++p)
    if (OnWindow(window, [&](UiWindowImpl& w) { w.SimKeyChar(*p); }) != 0) return -1;
  return Repaint(window);
}

// ---- Posted input ----

int ui_debug_post_click(uint64_t window, float x, float y) {
  if (!WinHwnd(window)) return -1;
  return Post(window, WM_LBUTTONDOWN, MK_LBUTTON, WM_LBUTTONUP, 0, PackXY(window, x, y));
}

int ui_debug_post_right_click(uint64_t window, float x, float y) {
  if (!WinHwnd(window)) return -1;
  return Post(window, WM_RBUTTONDOWN, MK_RBUTTON, WM_RBUTTONUP, 0, PackXY(window, x, y));
}

int ui_debug_post_mouse_move(uint64_t window, float x, float y) {
  if (!WinHwnd(window)) return -1;
  return Post(window, WM_MOUSEMOVE, 0, 0, 0, PackXY(window, x, y));
}

int ui_debug_post_key(uint64_t window, int virtualKey) {
  return Post(window, WM_KEYDOWN, WPARAM(virtualKey), WM_KEYUP, WPARAM(virtualKey), 0);
}

int ui_debug_post_char(uint64_t window, int ch) { return Post(window, WM_CHAR, WPARAM(ch), 0, 0, 0); }

// A WM_QUIT is put back and ends the pump, so that the program's loop (ui_run) still sees it.
int ui_debug_pump(void) {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}
