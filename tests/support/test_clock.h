// The toolkit's millisecond clock (ui::AnimationTickCount: property animations, caret blinks,
// GIF playback) driven by the test: installed for the object's lifetime, moved only by Set and
// Advance, and the system clock put back at the end. One at a time. Header only: it is compiled
// in each test program, against the toolkit that program links.
#pragma once

#include <cstdint>

#include "toolkit/widgets/animation.h"

namespace testsupport {

class TestClock {
 public:
  explicit TestClock(uint64_t start = 1000) {
    Ticks() = start;
    ui::SetAnimationTickSource(&Read);
  }
  ~TestClock() { ui::SetAnimationTickSource(nullptr); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void Set(uint64_t ms) { Ticks() = ms; }
  void Advance(uint64_t ms) { Ticks() += ms; }
  uint64_t Now() const { return Ticks(); }

 private:
  static uint64_t& Ticks() {
    static uint64_t ticks = 0;
    return ticks;
  }
  static uint64_t Read() { return Ticks(); }
};

}  // namespace testsupport
