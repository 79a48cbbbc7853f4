// The viewer's secondary windows as one group: the information, settings, debug and licences
// windows, each owned by the main window or by the settings window. Escape in the main window
// closes the one on top of them before it would end the viewer, and a secondary window that had
// the keyboard hands it back to its owner when it hides.
//
// UI thread only.
#pragma once

#include <windows.h>

// Hides the window; when it was the active window, its owner (when shown, else the main window)
// becomes the active window again, so the keys it answers work at once.
void hide_secondary_window(HWND hwnd);
// Closes the shown secondary window that lies highest in the z-order, as its close button does;
// false when none is shown.
bool close_top_secondary_window();
