// The automation family of the flat interface (ui_debug_*): what test drivers and the viewer's
// command pipe use to inspect and operate toolkit windows. Dump a window or widget as JSON, find
// widgets' centres, feed simulated input through the window's own input handlers (or post real
// input messages into its queue), set control values and fire their change callbacks, walk and
// choose items of the open context menu, answer dialogs, mark a widget, take screenshots and pump
// the message queue.
//
// Conventions: actions return 0 on success and -1 on failure (unknown window or widget, wrong
// widget class, no open menu, index out of range); queries return their value. Coordinates are
// client DIPs. Strings handed out are heap copies of UTF-8 text freed with ui_debug_free. Unlike
// the plain setters, the value setters here call the control's change callback, and a chosen menu
// item reaches the program as a user's choice would: through the queue (pump before checking).
// UI thread only.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/ui_export.h"

// ---- Inspection ----
// The window's whole tree, with text metrics; "null" for an unknown window or one without a root.
BEXA_FLAT char* ui_debug_dump_tree(uint64_t window);
// One widget's subtree without text metrics; "null" for an unknown handle.
BEXA_FLAT char* ui_debug_dump_widget(uint64_t widget);
BEXA_FLAT void ui_debug_free(char* text);
// The midpoint of the widget's last laid-out rectangle (null pointers skipped); -1 when the
// rectangle has no width or no height.
BEXA_FLAT int ui_debug_widget_center(uint64_t widget, float* x, float* y);
// The widget's own visibility flag (ancestors not consulted); 0 for an unknown handle.
BEXA_FLAT int ui_debug_widget_is_visible(uint64_t widget);
// A red frame around the widget with that id, replacing an earlier one; null or empty removes it.
BEXA_FLAT void ui_debug_highlight(uint64_t window, const char* id);
// The window's last frame as a PNG file: 0; -1 for an unknown window, a null path, or a window
// without a render target or root; another negative value names the step that failed.
BEXA_FLAT int ui_debug_screenshot(uint64_t window, const wchar_t* path);

// ---- Simulated input (the window's own handlers; left button; repaints) ----
BEXA_FLAT int ui_debug_mouse_move(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_mouse_down(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_mouse_up(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_click_at(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_click(uint64_t window, uint64_t widget);
// Two clicks at the widget's centre; the first failure.
BEXA_FLAT int ui_debug_double_click(uint64_t window, uint64_t widget);
BEXA_FLAT int ui_debug_hover(uint64_t window, uint64_t widget);
// The window's right-click callback at the point; nothing is hit-tested.
BEXA_FLAT int ui_debug_right_click_at(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_right_click(uint64_t window, uint64_t widget);
// Press at the start, moves at 1/6 ... 5/6 of the way and at the end, release at the end.
BEXA_FLAT int ui_debug_drag_to(uint64_t window, float x1, float y1, float x2, float y2);
BEXA_FLAT int ui_debug_drag(uint64_t window, uint64_t widget, float dx, float dy);
// Delta in wheel units (120 a notch), truncated.
BEXA_FLAT int ui_debug_wheel_at(uint64_t window, float x, float y, float delta);
BEXA_FLAT int ui_debug_wheel(uint64_t window, uint64_t widget, float delta);
// Focuses a widget of the window's tree, focusable or not; -1 for a widget outside that tree.
BEXA_FLAT int ui_debug_focus(uint64_t window, uint64_t widget);
BEXA_FLAT int ui_debug_blur(uint64_t window);
// The window's key dispatch (dialog, Tab, shortcuts, focused widget); never its key callback.
BEXA_FLAT int ui_debug_key(uint64_t window, int virtualKey);
BEXA_FLAT int ui_debug_type_char(uint64_t window, int ch);
// Each UTF-16 unit in turn to the focused widget; -1 for a null text.
BEXA_FLAT int ui_debug_type_text(uint64_t window, const wchar_t* text);

// ---- Posted input (real messages, effective when the queue is pumped) ----
BEXA_FLAT int ui_debug_post_click(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_post_right_click(uint64_t window, float x, float y);
BEXA_FLAT int ui_debug_post_mouse_move(uint64_t window, float x, float y);
// Reaches the window's key callback when nothing else consumes the key.
BEXA_FLAT int ui_debug_post_key(uint64_t window, int virtualKey);
BEXA_FLAT int ui_debug_post_char(uint64_t window, int ch);
// Dispatches every message waiting in the calling thread's queue and returns how many. A WM_QUIT
// found there is posted again, not counted, and ends the pump: the program's loop still ends.
BEXA_FLAT int ui_debug_pump(void);

// ---- Value setters (call the change callbacks; -1 for a handle of another class) ----
BEXA_FLAT int ui_debug_checkbox_set(uint64_t window, uint64_t checkbox, int checked);
BEXA_FLAT int ui_debug_checkbox_toggle(uint64_t window, uint64_t checkbox);
BEXA_FLAT int ui_debug_toggle_set(uint64_t window, uint64_t toggle, int on);
BEXA_FLAT int ui_debug_radio_select(uint64_t window, uint64_t radio);
// -1 unless 0 <= index < item count; closes the drop-down.
BEXA_FLAT int ui_debug_combo_select(uint64_t window, uint64_t combo, int index);
// Opens as a press at the box's centre would; -1 when the box was never laid out.
BEXA_FLAT int ui_debug_combo_open(uint64_t combo);
BEXA_FLAT int ui_debug_combo_close(uint64_t combo);
BEXA_FLAT int ui_debug_slider_set(uint64_t window, uint64_t slider, float value);
// The box reports a changed value itself; the callback then runs once more.
BEXA_FLAT int ui_debug_number_set(uint64_t window, uint64_t numberbox, float value);
// No callback, no repaint; -1 for an index outside the tabs.
BEXA_FLAT int ui_debug_tab_set(uint64_t tabs, int index);
// The widget reports a change itself; the callback then runs once more with the new state.
BEXA_FLAT int ui_debug_expander_set(uint64_t expander, int expanded);
BEXA_FLAT int ui_debug_splitview_set(uint64_t splitview, int open);
BEXA_FLAT int ui_debug_flyout_show(uint64_t flyout, uint64_t anchor);
BEXA_FLAT int ui_debug_flyout_hide(uint64_t flyout);
// A text input's, else a text area's, else a label's text; no callback.
BEXA_FLAT int ui_debug_text_set(uint64_t widget, const wchar_t* text);
BEXA_FLAT int ui_debug_scroll_set(uint64_t scroll, float y);

// ---- The menu open in the window; paths are row indexes, one per level ----
BEXA_FLAT int ui_debug_menu_is_open(uint64_t window);
// Separators included; -1 without an open menu.
BEXA_FLAT int ui_debug_menu_item_count(uint64_t window);
BEXA_FLAT int ui_debug_menu_click_index(uint64_t window, int index);
BEXA_FLAT int ui_debug_menu_click_id(uint64_t window, int id);
BEXA_FLAT int ui_debug_menu_close(uint64_t window);
BEXA_FLAT int ui_debug_menu_item_count_at(uint64_t window, const int* path, int length);
BEXA_FLAT int ui_debug_menu_item_id_at(uint64_t window, const int* path, int length);
BEXA_FLAT int ui_debug_menu_has_submenu_at(uint64_t window, const int* path, int length);
BEXA_FLAT int ui_debug_menu_click_path(uint64_t window, const int* path, int length);
// Non-zero: menus close when they lose activation, as normally; 0 keeps them open.
BEXA_FLAT void ui_debug_set_menu_autoclose(int on);

// ---- Dialogs: Enter or Escape to the window's shown dialog; -1 when none is shown ----
BEXA_FLAT int ui_debug_dialog_confirm(uint64_t window);
BEXA_FLAT int ui_debug_dialog_cancel(uint64_t window);
