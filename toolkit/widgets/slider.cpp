#include "toolkit/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

constexpr float kThumbRest = 0.86f;
constexpr float kThumbHover = 1.167f;
constexpr float kThumbDrag = 0.71f;
constexpr float kThumbTimeConstantMs = 25;
constexpr float kThumbRadius = 9;
constexpr float kDotRadius = 6;
constexpr float kHoverReachSquared = 14 * 14;

}  // namespace

SliderWidget::SliderWidget(float minValue, float maxValue, float initial)
    : min(minValue), max(maxValue), value(initial) {
  focusable = true;
}

SliderWidget::~SliderWidget() = default;

// A crossed range clamps between its two ends, whichever way round; a NaN is no value and is
// ignored, so the thumb never loses its place.
void SliderWidget::SetValue(float v) {
  if (std::isnan(v)) return;
  const float lo = std::min(min, max), hi = std::max(min, max);
  value = std::min(std::max(v, lo), hi);
}

// A track of no length (a slider 20 DIPs wide or less) has no place to map to: every position
// gives the minimum, where the thumb is drawn too.
float SliderWidget::ValueFromX(float x) const {
  const float x0 = TrackLeft(), x1 = TrackRight();
  float t = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0f;
  if (!(t >= 0)) t = 0;  // NaN included
  if (t > 1) t = 1;
  return (max - min) * t + min;
}

float SliderWidget::ThumbX() const {
  const float x0 = TrackLeft(), x1 = TrackRight();
  const float f = max > min ? (value - min) / (max - min) : 0.0f;
  return x0 + (x1 - x0) * f;
}

void SliderWidget::UpdateThumbAnimation() {
  thumbTarget = dragging ? kThumbDrag : hovered ? kThumbHover : kThumbRest;
  const uint64_t now = AnimationTickCount();
  if (lastTick == 0) lastTick = now;
  const float dt = static_cast<float>(now - lastTick);
  lastTick = now;
  const float d = thumbTarget - thumbScale;
  if (std::fabs(d) < 0.001f)
    thumbScale = thumbTarget;
  else
    thumbScale += d * (1 - std::exp(-dt / kThumbTimeConstantMs));
}

void SliderWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  UpdateThumbAnimation();
  const bool dark = theme::IsDark();
  const float x0 = TrackLeft(), x1 = TrackRight(), cy = CenterY(), tx = ThumbX();

  r.FillRoundedRect(D2D1::RectF(x0, cy - 2, x1, cy + 2), 2, 2,
                    dark ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f));
  r.FillRoundedRect(D2D1::RectF(x0, cy - 2, tx, cy + 2), 2, 2, theme::kAccent());

  const D2D1_RECT_F thumb = D2D1::RectF(tx - kThumbRadius, cy - kThumbRadius, tx + kThumbRadius, cy + kThumbRadius);
  r.FillRoundedRect(thumb, kThumbRadius, kThumbRadius, dark ? theme::Rgb(69, 69, 69) : theme::Rgb(255, 255, 255));
  r.DrawRoundedRect(thumb, kThumbRadius, kThumbRadius,
                    dark ? theme::Rgba(255, 255, 255, 0.09f) : theme::Rgba(0, 0, 0, 0.06f), 1);

  const float dot = thumbScale * kDotRadius;
  r.FillRoundedRect(D2D1::RectF(tx - dot, cy - dot, tx + dot, cy + dot), dot, dot, theme::kAccent());
}

// A copy of the callback, so a handler that replaces `onValue` does not destroy it while it runs.
void SliderWidget::Report() {
  if (!onValue) return;
  const auto report = onValue;
  report(value);
}

bool SliderWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  dragging = true;
  pressed = true;
  value = ValueFromX(e.x);
  Report();
  return true;
}

bool SliderWidget::OnMouseMove(const MouseEvent& e) {
  const bool inside = Contains(e.x, e.y);
  const float dx = e.x - ThumbX(), dy = e.y - CenterY();
  hovered = inside && dx * dx + dy * dy <= kHoverReachSquared;
  if (!dragging) return inside;
  value = ValueFromX(e.x);
  Report();
  return true;
}

bool SliderWidget::OnMouseUp(const MouseEvent&) {
  if (!dragging) return false;
  dragging = false;
  pressed = false;
  return true;
}

D2D1_SIZE_F SliderWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 150, height > 0 ? height : 26);
}

}  // namespace ui
