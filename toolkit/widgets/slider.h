// ui::SliderWidget: a horizontal slider over a continuous range [min, max]. A track with the part
// up to the value in the accent colour, and a round thumb whose inner accent dot eases toward a
// size for its state: larger while the pointer is near the thumb, smaller while dragging. A press
// on the slider jumps the value to the pointer and starts a drag that follows the pointer, also
// outside the widget (the window captures the mouse), reporting each move through `onValue`.
// The window changes a focused slider by one unit with the Left and Right keys and keeps
// repainting while the dot has not reached its size; the dot steps at each draw, timed by
// AnimationTickCount().
//
// UI thread only.
#pragma once

#include <cstdint>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API SliderWidget : public Widget {
 public:
  const char* TypeName() const override { return "Slider"; }
  // The value is kept as given, even outside the range, until the next change.
  SliderWidget(float min, float max, float value);
  ~SliderWidget() override;

  // Clamps into the range; calls nothing.
  void SetValue(float v);
  float Value() const { return value; }
  // The value for a pointer at x: its place along the track, clamped to the track's ends.
  float ValueFromX(float x) const;
  // One step of the dot's size toward the size of the current state.
  void UpdateThumbAnimation();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  float min = 0;
  float max = 1;
  float value = 0;
  bool dragging = false;
  float thumbScale = 0.86f;  // the dot's shown size factor
  float thumbTarget = 0.86f;
  uint64_t lastTick = 0;  // 0: the animation has not stepped yet

 private:
  float TrackLeft() const { return rect.left + 10; }
  float TrackRight() const { return rect.right - 10; }
  float CenterY() const { return (rect.top + rect.bottom) / 2; }
  float ThumbX() const;
  void Report();
};

}  // namespace ui
