// Pixel checks shared by the widget drawing tests: a widget tree drawn into an offscreen target
// over a flat backdrop, checked with the shared colour helpers (tests/support/colors.h).
#pragma once

#include <gtest/gtest.h>


#include "tests/support/colors.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"

namespace drawcheck {

using testsupport::Bgr;
using testsupport::Near;
using testsupport::Over;  // `top` with its alpha blended over the opaque `under`
using testsupport::Str;
using testsupport::ToBgr;

class Canvas {
 public:
  Canvas(int width, int height) : off(r, width, height) {}
  bool Ok() const { return off.Ok(); }

  // Clears to `backdrop`, calls `draw` between BeginDraw and EndDraw, and reads the pixels back.
  template <typename F>
  bool Render(const D2D1_COLOR_F& backdrop, F draw) {
    r.BeginDraw();
    r.Clear(backdrop);
    draw(r);
    if (r.EndDraw() != S_OK) return false;
    return off.ReadBack();
  }
  bool Render(ui::Widget& w, const D2D1_COLOR_F& backdrop) {
    return Render(backdrop, [&](ui::Renderer& rr) { w.DrawTree(rr); });
  }
  Bgr At(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  ::testing::AssertionResult Is(int x, int y, const D2D1_COLOR_F& want, int tolerance = 2) const {
    return testsupport::IsNear(At(x, y), ToBgr(want), tolerance) << " at pixel (" << x << ", " << y << ")";
  }

  ui::Renderer r;
  testsupport::Offscreen off;
};

}  // namespace drawcheck
