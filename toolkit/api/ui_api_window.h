// Top-level windows of the flat interface: creation from a UiWindowDesc, showing, the root widget,
// event callbacks, geometry and modes, and the one entry meant for other threads.
//
// Units: positions handed in and out are screen pixels, sizes DIPs (the window's DPI scale times
// the value); only the resize callback reports client pixels. A window id is valid from
// ui_window_create until its native window is destroyed (closed, ui_window_destroy,
// ui_shutdown); an id that names no window makes every call do nothing.
//
// Callback registration: each registration replaces the previous one of that event; a null
// callback removes it. The window calls callback(window id, values..., user).
#pragma once

#include <windows.h>

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

// A new hidden window; 0 for a null descriptor or when the window cannot be made.
BEXA_FLAT uint64_t ui_window_create(const UiWindowDesc* desc);
// Destroys the native window at once; the close callback is not called.
BEXA_FLAT void ui_window_destroy(uint64_t window);
// Shows the window with its open animation (laid out and painted once before it appears).
BEXA_FLAT void ui_window_show(uint64_t window);
// Shows the window at once after a synchronous first paint, in front unless noActivate.
BEXA_FLAT void ui_window_show_immediate(uint64_t window);
// Creates the render target and lays the root out before the first show.
BEXA_FLAT void ui_window_prepare_rt(uint64_t window);
BEXA_FLAT void ui_window_hide(uint64_t window);
// An unknown widget handle leaves the root unchanged.
BEXA_FLAT void ui_window_set_root(uint64_t window, uint64_t widget);
// A null title does nothing.
BEXA_FLAT void ui_window_set_title(uint64_t window, const wchar_t* title);
BEXA_FLAT void ui_window_invalidate(uint64_t window);
BEXA_FLAT void ui_window_relayout(uint64_t window);
// Null for an unknown id or once the native window is gone.
BEXA_FLAT HWND ui_window_hwnd(uint64_t window);

// Called on WM_CLOSE before the window destroys itself; it cannot keep the window open.
BEXA_FLAT void ui_window_on_close(uint64_t window, UiCloseCallback callback, void* user);
// Called on every size change outside the open and close animations, with client pixels.
BEXA_FLAT void ui_window_on_resize(uint64_t window, UiResizeCallback callback, void* user);
// Called once per dropped file, in the drop's order (windows created with acceptFiles only).
BEXA_FLAT void ui_window_on_drop(uint64_t window, UiDropCallback callback, void* user);
// Called on WM_KEYDOWN with keys the window's own dispatch (dialog, Tab, shortcuts, focused
// widget) left unused.
BEXA_FLAT void ui_window_on_key(uint64_t window, UiKeyCallback callback, void* user);
// Called with the id of a context-menu item chosen in this window.
BEXA_FLAT void ui_window_on_menu(uint64_t window, UiMenuCallback callback, void* user);
// Called on every right-button release in the client area, with the position in DIPs.
BEXA_FLAT void ui_window_on_right_click(uint64_t window, UiRightClickCallback callback, void* user);

// Minimum tracking size in DIPs; negative values count as 0, and 0 restores that side's default.
BEXA_FLAT void ui_window_set_min_size(uint64_t window, int width, int height);
// Top-left corner at screen pixels (x, y), outer size width by height DIPs; no activation.
BEXA_FLAT void ui_window_set_rect(uint64_t window, int x, int y, int width, int height);
BEXA_FLAT void ui_window_set_size(uint64_t window, int width, int height);
// Top-left corner at screen pixels (x, y), size unchanged, no activation. A window that is neither
// maximised nor minimised is then kept on the screens: one that lies wholly within the work areas
// of the monitors taken together (also spread over several) stays there; one that reaches off
// them is moved the least distance that brings it whole onto them, and only when no place can
// hold it is it put on the monitor it overlaps most and cut where it is larger than that
// monitor's work area.
BEXA_FLAT void ui_window_set_position(uint64_t window, int x, int y);
// Position in screen pixels, size in DIPs; null pointers skipped; nothing written for an
// unknown window.
BEXA_FLAT void ui_window_get_rect_screen(uint64_t window, int* x, int* y, int* width, int* height);
// Resizes to width by height DIPs with the window point (anchorX, anchorY) DIPs on the screen
// point (screenX, screenY).
BEXA_FLAT void ui_window_resize_with_anchor(uint64_t window, int width, int height, float anchorX, float anchorY,
                                            int screenX, int screenY);
// 0 the theme's window background, 1 transparent.
BEXA_FLAT void ui_window_set_background_mode(uint64_t window, int mode);
// On: 32 x 32 minimum, transparent background, the root drags the window, the first title bar
// hidden. Off undoes it.
BEXA_FLAT void ui_window_enable_canvas_mode(uint64_t window, int on);
// Pressing the left button on the widget (not on an interactive child) moves the window.
BEXA_FLAT void ui_widget_set_drag_window(uint64_t widget, int on);

// Runs fn(user) on the window's thread and returns once it has run. From the UI thread it runs at
// once (also when the window object outlived its native window); from another thread the UI
// thread must be pumping messages. An unknown window or a null fn does nothing; so does a call
// from another thread once the native window is gone, since fn would then run on the wrong thread.
// Nothing tells the caller whether fn ran: one that must know lets fn record it. Safe to call from
// any thread.
BEXA_FLAT void ui_window_invoke_sync(uint64_t window, UiInvokeFn fn, void* user);
