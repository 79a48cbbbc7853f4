// The widget family of the flat interface: one constructor per widget kind returning a widget
// handle, tree operations, the common layout and state properties, typed getters and setters of
// each control, and the controls' event callbacks.
//
// A constructor enters the new widget into the handle table; the handle is one of the widget's
// owners beside its parent, a window's root slot and the containers that hold it. Setters never lay
// out or repaint (the program calls ui_window_relayout or ui_window_invalidate) and never call the
// control's change callback. Functions marked typed act only on widgets of their class; on any
// other handle they do nothing and getters return the neutral value given beside them.
// Texts are UTF-16 and copied; ids and SVG text are UTF-8. UI thread only.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

typedef void (*UiClickCallback)(uint64_t widget, void* user);
typedef void (*UiBoolChangedCallback)(uint64_t widget, int value, void* user);
typedef void (*UiFloatChangedCallback)(uint64_t widget, float value, void* user);
typedef void (*UiIndexChangedCallback)(uint64_t widget, int index, void* user);
typedef void (*UiDialogCallback)(uint64_t dialog, int ok, void* user);

// ---- Constructors (a null text makes an empty one) ----
BEXA_FLAT uint64_t ui_vbox(void);
BEXA_FLAT uint64_t ui_hbox(void);
// size > 0: a fixed size by size block; otherwise a flexible spacer that expands.
BEXA_FLAT uint64_t ui_spacer(float size);
BEXA_FLAT uint64_t ui_panel(UiColor color);
// 0 sidebar, 1 toolbar, 2 content background, any other value sidebar; follows the theme.
BEXA_FLAT uint64_t ui_panel_themed(int kind);
BEXA_FLAT uint64_t ui_label(const wchar_t* text);
BEXA_FLAT uint64_t ui_button(const wchar_t* text);
BEXA_FLAT uint64_t ui_checkbox(const wchar_t* text);
BEXA_FLAT uint64_t ui_slider(float min, float max, float value);
BEXA_FLAT uint64_t ui_separator(void);
BEXA_FLAT uint64_t ui_vseparator(void);
BEXA_FLAT uint64_t ui_text_input(const wchar_t* placeholder);
BEXA_FLAT uint64_t ui_text_area(const wchar_t* placeholder);
// 0 for a negative count or a positive count without an array; null items become empty texts.
BEXA_FLAT uint64_t ui_combobox(const wchar_t* const* items, int count);
BEXA_FLAT uint64_t ui_radio_button(const wchar_t* text, const char* group);
BEXA_FLAT uint64_t ui_toggle(const wchar_t* text);
BEXA_FLAT uint64_t ui_progress_bar(float min, float max, float value);
BEXA_FLAT uint64_t ui_tab_control(void);
BEXA_FLAT uint64_t ui_scroll_view(void);
BEXA_FLAT uint64_t ui_dialog(void);
BEXA_FLAT uint64_t ui_icon_button(const char* svg, int ghost);
BEXA_FLAT uint64_t ui_titlebar(const wchar_t* title);

// ---- Tree ----
// Appends the child; a child that already has a parent stays there too. Refused when the child is
// the parent itself or holds it in its subtree (the tree would become a loop); so are the
// containers' adds (tabs, scroll content, title-bar widgets).
BEXA_FLAT void ui_widget_add_child(uint64_t parent, uint64_t child);
BEXA_FLAT void ui_widget_remove_child(uint64_t parent, uint64_t child);
// Drops the handle only; a widget in a tree lives on there.
BEXA_FLAT void ui_widget_destroy(uint64_t widget);
// The widget's existing handle when it has one, else a new handle that also keeps it alive.
BEXA_FLAT uint64_t ui_widget_find_by_id(uint64_t root, const char* id);
BEXA_FLAT void ui_widget_set_id(uint64_t widget, const char* id);

// ---- Common properties (any widget) ----
BEXA_FLAT void ui_widget_set_width(uint64_t widget, float width);
BEXA_FLAT void ui_widget_set_height(uint64_t widget, float height);
BEXA_FLAT void ui_widget_set_size(uint64_t widget, float width, float height);
BEXA_FLAT void ui_widget_set_expand(uint64_t widget, int expand);
BEXA_FLAT void ui_widget_set_padding(uint64_t widget, float left, float top, float right, float bottom);
BEXA_FLAT void ui_widget_set_padding_uniform(uint64_t widget, float padding);
BEXA_FLAT void ui_widget_set_gap(uint64_t widget, float gap);
BEXA_FLAT void ui_widget_set_visible(uint64_t widget, int visible);
BEXA_FLAT int ui_widget_get_visible(uint64_t widget);
BEXA_FLAT void ui_widget_set_enabled(uint64_t widget, int enabled);
BEXA_FLAT int ui_widget_get_enabled(uint64_t widget);
BEXA_FLAT void ui_widget_set_opacity(uint64_t widget, float opacity);
// 1 for an unknown handle.
BEXA_FLAT float ui_widget_get_opacity(uint64_t widget);
BEXA_FLAT void ui_widget_set_bg_color(uint64_t widget, UiColor color);
BEXA_FLAT void ui_widget_set_tooltip(uint64_t widget, const wchar_t* text);
BEXA_FLAT UiRect ui_widget_get_rect(uint64_t widget);
BEXA_FLAT void ui_widget_set_rect(uint64_t widget, UiRect rect);
BEXA_FLAT void ui_widget_on_click(uint64_t widget, UiClickCallback callback, void* user);

// ---- Labels and buttons ----
// These four reach any widget through its virtual setters; labels and buttons take them.
BEXA_FLAT void ui_label_set_font_size(uint64_t widget, float size);
BEXA_FLAT void ui_button_set_font_size(uint64_t widget, float size);
// Non-zero makes the text bold; 0 changes nothing.
BEXA_FLAT void ui_label_set_bold(uint64_t widget, int bold);
BEXA_FLAT void ui_label_set_text_color(uint64_t widget, UiColor color);
// 0 leading, 1 trailing, 2 centre, 3 justified.
BEXA_FLAT void ui_label_set_align(uint64_t widget, int align);
BEXA_FLAT void ui_label_set_text(uint64_t label, const wchar_t* text);
BEXA_FLAT void ui_label_set_wrap(uint64_t label, int wrap);
BEXA_FLAT void ui_label_set_max_lines(uint64_t label, int maxLines);
// 1 primary, any other value standard.
BEXA_FLAT void ui_button_set_type(uint64_t button, int type);
BEXA_FLAT void ui_button_set_text_color(uint64_t button, UiColor color);
BEXA_FLAT void ui_button_set_bg_color(uint64_t button, UiColor color);

// ---- Icon button and title bar ----
BEXA_FLAT void ui_icon_button_set_svg(uint64_t button, const char* svg);
BEXA_FLAT void ui_icon_button_set_ghost(uint64_t button, int ghost);
BEXA_FLAT void ui_icon_button_set_icon_color(uint64_t button, UiColor color);
BEXA_FLAT void ui_icon_button_set_icon_padding(uint64_t button, float padding);
BEXA_FLAT void ui_titlebar_set_title(uint64_t titlebar, const wchar_t* title);
BEXA_FLAT void ui_titlebar_add_widget(uint64_t titlebar, uint64_t widget);
BEXA_FLAT void ui_titlebar_show_buttons(uint64_t titlebar, int minimise, int maximise, int close);
BEXA_FLAT void ui_titlebar_show_icon(uint64_t titlebar, int show);
BEXA_FLAT void ui_titlebar_set_bg_color(uint64_t titlebar, UiColor color);
BEXA_FLAT void ui_titlebar_set_title_weight(uint64_t titlebar, int weight);

// ---- Control values (typed; neutral values in brackets) ----
BEXA_FLAT int ui_checkbox_get_checked(uint64_t checkbox);  // (0)
BEXA_FLAT void ui_checkbox_set_checked(uint64_t checkbox, int checked);
BEXA_FLAT float ui_slider_get_value(uint64_t slider);  // (0)
BEXA_FLAT void ui_slider_set_value(uint64_t slider, float value);
// The text is copied into a buffer of the calling thread that the next call overwrites. (empty)
BEXA_FLAT const wchar_t* ui_text_input_get_text(uint64_t input);
BEXA_FLAT void ui_text_input_set_text(uint64_t input, const wchar_t* text);
BEXA_FLAT void ui_text_input_set_read_only(uint64_t input, int readOnly);
BEXA_FLAT const wchar_t* ui_text_area_get_text(uint64_t area);  // as the text input's (empty)
BEXA_FLAT void ui_text_area_set_text(uint64_t area, const wchar_t* text);
BEXA_FLAT void ui_text_area_set_read_only(uint64_t area, int readOnly);
BEXA_FLAT int ui_combobox_get_selected(uint64_t combo);  // (-1)
BEXA_FLAT void ui_combobox_set_selected(uint64_t combo, int index);
BEXA_FLAT int ui_radio_get_selected(uint64_t radio);  // (0)
BEXA_FLAT void ui_radio_set_selected(uint64_t radio, int selected);
BEXA_FLAT int ui_toggle_get_on(uint64_t toggle);  // (0)
BEXA_FLAT void ui_toggle_set_on(uint64_t toggle, int on);
BEXA_FLAT void ui_toggle_set_on_immediate(uint64_t toggle, int on);
BEXA_FLAT float ui_progress_get_value(uint64_t progress);  // (0)
BEXA_FLAT void ui_progress_set_value(uint64_t progress, float value);
BEXA_FLAT int ui_tab_get_active(uint64_t tabs);  // (0)
BEXA_FLAT void ui_tab_set_active(uint64_t tabs, int index);

// ---- Containers (typed) ----
BEXA_FLAT void ui_tab_add(uint64_t tabs, const wchar_t* title, uint64_t content);
BEXA_FLAT void ui_scroll_set_content(uint64_t scroll, uint64_t content);

// ---- Change callbacks (null removes) ----
// Check boxes and toggles share one boolean slot: either registration replaces the other.
BEXA_FLAT void ui_checkbox_on_changed(uint64_t widget, UiBoolChangedCallback callback, void* user);
BEXA_FLAT void ui_toggle_on_changed(uint64_t widget, UiBoolChangedCallback callback, void* user);
BEXA_FLAT void ui_slider_on_changed(uint64_t widget, UiFloatChangedCallback callback, void* user);
BEXA_FLAT void ui_combobox_on_changed(uint64_t combo, UiIndexChangedCallback callback, void* user);

// ---- Dialogs (typed) ----
BEXA_FLAT void ui_dialog_show(uint64_t dialog, uint64_t window, const wchar_t* title, const wchar_t* message,
                              UiDialogCallback callback, void* user);
BEXA_FLAT void ui_dialog_hide(uint64_t dialog, uint64_t window);
BEXA_FLAT void ui_dialog_set_ok_text(uint64_t dialog, const wchar_t* text);
BEXA_FLAT void ui_dialog_set_cancel_text(uint64_t dialog, const wchar_t* text);
BEXA_FLAT void ui_dialog_set_show_cancel(uint64_t dialog, int show);
