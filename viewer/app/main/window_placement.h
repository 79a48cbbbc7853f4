// The main window's placement in the settings file (section [window]: x, y in screen pixels,
// w, h in 96-DPI units, maximized): restored at start-up, saved when the window closes.
// UI thread.
#pragma once

#include <windows.h>

#include <cstdint>

// Moves the toolkit window to the saved position (when both x and y are set), kept on the
// virtual screen and within its monitor's work area; returns the saved maximized flag.
bool restore_window_position(uint64_t window);

// Writes the normal (non-maximised) rectangle and the maximised state, or the rectangle from
// before borderless mode while it is on.
void save_window_placement();

// GetWindowPlacement's normal rectangle is in workspace coordinates (relative to the work area
// of the window's monitor); this moves it to screen coordinates, as SetWindowPos takes them.
RECT workspace_to_screen(const RECT& workspace, POINT work_origin, POINT monitor_origin);
