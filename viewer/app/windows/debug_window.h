// The debug window: a JSON report about the program, the machine, the process, the main window,
// the current image, the last load, the start-up figures, the decoded-image cache and the
// configuration, taken once when the window opens, shown in a text area and copied on request
// (as Unicode text, so every character arrives as it is). Closing it, or Escape, hides it.
// A new request hides an open window and opens a fresh one. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "viewer/app/windows/debug_report.h"

void show_debug_window();
// Appends the report to `out` (UTF-8) and returns it.
std::string build_debug_report(std::string out);
// The copy button's click: the report to the clipboard as CF_UNICODETEXT, then a toast.
void copy_debug_report();
LRESULT CALLBACK debug_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The figures of the report as they stand.
DebugFigures take_debug_figures();
// The open debug window's id (0 when none) and the report it shows.
uint64_t debug_window();
const std::string& debug_report_text();
