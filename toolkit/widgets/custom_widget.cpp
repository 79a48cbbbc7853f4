/*
 * Hands drawing, layout, mouse and key events to the C callbacks stored on the widget. Each call
 * gets the widget's handle, that callback's own user pointer and either a copy of the rectangle or
 * the event's values. A nonzero return means the event was handled. Base drawing and layout run
 * before the callback.
 */
#include "toolkit/widgets/custom_widget.h"

#include "toolkit/render/renderer.h"

namespace ui {

CustomWidget::~CustomWidget() = default;

UiRect CustomWidget::ToUiRect() const { return UiRect{rect.left, rect.top, rect.right, rect.bottom}; }

void CustomWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  if (!drawFn) return;
  // The callback gets a pointer to a stack copy, so writing through it does not move the widget.
  const UiRect copy = ToUiRect();
  drawFn(handle, &r, &copy, drawUser);
}

bool CustomWidget::OnMouseDown(const MouseEvent& e) {
  // A press reaching the widget outside its rectangle takes key focus away.
  if (!Contains(e.x, e.y)) {
    keyFocus = false;
    return false;
  }
  keyFocus = true;
  // With no press callback a press inside is still consumed and still gives key focus.
  if (!mouseDownFn) return true;
  // The button argument is 1 when the left button is down, else 0.
  return mouseDownFn(handle, e.x, e.y, e.leftButton ? 1 : 0, mouseDownUser) != 0;
}

bool CustomWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  // With no move callback the result is whether the pointer is over the widget.
  if (!mouseMoveFn) return hovered;
  return mouseMoveFn(handle, e.x, e.y, e.leftButton ? 1 : 0, mouseMoveUser) != 0;
}

// The button argument is always 0: the button has just been released.
bool CustomWidget::OnMouseUp(const MouseEvent& e) {
  if (!mouseUpFn) return false;
  return mouseUpFn(handle, e.x, e.y, 0, mouseUpUser) != 0;
}

bool CustomWidget::OnMouseWheel(const MouseEvent& e) {
  // Wheel events are forwarded only when the pointer is inside.
  if (!Contains(e.x, e.y) || !wheelFn) return false;
  return wheelFn(handle, e.x, e.y, e.wheelDelta, wheelUser) != 0;
}

bool CustomWidget::OnKeyDown(int virtualKey) {
  if (!keyFocus || !keyDownFn) return false;
  return keyDownFn(handle, virtualKey, keyDownUser) != 0;
}

bool CustomWidget::OnKeyChar(wchar_t ch) {
  if (!keyFocus || !charFn) return false;
  return charFn(handle, ch, charUser) != 0;
}

D2D1_SIZE_F CustomWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 100, height > 0 ? height : 100);
}

void CustomWidget::DoLayout() {
  Widget::DoLayout();
  if (!layoutFn) return;
  const UiRect copy = ToUiRect();
  layoutFn(handle, &copy, layoutUser);
}

}  // namespace ui
