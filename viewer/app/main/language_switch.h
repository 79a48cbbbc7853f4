// The main window's part of switching the language: after select_language (language_table.h)
// picks the new one, the main window takes its texts.
#pragma once

// Re-translates the main window after select_language: the markup's language references, the
// title, the cached context menus (rebuilt at the next right click) and the layout. UI thread.
void apply_language();
