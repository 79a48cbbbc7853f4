// ui::NumberBoxWidget: a numeric field with a column of two step buttons at its right edge. The
// value is a float kept within [min, max]; the step buttons, the Up and Down keys and the wheel add
// or subtract `step`; a press on the text part starts editing the number as text, which Enter, a
// step or a press elsewhere commits and Escape drops. Every change of the value calls `onValue`.
//
// States: idle; `editing` after a press inside (keys are accepted only then, never after focus by
// Tab alone); and, while editing, pending text (`textEdited`) after a press on the text part. The
// window ends the editing of boxes that lose a press to another widget (CommitEdit, editing =
// false). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API NumberBoxWidget : public Widget {
 public:
  const char* TypeName() const override { return "NumberBox"; }
  NumberBoxWidget(float min, float max, float value, float step);
  ~NumberBoxWidget() override;

  std::shared_ptr<NumberBoxWidget> Clamp();
  // Calls `onValue` only when the stored value changed.
  void SetValue(float v);
  float Value() const { return value; }
  std::shared_ptr<NumberBoxWidget> SetDecimals(int count);
  // "%.*f" with `decimals` > 0, else the value truncated toward zero; at most 63 units.
  std::wstring FormatValue() const;
  D2D_RECT_F UpBtnRect() const;
  D2D_RECT_F DownBtnRect() const;
  D2D_RECT_F TextRect() const;
  // Reads the pending text's leading number, if any, and sets it; the pending text is dropped
  // either way.
  void CommitEdit();
  // What a press outside the box does: commits pending text and ends editing. The window calls it
  // on boxes that lose a press to another widget.
  void EndEditing();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  bool OnKeyDown(int virtualKey) override;
  bool OnKeyChar(wchar_t ch) override;
  D2D1_SIZE_F SizeHint() const override;

  bool editing = false;
  bool readOnly = false;
  float min = 0, max = 100;
  float value = 0;
  float step = 1;
  int32_t decimals = 0;
  bool textEdited = false;
  std::wstring editText;
  int32_t caret = 0;
  int32_t hoverButton = -1;  // 0 up, 1 down, -1 none

  static constexpr float kButtonColumn = 24;
  static constexpr uint64_t kCaretBlinkMs = 530;

 private:
  std::shared_ptr<NumberBoxWidget> Self();
  float Clamped(float v) const;
  void StepBy(float delta);
};

}  // namespace ui
