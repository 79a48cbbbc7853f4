/*
 * Lays out the first two children on either side of a bar, draws that bar, and moves it with the
 * mouse by rewriting `ratio`. OnMouseDown takes a press on the bar and records where it was
 * grabbed. Each later OnMouseMove turns the pointer position back into a ratio and lays the panes
 * out again. OnMouseUp ends the drag. DoLayout alone applies the panes' own minimum and maximum
 * sizes to the first pane's size; the bar's drawn position and its hit area come from `ratio`
 * through BarStart.
 */
#include "toolkit/widgets/splitter.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// The range SetRatio and dragging keep `ratio` in, so neither pane's share reaches zero from the
// ratio alone.
constexpr float kMinRatio = 0.05f;
constexpr float kMaxRatio = 0.95f;

// Lower bound first: when the bounds cross, the upper one wins.
float ClampLowFirst(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

SplitterWidget::SplitterWidget(bool isVertical) : vertical(isVertical) {}

SplitterWidget::~SplitterWidget() = default;

std::shared_ptr<SplitterWidget> SplitterWidget::SetRatio(float value) {
  ratio = ClampLowFirst(value, kMinRatio, kMaxRatio);
  return std::static_pointer_cast<SplitterWidget>(weak_from_this().lock());
}

float SplitterWidget::AxisStart() const { return vertical ? ContentTop() : ContentLeft(); }
float SplitterWidget::AxisExtent() const { return vertical ? ContentHeight() : ContentWidth(); }
// The bar takes `thickness` out of the extent, so ratio 0.3 in a 405 DIP box with a 5 DIP bar puts
// the bar 0.3 x 400 = 120 DIPs past the content start.
float SplitterWidget::BarStart() const { return AxisStart() + ratio * (AxisExtent() - thickness); }

void SplitterWidget::DoLayout() {
  if (children.size() < 2) {
    Widget::DoLayout();
    return;
  }
  Widget& c0 = *children[0];
  Widget& c1 = *children[1];
  if (!c0.visible && !c1.visible) return;
  const float L = ContentLeft(), T = ContentTop(), W = ContentWidth(), H = ContentHeight();
  const float avail = AxisExtent() - thickness;
  // Example: avail 400 and ratio 0.3 give 120; a first-pane minimum of 150 raises that to 150. A
  // second-pane minimum of 300 caps it at 100, and since the cap wins over the minimum the result
  // is 100.
  float a = ClampLowFirst(ratio * avail, MinOf(c0), std::min(MaxOf(c0), avail - MinOf(c1)));
  // Panes whose limits do not fit, or a box no larger than the bar, would otherwise give the first
  // pane a negative size or push the second past the box.
  a = std::min(std::max(a, 0.0f), std::max(avail, 0.0f));
  if (vertical) {
    c0.rect = D2D1::RectF(L, T, L + W, T + a);
    c1.rect = D2D1::RectF(L, T + a + thickness, L + W, T + H);
  } else {
    c0.rect = D2D1::RectF(L, T, L + a, T + H);
    c1.rect = D2D1::RectF(L + a + thickness, T, L + W, T + H);
  }
  c0.DoLayout();
  c1.DoLayout();
}

void SplitterWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  if (children.size() < 2) return;
  const float b = BarStart();
  const D2D_RECT_F bar = vertical ? D2D1::RectF(ContentLeft(), b, ContentRight(), b + thickness)
                                  : D2D1::RectF(b, ContentTop(), b + thickness, ContentBottom());
  r.FillRect(bar, dragging ? theme::kAccent() : theme::kDivider());
}

bool SplitterWidget::OnMouseDown(const MouseEvent& e) {
  if (children.size() <= 1) return false;
  const float p = Along(e), b = BarStart();
  // A press counts only on the bar itself, both edges included.
  if (p < b || p > b + thickness) return false;
  dragging = true;
  // Keeps the grab point inside the bar, so the bar does not jump to the pointer when the drag
  // starts.
  dragOffset = p - b;
  return true;
}

bool SplitterWidget::OnMouseMove(const MouseEvent& e) {
  const float p = Along(e);
  if (!dragging) {
    if (children.size() <= 1) return false;
    const float b = BarStart(), q = Across(e);
    const float qLo = vertical ? ContentLeft() : ContentTop();
    const float qHi = vertical ? ContentRight() : ContentBottom();
    if (p < b || p > b + thickness || q < qLo || q > qHi) return false;
    // The cursor arrows point along the axis the bar moves on.
    SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
    return true;
  }
  const float avail = AxisExtent() - thickness;
  // A splitter no larger than its bar has nothing to share out; the ratio stays as it is.
  if (avail > 0) {
    float lo = kMinRatio, hi = kMaxRatio;
    if (children.size() > 1) {
      // The panes' minimums become ratio bounds. With avail 400 and a first-pane minimum of 100,
      // lo is 0.25.
      lo = std::max(kMinRatio, MinOf(*children[0]) / avail);
      hi = std::min(kMaxRatio, (avail - MinOf(*children[1])) / avail);
    }
    // Example: pointer at 250, grabbed 2 DIPs into the bar, content start 0, avail 400: (250 - 2 -
    // 0) / 400 = 0.62 before clamping.
    const float value = ClampLowFirst((p - dragOffset - AxisStart()) / avail, lo, hi);
    // When a large second-pane minimum pushes hi below 0.05, the first clamp yields hi, and this
    // clamp lifts it back to 0.05.
    ratio = ClampLowFirst(value, kMinRatio, kMaxRatio);
  }
  // The panes are laid out again right away, so they follow the pointer during the drag.
  DoLayout();
  return true;
}

bool SplitterWidget::OnMouseUp(const MouseEvent&) {
  // A release without a drag from this splitter is not taken.
  if (!dragging) return false;
  dragging = false;
  return true;
}

}  // namespace ui
