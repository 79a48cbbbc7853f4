// ui::NavItemWidget: one entry of a navigation list (the settings window's side bar): an icon, a
// text, a hover fill and, when selected, a fill and an accent indicator bar. The icon is a
// single-colour SVG icon, or an icon-font glyph when there is no valid SVG icon.
//
// The item does not select itself: its owner sets `selected` from its `onClick`. A click delivered
// by the window runs `onClick` once, from the window (which clears `pressed` before the release);
// the item calls `onClick` itself only for containers that forward presses and releases on their
// own, such as the flyout.
//
// Its size hint is 200 wide, or wider when its text needs a wider text column (measured with
// DirectWrite, text_measure.h), and 40 high.
//
// The SVG text is parsed lazily, at the first draw after construction or SetSvgIcon, because
// parsing needs a renderer; an empty text is never parsed. The item owns its parsed icon. UI thread
// only.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/render/svg_icon.h"
#include "toolkit/widgets/text_measure.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API NavItemWidget : public Widget {
 public:
  const char* TypeName() const override { return "NavItem"; }
  NavItemWidget(const std::wstring& text, const std::string& svg);
  ~NavItemWidget() override;

  void SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  void SetGlyph(const std::wstring& value);
  // The old icon stays drawn until the next draw parses the new text.
  std::shared_ptr<NavItemWidget> SetSvgIcon(const std::string& svgText);
  std::shared_ptr<NavItemWidget> SetSelected(bool value);
  bool IsSelected() const { return selected; }

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  std::wstring glyph;
  std::string svg;  // UTF-8 SVG text
  SvgIcon svgIcon;  // owned; valid only after a successful parse
  bool parsed = false;  // also set after a failed parse, so a bad text is not parsed again
  bool selected = false;

  static constexpr float kIconColumn = 48;
  static constexpr float kIconSize = 16;
  static constexpr float kTextEndPadding = 8;  // between the text column and the right edge
  static constexpr float kTextSize = 14;
  // The item width whose text column holds a text of this measured width (rounded up to whole
  // DIPs, as a narrower column would cut the text with an ellipsis).
  static float WidthForText(float textWidth) { return kIconColumn + std::ceil(textWidth) + kTextEndPadding; }

 private:
  std::shared_ptr<NavItemWidget> Self();

  mutable TextMeasureCache measure;  // the size hint's text width
};

}  // namespace ui
