// ui::CheckBoxWidget: a 20 DIP box with a label to its right. Checking fills the box with the
// accent colour and shows a check mark; the change is animated over 200 ms by a linear progress
// that the window's 16 ms animation timer advances through UpdateAnimation while `animating` is
// set, and that is eased (curve `easing`) only when drawn. A release of the mouse inside the box
// or its label flips the state and calls `onToggle`; the setters never call it. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API CheckBoxWidget : public Widget {
 public:
  const char* TypeName() const override { return "CheckBox"; }
  explicit CheckBoxWidget(const std::wstring& text);

  std::shared_ptr<CheckBoxWidget> SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  bool Checked() const { return checked; }
  // Animated from wherever the progress stands; the same state again changes nothing.
  void SetChecked(bool value);
  // Jumps to the final look, whatever the state was.
  void SetCheckedImmediate(bool value);
  // One step of the state animation at the animation clock's tick.
  void UpdateAnimation();
  // Right end (exclusive) of the hit area: the box and the label's estimated width.
  float ContentRight_() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  bool checked = false;
  float progress = 0;     // linear, 0..1
  uint64_t lastTick = 0;  // tick of the last step; 0 until the animation's first step
  bool animating = false;
  float durationMs = 200;
  EasingFunction easing = kEaseCubicOut;

 private:
  bool InHitArea(float x, float y) const;
};

}  // namespace ui
