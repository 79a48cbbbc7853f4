// Theme, fonts and text rendering of the flat interface. The theme mode picks the light (1) or the
// dark (any other value) colour set for every window; the colour queries read the current set.
// Fonts and the text render mode are process-wide values that every window's renderer falls back
// on, and each window may override them. Setters repaint what they change; the strings the getters
// return point into the toolkit's storage and stay valid until the next change of that value.
// Text render modes: 0 grayscale natural-symmetric, 1 ClearType natural, 2 ClearType GDI classic,
// 3 grayscale GDI classic, 4 aliased; any other value is taken as 0.
#pragma once

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

BEXA_FLAT void ui_theme_set_mode(int mode);
BEXA_FLAT int ui_theme_get_mode(void);

BEXA_FLAT UiColor ui_theme_bg(void);
BEXA_FLAT UiColor ui_theme_content_bg(void);
BEXA_FLAT UiColor ui_theme_sidebar_bg(void);
BEXA_FLAT UiColor ui_theme_toolbar_bg(void);
BEXA_FLAT UiColor ui_theme_accent(void);
BEXA_FLAT UiColor ui_theme_text(void);
BEXA_FLAT UiColor ui_theme_divider(void);

// Process-wide; each asks every window to repaint. A null family restores "Segoe UI"; null or
// empty fallback families mean none, and their getters then return null.
BEXA_FLAT void ui_theme_set_default_font(const wchar_t* family);
BEXA_FLAT const wchar_t* ui_theme_get_default_font(void);
BEXA_FLAT void ui_theme_set_cjk_font(const wchar_t* latinFamily, const wchar_t* cjkFamily);
BEXA_FLAT const wchar_t* ui_theme_get_cjk_latin_font(void);
BEXA_FLAT const wchar_t* ui_theme_get_cjk_cjk_font(void);
BEXA_FLAT void ui_theme_set_text_render_mode(int mode);
BEXA_FLAT int ui_theme_get_text_render_mode(void);

// The width in DIPs of a text laid out on one line (its widest line when it holds line breaks) in
// the process-wide fonts, at this size and DirectWrite weight (400 normal, 600 semi-bold as bold
// labels draw, 700 bold; 0 or less means 400): what a label's size hint measures, for programs
// that size a column to fit texts not shown yet. 0 for a null or empty text and before ui_init.
BEXA_FLAT float ui_text_measure_width(const wchar_t* text, float fontSize, int weight);

// One window's overrides; each repaints that window. Null removes the override.
BEXA_FLAT void ui_window_set_default_font(uint64_t window, const wchar_t* family);
BEXA_FLAT void ui_window_set_cjk_font(uint64_t window, const wchar_t* latinFamily, const wchar_t* cjkFamily);
BEXA_FLAT void ui_window_set_text_render_mode(uint64_t window, int mode);
// Drops the window's families and fixes its render mode at the process-wide mode of this moment.
BEXA_FLAT void ui_window_clear_font_override(uint64_t window);
