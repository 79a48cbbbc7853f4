// Pixel checks shared by the widget drawing tests: a widget tree drawn into an offscreen target
// over a flat backdrop, and the colours expected where translucent fills blend over it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"

namespace drawcheck {

using Bgr = std::array<int, 3>;

inline Bgr ToBgr(const D2D1_COLOR_F& c) {
  return {int(std::lround(c.b * 255)), int(std::lround(c.g * 255)), int(std::lround(c.r * 255))};
}

// `top` with its alpha blended over the opaque `under`.
inline D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& under) {
  const float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

inline bool Near(const Bgr& a, const Bgr& b, int tolerance = 2) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

inline std::string Str(const Bgr& c) {
  return "(b " + std::to_string(c[0]) + ", g " + std::to_string(c[1]) + ", r " + std::to_string(c[2]) + ")";
}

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
    const Bgr got = At(x, y), w = ToBgr(want);
    if (Near(got, w, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << Str(got) << ", want " << Str(w);
  }

  ui::Renderer r;
  testsupport::Offscreen off;
};

}  // namespace drawcheck
