// Where a new top-level window starts and how large, free of Windows so that it also builds
// natively: UiWindowImpl::Create asks the system for the DPI, the primary screen's size and the work
// area of the window's monitor, and this rule turns the requested DIPs into the outer rectangle in
// pixels.
//
// A request is scaled by the system DPI as it always was; what this rule adds is what Windows
// programs do for themselves: a window larger than its monitor's work area (the monitor less its
// taskbar) is cut to that work area, each side on its own, and a centred window is kept inside the
// work area, so its caption can always be reached. A window that, centred on the primary screen,
// lies within the work area starts exactly where it always did; a window given a position keeps it
// (only its size is cut).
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

// Both rules scale DIPs by `dpi` / 96 and cut each side to the work area's. An empty work area (the
// system could not tell) cuts and moves nothing.

// A window of `widthDips` x `heightDips` centred on the primary screen (`screenWidth` x
// `screenHeight` pixels, with its origin at 0, 0), then moved the least distance that puts it inside
// `workArea`, the primary monitor's work area.
ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const ScreenRect& workArea);

// A window of `widthDips` x `heightDips` with its top-left corner at (`xDips`, `yDips`); `workArea` is
// that of the monitor nearest to it.
ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi, const ScreenRect& workArea);

}  // namespace ui
