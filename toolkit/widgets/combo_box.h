// ui::ComboBoxWidget: a drop-down list of text items. The box shows the selected item and a
// chevron; while open, the list is drawn in the overlay pass above every other widget, below the
// box when it fits in the window's client area (ui::Viewport), else above it, else below and cut
// at the client area's bottom.
//
// The box only opens itself (a press on it). Closing is the window's doing: it gives every open
// combo box the first look at each press (PreviewPress) and every pointer move (so the list's
// hover row follows the pointer outside the box), and closes a focused open box on Escape.
// UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ComboBoxWidget : public Widget {
 public:
  const char* TypeName() const override { return "ComboBox"; }
  explicit ComboBoxWidget(std::vector<std::wstring> itemTexts);
  ~ComboBoxWidget() override;

  // Ignores an index outside the items; never calls onSelectionChanged.
  void SetSelectedIndex(int index);
  int SelectedIndex() const { return selectedIndex; }
  // Empty when no item is selected.
  const std::wstring& SelectedText() const;
  size_t ItemCount() const { return items.size(); }
  bool IsOpen() const { return open; }
  float ItemHeight() const { return itemHeight; }
  void Close();

  // The list's rectangle for the current box rectangle and viewport; the box's width always.
  D2D_RECT_F DropdownRect() const;
  // The list row under the point, -1 when the point is outside the list or past the last row.
  int ListRowAt(float x, float y) const;
  // The window's look at a press while the list is open: a press on a row selects it (and calls
  // onSelectionChanged), a press on the list or the box closes it and is consumed (true); any
  // other press closes the list and is not consumed. A closed box consumes nothing.
  bool PreviewPress(float x, float y);

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void OnDrawOverlay(Renderer& r) override;

  std::function<void(int)> onSelectionChanged;  // the user picked the item with this index
  std::vector<std::wstring> items;
  int selectedIndex = 0;  // outside the items: nothing shown
  int hoverIndex = -1;    // list row under the pointer while open
  bool open = false;
  float itemHeight = 28;

 private:
  bool HasSelection() const { return selectedIndex >= 0 && static_cast<size_t>(selectedIndex) < items.size(); }
  void Pick(int index);
};

}  // namespace ui
