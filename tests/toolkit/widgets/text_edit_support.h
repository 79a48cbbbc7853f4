// What the text editor tests share: modifier keys held through the thread's real key state
// (GetKeyState reads what SetKeyboardState wrote), a settable clock for the caret blink, and a
// lock that keeps the test processes running in parallel from using the one clipboard together.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tests/support/clipboard_lock.h"
#include "tests/support/test_clock.h"
#include "toolkit/widgets/animation.h"

namespace texttest {

// Holds Ctrl and/or Shift down for its lifetime.
class HeldKeys {
 public:
  HeldKeys(bool ctrl, bool shift) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    const BYTE ctrlState = ctrl ? 0x80 : 0, shiftState = shift ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = ctrlState;
    state[VK_SHIFT] = state[VK_LSHIFT] = shiftState;
    SetKeyboardState(state);
  }
  ~HeldKeys() {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_SHIFT] = state[VK_LSHIFT] = 0;
    SetKeyboardState(state);
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
};

struct Ctrl : HeldKeys {
  Ctrl() : HeldKeys(true, false) {}
};
struct Shift : HeldKeys {
  Shift() : HeldKeys(false, true) {}
};

using testsupport::ClipboardLock;
using testsupport::TestClock;  // the toolkit's clock, moved by hand

}  // namespace texttest
