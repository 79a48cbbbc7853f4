// ui::ScrollViewWidget: the toolkit's vertical scroll container. It holds one content widget,
// lays it out at its natural height, measures how far the content's visible descendants reach,
// and shifts the content up by the scroll offset. A slim rounded thumb at the right edge shows
// the position, widens under the pointer, and can be dragged or moved by a press on its strip
// (right - 12 <= x < right - 2); the mouse wheel scrolls. No horizontal scrolling, no track.
//
// The window offers it the wheel, the first look at presses near its right edge, and every
// pointer move while it has a scrollbar. The content is the only child and is owned as one.
// UI thread only.
#pragma once

#include <memory>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ScrollViewWidget : public Widget {
 public:
  const char* TypeName() const override { return "ScrollView"; }
  ScrollViewWidget();
  ~ScrollViewWidget() override;

  // Replaces every child by the content (none when it is null); no layout.
  void SetContent(std::shared_ptr<Widget> widget);
  // Clamps at once; the content moves at the next layout.
  void SetScrollY(float value);
  float ScrollY() const { return scrollY; }
  float VisibleHeight() const { return rect.bottom - rect.top; }
  bool NeedsScrollbar() const { return contentHeight > VisibleHeight() + 1; }
  void ClampScroll();
  float ThumbWidth() const { return thumbHover || thumbDragging ? 9.0f : 5.0f; }
  // All zeros without a scrollbar.
  D2D_RECT_F ThumbRect() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  void DoLayout() override;
  void DrawTree(Renderer& r) override;
  // The thumb over the drawn content, when the content is taller than the view.
  void DrawThumb(Renderer& r);

  std::shared_ptr<Widget> content;  // also the only child
  float scrollY = 0;
  float contentHeight = 0;  // at least the visible height after a layout
  bool thumbDragging = false;
  bool thumbHover = false;  // the pointer is over the scrollbar strip
  float dragStartY = 0;
  float dragStartScroll = 0;

 private:
  bool InStrip(float x) const { return x >= rect.right - 12 && x < rect.right - 2; }
  float MeasureBottom() const;
};

}  // namespace ui
