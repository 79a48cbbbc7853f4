// ui::WindowTimer, one Win32 timer of a toolkit window under a fixed id, held by the small machine
// that wants its ticks (the toast, the tooltip, the open and close animations). It remembers the
// window it was started on and whether it runs, so stopping twice, or stopping one that never
// started, does nothing.
//
// Ownership: not copyable. The timer belongs to the window: it dies with the window, and dropping
// this object does not kill it (by then the handle may name another window). UI thread only.
#pragma once

#include <windows.h>

namespace ui {

class WindowTimer {
 public:
  explicit constexpr WindowTimer(UINT_PTR timerId) : id(timerId) {}
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  // Starts, or restarts, ticking every `periodMs` on `window`; false and stopped when the window
  // is null or the system refused.
  bool Start(HWND window, UINT periodMs) {
    Stop();
    if (window && SetTimer(window, id, periodMs, nullptr)) owner = window;
    return Running();
  }
  void Stop() {
    if (owner) KillTimer(owner, id);
    owner = nullptr;
  }
  bool Running() const { return owner != nullptr; }
  UINT_PTR Id() const { return id; }

 private:
  UINT_PTR id;
  HWND owner = nullptr;  // the window the timer runs on; null when stopped
};

}  // namespace ui
