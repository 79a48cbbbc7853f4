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
    if (done()) return true;
    bool quit = false;
    PumpOnce(&quit);
    // `done` is asked once per round: a condition may take what it waits for (a result queue).
    const bool finished = done();
    if (finished || quit) return finished;
    if (GetTickCount64() > end) return false;
    // Wakes as soon as a message arrives; the short limit lets conditions set by other threads
    // be seen without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
}

void PumpFor(int ms) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(ms > 0 ? ms : 0);
  for (;;) {
    PumpOnce();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now < 5 ? end - now : 5), QS_ALLINPUT);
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
