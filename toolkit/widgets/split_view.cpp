/*
 * Implements the split view's pane animation, layout, drawing and pointer routing. SetPaneOpen
 * marks the animation as running. UpdateAnimation moves `progress` exponentially toward 0 or 1,
 * and CurrentPaneWidth turns progress into a width that DoLayout, OnDraw, DrawTree and the hit
 * tests all share. DrawTree paints the pane background, then the content, the scrim in overlay
 * modes, and last the pane clipped to its current width. Pointer events go to the pane when x is
 * within its current width, otherwise to the content.
 */
#include "toolkit/widgets/split_view.h"

#include <cmath>
#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

// Time constants of 40 ms to open and 20 ms to close. One 16 ms tick covers about 33% of the
// remaining distance when opening and about 55% when closing.
constexpr float kOpenTimeConstantMs = 0.2f * 200;
constexpr float kCloseTimeConstantMs = 0.2f * 100;

}  // namespace

SplitViewWidget::SplitViewWidget() { expand = true; }

SplitViewWidget::~SplitViewWidget() = default;

std::shared_ptr<SplitViewWidget> SplitViewWidget::Self() {
  return std::static_pointer_cast<SplitViewWidget>(weak_from_this().lock());
}

void SplitViewWidget::Replace(std::shared_ptr<Widget>& slot, std::shared_ptr<Widget> widget) {
  // Setting the widget already in the slot, or null into an empty slot, changes nothing.
  if (slot == widget) return;
  if (slot) RemoveChild(slot.get());
  slot = std::move(widget);
  if (slot) AddChild(slot);
  // Keep the pane last so that hit tests find an overlay pane before the content under it.
  if (pane && children.size() > 1 && children.back() != pane) {
    auto keep = pane;
    RemoveChild(keep.get());
    AddChild(keep);
  }
}

void SplitViewWidget::SetPane(std::shared_ptr<Widget> widget) { Replace(pane, std::move(widget)); }
void SplitViewWidget::SetContent(std::shared_ptr<Widget> widget) { Replace(content, std::move(widget)); }

std::shared_ptr<SplitViewWidget> SplitViewWidget::SetDisplayMode(SplitViewMode mode) {
  // A number outside the four modes means what any unknown markup word means.
  displayMode = (mode >= kSplitViewOverlay && mode <= kSplitViewCompactInline) ? mode : kSplitViewCompactInline;
  return Self();
}

std::shared_ptr<SplitViewWidget> SplitViewWidget::SetOpenPaneLength(float length) {
  openPaneLength = length;
  return Self();
}

std::shared_ptr<SplitViewWidget> SplitViewWidget::SetCompactPaneLength(float length) {
  compactPaneLength = length;
  return Self();
}

void SplitViewWidget::SetPaneOpen(bool open) {
  if (open == paneOpen) return;
  paneOpen = open;
  animating = true;
  // With lastTick at 0, the first step measures no elapsed time and only starts the clock.
  lastTick = 0;
  // The callback runs after the state is stored, so IsPaneOpen already returns the new state
  // inside it.
  if (onPaneChanged) onPaneChanged(paneOpen);
}

std::shared_ptr<SplitViewWidget> SplitViewWidget::SetPaneOpenImmediate(bool open) {
  paneOpen = open;
  progress = open ? 1.0f : 0.0f;
  animating = false;
  return Self();
}

float SplitViewWidget::CurrentPaneWidth() const {
  const float closed = IsCompactMode() ? compactPaneLength : 0;
  // Example: compact inline, 48 closed and 320 open, at progress 0.5 gives 48 + 272 * 0.5 = 184.
  return closed + (openPaneLength - closed) * progress;
}

void SplitViewWidget::UpdateAnimation() {
  const float goal = paneOpen ? 1.0f : 0.0f;
  if (!animating) {
    // Without a running animation, progress snaps to the goal, so it always agrees with paneOpen
    // after a step.
    progress = goal;
    return;
  }
  const uint64_t now = AnimationTickCount();
  if (lastTick == 0) lastTick = now;
  const float dt = static_cast<float>(now - lastTick);
  lastTick = now;
  if (std::fabs(goal - progress) < 0.001f) {
    progress = goal;
    animating = false;
    return;
  }
  const float tau = paneOpen ? kOpenTimeConstantMs : kCloseTimeConstantMs;
  progress += (goal - progress) * (1 - std::exp(-dt / tau));
  // The exponential never reaches its goal, so within 0.001 of it progress snaps to the goal and
  // the animation stops.
  if ((paneOpen && progress >= 0.999f) || (!paneOpen && progress <= 0.001f)) {
    progress = goal;
    animating = false;
  }
}

void SplitViewWidget::DoLayout() {
  const float pw = CurrentPaneWidth();
  float contentLeft = rect.left + pw;
  // Compact overlay keeps the content beside the compact strip at any openness. Overlay gives the
  // content the full width. The inline modes move the content with the pane's animated width.
  if (displayMode == kSplitViewCompactOverlay)
    contentLeft = rect.left + compactPaneLength;
  else if (displayMode == kSplitViewOverlay)
    contentLeft = rect.left;
  if (content) {
    content->rect = D2D1::RectF(contentLeft, rect.top, rect.right, rect.bottom);
    content->DoLayout();
  }
  if (pane) {
    // The pane always gets the current animated width; in the overlay modes this overlaps the
    // content.
    pane->rect = D2D1::RectF(rect.left, rect.top, rect.left + pw, rect.bottom);
    pane->DoLayout();
  }
}

D2D1_SIZE_F SplitViewWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 800, height > 0 ? height : 600);
}

void SplitViewWidget::OnDraw(Renderer& r) {
  const float pw = CurrentPaneWidth();
  // Nothing is painted while the pane is absent or has no width.
  if (pw <= 0 || !pane) return;
  const bool dark = theme::IsDark();
  r.FillRect(D2D1::RectF(rect.left, rect.top, rect.left + pw, rect.bottom),
             dark ? theme::Rgb(32, 32, 32) : theme::Rgb(243, 243, 243));
  r.DrawLine(rect.left + pw, rect.top, rect.left + pw, rect.bottom,
             dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(0, 0, 0, 0.06f), 1);
}

void SplitViewWidget::DrawTree(Renderer& r) {
  if (!visible) return;
  OnDraw(r);
  if (content) {
    content->DrawTree(r);
    content->DrawOverlays(r);
  }
  if (IsOverlayMode() && progress > 0.01f) {
    const float scrimLeft = rect.left + (displayMode == kSplitViewCompactOverlay ? compactPaneLength : 0);
    // The scrim darkens with openness, for example to alpha 0.15 at half open, and leaves the
    // compact strip uncovered.
    r.FillRect(D2D1::RectF(scrimLeft, rect.top, rect.right, rect.bottom), D2D1_COLOR_F{0, 0, 0, 0.3f * progress});
  }
  const float pw = CurrentPaneWidth();
  if (pane && pw > 0) {
    // The clip keeps the pane's drawing within its animated width while it slides.
    r.PushClip(D2D1::RectF(rect.left, rect.top, rect.left + pw, rect.bottom));
    pane->DrawTree(r);
    pane->DrawOverlays(r);
    r.PopClip();
  }
}

void SplitViewWidget::DrawOverlays(Renderer&) {}

bool SplitViewWidget::InPane(float x) const {
  return pane && x >= rect.left && x < rect.left + CurrentPaneWidth();
}

bool SplitViewWidget::OnMouseDown(const MouseEvent& e) {
  if (InPane(e.x)) return pane->OnMouseDown(e);
  // The light-dismiss press is consumed, so the content under the scrim never receives it.
  if (IsOverlayMode() && paneOpen && e.x >= rect.left + CurrentPaneWidth()) {
    SetPaneOpen(false);
    return true;
  }
  return content ? content->OnMouseDown(e) : false;
}

bool SplitViewWidget::OnMouseMove(const MouseEvent& e) {
  MouseEvent away;
  // An event at (-1, -1) goes to the side not under the pointer, so that side updates its hover
  // state as the pointer leaves it.
  away.x = -1;
  away.y = -1;
  if (InPane(e.x)) {
    if (content) content->OnMouseMove(away);
    return pane->OnMouseMove(e);
  }
  if (!content) return false;
  if (pane) pane->OnMouseMove(away);
  return content->OnMouseMove(e);
}

bool SplitViewWidget::OnMouseUp(const MouseEvent& e) {
  // A release goes wherever it lands, not necessarily to the side that received the press.
  if (InPane(e.x)) return pane->OnMouseUp(e);
  return content ? content->OnMouseUp(e) : false;
}

}  // namespace ui
