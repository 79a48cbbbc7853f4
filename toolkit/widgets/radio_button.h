// ui::RadioButtonWidget: a 20 DIP circle with a label to its right; when selected the circle takes
// the accent colour and a white dot grows in it. Radio buttons are exclusive within a group: the
// siblings under the same parent whose `group` names are equal byte for byte (an empty name is a
// group too). Buttons under other parents are never affected, whatever their group.
//
// The selection is animated like the check box's (200 ms linear progress, advanced through
// UpdateAnimation by the window's 16 ms timer, eased when drawn). A release inside the circle or
// its label selects the button and calls `onToggle` with true, also when it was already selected;
// the setters never call it, and siblings cleared by a selection are not told. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API RadioButtonWidget : public Widget {
 public:
  const char* TypeName() const override { return "RadioButton"; }
  RadioButtonWidget(const std::wstring& text, const std::string& group);

  std::shared_ptr<RadioButtonWidget> SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  const std::string& Group() const { return group; }
  bool Selected() const { return selected; }
  // Animated; selecting also clears the other buttons of the group at once.
  void SetSelected(bool value);
  // Jumps to the final look; no animation and no effect on the group.
  void SetSelectedImmediate(bool value);
  // Clears, without animation or callbacks, every other radio button of this one's parent whose
  // group equals this one's.
  void DeselectSiblings();
  void UpdateAnimation();
  float ContentRight_() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  std::string group;  // UTF-8
  bool selected = false;
  float progress = 0;     // linear, 0..1
  uint64_t lastTick = 0;  // tick of the last step; 0 until the animation's first step
  bool animating = false;
  float durationMs = 200;
  EasingFunction easing = kEaseCubicOut;

 private:
  bool InHitArea(float x, float y) const;
};

}  // namespace ui
