// The window's private state that the window tests read: one definition for the whole test
// program, since the window names this class as its friend.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/window/ui_window.h"

namespace ui {

class UiWindowTestAccess {
 public:
  static int ToastState(const UiWindowImpl& w) { return w.toastState; }
  static float ToastProgress(const UiWindowImpl& w) { return w.toastProgress; }
  static const std::wstring& ToastText(const UiWindowImpl& w) { return w.toastText; }
  static UINT_PTR ToastTimer(const UiWindowImpl& w) { return w.toastTimer; }
  static D2D1_RECT_F ToastBox(const UiWindowImpl& w, float textWidth, float width, float height) {
    return w.ToastBox(textWidth, D2D1::SizeF(width, height));
  }
  static void SetToastProgress(UiWindowImpl& w, float p) { w.toastProgress = p; }
  static bool TooltipVisible(const UiWindowImpl& w) { return w.tooltipVisible; }
  static UINT_PTR TooltipTimer(const UiWindowImpl& w) { return w.tooltipTimer; }
  static bool AnimTimerOn(const UiWindowImpl& w) { return w.animTimerOn; }
  static bool CaretTimerOn(const UiWindowImpl& w) { return w.caretTimerOn; }
  static Widget* PressedWidget(const UiWindowImpl& w) { return w.pressedWidget; }
  static Widget* FocusedWidget(const UiWindowImpl& w) { return w.focusedWidget; }
};

}  // namespace ui
