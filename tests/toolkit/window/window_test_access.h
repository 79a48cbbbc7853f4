// The window's private state that the window tests read: one definition for the whole test
// program, since the window names this class as its friend.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/window/ui_window.h"

namespace ui {

// Each static accessor reads or writes one private member of a UiWindowImpl, so tests can watch
// the toast, tooltip, timers, pressed and focused widgets and the open/close animation without
// public getters on the window.
class UiWindowTestAccess {
 public:
  static WindowToast::Phase ToastPhase(const UiWindowImpl& w) { return w.toast.CurrentPhase(); }
  static float ToastProgress(const UiWindowImpl& w) { return w.toast.Progress(); }
  static const std::wstring& ToastText(const UiWindowImpl& w) { return w.toast.Text(); }
  static bool ToastTimerRunning(const UiWindowImpl& w) { return w.toast.TimerRunning(); }
  // Forwards to the toast's own layout with the given text width and a size built from width and
  // height, so a test can check the box for any window size.
  static D2D1_RECT_F ToastBox(const UiWindowImpl& w, float textWidth, float width, float height) {
    return w.toast.Box(textWidth, D2D1::SizeF(width, height));
  }
  // Assigns the toast's progress field directly rather than through the toast's own methods, so a
  // test can set any progress value.
  static void SetToastProgress(UiWindowImpl& w, float p) { w.toast.progress = p; }
  static bool TooltipVisible(const UiWindowImpl& w) { return w.tooltip.Visible(); }
  static bool TooltipTimerRunning(const UiWindowImpl& w) { return w.tooltip.TimerRunning(); }
  static bool AnimTimerOn(const UiWindowImpl& w) { return w.animTimerOn; }
  static bool CaretTimerOn(const UiWindowImpl& w) { return w.caretTimerOn; }
  static Widget* PressedWidget(const UiWindowImpl& w) { return w.pressedWidget; }
  static Widget* FocusedWidget(const UiWindowImpl& w) { return w.focusedWidget; }
  static WindowOpenCloseAnimation::Phase WindowAnimation(const UiWindowImpl& w) { return w.openClose.CurrentPhase(); }
};

}  // namespace ui
