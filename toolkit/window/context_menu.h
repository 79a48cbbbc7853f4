// ui::ContextMenu, a popup menu in a window of its own. For now only what the context's registry
// needs of it.
#pragma once

#include "toolkit/api/ui_export.h"

namespace ui {

class BEXA_API ContextMenu {
 public:
  ContextMenu() = default;
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;
  ~ContextMenu() = default;
};

}  // namespace ui
