/*
 * Implements a collapsible section whose shown openness `progress` eases toward the expanded
 * state. SetExpanded flips the state and arms the animation. The window's timer then calls
 * UpdateAnimation, which steps progress by the time elapsed since the previous step, and lays the
 * tree out again. DoLayout stacks the visible children under the header and stores their total
 * height in contentHeight; DrawTree uses that height to clip the children to the opened part.
 * SizeHint scales the content part by progress, so the parent gives the section a growing or
 * shrinking slot.
 */
#include "toolkit/widgets/expander.h"

#include <cmath>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

constexpr float kGap = 4;
constexpr float kDefaultChildHeight = 24;
// Milliseconds; each step closes the share 1 - e^(-dt/30) of the remaining distance.
constexpr float kTimeConstantMs = 30;
constexpr float kChevronBox = 12;

float HeightHint(const Widget& c) {
  // An explicit height wins, then the child's hint, then 24 when both are zero or less.
  const float h = c.height > 0 ? c.height : c.SizeHint().height;
  return h > 0 ? h : kDefaultChildHeight;
}

}  // namespace

ExpanderWidget::ExpanderWidget(const std::wstring& headerText) : header(headerText) {}

ExpanderWidget::~ExpanderWidget() = default;

void ExpanderWidget::SetExpanded(bool value) {
  if (value == expanded) return;
  expanded = value;
  animating = true;
  // A zero tick makes the first step take dt 0 instead of the time since an earlier animation.
  lastTick = 0;
  if (onExpandedChanged) onExpandedChanged(expanded);
}

std::shared_ptr<ExpanderWidget> ExpanderWidget::SetExpandedImmediate(bool value) {
  expanded = value;
  progress = value ? 1.0f : 0.0f;
  animating = false;
  // Returns the widget itself as a shared pointer for chaining; the pointer is empty when no
  // shared_ptr owns the widget.
  return std::static_pointer_cast<ExpanderWidget>(weak_from_this().lock());
}

void ExpanderWidget::UpdateAnimation() {
  const float goal = expanded ? 1.0f : 0.0f;
  // With no animation running, progress snaps to the goal, so a state written directly still
  // shows.
  if (!animating) {
    progress = goal;
    return;
  }
  const uint64_t now = AnimationTickCount();
  if (lastTick == 0) lastTick = now;
  const float dt = static_cast<float>(now - lastTick);
  lastTick = now;
  // Within 0.001 of the goal progress snaps there and the animation stops, clearing `animating`
  // for the window's timer.
  if (std::fabs(goal - progress) < 0.001f) {
    progress = goal;
    animating = false;
  } else {
    // Example: from 0 toward 1, a 16 ms step gives about 0.41 and a 30 ms step about 0.63.
    progress += (goal - progress) * (1 - std::exp(-dt / kTimeConstantMs));
  }
}

void ExpanderWidget::DoLayout() {
  float sum = 0;
  int count = 0;
  for (auto& child : children) {
    if (!child->visible) continue;
    sum += HeightHint(*child);
    ++count;
  }
  // Example: three visible children of 24 give 72 + 2 * 4 = 80.
  contentHeight = sum + (count > 1 ? kGap * (count - 1) : 0);

  float y = rect.top + padding.top + headerHeight;
  const float x = rect.left + padding.left;
  const float aw = rect.right - rect.left - padding.left - padding.right;
  for (auto& child : children) {
    Widget& c = *child;
    if (!c.visible) continue;
    float w = aw;
    // An expanding child takes the full width. Otherwise a percent width wins over a fixed width,
    // and a child with neither still takes the full width.
    if (!c.expand) {
      if (c.percentWidth >= 0)
        w = c.percentWidth * aw / 100;
      else if (c.width > 0)
        w = c.width;
    }
    // Percent heights are measured against the content height scaled by progress, so they shrink
    // with the section. Other children keep their full height and are clipped instead.
    const float h = c.percentHeight >= 0 ? progress * contentHeight * c.percentHeight / 100 : HeightHint(c);
    c.rect = D2D1::RectF(x, y, x + w, y + h);
    c.DoLayout();
    y += h + kGap;
  }
}

D2D1_SIZE_F ExpanderWidget::SizeHint() const {
  float s = 0;
  for (auto& child : children)
    if (child->visible) s += HeightHint(*child) + kGap;
  return D2D1::SizeF(width > 0 ? width : 300, height > 0 ? height : headerHeight + progress * s);
}

// Empty: DrawTree draws the header and the children itself.
void ExpanderWidget::OnDraw(Renderer&) {}

void ExpanderWidget::DrawTree(Renderer& r) {
  if (!visible) return;
  const bool dark = theme::IsDark();
  const float bandBottom = rect.top + headerHeight;
  if (headerHovered)
    r.FillRect(D2D1::RectF(rect.left, rect.top, rect.right, bandBottom),
               dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.03f));
  DrawChevron(r);
  r.DrawTextW(header, D2D1::RectF(rect.left + 32, rect.top, rect.right - 8, bandBottom), theme::kBtnText(), 14,
              DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  r.DrawLine(rect.left, bandBottom, rect.right, bandBottom,
             dark ? theme::Rgba(255, 255, 255, 0.06f) : theme::Rgba(0, 0, 0, 0.04f), 1);

  // Below this threshold the section counts as closed and the children are not drawn.
  if (progress <= 0.001f) return;
  // The clip height grows with progress, uncovering the children from the top down.
  r.PushClip(D2D1::RectF(rect.left, bandBottom, rect.right,
                         bandBottom + progress * contentHeight + padding.top + padding.bottom));
  for (auto& child : children)
    if (child->visible) child->DrawTree(r);
  r.PopClip();
}

void ExpanderWidget::DrawChevron(Renderer& r) {
  const float cx = rect.left + 12 + kChevronBox / 2;
  const float cy = rect.top + (headerHeight - kChevronBox) / 2 + kChevronBox / 2;
  // 3.14159 rather than pi, in single precision, so the turned chevron lands where it always has.
  const float alpha = 3.14159f * (90 * progress) / 180;
  // At progress 0 the tip points right; at 1 it has turned 90 degrees and points down, since y
  // grows downward.
  const float ca = std::cos(alpha), sa = std::sin(alpha);
  auto rot = [&](float u, float v) { return D2D1::Point2F(cx + u * ca - v * sa, cy + u * sa + v * ca); };
  const D2D1_POINT_2F a = rot(-2.5f, -4), tip = rot(2.5f, 0), b = rot(-2.5f, 4);
  r.DrawLine(a.x, a.y, tip.x, tip.y, theme::kBtnText(), 1.5f);
  r.DrawLine(tip.x, tip.y, b.x, b.y, theme::kBtnText(), 1.5f);
}

bool ExpanderWidget::InHeader(float x, float y) const {
  return y >= rect.top && y < rect.top + headerHeight && x >= rect.left && x < rect.right;
}

bool ExpanderWidget::OnMouseDown(const MouseEvent& e) {
  // A press on the header is consumed; the toggle waits for the release.
  if (InHeader(e.x, e.y)) return true;
  // Children receive presses only while the section is more than half open.
  if (progress <= 0.5f) return false;
  for (auto& child : children)
    if (child->visible && child->Contains(e.x, e.y)) return child->OnMouseDown(e);
  return false;
}

bool ExpanderWidget::OnMouseMove(const MouseEvent& e) {
  headerHovered = InHeader(e.x, e.y);
  if (progress > 0.5f)
    for (auto& child : children)
      if (child->visible) child->OnMouseMove(e);
  return headerHovered || Contains(e.x, e.y);
}

bool ExpanderWidget::OnMouseUp(const MouseEvent& e) {
  // The release toggles whether or not the press began on the header.
  if (InHeader(e.x, e.y)) {
    Toggle();
    return true;
  }
  if (progress <= 0.5f) return false;
  for (auto& child : children)
    if (child->visible && child->Contains(e.x, e.y)) return child->OnMouseUp(e);
  return false;
}

}  // namespace ui
