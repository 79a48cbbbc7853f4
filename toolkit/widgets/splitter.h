// ui::SplitterWidget: two panes, its first two children, side by side (the first on the left) or
// stacked (`vertical`, the first on top), with a draggable bar of `thickness` DIPs between them.
// The first pane's share of the extent left beside the bar is `ratio`, kept within 0.05..0.95.
// Further children are neither laid out nor drawn by the splitter's own layout; with fewer than
// two children it is a plain container.
//
// The window offers presses to splitters from the hit widget up through its ancestors, captures
// the mouse for one that takes the press and releases it after the release, and sets the resize
// cursor over their bars. UI thread only.
#pragma once

#include <memory>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API SplitterWidget : public Widget {
 public:
  const char* TypeName() const override { return "Splitter"; }
  explicit SplitterWidget(bool vertical);
  ~SplitterWidget() override;

  // Stores the value clamped to 0.05..0.95.
  std::shared_ptr<SplitterWidget> SetRatio(float value);
  float Ratio() const { return ratio; }
  bool IsVertical() const { return vertical; }
  bool IsDragging() const { return dragging; }

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  void DoLayout() override;

  bool vertical = false;
  float ratio = 0.3f;
  float thickness = 5;
  bool dragging = false;
  float dragOffset = 0;  // pointer coordinate minus the bar's start when the drag began

 private:
  // Along the axis: the content box's start and extent, and where the bar starts (from `ratio`
  // alone, without the panes' limits).
  float AxisStart() const;
  float AxisExtent() const;
  float BarStart() const;
  float Along(const MouseEvent& e) const { return vertical ? e.y : e.x; }
  float Across(const MouseEvent& e) const { return vertical ? e.x : e.y; }
  float MinOf(const Widget& w) const { return vertical ? w.minHeight : w.minWidth; }
  float MaxOf(const Widget& w) const { return vertical ? w.maxHeight : w.maxWidth; }
};

}  // namespace ui
