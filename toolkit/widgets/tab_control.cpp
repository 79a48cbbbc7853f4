/*
 * Keeps a list of tabs whose contents are also children, with exactly one content made visible by
 * index. Presses on the header strip switch the active tab and lay out the content area; hovering
 * marks a header. Drawing paints the strip and its headers, then draws the children clipped to the
 * content area. DoLayout gives every content the same area and re-applies visibility from
 * `activeIndex`.
 */
#include "toolkit/widgets/tab_control.h"

#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

TabControlWidget::TabControlWidget() = default;
TabControlWidget::~TabControlWidget() = default;

void TabControlWidget::AddTab(const std::wstring& title, std::shared_ptr<Widget> content) {
  if (content) {
    // Hidden until chosen, so a newly added page never shows over the active one.
    content->visible = false;
    AddChild(content);
  }
  tabs.push_back(Tab{title, std::move(content)});
  // Re-applies the current index so the new content's visibility matches it. With the default
  // index 0, the first tab added is the one shown.
  SetActiveIndex(activeIndex);
}

void TabControlWidget::SetActiveIndex(int index) {
  activeIndex = index;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].content) tabs[i].content->visible = static_cast<int>(i) == index;
}

int TabControlWidget::TabHitTest(float x, float y) const {
  // The strip is half-open: its top row belongs to the headers, and the row at top + headerHeight
  // belongs to the content.
  if (!(y >= rect.top && y < rect.top + headerHeight)) return -1;
  // Truncation alone would give the first header to points up to a header's width left of the
  // widget; those lie outside every header.
  if (!(x >= rect.left)) return -1;
  // Example: a point 250 DIPs right of the left edge gives column 250 / 120 = 2.08, header 2, if
  // there are at least three tabs.
  const float column = (x - rect.left) / kTabWidth;
  // Written as a negation, so a NaN column is rejected as well.
  if (!(column < static_cast<float>(tabs.size()))) return -1;
  return static_cast<int>(column);
}

D2D_RECT_F TabControlWidget::ContentRect() const {
  return D2D1::RectF(rect.left, rect.top + headerHeight, rect.right, rect.bottom);
}

bool TabControlWidget::OnMouseMove(const MouseEvent& e) {
  const bool inside = Contains(e.x, e.y);
  // The hovered header is -1 when the pointer is off the widget or off every header.
  hoverTab = inside ? TabHitTest(e.x, e.y) : -1;
  hovered = inside;
  return inside;
}

bool TabControlWidget::OnMouseDown(const MouseEvent& e) {
  const int i = TabHitTest(e.x, e.y);
  // A press outside the headers, or on the tab already active, is reported as not handled.
  if (i < 0 || i == activeIndex) return false;
  SetActiveIndex(i);
  // SetActiveIndex does no layout, so the newly shown page is laid out here.
  DoLayout();
  return true;
}

D2D1_SIZE_F TabControlWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 400, height > 0 ? height : 300);
}

void TabControlWidget::DoLayout() {
  const D2D_RECT_F area = ContentRect();
  for (size_t i = 0; i < tabs.size(); ++i) {
    Widget* content = tabs[i].content.get();
    if (!content) continue;
    const bool active = static_cast<int>(i) == activeIndex;
    // Visibility is re-applied from `activeIndex` on each layout, overriding any change made to a
    // content's flag elsewhere.
    content->visible = active;
    content->rect = area;
    // Every content gets the content area, but only the active one lays out its own children.
    if (active) content->DoLayout();
  }
}

void TabControlWidget::OnDraw(Renderer& r) {
  const float stripBottom = rect.top + headerHeight;
  // The content fill, strip, divider and then headers are drawn in order, so the headers cover the
  // divider where they meet it.
  r.FillRect(ContentRect(), theme::kContentBg());
  r.FillRect(D2D1::RectF(rect.left, rect.top, rect.right, stripBottom), theme::kToolbarBg());
  r.DrawLine(rect.left, stripBottom, rect.right, stripBottom, theme::kDivider(), 1);
  for (size_t i = 0; i < tabs.size(); ++i) {
    const int index = static_cast<int>(i);
    const float left = rect.left + kTabWidth * static_cast<float>(i);
    const D2D1_RECT_F header = D2D1::RectF(left, rect.top, left + kTabWidth, stripBottom);
    const bool active = index == activeIndex;
    if (active) {
      r.FillRect(header, theme::kContentBg());
      r.DrawLine(header.left, header.bottom - 2, header.right, header.bottom - 2, theme::kAccent(), 2);
    } else if (index == hoverTab) {
      r.FillRect(header, theme::kBtnHover());
    }
    r.DrawTextW(tabs[i].title, header, active ? theme::kTitleBarText() : theme::kSidebarText(), 14,
                DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  }
}

// Unlike the base, no opacity layer and no focus ring.
void TabControlWidget::DrawTree(Renderer& r) {
  if (!visible) return;
  OnDraw(r);
  // Children are clipped to the content area, so no page can paint over the header strip.
  r.PushClip(ContentRect());
  for (auto& child : children) child->DrawTree(r);
  r.PopClip();
}

}  // namespace ui
