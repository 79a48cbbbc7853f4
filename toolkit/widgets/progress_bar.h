// ui::ProgressBarWidget: a thin horizontal bar showing a value between `min` and `max` as an
// accent-coloured length over a 1 DIP track, or, when indeterminate, an accent segment that sweeps
// across the track every 1776 ms. An animated value change moves the shown value linearly to the
// new one over 300 ms, whatever the distance; the window's 16 ms animation timer advances it
// through UpdateAnimation while `animating` is set, and keeps running while the bar is
// indeterminate. Not focusable, no input. UI thread only.
#pragma once

#include <cstdint>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ProgressBarWidget : public Widget {
 public:
  const char* TypeName() const override { return "ProgressBar"; }
  // The value is taken as it is, unclamped, until the next SetValue.
  ProgressBarWidget(float min, float max, float value);

  // Clamps the value to [min, max]; animated, the shown value moves there over `durationMs`.
  void SetValue(float v, bool animate);
  void SetValueImmediate(float v) { SetValue(v, false); }
  // The committed value: during an animated change still the value the change started from.
  float Value() const { return value; }
  void SetIndeterminate(bool v) { indeterminate = v; }
  bool IsIndeterminate() const { return indeterminate; }
  // One step of the value animation at the animation clock's tick.
  void UpdateAnimation();

  void OnDraw(Renderer& r) override;
  D2D1_SIZE_F SizeHint() const override;

  float min = 0;
  float max = 100;
  float value = 0;        // committed; an animated change starts from it
  float targetValue = 0;  // being moved to
  float shownValue = 0;   // drawn now
  uint64_t lastTick = 0;  // tick of the last step; 0 until the animation's first step
  bool animating = false;
  float durationMs = 300;
  EasingFunction easing = kEaseCubicOut;  // kept for the markup; the value moves linearly
  bool indeterminate = false;
};

}  // namespace ui
