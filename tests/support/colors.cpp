/*
 * Turns Direct2D float colours into the 0..255 blue-green-red(-alpha) arrays that pixel checks
 * compare. It also composites a translucent colour over an opaque background, either as floats or
 * over a pixel already read back, and tests nearness channel by channel. Failures of IsNear print
 * both colours through Str.
 */
#include "tests/support/colors.h"

#include <cmath>
#include <cstdlib>

namespace testsupport {

namespace {

// lround rounds halves away from zero, so 0.5 gives 127.5 and then 128. Values outside 0..1 are
// not clamped.
int Byte(float v) { return int(std::lround(v * 255)); }

template <size_t N>
bool Within(const std::array<int, N>& a, const std::array<int, N>& b, int tolerance) {
  for (size_t i = 0; i < N; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

template <size_t N>
::testing::AssertionResult Check(const std::array<int, N>& got, const std::array<int, N>& want, int tolerance) {
  if (Within(got, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Str(got) << " is not within " << tolerance << " of " << Str(want);
}

}  // namespace

// Channels are reordered to blue, green, red to match the array layout.
Bgr ToBgr(const D2D1_COLOR_F& c) { return {Byte(c.b), Byte(c.g), Byte(c.r)}; }

Bgra ToBgra(const D2D1_COLOR_F& c) { return {Byte(c.b), Byte(c.g), Byte(c.r), Byte(c.a)}; }

// Only top's alpha is used and under's alpha is ignored, so the result is opaque. For example, red
// at a = 0.5 over black gives r 0.5.
D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& under) {
  const float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

Bgr Over(const D2D1_COLOR_F& top, const Bgr& under) {
  // `under` is scaled to 0..1, mixed, and rounded once at the end. For channel 1.0 at alpha 0.25
  // over 0: 0.25 × 255 = 63.75, which rounds to 64, the same as ToBgr applied to the float Over.
  auto mix = [&](float channel, int u) { return int(std::lround((channel * top.a + u / 255.0f * (1 - top.a)) * 255)); };
  return {mix(top.b, under[0]), mix(top.g, under[1]), mix(top.r, under[2])};
}

bool Near(const Bgr& a, const Bgr& b, int tolerance) { return Within(a, b, tolerance); }
bool Near(const Bgra& a, const Bgra& b, int tolerance) { return Within(a, b, tolerance); }

::testing::AssertionResult IsNear(const Bgr& got, const Bgr& want, int tolerance) {
  return Check(got, want, tolerance);
}
::testing::AssertionResult IsNear(const Bgra& got, const Bgra& want, int tolerance) {
  return Check(got, want, tolerance);
}

std::string Str(const Bgr& c) {
  return "(b " + std::to_string(c[0]) + ", g " + std::to_string(c[1]) + ", r " + std::to_string(c[2]) + ")";
}

std::string Str(const Bgra& c) {
  return "(b " + std::to_string(c[0]) + ", g " + std::to_string(c[1]) + ", r " + std::to_string(c[2]) + ", a " +
         std::to_string(c[3]) + ")";
}

}  // namespace testsupport
