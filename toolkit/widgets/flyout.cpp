/*
 * Implements a popup that shows one content widget next to an anchor widget. Show records the
 * anchor weakly, opens, computes the popup rectangle and lays the content out inside it with
 * kPadding margins; later layouts recompute the rectangle while the anchor lives. ComputeRect
 * sizes the popup from the content's hint. It tries the preferred side, then the opposite side,
 * then shifts the preferred rectangle into the bounds; an out-of-range placement tries bottom,
 * top, right, then left. The popup draws in the overlay pass and routes mouse input to the content
 * itself, remembering the pressed widget so the release reaches it.
 */
#include "toolkit/widgets/flyout.h"

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// Touching an edge of the bounds still counts as fitting.
bool Fits(const D2D1_RECT_F& r, const D2D1_RECT_F& b) {
  return r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom;
}

// Keeps the size; a rectangle larger than the bounds ends on their left and top edges.
D2D1_RECT_F ShiftInto(D2D1_RECT_F r, const D2D1_RECT_F& b) {
  auto moveX = [&r](float dx) { r.left += dx, r.right += dx; };
  auto moveY = [&r](float dy) { r.top += dy, r.bottom += dy; };
  // Example: a 300-wide rectangle at 50 in bounds 0 to 200 first moves by -150 to span -100 to
  // 200, then by +100 to span 0 to 300.
  if (r.right > b.right) moveX(b.right - r.right);
  if (r.left < b.left) moveX(b.left - r.left);
  if (r.bottom > b.bottom) moveY(b.bottom - r.bottom);
  if (r.top < b.top) moveY(b.top - r.top);
  return r;
}

FlyoutPlacement Opposite(FlyoutPlacement p) {
  switch (p) {
    case kFlyoutTop: return kFlyoutBottom;
    case kFlyoutBottom: return kFlyoutTop;
    case kFlyoutLeft: return kFlyoutRight;
    // Right, and any other value, maps to left.
    default: return kFlyoutLeft;
  }
}

}  // namespace

FlyoutWidget::FlyoutWidget() {
  visible = false;
  width = 0;
  height = 0;
  // Out of its parent's flow, so opening the popup never moves the widgets beside it; the popup
  // places itself by its anchor.
  absolute = true;
}

FlyoutWidget::~FlyoutWidget() = default;

void FlyoutWidget::SetContent(std::shared_ptr<Widget> widget) {
  // The pressed widget belongs to the old content.
  pressedChild.reset();
  // The old content is removed only when it differs from the new one, and AddChild runs only when
  // the widget is not already a child, so setting the same content again changes nothing.
  if (content && content != widget) RemoveChild(content.get());
  content = std::move(widget);
  if (content && content->Parent() != this) AddChild(content);
}

std::shared_ptr<FlyoutWidget> FlyoutWidget::SetPlacement(FlyoutPlacement value) {
  placement = value;
  // Returns the widget itself for chaining; the pointer is empty when no shared_ptr owns the
  // widget.
  return std::static_pointer_cast<FlyoutWidget>(weak_from_this().lock());
}

void FlyoutWidget::Show(Widget* anchorWidget) {
  // A weak reference does not keep the anchor alive. A null anchor leaves it empty, and
  // ComputeRect then gives a zero rectangle.
  anchor = anchorWidget ? anchorWidget->weak_from_this() : std::weak_ptr<Widget>();
  open = true;
  visible = true;
  popupRect = ComputeRect();
  DoLayout();
}

void FlyoutWidget::Hide() {
  open = false;
  visible = false;
  anchor.reset();
  // Runs last, after the popup is closed and the anchor released.
  if (onClosed) {
    const auto closed = onClosed;  // the handler may replace onClosed
    closed();
  }
}

D2D1_RECT_F FlyoutWidget::ComputeRect() const {
  const std::shared_ptr<Widget> held = anchor.lock();
  if (!held || !content) return D2D1::RectF(0, 0, 0, 0);
  const D2D1_SIZE_F hint = content->SizeHint();
  // At least 100 by 40 inside, plus the padding on each side.
  const float w = std::max(hint.width, 100.0f) + 2 * kPadding;
  const float h = std::max(hint.height, 40.0f) + 2 * kPadding;
  const float g = kGap;
  const D2D1_RECT_F a = held->rect;
  const float cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;

  // Bounds are the root widget's rectangle when the popup has a parent, else the viewport.
  D2D1_RECT_F bounds = Viewport();
  if (const Widget* top = Parent()) {
    while (top->Parent()) top = top->Parent();
    bounds = top->rect;
  }

  auto candidate = [&](FlyoutPlacement side) {
    switch (side) {
      // Each candidate is centred on the anchor along the other axis and kept kGap away from it.
      case kFlyoutTop: return D2D1::RectF(cx - w / 2, a.top - g - h, cx + w / 2, a.top - g);
      case kFlyoutBottom: return D2D1::RectF(cx - w / 2, a.bottom + g, cx + w / 2, a.bottom + g + h);
      case kFlyoutLeft: return D2D1::RectF(a.left - g - w, cy - h / 2, a.left - g, cy + h / 2);
      default: return D2D1::RectF(a.right + g, cy - h / 2, a.right + g + w, cy + h / 2);
    }
  };

  // A value outside the four sides means automatic placement.
  if (placement < kFlyoutTop || placement > kFlyoutRight) {
    for (FlyoutPlacement side : {kFlyoutBottom, kFlyoutTop, kFlyoutRight, kFlyoutLeft}) {
      const D2D1_RECT_F r = candidate(side);
      if (Fits(r, bounds)) return r;
    }
    return ShiftInto(candidate(kFlyoutBottom), bounds);
  }
  const D2D1_RECT_F preferred = candidate(placement);
  if (Fits(preferred, bounds)) return preferred;
  const D2D1_RECT_F opposite = candidate(Opposite(placement));
  if (Fits(opposite, bounds)) return opposite;
  // Neither side fits, so the preferred side is kept and only shifted.
  return ShiftInto(preferred, bounds);
}

void FlyoutWidget::DoLayout() {
  if (!open || !content) return;
  // An anchor that has gone leaves the popup where it last was.
  if (!anchor.expired()) popupRect = ComputeRect();
  // The content fills the popup less kPadding on every side.
  content->rect = D2D1::RectF(popupRect.left + kPadding, popupRect.top + kPadding, popupRect.right - kPadding,
                              popupRect.bottom - kPadding);
  content->DoLayout();
}

void FlyoutWidget::OnDraw(Renderer&) {}

void FlyoutWidget::OnDrawOverlay(Renderer& r) {
  if (!open || !content) return;
  const bool dark = theme::IsDark();
  // The shadow is the popup rectangle offset 2 DIPs right and down, drawn first so the popup
  // covers most of it.
  const D2D1_RECT_F shadow = D2D1::RectF(popupRect.left + 2, popupRect.top + 2, popupRect.right + 2, popupRect.bottom + 2);
  r.FillRoundedRect(shadow, 8, 8, theme::Rgba(0, 0, 0, dark ? 0.4f : 0.15f));
  r.FillRoundedRect(popupRect, 8, 8, dark ? theme::Rgb(43, 43, 43) : D2D1_COLOR_F{1, 1, 1, 1});
  r.DrawRoundedRect(popupRect, 8, 8, dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(0, 0, 0, 0.06f), 0.5f);
  r.PushClip(popupRect);
  content->DrawTree(r);
  r.PopClip();
}

bool FlyoutWidget::InPopup(float x, float y) const {
  // Edges are included, matching Fits.
  return x >= popupRect.left && x <= popupRect.right && y >= popupRect.top && y <= popupRect.bottom;
}

bool FlyoutWidget::OnMouseDown(const MouseEvent& e) {
  if (!open) return false;
  // A press outside hides the popup and is still consumed.
  if (!InPopup(e.x, e.y)) {
    Hide();
    return true;
  }
  if (content) {
    if (Widget* w = content->HitTest(e.x, e.y)) {
      // The widget is marked pressed before its own handler runs; the mark is cleared on the
      // release.
      w->pressed = true;
      pressedChild = w->weak_from_this();
      w->OnMouseDown(e);
    }
  }
  return true;
}

bool FlyoutWidget::OnMouseMove(const MouseEvent& e) {
  // Moves outside the popup are not claimed.
  if (!open || !InPopup(e.x, e.y)) return false;
  if (!content) return true;
  if (Widget* w = content->HitTest(e.x, e.y)) w->OnMouseMove(e);
  return true;
}

bool FlyoutWidget::OnMouseUp(const MouseEvent& e) {
  if (!open || !InPopup(e.x, e.y)) return false;
  // Held for the release: its click handler may replace the content, and the widget must live
  // until its pressed state is cleared. One that has gone since the press is passed over.
  const std::shared_ptr<Widget> w = pressedChild.lock();
  pressedChild.reset();
  if (w) {
    w->OnMouseUp(e);
    w->pressed = false;
  } else if (content) {
    // With no remembered pressed widget, the release goes to whatever lies under the point.
    if (Widget* hit = content->HitTest(e.x, e.y)) hit->OnMouseUp(e);
  }
  return true;
}

// Zero because the popup sits outside its parent's flow and places itself.
D2D1_SIZE_F FlyoutWidget::SizeHint() const { return D2D1::SizeF(0, 0); }

}  // namespace ui
