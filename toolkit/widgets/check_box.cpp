/*
 * Draws a check box whose fill, check mark and hover colour follow an eased progress. SetChecked
 * only flags the animation, and UpdateAnimation advances `progress` through StepStateAnimation.
 * The hit test and size hint both use StateLabelWidth.
 */
#include "toolkit/widgets/check_box.h"

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/state_animation.h"
#include "toolkit/widgets/toggle.h"

namespace ui {

namespace {
constexpr float kBox = 20;
constexpr wchar_t kCheckMarkGlyph[] = L"\xE73E";
}  // namespace

CheckBoxWidget::CheckBoxWidget(const std::wstring& label) : text(label) {
  durationMs = 200;
  easing = kEaseCubicOut;
  focusable = true;
}

// weak_from_this gives null for a box not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<CheckBoxWidget> CheckBoxWidget::SetText(const std::wstring& value) {
  text = value;
  return std::static_pointer_cast<CheckBoxWidget>(weak_from_this().lock());
}

// Progress is left where it stands. `lastTick` is reset to its not-yet-stepped value of 0, so the
// next step treats the change as fresh.
void CheckBoxWidget::SetChecked(bool value) {
  if (value == checked) return;
  checked = value;
  animating = true;
  lastTick = 0;
}

void CheckBoxWidget::SetCheckedImmediate(bool value) {
  checked = value;
  progress = value ? 1.0f : 0.0f;
  animating = false;
}

void CheckBoxWidget::UpdateAnimation() {
  StepStateAnimation(checked, AnimationTickCount(), durationMs, progress, lastTick, animating);
}

float CheckBoxWidget::ContentRight_() const {
  return rect.left + padding.left + kBox + 8 + StateLabelWidth(text) + 8;
}

bool CheckBoxWidget::InHitArea(float x, float y) const {
  // The half-open test ignores clicks in the empty part of the rect to the right of the label.
  return x >= rect.left && x < ContentRight_() && y >= rect.top && y < rect.bottom;
}

void CheckBoxWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  const float cy = (rect.top + rect.bottom) / 2;
  const D2D1_RECT_F box{rect.left + 2, cy - kBox / 2, rect.left + 2 + kBox, cy + kBox / 2};
  const float e = ToggleWidget::ApplyEasing(easing, progress);
  const bool dark = theme::IsDark();
  // Below an eased value of 0.01 the unset box is drawn instead of a faint fill.
  if (e > 0.01f) {
    const D2D1_COLOR_F accent = hovered ? theme::kAccentHover() : theme::kAccent();
    const D2D1_COLOR_F base = dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.02f);
    r.FillRoundedRect(box, 4, 4, LerpColor(base, accent, e));
    if (e > 0.3f) {
      D2D1_COLOR_F mark = dark ? theme::Rgb(0, 0, 0) : theme::Rgb(255, 255, 255);
      // The mark fades in while the eased value goes from 0.3 to 0.7; e = 0.5 gives alpha 0.5. The
      // mark is black on the dark theme and white on the light one.
      mark.a = std::min(1.0f, (e - 0.3f) / 0.4f);
      r.DrawIcon(kCheckMarkGlyph, D2D1_RECT_F{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, mark, 12);
    }
  } else {
    DrawUnsetBox(r, box, 4, hovered);
  }
  // The label starts 28 DIPs after the box's left edge: the 20 DIP box plus an 8 DIP gap.
  DrawStateLabel(r, text, D2D1_RECT_F{box.left + 28, rect.top, rect.right, rect.bottom});
}

bool CheckBoxWidget::OnMouseMove(const MouseEvent& e) {
  hovered = InHitArea(e.x, e.y);
  return hovered;
}

bool CheckBoxWidget::OnMouseUp(const MouseEvent& e) {
  // The box toggles on any release inside, with no press required first. `onToggle` receives the
  // new state while the fill is still animating toward it.
  if (!InHitArea(e.x, e.y)) return false;
  SetChecked(!checked);
  if (onToggle) onToggle(checked);
  return true;
}

D2D1_SIZE_F CheckBoxWidget::SizeHint() const {
  // The default width is the box, the label and two 8 DIP gaps, without the padding that
  // ContentRight_ adds.
  return D2D1::SizeF(width > 0 ? width : kBox + 8 + StateLabelWidth(text) + 8, height > 0 ? height : 32);
}

}  // namespace ui
