/*
 * Builds ui::MouseEvent values to hand to widget handlers directly, or sends mouse messages to a
 * window with SendMessageW, which handles each one before the call returns.
 */
#include "tests/support/mouse_input.h"

namespace testsupport {

ui::MouseEvent At(float x, float y, float wheel, bool left) {
  ui::MouseEvent e;
  e.x = x;
  e.y = y;
  e.wheelDelta = wheel;
  e.leftButton = left;
  return e;
}

ui::MouseEvent HoverAt(float x, float y, float wheel) { return At(x, y, wheel, false); }

void SendDown(HWND hwnd, int x, int y) { SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }

void SendUp(HWND hwnd, int x, int y) { SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

void SendMove(HWND hwnd, int x, int y, bool held) {
  SendMessageW(hwnd, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}

void SendClick(HWND hwnd, int x, int y) {
  SendDown(hwnd, x, y);
  SendUp(hwnd, x, y);
}

void SendWheel(HWND hwnd, int x, int y, int delta) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  // WM_MOUSEWHEEL carries the delta in the high word of wParam and its point in screen pixels,
  // hence ClientToScreen. WORD(short(delta)) keeps a negative delta such as -120 within 16 bits.
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))), MAKELPARAM(p.x, p.y));
}

void SendLeave(HWND hwnd) { SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0); }

}  // namespace testsupport
