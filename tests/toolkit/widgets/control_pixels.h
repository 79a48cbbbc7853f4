// Pixel checks shared by the drawing tests of the simple controls, over the shared colour helpers
// (tests/support/colors.h): the bounding box of the pixels a drawing changed, and a fixture that
// draws one widget tree over a backdrop into an offscreen bitmap.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/support/colors.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"

namespace controltest {

using testsupport::Bgr;
using testsupport::Near;
using testsupport::Over;  // `top` drawn over the opaque colour `under`
using testsupport::ToBgr;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
  bool Empty() const { return right < left; }
  float CenterX() const { return (left + right) / 2.0f; }
  float CenterY() const { return (top + bottom) / 2.0f; }
};

using testsupport::Str;

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ", " << b.top << " .. " << b.right << ", " << b.bottom << "]";
}

const D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};  // unlike every theme colour the controls use

class ControlDrawTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 260, kHeight = 90;

  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void TearDown() override {
    theme::SetMode(theme::Light);
    ui::g_activeRenderer = nullptr;
    ui::g_measureRenderer = nullptr;
  }

  void Draw(ui::Widget& w, const D2D1_COLOR_F& backdrop = kBackdrop) {
    r.BeginDraw();
    r.Clear(backdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr At(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // The box of pixels that differ from `backdrop` by more than `tolerance` in some channel,
  // within the columns [x0, x1) and rows [y0, y1).
  Box Changed(const D2D1_COLOR_F& backdrop = kBackdrop, int tolerance = 24, int x0 = 0, int y0 = 0,
              int x1 = kWidth, int y1 = kHeight) const {
    const Bgr under = ToBgr(backdrop);
    Box box{kWidth, kHeight, -1, -1};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (Near(At(x, y), under, tolerance)) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    return box;
  }
  int CountNear(const D2D1_COLOR_F& c, int tolerance) const {
    const Bgr b = ToBgr(c);
    return off.CountNear(b[0], b[1], b[2], tolerance);
  }

  ui::Renderer r;
  testsupport::Offscreen off{r, kWidth, kHeight};
};

}  // namespace controltest
