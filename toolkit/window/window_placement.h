// Where a top-level window lies and how large, free of Windows so that it also builds natively:
// UiWindowImpl asks the system for the DPI, the primary screen's size and the work area of the
// window's monitor, and these rules turn what a program asks for into the outer rectangle in
// pixels.
//
// A request is scaled by the system DPI as it always was; what these rules add is what Windows
// programs do for themselves: every window lies within its monitor's work area (the monitor less
// its taskbar). A window that reaches past an edge is moved in first, keeping its size; only a
// side longer than the work area is cut to it. So a window whose caption would be off the screen,
// or a placement saved at one DPI and restored at a larger one, comes back whole on the screen,
// while a window that already lies within the work area stays exactly where it is.
#pragma once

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

// The one rule: `window` moved the least distance that puts it inside `workArea`, each side that
// is longer than the work area's first cut to it (then it starts at the work area's left or top).
// An empty work area (the system could not tell) moves and cuts nothing.
ScreenRect KeptInWorkArea(const ScreenRect& window, const ScreenRect& workArea);

// A new window of `widthDips` x `heightDips` centred on the primary screen (`screenWidth` x
// `screenHeight` pixels, with its origin at 0, 0), then kept in `workArea`, the primary
// monitor's work area.
ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const ScreenRect& workArea);

// A new window of `widthDips` x `heightDips` with its top-left corner at (`xDips`, `yDips`), then
// kept in `workArea`, that of the monitor nearest to it.
ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi, const ScreenRect& workArea);

}  // namespace ui
