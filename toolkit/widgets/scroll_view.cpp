/*
 * Implements scrolling for a single content widget. Layout runs in two passes: first unscrolled,
 * to measure how far the visible descendants reach, then shifted up by scrollY. Wheel, strip
 * presses and thumb drags all change scrollY, clamp it, and lay out again at once. The thumb's
 * size and place are recomputed from contentHeight, the visible height and scrollY each time they
 * are needed. DrawTree draws the content clipped to the view and the thumb over it.
 */
#include "toolkit/widgets/scroll_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

ScrollViewWidget::ScrollViewWidget() = default;
ScrollViewWidget::~ScrollViewWidget() = default;

void ScrollViewWidget::SetContent(std::shared_ptr<Widget> widget) {
  while (!children.empty()) RemoveChild(children.back().get());
  content = std::move(widget);
  if (content) AddChild(content);
}

void ScrollViewWidget::SetScrollY(float value) {
  scrollY = value;
  ClampScroll();
}

// The lower bound is taken first, so a NaN offset (from a NaN wheel delta, say) becomes 0.
void ScrollViewWidget::ClampScroll() {
  // Example: content 500 high in a 200 high view can scroll at most 300; shorter content gives 0.
  const float maxScroll = std::max(0.0f, contentHeight - VisibleHeight());
  scrollY = std::min(std::max(0.0f, scrollY), maxScroll);
}

D2D_RECT_F ScrollViewWidget::ThumbRect() const {
  if (!NeedsScrollbar()) return D2D1::RectF(0, 0, 0, 0);
  const float visible = VisibleHeight();
  // Example: visible 200, content 800 gives 200 * 0.25 = 50; the thumb is never shorter than 20.
  const float thumbH = std::max(20.0f, visible * (visible / contentHeight));
  const float range = contentHeight - visible;
  const float pos = range > 0 ? scrollY / range : 0;
  // Example: visible 200, thumb 50, content 800, scrollY 300 of range 600 gives pos 0.5, so the
  // top is 75 below rect.top.
  const float thumbTop = (visible - thumbH) * pos + rect.top;
  const float w = ThumbWidth();
  return D2D1::RectF(rect.right - w - 2, thumbTop, rect.right - 2, thumbTop + thumbH);
}

// Only the rect bottoms of the content's visible descendants count: not the content's own rect,
// nor margins or padding. A hidden widget hides its whole subtree.
float ScrollViewWidget::MeasureBottom() const {
  // Starting from the view's top means content with no visible descendants measures zero height.
  float maxBottom = rect.top;
  std::vector<const Widget*> pending;
  // Children are pushed in reverse so the stack pops them in order, giving a depth-first walk.
  for (auto it = content->Children().rbegin(); it != content->Children().rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    const Widget* w = pending.back();
    pending.pop_back();
    if (!w || !w->visible) continue;
    maxBottom = std::max(maxBottom, w->rect.bottom);
    for (auto it = w->Children().rbegin(); it != w->Children().rend(); ++it) pending.push_back(it->get());
  }
  return maxBottom;
}

void ScrollViewWidget::DoLayout() {
  if (!content) return;
  const float width = rect.right - rect.left;
  const float visible = VisibleHeight();
  const D2D1_SIZE_F hint = content->SizeHint();
  // The first pass lays the content out unscrolled, at least as tall as the view, so its
  // descendants' bottoms can be measured.
  content->rect = D2D1::RectF(rect.left, rect.top, rect.left + width, rect.top + std::max(hint.height, visible));
  content->DoLayout();
  // The measured bottom is made relative to the view's top and is never less than the visible
  // height.
  contentHeight = std::max(MeasureBottom() - rect.top, visible);
  ClampScroll();
  const float top = rect.top - scrollY;
  // The second pass moves the content up by the clamped offset and sizes it to the measured
  // height.
  content->rect = D2D1::RectF(rect.left, top, rect.left + width, top + contentHeight);
  content->DoLayout();
}

bool ScrollViewWidget::OnMouseWheel(const MouseEvent& e) {
  if (!Contains(e.x, e.y) || !NeedsScrollbar()) return false;
  // A wheel delta of +120 lowers scrollY by 36, moving the view toward the top.
  scrollY -= 0.3f * e.wheelDelta;
  ClampScroll();
  DoLayout();
  return true;
}

bool ScrollViewWidget::OnMouseDown(const MouseEvent& e) {
  if (!NeedsScrollbar() || !InStrip(e.x)) return false;
  thumbDragging = true;
  dragStartY = e.y;
  const D2D_RECT_F thumb = ThumbRect();
  const float thumbH = thumb.bottom - thumb.top;
  const float visible = VisibleHeight();
  // A press on the strip outside the thumb centres the thumb on the pointer. Example: top 0,
  // visible 200, thumb 50, content 800, press at y 125 gives (125 - 25) / 150 * 600 = 400.
  if (visible - thumbH > 0 && (e.y < thumb.top || e.y > thumb.bottom)) {
    scrollY = (e.y - thumbH / 2 - rect.top) / (visible - thumbH) * (contentHeight - visible);
    ClampScroll();
    DoLayout();
  }
  // The start offset is taken after any jump, so the drag continues from the new place.
  dragStartScroll = scrollY;
  return true;
}

bool ScrollViewWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  if (!thumbDragging) {
    thumbHover = NeedsScrollbar() && hovered && InStrip(e.x);
    return hovered;
  }
  const float visible = VisibleHeight();
  // The same thumb height as ThumbRect, visible squared over content height, at least 20.
  const float thumbH = std::max(20.0f, visible * visible / contentHeight);
  const float track = visible - thumbH;
  if (track <= 0) return true;
  // Pointer travel is scaled by the scroll range over the track. Example: 600 / 150 = 4, so a 10
  // DIP drag scrolls 40.
  scrollY = (contentHeight - visible) / track * (e.y - dragStartY) + dragStartScroll;
  ClampScroll();
  DoLayout();
  return true;
}

bool ScrollViewWidget::OnMouseUp(const MouseEvent&) {
  // A release is consumed only when it ends a thumb drag.
  if (!thumbDragging) return false;
  thumbDragging = false;
  return true;
}

void ScrollViewWidget::OnDraw(Renderer& r) { Widget::OnDraw(r); }

void ScrollViewWidget::DrawThumb(Renderer& r) {
  if (!NeedsScrollbar()) return;
  const float w = ThumbWidth();
  D2D1_COLOR_F c;
  if (thumbDragging)
    c = theme::kAccent();
  else if (thumbHover)
    c = theme::IsDark() ? theme::Rgba(255, 255, 255, 0.55f) : theme::Rgba(0, 0, 0, 0.45f);
  else
    c = theme::IsDark() ? theme::Rgba(255, 255, 255, 0.38f) : theme::Rgba(0, 0, 0, 0.28f);
  r.FillRoundedRect(ThumbRect(), w / 2, w / 2, c);
}

// The thumb is drawn after the content, so content that fills the right edge opaquely cannot hide
// it. Unlike the base, no opacity layer and no focus ring.
void ScrollViewWidget::DrawTree(Renderer& r) {
  if (!visible) return;
  OnDraw(r);
  r.PushClip(rect);
  if (content) content->DrawTree(r);
  r.PopClip();
  DrawThumb(r);
}

}  // namespace ui
