// Mouse input for tests on the toolkit's two roads: ui::MouseEvent values handed straight to a
// widget's handlers, and mouse messages sent to a window as the system sends them (client pixels;
// the wheel's point in screen pixels, as Windows gives it).
#pragma once

#include <windows.h>

#include "toolkit/widgets/widget.h"

namespace testsupport {

// An event at (x, y) DIPs with the left button held (a press, or a move while pressed), with an
// optional wheel delta; `left` false gives the same without the button.
ui::MouseEvent At(float x, float y, float wheel = 0, bool left = true);
// An event at (x, y) DIPs with no button held: hover moves, releases and wheels.
ui::MouseEvent HoverAt(float x, float y, float wheel = 0);

// Messages sent to `hwnd`, the point in client pixels.
void SendDown(HWND hwnd, int x, int y);
void SendUp(HWND hwnd, int x, int y);
void SendMove(HWND hwnd, int x, int y, bool held = false);
void SendClick(HWND hwnd, int x, int y);  // down, then up at the same point
void SendWheel(HWND hwnd, int x, int y, int delta);
void SendLeave(HWND hwnd);

}  // namespace testsupport
