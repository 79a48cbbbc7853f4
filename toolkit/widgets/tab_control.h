// ui::TabControlWidget: a strip of fixed-width tab headers over a content area that shows the
// content widget of the active tab. The contents are also ordinary children of the tab control,
// appended in tab order, so the window's hit testing, overlays and focus order reach them; only
// the active one is visible. Headers start at the widget's left edge and are not clipped, so many
// tabs run past its right edge. No callback reports a tab change. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TabControlWidget : public Widget {
 public:
  const char* TypeName() const override { return "TabControl"; }
  struct Tab {
    std::wstring title;
    std::shared_ptr<Widget> content;  // also a child of the tab control
  };
  static constexpr float kTabWidth = 120;

  TabControlWidget();
  ~TabControlWidget() override;

  // The content starts hidden; the first tab added becomes the visible one. A null content gets
  // a header but no page.
  void AddTab(const std::wstring& title, std::shared_ptr<Widget> content);
  // Stores the index unchecked (out of range hides every page) and shows only that tab's content;
  // no layout and no repaint.
  void SetActiveIndex(int index);
  int ActiveIndex() const { return activeIndex; }
  // The header under the point, -1 outside the strip or past the last header.
  int TabHitTest(float x, float y) const;
  D2D_RECT_F ContentRect() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;
  void DrawTree(Renderer& r) override;

  std::vector<Tab> tabs;
  int activeIndex = 0;
  int hoverTab = -1;
  float headerHeight = 36;
};

}  // namespace ui
