#include "tests/support/pump.h"

#include <windows.h>

namespace testsupport {

int PumpOnce(bool* sawQuit, int limit) {
  if (sawQuit) *sawQuit = false;
  int count = 0;
  MSG msg;
  while (count < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      if (sawQuit) *sawQuit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    // `done` is asked after every message, and never again once it held: a condition may take
    // what it waits for (a result queue), and what a message brings (a toast's text) may be gone
    // a few messages later.
    if (done()) return true;
    bool quit = false;
    const int handled = PumpOnce(&quit, 1);
    if (quit || GetTickCount64() > end) return done();
    // Wakes as soon as a message arrives; the short limit lets conditions set by other threads
    // be seen without a message.
    if (handled == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
}

bool PollUntil(const std::function<bool()>& done, int timeoutMs, int intervalMs) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(timeoutMs > 0 ? timeoutMs : 0);
  while (!done()) {
    if (GetTickCount64() > end) return done();
    Sleep(DWORD(intervalMs > 0 ? intervalMs : 1));
  }
  return true;
}

void PumpFor(int ms) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(ms > 0 ? ms : 0);
  for (;;) {
    const int handled = PumpOnce(nullptr, 1);
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    if (handled == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now < 5 ? end - now : 5), QS_ALLINPUT);
  }
}

bool TakeQuit(int* code) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  if (code) *code = int(msg.wParam);
  return true;
}

void DrainQuit() {
  while (TakeQuit()) {
  }
}

}  // namespace testsupport
