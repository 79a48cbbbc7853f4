// ui::WindowTooltip, the hover tooltip a window draws for its widgets: when the pointer rests on a
// widget with a `tooltip` text for kTooltipDelayMs, a small box with the text appears centred
// under the widget (above it when there is no room below). Moving onto another widget, pressing,
// or leaving the window hides it.
//
// Ownership: held by value by ui::UiWindowImpl. The widget pointer is not owning: it points into
// the window's tree and is dropped by Forget before a widget leaves it. UI thread only.
#pragma once

#include <windows.h>
#include <d2d1_1.h>

#include "toolkit/ui_export.h"
#include "toolkit/window/window_timer.h"

namespace ui {

class Renderer;
class Widget;

class BEXA_API WindowTooltip {
 public:
  // Waiting: the delay runs for the widget under the pointer; Shown: the box is drawn.
  enum class State { Hidden, Waiting, Shown };

  WindowTooltip();

  // The pointer is now over `widget` (null: over nothing): what was shown or awaited goes, and a
  // widget with a text starts the wait on `window`'s timer.
  void Hover(HWND window, Widget* widget);
  void Hide();
  // The wait is over: the box shows for the widget under the pointer now, when it has a text.
  // true when the box appeared.
  bool Tick(Widget* hovered);
  // Drops the widget when it lies in the subtree of `subtree`.
  void Forget(const Widget* subtree);
  // `target` is the window's size in DIPs; the box stays 4 DIPs inside it.
  void Draw(Renderer& r, D2D1_SIZE_F target) const;

  State CurrentState() const { return state; }
  bool Visible() const { return state == State::Shown; }
  bool TimerRunning() const { return timer.Running(); }

 private:
  State state = State::Hidden;
  Widget* widget = nullptr;  // the widget whose box is shown
  WindowTimer timer;
};

}  // namespace ui
