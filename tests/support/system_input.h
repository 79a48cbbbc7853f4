// Input put into the system's own queue (SendInput), as a user's mouse and keyboard give it: a
// click goes to the window under the pointer and may activate it, a key to the window that has
// the keyboard. It is shared by every program on the display: the programs that use it are
// DESKTOP programs (tests/CMakeLists.txt).
#pragma once

#include <windows.h>

namespace testsupport {

// Moves the pointer to the screen point, then presses and releases the left (or right) button.
// With `raise`, while a window of another program lies over the point (a test running beside
// this one), that window's top-level window is raised first, for up to 30 s.
void SystemClick(POINT screen, bool right = false, HWND raise = nullptr);
// Moves the pointer to the screen point and clicks the left button twice in quick succession, as
// a double-click.
void SystemDoubleClick(POINT screen);
// A point of a window's client area on the screen.
POINT ScreenPointOf(HWND hwnd, int x, int y);
// The middle of a window's top strip of `height` pixels, on the screen: where its title bar lies.
POINT TitleBarPoint(HWND hwnd, int height = 20);
// The key pressed and released.
void SystemKey(WORD virtualKey);
// Waits, up to `ms`, until another program's window is ready for input that must arrive as one
// gesture (the two presses of a double-click): the program has ended its start-up and waits for
// input (WaitForInputIdle), and the window's thread has come back from the handler it was in (a
// message sent to it is answered). False when either did not happen in time.
bool WaitUntilReadyForInput(HANDLE process, HWND window, DWORD ms = 60000);

}  // namespace testsupport
