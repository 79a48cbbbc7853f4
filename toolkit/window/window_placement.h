// Where a top-level window lies and how large, free of Windows so that it also builds natively:
// UiWindowImpl asks the system for the DPI, the primary screen's size and the work areas of the
// monitors (each monitor less its taskbar), and these rules turn what a program asks for into the
// outer rectangle in pixels.
//
// A request is scaled by the system DPI as it always was; what these rules add is what Windows
// programs do for themselves: every window lies on the screens. "On the screens" means that every
// pixel of the window lies in the work area of some monitor, so the work areas count together:
// a window spread over two monitors side by side stays as it is, while on monitors of different
// heights the part that hangs below the shorter one (or lies under a taskbar, or above every
// monitor with the caption) is off the screens.
//
// A window on the screens stays exactly where it is. One that is not is moved the least distance,
// keeping its size, that puts it wholly on the screens: a window stretched over two monitors that
// hangs a little below the shorter one goes up just that far and stays over both, rather than
// being thrown onto one of them; a caption above the screens comes down just far enough to be
// reached. Only when no place can hold it whole (it is larger than the screens together allow)
// is it put on the one monitor it overlaps most, or the nearest when it overlaps none, by the
// one-monitor rule: moved in first, and only a side longer than that work area cut to it. So a
// placement saved at one DPI and restored at a larger one comes back whole on the screen.
#pragma once

#include <vector>

namespace ui {

// Screen pixels; right and bottom lie just outside.
struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// `value` x `numerator` / `denominator` rounded half away from zero, as the system's MulDiv; -1
// when the denominator is 0 or the result does not fit in an int.
int ScaleRounded(int value, int numerator, int denominator);

// The one-monitor rule: `window` moved the least distance that puts it inside `workArea`, each
// side that is longer than the work area's first cut to it (then it starts at the work area's
// left or top). An empty work area (the system could not tell) moves and cuts nothing.
ScreenRect KeptInWorkArea(const ScreenRect& window, const ScreenRect& workArea);

// The rule of the header over the work areas of all monitors, in any order. Empty ones (the
// system could not tell) are skipped; with none left the window is left as it is. A window with
// no area goes to the nearest monitor by the one-monitor rule.
ScreenRect KeptInWorkAreas(const ScreenRect& window, const std::vector<ScreenRect>& workAreas);

// A new window of `widthDips` x `heightDips` centred on the primary screen (`screenWidth` x
// `screenHeight` pixels, with its origin at 0, 0), given the work areas of all monitors with the
// primary's first. A window that can lie on the screens at its size is moved onto them the least
// distance; one that cannot is centred at its size cut to the primary's work area, and kept in it.
ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const std::vector<ScreenRect>& workAreas);

// A new window of `widthDips` x `heightDips` with its top-left corner at (`xDips`, `yDips`), then
// kept in `workAreas`, those of all monitors.
ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi,
                            const std::vector<ScreenRect>& workAreas);

}  // namespace ui
