// The rule that keeps a shown picture visible at any zoom: its destination covers at least one
// device pixel across and one down. A 2 x 3000 image fitted into a 700-pixel-high view is 0.46
// pixels wide; drawn as it is, no pixel centre falls inside it and the rasteriser draws nothing,
// so the picture vanishes. Here such a destination is widened about its centre to the one whole
// device pixel that holds that centre: a crisp one-pixel line where the picture lies. Sides of a
// pixel or more are never touched, so ordinary pictures are drawn exactly as before.
//
// Free of Windows so that it also builds natively: the renderer hands in the target's transform
// (drawing units to device pixels, its DPI included) as a PixelMap laid out as Direct2D's
// Matrix3x2F, and the image views that paint in device pixels themselves use the one-axis rule.
#pragma once

namespace ui {

struct PixelRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct PixelMap {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// One axis in device pixels: a span thinner than a pixel (but not empty) becomes the pixel that
// holds its centre; true when it was changed.
bool CoverOnePixel(float* lo, float* hi);

// `dest` in drawing units, drawn through `toDevice`, widened where it would cover less than one
// device pixel across or down. Under a map that keeps axes (a scale, a quarter turn, a mirror) the
// thin side is laid on whole device pixels; under any other turn it is only widened to one pixel
// about its centre, along its own direction. An empty destination, or a map that flattens the
// plane, gives `dest` unchanged.
PixelRect CoverOnePixel(const PixelRect& dest, const PixelMap& toDevice);

}  // namespace ui
