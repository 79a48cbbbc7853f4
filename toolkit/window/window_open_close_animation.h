// ui::WindowOpenCloseAnimation, how a top-level window appears and goes: opening, it fades in
// while sliding up 12 pixels into its resting place; closing, it swells a little, shrinks about
// its centre and fades out. Both take 180 ms of measured time on a frame timer of their own
// (kOpenAnimTimer, kCloseAnimTimer). The window keeps its painted frame frozen while either runs.
//
// A window moved during its open slide (by the user or a program) stays where it was put and only
// the fade goes on: the slide never pulls it back.
//
// Ownership: held by value by ui::UiWindowImpl, which hands it the window handle. What follows an
// animation (showing owned popups, activating, applying a held size, destroying the window) is the
// window's: the calls below say when. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/ui_export.h"
#include "toolkit/window/window_timer.h"

namespace ui {

class BEXA_API WindowOpenCloseAnimation {
 public:
  enum class Phase { None, Opening, Closing };

  WindowOpenCloseAnimation();

  // Where the window rests, in screen pixels: the open slide ends there.
  void SetRest(const RECT& windowRect);

  // Both return true when the animation runs; false when it could not (no timer), in which case
  // the window is already at rest and opaque (opening) or is to be destroyed at once (closing).
  bool StartOpen(HWND window);
  bool StartClose(HWND window);
  // One frame; true when this frame ended the animation. After the close's last frame the window
  // is to be destroyed.
  bool TickOpen(HWND window);
  bool TickClose(HWND window);

  Phase CurrentPhase() const { return phase; }
  bool Running() const { return phase != Phase::None; }

 private:
  Phase phase = Phase::None;
  int64_t startCounter = 0;
  int32_t restX = 0, restY = 0;
  float restWidth = 0, restHeight = 0;
  int32_t slideY = 0;      // where the open slide last put the window's top
  bool slideHeld = false;  // moved from outside during the open slide: it slides no more
  int32_t closeX = 0, closeY = 0;
  WindowTimer openTimer;
  WindowTimer closeTimer;
};

}  // namespace ui
