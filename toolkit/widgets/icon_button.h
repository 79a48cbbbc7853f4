// ui::IconButtonWidget: a square button showing a single-colour SVG icon, drawn in the theme's
// text colour or a colour of its own. The normal style has a filled background with a thin outline;
// the ghost style shows a background only while hovered or pressed (toolbars, the previous and next
// arrows). The button has no click logic: the window calls `onClick` when a press on it is released
// inside it.
//
// The icon is parsed lazily, at the first draw after construction or SetSvg, because parsing needs
// a renderer. The button owns its parsed icon. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/render/svg_icon.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API IconButtonWidget : public Widget {
 public:
  const char* TypeName() const override { return "IconButton"; }
  IconButtonWidget(const std::string& svg, bool ghost);
  ~IconButtonWidget() override;

  // The new text is parsed at the next draw.
  void SetSvg(const std::string& svgText);
  std::shared_ptr<IconButtonWidget> SetGhost(bool value);
  std::shared_ptr<IconButtonWidget> SetIconPadding(float value);
  std::shared_ptr<IconButtonWidget> SetIconColor(const D2D1_COLOR_F& color);

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  SvgIcon svgIcon;  // owned; valid only after a successful parse of `svg`
  std::string svg;  // UTF-8 SVG text
  bool ghost = false;
  bool hasIconColor = false;
  D2D1_COLOR_F iconColor{0, 0, 0, 0};
  float iconPadding = 6;
  float cornerRadius = 4;
  bool parsed = false;  // also set after a failed parse, so a bad text is not parsed again

 private:
  std::shared_ptr<IconButtonWidget> Self();
  void DrawBackground(Renderer& r);
};

}  // namespace ui
