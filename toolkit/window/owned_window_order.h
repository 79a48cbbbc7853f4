// Keeps the windows a window owns above it in the z-order, the rule Windows itself keeps.
//
// Wine's X11 driver, for the windows it stacks itself (no window manager: its "Managed" setting
// off, as in the environments the toolkit is tested and run in here), raises a window that takes
// the keyboard focus above every other X window, the windows it owns included; its z-order then
// follows what X shows once the uncovered part is exposed or the pointer passes over it. A
// settings window sinks under the main window when the main window is clicked, and a click at
// the place where it was goes to the main window, which keeps the keyboard. A toolkit window
// calls this as it becomes the active window (once it has stacked itself on top, so that
// Wine's order and X's agree at once) and while it is, after its paints and pointer moves (by then
// the z-order shows what X shows): raising the owned windows again is an ordinary z-order change,
// which the driver carries out in X as well. On Windows nothing is ever out of order, and this
// changes nothing.
//
// UI thread; looks at the calling thread's windows only.
#pragma once

#include <windows.h>

namespace ui {

// When a visible window owned by `owner` (directly, or through windows it owns) lies below its
// nearest shown owner, raises all of them, owners first and each level in its present order;
// true when it raised any.
bool KeepOwnedWindowsAbove(HWND owner);

}  // namespace ui
