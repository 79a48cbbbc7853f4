// ui::FlyoutWidget: a light popup panel inside the window. It shows one content widget in a
// rounded, shadowed box next to an anchor widget, on a preferred side or the first side where it
// fits within the root's rectangle, and closes on a press outside it. It draws in the window's
// overlay pass, after the whole tree, so it covers every other widget; it is not a window.
//
// The flyout sits in the tree like any child and also holds its content as a child (so the normal
// pass draws the content once more beneath the popup's body). While open, the window offers it
// every press first; it passes presses inside to the content widget under the point and forwards
// the following moves and the release itself, so buttons inside click from their own release.
//
// Ownership: the flyout owns its content. It holds its anchor only weakly: an anchor that goes
// away while the flyout is open is never touched, and the popup keeps its last place. Hide forgets
// it. The content widget that took a press is held as weakly until its release: one removed from
// the content (and freed) in between is never touched, and the release then goes to the widget
// under the pointer as when nothing was pressed. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

enum FlyoutPlacement : int32_t {
  kFlyoutTop = 0,
  kFlyoutBottom = 1,
  kFlyoutLeft = 2,
  kFlyoutRight = 3,
  kFlyoutAuto = 4,  // bottom, top, right, left: the first that fits
};

class BEXA_API FlyoutWidget : public Widget {
 public:
  const char* TypeName() const override { return "Flyout"; }
  FlyoutWidget();
  ~FlyoutWidget() override;

  // Replaces the content: the old content leaves the flyout's children.
  void SetContent(std::shared_ptr<Widget> widget);
  std::shared_ptr<FlyoutWidget> SetPlacement(FlyoutPlacement value);
  // Opens (or re-anchors an open flyout) next to `anchorWidget`, which must be held by a
  // std::shared_ptr to place the popup.
  void Show(Widget* anchorWidget);
  // The anchor while it lives, else null.
  Widget* Anchor() const { return anchor.lock().get(); }
  // The content widget that took the last press while it lives, until its release; else null.
  Widget* PressedChild() const { return pressedChild.lock().get(); }
  // Closes and calls `onClosed`, also when already closed.
  void Hide();
  bool IsOpen() const { return open; }
  // The popup's rectangle for the current anchor and content; empty without either.
  D2D1_RECT_F ComputeRect() const;

  void OnDraw(Renderer& r) override;
  void OnDrawOverlay(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  std::function<void()> onClosed;
  std::shared_ptr<Widget> content;  // owned, also one of the children
  std::weak_ptr<Widget> anchor;     // set while open
  std::weak_ptr<Widget> pressedChild;  // set from a press inside to its release
  FlyoutPlacement placement = kFlyoutAuto;
  bool open = false;
  D2D1_RECT_F popupRect{0, 0, 0, 0};  // window DIPs; keeps its last value while closed

  static constexpr float kGap = 4;
  static constexpr float kPadding = 8;

 private:
  bool InPopup(float x, float y) const;
};

}  // namespace ui
