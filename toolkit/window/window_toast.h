// ui::WindowToast, the toast of one window: a short message in a dark rounded box that slides in at
// the top, the centre or the bottom, holds, and slides back out fading. A window has one; a new
// message replaces the one shown, whatever its phase.
//
// The toast runs on its own frame timer on the window (kToastTimer) and moves one step per tick;
// the hold counts nominal frame periods, not measured time, so tests can drive it with ticks.
// Positions and icons are the flat interface's numbers (UiToastPosition, UiToastIcon).
//
// Ownership: held by value by ui::UiWindowImpl, which hands it the window handle for the timer and
// the renderer for drawing. UI thread only.
#pragma once

#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/window/window_timer.h"

namespace ui {

class Renderer;

class BEXA_API WindowToast {
 public:
  enum class Phase { Hidden, Entering, Holding, Leaving };

  WindowToast();

  // Starts the message over from its entering phase; without a window it never ticks.
  void Show(HWND window, const std::wstring& text, int durationMs, int position, int icon);
  // One frame; the timer stops when the toast has left.
  void Tick();
  void Draw(Renderer& r) const;
  // The box in DIPs for a text of that width in a target of that size, at the current progress.
  D2D1_RECT_F Box(float textWidth, D2D1_SIZE_F size) const;

  Phase CurrentPhase() const { return phase; }
  const std::wstring& Text() const { return text; }
  int Position() const { return position; }
  int Icon() const { return icon; }
  // 0 out of sight .. 1 at rest; while leaving it is also the opacity.
  float Progress() const { return progress; }
  bool TimerRunning() const { return timer.Running(); }

 private:
  friend class UiWindowTestAccess;

  Phase phase = Phase::Hidden;
  std::wstring text;
  int32_t position = 0;
  int32_t icon = 0;
  float progress = 0;
  int32_t durationMs = 2000;
  int32_t heldMs = 0;
  WindowTimer timer;
};

}  // namespace ui
