/*
 * Implements the radio button's selection, group exclusion and drawing. SetSelected stores the new
 * state, clears the group's other buttons when selecting, and restarts the animation.
 * UpdateAnimation then advances the linear `progress` through StepStateAnimation. OnDraw eases
 * that progress to choose between the accent circle with a white dot and the unset box. Pointer
 * hits count only from the left edge to the end of the label, not across the whole rectangle.
 */
#include "toolkit/widgets/radio_button.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/state_animation.h"
#include "toolkit/widgets/toggle.h"

namespace ui {

namespace {
constexpr float kRadius = 10;
}  // namespace

RadioButtonWidget::RadioButtonWidget(const std::wstring& label, const std::string& groupName)
    : text(label), group(groupName) {
  durationMs = 200;
  easing = kEaseCubicOut;
  focusable = true;
}

// weak_from_this gives null for a button not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<RadioButtonWidget> RadioButtonWidget::SetText(const std::wstring& value) {
  text = value;
  return std::static_pointer_cast<RadioButtonWidget>(weak_from_this().lock());
}

void RadioButtonWidget::SetSelected(bool value) {
  if (value == selected) return;
  selected = value;
  if (value) DeselectSiblings();
  animating = true;
  // A zero lastTick marks the next UpdateAnimation as the animation's first step.
  lastTick = 0;
}

void RadioButtonWidget::SetSelectedImmediate(bool value) {
  selected = value;
  // Progress jumps straight to its end, so the next draw already shows the final look.
  progress = value ? 1.0f : 0.0f;
  animating = false;
}

void RadioButtonWidget::DeselectSiblings() {
  if (!parent) return;
  for (auto& child : parent->Children()) {
    if (child.get() == this) continue;
    auto* other = dynamic_cast<RadioButtonWidget*>(child.get());
    // Cleared siblings jump to the unset look without animating and without any callback.
    if (other && other->group == group) other->SetSelectedImmediate(false);
  }
}

void RadioButtonWidget::UpdateAnimation() {
  StepStateAnimation(selected, AnimationTickCount(), durationMs, progress, lastTick, animating);
}

float RadioButtonWidget::ContentRight_() const {
  // Example: rect.left 0, padding.left 0 and a label 60 wide give 0 + 0 + 20 + 8 + 60 + 8 = 96, so
  // a release at x 96 misses.
  return rect.left + padding.left + 2 * kRadius + 8 + StateLabelWidth(text) + 8;
}

bool RadioButtonWidget::InHitArea(float x, float y) const {
  return x >= rect.left && x < ContentRight_() && y >= rect.top && y < rect.bottom;
}

void RadioButtonWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  const float cx = rect.left + 12;
  const float cy = (rect.top + rect.bottom) / 2;
  const D2D1_RECT_F circle{cx - kRadius, cy - kRadius, cx + kRadius, cy + kRadius};
  const float e = ToggleWidget::ApplyEasing(easing, progress);
  // An eased progress of 0.01 or less draws the unset box; above it, the filled circle.
  if (e > 0.01f) {
    r.FillRoundedRect(circle, kRadius, kRadius, hovered ? theme::kAccentHover() : theme::kAccent());
    // The dot's radius is the twice-eased progress times 5 while pressed, 7 while hovered, or 6
    // otherwise.
    const float dot = ToggleWidget::ApplyEasing(kEaseCubicOut, e) * (pressed ? 5.0f : hovered ? 7.0f : 6.0f);
    if (dot > 0.5f) r.FillRoundedRect(D2D1_RECT_F{cx - dot, cy - dot, cx + dot, cy + dot}, dot, dot, theme::white);
  } else {
    DrawUnsetBox(r, circle, kRadius, hovered);
  }
  DrawStateLabel(r, text, D2D1_RECT_F{cx + kRadius + 8, rect.top, rect.right, rect.bottom});
}

bool RadioButtonWidget::OnMouseMove(const MouseEvent& e) {
  hovered = InHitArea(e.x, e.y);
  return hovered;
}

bool RadioButtonWidget::OnMouseUp(const MouseEvent& e) {
  if (!InHitArea(e.x, e.y)) return false;
  SetSelected(true);
  // The call is unconditional: SetSelected returns early for an already selected button, but
  // onToggle still fires.
  if (onToggle) onToggle(true);
  return true;
}

D2D1_SIZE_F RadioButtonWidget::SizeHint() const {
  // The default width is the hit area's span without the padding: circle, gap, label, gap. The
  // default height is 32.
  return D2D1::SizeF(width > 0 ? width : 2 * kRadius + 8 + StateLabelWidth(text) + 8, height > 0 ? height : 32);
}

}  // namespace ui
