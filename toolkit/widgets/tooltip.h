// ui::ToolTipWidget, a small text box placed just above a point, for programs that use the widget
// classes directly (the window draws its own hover tooltip). `Show` sizes the box from the text
// length, without measuring, and writes the rectangle itself; a later layout pass that positions
// the widget overrides it. It starts hidden. UI thread only.
#pragma once

#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API ToolTipWidget : public Widget {
 public:
  const char* TypeName() const override { return "ToolTip"; }
  ToolTipWidget();
  ~ToolTipWidget() override;

  // A box 26 high whose bottom lies 4 above y, 16 plus 7.2 DIPs per UTF-16 unit wide.
  void Show(const std::wstring& tipText, float x, float y);
  void Hide();

  void OnDraw(Renderer& r) override;

  std::wstring text;
  bool shown = false;
};

}  // namespace ui
