#include "toolkit/widgets/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {
constexpr uint64_t kSweepPeriodMs = 888 * 2;
}  // namespace

ProgressBarWidget::ProgressBarWidget(float lo, float hi, float v)
    : min(lo), max(hi), value(v), targetValue(v), shownValue(v) {
  durationMs = 300;
  easing = kEaseCubicOut;
}

void ProgressBarWidget::SetValue(float v, bool animate) {
  // Crossed bounds clamp to the range between them rather than to whichever comes last.
  targetValue = std::min(std::max(v, std::min(min, max)), std::max(min, max));
  if (!animate) {
    value = shownValue = targetValue;
    animating = false;
    return;
  }
  if (value != targetValue) {
    animating = true;
    lastTick = 0;
  } else if (animating) {
    // Back to the committed value while the bar is elsewhere: the change toward it starts from
    // where the bar stands, so that it has a span to move by and ends like any other.
    value = shownValue;
    lastTick = 0;
  }
}

void ProgressBarWidget::UpdateAnimation() {
  const uint64_t now = AnimationTickCount();
  if (lastTick == 0) lastTick = now;
  if (!animating) {
    shownValue = value;
    return;
  }
  bool finished = std::fabs(targetValue - shownValue) < 0.001f;
  if (!finished) {
    const float span = targetValue - value;
    const float step = std::fabs(span) * (static_cast<float>(now - lastTick) / durationMs);
    lastTick = now;
    if (span > 0) {
      shownValue = std::min(targetValue, shownValue + step);
      finished = shownValue >= targetValue;
    } else {
      shownValue = std::max(targetValue, shownValue - step);
      finished = shownValue <= targetValue;
    }
  }
  if (finished) {
    shownValue = targetValue;
    value = targetValue;
    animating = false;
  }
}

void ProgressBarWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  const float cy = (rect.top + rect.bottom) / 2;
  const float w = rect.right - rect.left;
  const D2D1_COLOR_F track = theme::IsDark() ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f);
  r.FillRoundedRect(D2D1_RECT_F{rect.left, cy - 0.5f, rect.right, cy + 0.5f}, 0.5f, 0.5f, track);
  if (indeterminate) {
    // The tick is reduced to the period in integers first: after some hours of uptime a float
    // no longer holds it to the millisecond, and the sweep would stutter.
    const float phase = static_cast<float>(AnimationTickCount() % kSweepPeriodMs) / static_cast<float>(kSweepPeriodMs);
    const float seg = 0.4f * w;
    const float start = rect.left + phase * (w + seg) - seg;
    const float x0 = std::max(rect.left, start);
    const float x1 = std::min(rect.right, start + seg);
    if (x1 > x0) r.FillRoundedRect(D2D1_RECT_F{x0, cy - 1.5f, x1, cy + 1.5f}, 1.5f, 1.5f, theme::kAccent());
    return;
  }
  const float f = max > min ? (shownValue - min) / (max - min) : 0.0f;
  if (w * f > 0)
    r.FillRoundedRect(D2D1_RECT_F{rect.left, cy - 1.5f, rect.left + w * f, cy + 1.5f}, 1.5f, 1.5f, theme::kAccent());
}

D2D1_SIZE_F ProgressBarWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 200, height > 0 ? height : 20);
}

}  // namespace ui
