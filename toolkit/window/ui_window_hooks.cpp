// What the window does for particular widget kinds beyond the base widget and the title bar: text
// editors, number boxes, combo boxes, flyouts, scroll views, splitters, sliders, check boxes,
// toggles, radio buttons, dialogs, custom widgets, menu bars and the image views. Each hook is
// called at its place in the window's dispatch. The Direct2D image view is served here already;
// for the kinds whose controls the toolkit does not have yet, the hooks behave as if no widget of
// those kinds were in the tree.
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

// GetCaretBlinkTime, 530 ms when it gives 0 or INFINITE, times 1.7 (901 ms for 530).
UINT CaretBlinkMs() {
  UINT ms = GetCaretBlinkTime();
  if (ms == 0 || ms == INFINITE) ms = 530;
  return UINT(double(ms) * 1.7);
}

}  // namespace

// Menu bars get the window handle during the title-bar wiring walk.
void UiWindowImpl::HookWireMenuBar(Widget*) {}

// Text editors stop editing and custom widgets lose key focus; the focused widget stays focused.
void UiWindowImpl::HookFocusLoss() {}

// Splitter bars and text editors choose their cursor; true when one did.
bool UiWindowImpl::HookClientCursor() { return false; }

// Toggles, check boxes, radio buttons, progress bars, sliders, expanders and split views animate.
bool UiWindowImpl::HookWidgetAnimates(Widget*) const { return false; }

// Advances those animations by one tick; true while any still runs.
bool UiWindowImpl::HookAdvanceAnimations() { return false; }

// A Direct2D image view of the tree shows its loading spinner, which needs a frame every time.
bool UiWindowImpl::HookImageViewLoading() const {
  if (!root) return false;
  bool loading = false;
  ForEachWidget(root.get(), [&](Widget* w) {
    const auto* view = dynamic_cast<const ImageViewWidget*>(w);
    if (view && view->IsLoading()) loading = true;
  });
  return loading;
}

// Open combo boxes and scroll bars track the pointer outside their own rectangles.
void UiWindowImpl::HookPointerMove(float, float) {}

// Number boxes end editing; open combo boxes, open flyouts, scroll bars and splitters take the
// press first. true when one consumed it.
bool UiWindowImpl::HookPress(Widget*, Widget*, float, float) { return false; }

// The image views, sliders and scroll views capture the mouse while pressed, so that a drag goes
// on outside the window; the release gives the capture back with the arrow cursor.
bool UiWindowImpl::HookCapturesPointer(Widget* w) const { return dynamic_cast<ImageViewWidget*>(w) != nullptr; }

// Visible image views, text areas with a scrollbar and scroll views receive the wheel.
bool UiWindowImpl::HookWheelReceiver(Widget* w) const {
  return w->visible && dynamic_cast<ImageViewWidget*>(w) != nullptr;
}
void UiWindowImpl::HookAfterWheel(Widget*) {}

// Text editors start and stop editing with the focus.
void UiWindowImpl::HookFocusChanged(Widget*, Widget*) {}

// The window's active dialog sees keys before everything else.
bool UiWindowImpl::HookKeyFirst(int) { return false; }

// Space on a focused check box or toggle flips it.
bool UiWindowImpl::HookSpace(Widget*) { return false; }

// Arrows on sliders and radio buttons, Escape on an open combo box.
bool UiWindowImpl::HookKeys(int, Widget*) { return false; }

// A text editor is editing or a custom widget has key focus.
bool UiWindowImpl::HookHasFocusedTextInput() const { return false; }

UINT UiWindowImpl::HookCaretBlinkMs() const { return CaretBlinkMs(); }

}  // namespace ui
