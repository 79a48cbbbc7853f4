// ui::ContextMenu, a popup menu in a window of its own. For now only what the context's registry
// and the window's menu slot need of it: the popup itself is still to come, so showing does
// nothing and a menu is never open.
#pragma once

#include <windows.h>

#include "toolkit/api/ui_export.h"

namespace ui {

class BEXA_API ContextMenu {
 public:
  ContextMenu() = default;
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;
  ~ContextMenu() = default;

  // Opens the popup at a screen point, owned by `owner`, which receives the chosen item.
  void ShowPopup(HWND owner, int screenX, int screenY) {
    (void)owner;
    (void)screenX;
    (void)screenY;
  }
  void Close() {}
  bool IsOpen() const { return false; }
};

}  // namespace ui
