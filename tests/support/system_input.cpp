#include "tests/support/system_input.h"

namespace testsupport {

namespace {

bool OursAt(POINT screen) {
  DWORD pid = 0;
  const HWND under = WindowFromPoint(screen);
  if (under) GetWindowThreadProcessId(under, &pid);
  return pid == GetCurrentProcessId();
}

}  // namespace

void SystemClick(POINT screen, bool right, HWND raise) {
  // Programs that run beside this one on the display may show a window over the point for a
  // while; the click is for this program's window.
  for (const ULONGLONG end = GetTickCount64() + 30000; raise && !OursAt(screen) && GetTickCount64() < end;) {
    SetWindowPos(GetAncestor(raise, GA_ROOT), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(20);
  }
  SetCursorPos(screen.x, screen.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

void SystemDoubleClick(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  // One call: the four events reach the queue together, well within the double-click time.
  INPUT in[4] = {};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_MOUSE;
    in[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  }
  SendInput(4, in, sizeof(INPUT));
}

POINT ScreenPointOf(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

POINT TitleBarPoint(HWND hwnd, int height) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, r.top + height / 2};
}

bool WaitUntilReadyForInput(HANDLE process, HWND window, DWORD ms) {
  if (WaitForInputIdle(process, ms) != 0) return false;
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &answer) != 0;
}

void SystemKey(WORD virtualKey) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = virtualKey;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

}  // namespace testsupport
