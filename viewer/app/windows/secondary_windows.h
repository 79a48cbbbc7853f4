// The viewer's secondary windows as one group: the information, settings, debug and licences
// windows, each owned by the main window or by the settings window. Escape, in whichever of the
// viewer's windows has the keyboard, closes the one that lies on top of them (the main window
// ends the viewer when none is shown). A window opened by a click in another secondary window
// takes the keyboard, and one that had the keyboard hands it back to its owner when it hides.
//
// UI thread only.
#pragma once

#include <windows.h>

// Hides the window; when it was the active window, its owner (when shown, else the main window)
// becomes the active window again, so the keys it answers work at once.
void hide_secondary_window(HWND hwnd);
// Puts a window that a click in another secondary window opened above its owners (above every
// window that is not topmost while the main window is pinned) and gives it the keyboard, as
// Windows gives it to a window opened by a click. The window is shown already.
void activate_secondary_window(HWND hwnd);
// Closes the shown secondary window that lies highest in the z-order, as its close button does;
// false when none is shown.
bool close_top_secondary_window();
