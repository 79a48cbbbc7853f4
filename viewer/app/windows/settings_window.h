// The settings window: a fixed-size tool window owned by the main window, with a navigation
// column and four pages (0 general, 1 file associations, 2 thumbnails, 3 about). The frame comes
// from a built-in document; the pages are built by code once, when the window is first opened
// (settings_pages.h, about_page.h), and switched by visibility. Closing hides the window; it
// lives until the process ends. The navigation column is widened when the window is built until
// it holds the longest item text of every language (text_fit.h), and the window with it.
//
// UI thread only.
#pragma once

#include <cstdint>

// Builds on first use, then shows, centres over the main window and brings to the foreground.
void settings_window_show();
// 0..3 selects that page; other values are ignored.
void select_settings_page(int page);
int selected_settings_page();
// The toolkit window id; 0 until built.
uint64_t settings_window();
bool settings_window_visible();
void hide_settings_window();
// Lays the window's root out again and repaints it.
void relayout_settings_window();
// The window's markup gets the current language again (texts built with a key follow).
void apply_settings_language();

// For the page builders: a label or button whose text is `tr` of the key and which carries the
// key, so a language change translates it again; a scroll view set to expand around a page.
uint64_t settings_label(const char* key);
uint64_t settings_button(const char* key);
uint64_t make_scroll_page(uint64_t page);

extern const char kSettingsWindowMarkup[];
