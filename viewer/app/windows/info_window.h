// The image information window: a small tool window owned by the main window, built once from
// its built-in document and then shown and hidden as a toggle. It lists the 22 fields of the
// current file (info_fields.h); a reader thread gathers them (info_reader.h) and a 50 ms timer
// takes them over. A refresh is tied to the file's path, so a window shown again on the same file
// keeps its values and a slow read of an earlier file never lands in the window. The key column
// is sized when the window is built to the widest key text of every language (text_fit.h), and
// the window is as much wider than its document says.
//
// UI thread only.
#pragma once

#include <cstdint>

// Builds the window on first use, then hides it when shown and shows it when hidden.
void show_info_window();
// Re-reads the fields when the window exists and is shown (after each load).
void refresh_info_if_visible();
// The toolkit window id; 0 until built.
uint64_t info_window();
bool info_window_visible();
// After a language or theme change.
void apply_info_language();
void apply_info_theme();

// The built-in document.
extern const char kInfoWindowMarkup[];
