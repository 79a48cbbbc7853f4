#include "toolkit/window/ui_window.h"

namespace ui {

UiWindowImpl::~UiWindowImpl() {
  if (hwnd) DestroyWindow(hwnd);
}

void UiWindowImpl::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace ui
