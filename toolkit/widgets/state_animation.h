// What the check box, the radio button and the toggle share: the step of their state animation
// (a linear progress toward the on or off state, shaped by an easing curve only when drawn), the
// estimated width of their label, and the look of an unset box or circle with its label. Toolkit
// internal; the controls keep the animation fields themselves and pass them in. UI thread only.
#pragma once

#include <d2d1.h>

#include <cstdint>
#include <string>

namespace ui {

class Renderer;

// The width the controls reserve per UTF-16 unit of their label: 14 x 0.65 in single precision,
// one ulp below the float nearest 9.1. Hit areas and size hints use it instead of measuring.
inline constexpr float kStateLabelCharWidth = 14.0f * 0.65f;

inline float StateLabelWidth(const std::wstring& text) {
  return static_cast<float>(text.size()) * kStateLabelCharWidth;
}

// One step of the state animation at tick `now`: moves `progress` toward 1 (state set) or 0 by
// the time elapsed since `lastTick` over `durationMs`, and clears `animating` at the end. The
// first step after a start only records the tick.
void StepStateAnimation(bool state, uint64_t now, float durationMs, float& progress, uint64_t& lastTick,
                        bool& animating);

// The unset look shared by the check box and the radio button: a faint fill, stronger when
// hovered, and a thin outline, both along the rounded rectangle `box` with radii `radius`.
void DrawUnsetBox(Renderer& r, const D2D1_RECT_F& box, float radius, bool hovered);

// The label of the three controls: 14 DIP, regular weight, leading, vertically centred, no wrap.
void DrawStateLabel(Renderer& r, const std::wstring& text, const D2D1_RECT_F& area);

// a + (b - a) x t on every channel, alpha included.
D2D1_COLOR_F LerpColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b, float t);

}  // namespace ui
