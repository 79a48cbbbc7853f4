// What the tests of the check box, radio button, toggle and progress bar share: a drivable
// animation clock and an offscreen drawing fixture with colour helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace statetest {

// Installs itself as the animation clock for its lifetime, starting at 1000 ms.
class TestClock {
 public:
  TestClock() {
    Now() = 1000;
    ui::SetAnimationTickSource(&Read);
  }
  ~TestClock() { ui::SetAnimationTickSource(nullptr); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  void Set(uint64_t ms) { Now() = ms; }
  void Advance(uint64_t ms) { Now() += ms; }
  static uint64_t& Now() {
    static uint64_t now = 0;
    return now;
  }

 private:
  static uint64_t Read() { return Now(); }
};

inline ui::MouseEvent At(float x, float y) {
  ui::MouseEvent e;
  e.x = x;
  e.y = y;
  return e;
}

using Bgr = std::array<int, 3>;

// `c` over an opaque `under`, as the target stores it.
inline Bgr Over(const D2D1_COLOR_F& c, const D2D1_COLOR_F& under) {
  auto mix = [&](float top, float bottom) { return int(std::lround((top * c.a + bottom * (1 - c.a)) * 255)); };
  return {mix(c.b, under.b), mix(c.g, under.g), mix(c.r, under.r)};
}

inline Bgr ToBgr(const D2D1_COLOR_F& c) { return Over(D2D1_COLOR_F{c.r, c.g, c.b, 1}, c); }

inline bool Near(const Bgr& a, const Bgr& b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

inline std::string Show(const Bgr& c) {
  return "(b " + std::to_string(c[0]) + ", g " + std::to_string(c[1]) + ", r " + std::to_string(c[2]) + ")";
}

// A backdrop unlike every theme colour the controls use.
inline constexpr D2D1_COLOR_F kBackdrop{0.3f, 0.6f, 0.2f, 1};

class DrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    theme::SetMode(theme::Light);
    ASSERT_TRUE(off.Ok());
  }
  void TearDown() override { theme::SetMode(theme::Light); }

  void Draw(ui::Widget& w) {
    r.BeginDraw();
    r.Clear(kBackdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Whether pixel (x, y) shows `c` drawn over the backdrop.
  ::testing::AssertionResult Shows(int x, int y, const D2D1_COLOR_F& c, int tolerance = 3) const {
    const Bgr want = Over(c, kBackdrop), got = Px(x, y);
    if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << Show(got) << ", wanted "
                                         << Show(want);
  }

  ui::Renderer r;
  testsupport::Offscreen off{r, 240, 52};
};

}  // namespace statetest
