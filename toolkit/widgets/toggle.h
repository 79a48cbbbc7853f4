// ui::ToggleWidget: an on/off switch, a 40 x 20 track whose knob slides from the left end to the
// right one as the switch turns on, with an optional label to its right. The change is animated
// like the check box's (200 ms linear progress advanced through UpdateAnimation by the window's
// 16 ms timer, eased when drawn). Unlike the other controls, the toggle keeps the track and knob
// colours of the theme it was built under: a later theme switch reaches it only through
// UpdateCachedColors. A release inside the track or its label flips it and calls `onToggle`; the
// setters never call it.
//
// The class also carries the easing curves that the animated controls and the property
// animations share (ApplyEasing, defined with the animations). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ToggleWidget : public Widget {
 public:
  const char* TypeName() const override { return "Toggle"; }
  explicit ToggleWidget(const std::wstring& text = std::wstring());

  std::shared_ptr<ToggleWidget> SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  bool On() const { return on; }
  // Animated from wherever the progress stands; the same state again changes nothing.
  void SetOn(bool value);
  // Jumps to the final look, whatever the state was.
  void SetOnImmediate(bool value);
  void UpdateAnimation();
  // Takes the track and knob colours for the theme current now. Nothing in the toolkit calls it.
  void UpdateCachedColors();
  float ContentRight_() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  // Maps a linear progress to an eased one along curve `easing`; an unknown curve is linear.
  // Pure; the progress is not clamped, so curves may be evaluated outside 0..1.
  static float ApplyEasing(EasingFunction easing, float t);

  std::wstring text;
  bool on = false;
  float progress = 0;     // linear, 0..1
  uint64_t lastTick = 0;  // tick of the last step; 0 until the animation's first step
  bool animating = false;
  float durationMs = 200;
  EasingFunction easing = kEaseCubicOut;
  D2D1_COLOR_F trackOffColor{0, 0, 0, 0};
  D2D1_COLOR_F trackOnColor{0, 0, 0, 0};
  D2D1_COLOR_F knobOffColor{0, 0, 0, 0};
  D2D1_COLOR_F knobOnColor{0, 0, 0, 0};

 private:
  bool InHitArea(float x, float y) const;
  float LabelPart() const;
};

}  // namespace ui
