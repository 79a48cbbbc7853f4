// ui::CaptionButtonWidget: the minimise, maximise or close cell of a custom title bar. It shows one
// glyph of the icon font over a hover or pressed background; the close button uses the theme's red
// close colours and turns its glyph white while lit. The title bar makes and owns the three buttons
// and sets their glyph; the window rewires `onClick` and swaps the maximise glyph while the window
// is maximised. The button has no mouse handling of its own: the window's `onClick` call is its
// only reaction to a click. UI thread only.
#pragma once

#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API CaptionButtonWidget : public Widget {
 public:
  const char* TypeName() const override { return "CaptionButton"; }
  CaptionButtonWidget() = default;
  ~CaptionButtonWidget() override;

  void OnDraw(Renderer& r) override;

  std::wstring glyph;  // icon-font text
  bool isClose = false;

 private:
  D2D1_COLOR_F Background() const;
};

}  // namespace ui
