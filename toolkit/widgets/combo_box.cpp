/*
 * Implements a drop-down selector. The box draws the selected text and a chevron, a press on the
 * box sets `open`, and while open the list is drawn in the overlay pass at DropdownRect.
 * DropdownRect is recomputed from the box rectangle and Viewport on every call, so ListRowAt,
 * PreviewPress and the overlay draw all agree on where the rows are. Pointer moves keep
 * `hoverIndex` on the row under the pointer. A release over a row, or a press on a row through
 * PreviewPress, stores the index, closes the list and then calls onSelectionChanged.
 */
#include "toolkit/widgets/combo_box.h"

#include <algorithm>
#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// Chooses by the theme at each call, so a theme switch shows on the next draw with no stored
// colours.
D2D1_COLOR_F LightDark(const D2D1_COLOR_F& light, const D2D1_COLOR_F& dark) { return theme::IsDark() ? dark : light; }

}  // namespace

ComboBoxWidget::ComboBoxWidget(std::vector<std::wstring> itemTexts) : items(std::move(itemTexts)) {
  // Focusable so the window can route keys to it; a focused open box is closed on Escape.
  focusable = true;
}

ComboBoxWidget::~ComboBoxWidget() = default;

void ComboBoxWidget::SetSelectedIndex(int index) {
  // Negative or too-large values leave the selection as it was, and unlike Pick no callback runs.
  if (index >= 0 && static_cast<size_t>(index) < items.size()) selectedIndex = index;
}

const std::wstring& ComboBoxWidget::SelectedText() const {
  // A function-local static gives a reference that stays valid when nothing is selected, where a
  // temporary would dangle.
  static const std::wstring empty;
  return HasSelection() ? items[static_cast<size_t>(selectedIndex)] : empty;
}

void ComboBoxWidget::Close() {
  open = false;
  hoverIndex = -1;
}

D2D_RECT_F ComboBoxWidget::DropdownRect() const {
  const D2D1_RECT_F vp = Viewport();
  // Example: three rows at 28 give listH 84. For a box spanning 100 to 132 in a viewport from 0 to
  // 200, below needs 134 + 84 = 218 > 200, so it fails. Above, 98 - 84 = 14 >= 0, so the list goes
  // from 14 to 98.
  const float listH = static_cast<float>(items.size()) * itemHeight;
  const float belowTop = rect.bottom + 2;
  if (vp.bottom >= belowTop + listH) return D2D1::RectF(rect.left, belowTop, rect.right, belowTop + listH);
  const float aboveBottom = rect.top - 2;
  if (aboveBottom - listH >= vp.top) return D2D1::RectF(rect.left, aboveBottom - listH, rect.right, aboveBottom);
  // Neither side fits, so the list goes below with its bottom clamped to the viewport. Later rows
  // then fall outside the rectangle and can be neither hit nor drawn.
  return D2D1::RectF(rect.left, belowTop, rect.right, std::min(belowTop + listH, vp.bottom));
}

int ComboBoxWidget::ListRowAt(float x, float y) const {
  const D2D_RECT_F list = DropdownRect();
  if (!(x >= list.left && x < list.right && y >= list.top && y < list.bottom)) return -1;
  // Rows start at list.top, each itemHeight tall: y 70 in a list whose top is 14 gives 56 / 28 =
  // row 2.
  const int row = static_cast<int>((y - list.top) / itemHeight);
  return row >= 0 && static_cast<size_t>(row) < items.size() ? row : -1;
}

void ComboBoxWidget::Pick(int index) {
  selectedIndex = index;
  if (onSelectionChanged) onSelectionChanged(index);
}

// The window calls this before normal dispatch. A press anywhere in the list is consumed, even off
// a row. A press elsewhere closes the list and is consumed only when it lands on the box itself.
bool ComboBoxWidget::PreviewPress(float x, float y) {
  if (!open) return false;
  const D2D_RECT_F list = DropdownRect();
  if (x >= list.left && x < list.right && y >= list.top && y < list.bottom) {
    // The point is already inside the list here, so -1 only means a point past the last row; the
    // list still closes.
    const int row = ListRowAt(x, y);
    if (row >= 0) Pick(row);
    Close();
    return true;
  }
  Close();
  return Contains(x, y);
}

bool ComboBoxWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  // Rows are tracked only while open; the window forwards moves to every open box, so this also
  // runs for a pointer outside the box.
  hoverIndex = open ? ListRowAt(e.x, e.y) : -1;
  return hovered || open;
}

bool ComboBoxWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  // Only opens; closing is left to PreviewPress, OnMouseUp and Close.
  open = true;
  return true;
}

bool ComboBoxWidget::OnMouseUp(const MouseEvent&) {
  // Right after the opening press hoverIndex is still -1 until the pointer moves, so releasing
  // that press on the box leaves the list open.
  if (!open || hoverIndex < 0 || static_cast<size_t>(hoverIndex) >= items.size()) return false;
  // Close also forgets the hover row, so the next opening press and release on the box cannot
  // pick this row again before the pointer has moved.
  const int index = hoverIndex;
  // The index is stored before Close and the callback runs last, so the handler sees the new
  // selection and a closed list.
  selectedIndex = index;
  Close();
  if (onSelectionChanged) onSelectionChanged(index);
  return true;
}

D2D1_SIZE_F ComboBoxWidget::SizeHint() const {
  // An explicit width or height wins; otherwise the hint is 150 by 32.
  return D2D1::SizeF(width > 0 ? width : 150, height > 0 ? height : 32);
}

void ComboBoxWidget::OnDraw(Renderer& r) {
  D2D1_COLOR_F bg;
  // Background by state, open first, then hovered, then resting.
  if (open)
    bg = LightDark(theme::Rgba(255, 255, 255, 1), theme::Rgba(255, 255, 255, 0.03f));
  else if (hovered)
    bg = LightDark(theme::Rgba(249, 249, 249, 0.97f), theme::Rgba(255, 255, 255, 0.08f));
  else
    bg = LightDark(theme::Rgba(255, 255, 255, 0.95f), theme::Rgba(255, 255, 255, 0.06f));
  r.FillRoundedRect(rect, 4, 4, bg);
  r.DrawRoundedRect(rect, 4, 4, LightDark(theme::Rgba(0, 0, 0, 0.06f), theme::Rgba(255, 255, 255, 0.09f)), 1);
  // A 1-DIP band just above the bottom edge, inset 2 at each end, forms the underline.
  r.FillRect(D2D1::RectF(rect.left + 2, rect.bottom - 1.5f, rect.right - 2, rect.bottom - 0.5f),
             LightDark(theme::Rgba(0, 0, 0, 0.14f), theme::Rgba(255, 255, 255, 0.16f)));
  // Text is inset 10 DIPs on the left and stops 28 short of the right edge, leaving that cell for
  // the chevron.
  if (HasSelection())
    r.DrawTextW(SelectedText(), D2D1::RectF(rect.left + 10, rect.top, rect.right - 28, rect.bottom), theme::kBtnText(),
                14, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  // The glyph swaps with the open state.
  r.DrawIcon(open ? L"\xE70E" : L"\xE70D", D2D1::RectF(rect.right - 28, rect.top, rect.right, rect.bottom),
             theme::kSidebarText(), 10);
}

void ComboBoxWidget::OnDrawOverlay(Renderer& r) {
  if (!open) return;
  const D2D_RECT_F list = DropdownRect();
  r.FillRoundedRect(list, 8, 8, LightDark(theme::Rgb(255, 255, 255), theme::Rgb(43, 43, 43)));
  r.DrawRoundedRect(list, 8, 8, LightDark(theme::Rgb(191, 191, 191), theme::Rgb(26, 26, 26)), 0.5f);
  // The clip cuts the rows of a list clamped at the viewport's bottom.
  r.PushClip(list);
  for (size_t i = 0; i < items.size(); ++i) {
    const float y = list.top + static_cast<float>(i) * itemHeight;
    // Rows wholly below a cut list are clipped anyway; stop drawing them.
    if (y >= list.bottom && itemHeight > 0) break;
    const int index = static_cast<int>(i);
    if (index == hoverIndex)
      r.FillRoundedRect(D2D1::RectF(list.left + 4, y + 1, list.right - 4, y + itemHeight - 1), 3, 3,
                        LightDark(theme::Rgba(0, 0, 0, 0.04f), theme::Rgba(255, 255, 255, 0.06f)));
    // A 3-DIP accent bar at the left, inset 8 from the row's top and bottom, marks the selected
    // row.
    if (index == selectedIndex)
      r.FillRoundedRect(D2D1::RectF(list.left + 5, y + 8, list.left + 8, y + itemHeight - 8), 1.5f, 1.5f,
                        theme::kAccent());
    r.DrawTextW(items[i], D2D1::RectF(list.left + 16, y, list.right - 4, y + itemHeight), theme::kBtnText(), 14,
                DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  }
  r.PopClip();
}

}  // namespace ui
