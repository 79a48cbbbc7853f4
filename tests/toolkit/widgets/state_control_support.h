// What the tests of the check box, radio button, toggle and progress bar share: the test clock,
// hover events, and an offscreen drawing fixture over the shared colour helpers.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_clock.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"

namespace statetest {

using testsupport::Bgr;
using testsupport::HoverAt;
using testsupport::TestClock;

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
    return testsupport::IsNear(Px(x, y), testsupport::ToBgr(testsupport::Over(c, kBackdrop)), tolerance)
           << " at pixel " << x << ", " << y;
  }

  ui::Renderer r;
  testsupport::Offscreen off{r, 240, 52};
};

}  // namespace statetest
