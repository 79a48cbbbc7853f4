// Colours in pixel checks: 0..255 blue, green, red (and alpha) values as targets and screenshots
// hold them, what a Direct2D colour becomes there, a translucent colour laid over an opaque one,
// nearness within a tolerance per channel, and a readable form for failure messages.
#pragma once

#include <d2d1.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace testsupport {

using Bgr = std::array<int, 3>;   // blue, green, red
using Bgra = std::array<int, 4>;  // blue, green, red, alpha

// Each channel times 255, rounded to the nearest integer.
Bgr ToBgr(const D2D1_COLOR_F& c);
Bgra ToBgra(const D2D1_COLOR_F& c);

// `top` with its alpha laid over the opaque `under`, as a solid brush draws it: an opaque colour.
D2D1_COLOR_F Over(const D2D1_COLOR_F& top, const D2D1_COLOR_F& under);
// The same over a pixel already read back.
Bgr Over(const D2D1_COLOR_F& top, const Bgr& under);

// Every channel within `tolerance`.
bool Near(const Bgr& a, const Bgr& b, int tolerance = 2);
bool Near(const Bgra& a, const Bgra& b, int tolerance = 2);

// The same as a check whose failure message shows both colours.
::testing::AssertionResult IsNear(const Bgr& got, const Bgr& want, int tolerance = 2);
::testing::AssertionResult IsNear(const Bgra& got, const Bgra& want, int tolerance = 2);

// "(b 1, g 2, r 3)" and "(b 1, g 2, r 3, a 4)": std::array takes no stream operator.
std::string Str(const Bgr& c);
std::string Str(const Bgra& c);

}  // namespace testsupport
