// ui::UiWindowImpl, the toolkit's top-level window. For now only what the context needs of it:
// its id, its Win32 window and destruction; the window itself (frame, paint cycle, input) is
// being built around these members.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/api/ui_export.h"

namespace ui {

class BEXA_API UiWindowImpl {
 public:
  UiWindowImpl() = default;
  UiWindowImpl(const UiWindowImpl&) = delete;
  UiWindowImpl& operator=(const UiWindowImpl&) = delete;
  // Destroys the Win32 window if there still is one, so clearing the context's registry closes
  // every window.
  ~UiWindowImpl();
  void Invalidate();

  HWND hwnd = nullptr;
  uint64_t id = 0;
};

}  // namespace ui
