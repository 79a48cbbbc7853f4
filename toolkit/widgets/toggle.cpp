/*
 * Implements the on/off switch. SetOn starts an animation that UpdateAnimation advances. OnDraw
 * eases the linear progress, then blends the track and knob colours and slides the knob by that
 * eased value. The mouse handlers flip the state only while the pointer is over the track or its
 * label.
 */
#include "toolkit/widgets/toggle.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/state_animation.h"

namespace ui {

namespace {
constexpr float kTrackWidth = 40;
constexpr float kTrackHeight = 20;
}  // namespace

ToggleWidget::ToggleWidget(const std::wstring& label) : text(label) {
  durationMs = 200;
  easing = kEaseCubicOut;
  focusable = true;
  // Colours are read from the theme once, here; UpdateCachedColors later replaces them with fixed
  // per-mode values.
  trackOffColor = theme::kInputBorder();
  trackOnColor = theme::kAccent();
  knobOffColor = theme::kBtnText();
  knobOnColor = theme::white;
}

// weak_from_this gives null for a toggle not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<ToggleWidget> ToggleWidget::SetText(const std::wstring& value) {
  text = value;
  return std::static_pointer_cast<ToggleWidget>(weak_from_this().lock());
}

void ToggleWidget::SetOn(bool value) {
  if (value == on) return;
  on = value;
  // Progress is left where it stands, so a reversal mid-way runs back from the current knob
  // position; resetting lastTick makes the next step the animation's first.
  animating = true;
  lastTick = 0;
}

void ToggleWidget::SetOnImmediate(bool value) {
  on = value;
  progress = value ? 1.0f : 0.0f;
  animating = false;
}

void ToggleWidget::UpdateAnimation() {
  StepStateAnimation(on, AnimationTickCount(), durationMs, progress, lastTick, animating);
}

void ToggleWidget::UpdateCachedColors() {
  const bool dark = theme::IsDark();
  trackOffColor = dark ? theme::Rgb(50, 50, 50) : theme::Rgb(253, 253, 253);
  trackOnColor = theme::kAccent();
  knobOffColor = dark ? theme::Rgb(208, 208, 208) : theme::Rgb(93, 93, 93);
  knobOnColor = dark ? theme::black : theme::white;
}

// An 8 DIP gap plus the measured label; an empty label takes no room at all.
float ToggleWidget::LabelPart() const { return text.empty() ? 0.0f : 8 + StateLabelWidth(text); }

// With rect.left 0, no padding and a 50 DIP label: 0 + 40 + 58 + 4 = 102.
float ToggleWidget::ContentRight_() const { return rect.left + padding.left + kTrackWidth + LabelPart() + 4; }

bool ToggleWidget::InHitArea(float x, float y) const {
  // Starts at rect.left, not the content left, and stops at ContentRight_, so free space to the
  // right of the label does not toggle.
  return x >= rect.left && x < ContentRight_() && y >= rect.top && y < rect.bottom;
}

void ToggleWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  const float cy = (rect.top + rect.bottom) / 2;
  const float left = rect.left + 2;
  const D2D1_RECT_F track{left, cy - kTrackHeight / 2, left + kTrackWidth, cy + kTrackHeight / 2};
  const float e = ApplyEasing(easing, progress);
  r.FillRoundedRect(track, 10, 10, LerpColor(trackOffColor, trackOnColor, e));
  // The outline fades out as the eased progress rises and is skipped once the switch is nearly on.
  if (e < 0.99f) {
    D2D1_COLOR_F outline = theme::IsDark() ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f);
    outline.a *= 1 - e;
    r.DrawRoundedRect(track, 10, 10, outline, 1.0f);
  }
  // The knob centre travels from left + 10 to left + 30; at e = 0.5 it sits at left + 20.
  const float knobX = (left + 10) + ((left + 30) - (left + 10)) * e;
  r.FillRoundedRect(D2D1_RECT_F{knobX - 6, cy - 6, knobX + 6, cy + 6}, 7, 7, LerpColor(knobOffColor, knobOnColor, e));
  if (!text.empty()) DrawStateLabel(r, text, D2D1_RECT_F{left + kTrackWidth + 10, rect.top, rect.right, rect.bottom});
}

bool ToggleWidget::OnMouseMove(const MouseEvent& e) {
  hovered = InHitArea(e.x, e.y);
  return hovered;
}

bool ToggleWidget::OnMouseUp(const MouseEvent& e) {
  if (!InHitArea(e.x, e.y)) return false;
  // SetOn runs first, so `onToggle` receives the new state.
  SetOn(!on);
  if (onToggle) onToggle(on);
  return true;
}

D2D1_SIZE_F ToggleWidget::SizeHint() const {
  // With a 50 DIP label the default size is 58 + 40 + 4 = 102 by 26.
  return D2D1::SizeF(width > 0 ? width : LabelPart() + kTrackWidth + 4, height > 0 ? height : 26);
}

}  // namespace ui
