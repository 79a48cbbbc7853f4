/*
 * Implements the icon button. The setters store style fields, and the chained ones return the
 * button itself. Drawing parses the SVG once, then paints the background and the icon inset by the
 * padding. The mouse handlers set the hover and press flags that the background colour reads.
 */
#include "toolkit/widgets/icon_button.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

IconButtonWidget::IconButtonWidget(const std::string& svgText, bool ghostStyle) : svg(svgText), ghost(ghostStyle) {}

IconButtonWidget::~IconButtonWidget() = default;

// weak_from_this gives null for a button not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<IconButtonWidget> IconButtonWidget::Self() {
  return std::static_pointer_cast<IconButtonWidget>(weak_from_this().lock());
}

void IconButtonWidget::SetSvg(const std::string& svgText) {
  svg = svgText;
  // Drops the old parsed icon and clears `parsed`, so OnDraw parses the new text at the next draw
  // instead of showing the old icon.
  svgIcon = SvgIcon();
  parsed = false;
}

std::shared_ptr<IconButtonWidget> IconButtonWidget::SetGhost(bool value) {
  ghost = value;
  return Self();
}

std::shared_ptr<IconButtonWidget> IconButtonWidget::SetIconPadding(float value) {
  iconPadding = value;
  return Self();
}

std::shared_ptr<IconButtonWidget> IconButtonWidget::SetIconColor(const D2D1_COLOR_F& color) {
  iconColor = color;
  hasIconColor = true;
  return Self();
}

void IconButtonWidget::DrawBackground(Renderer& r) {
  const float radius = cornerRadius;
  if (ghost) {
    // The ghost style is fully transparent while idle, and the alpha test below skips a fill that
    // would draw nothing.
    const D2D1_COLOR_F c = pressed ? theme::kBtnPress() : hovered ? theme::kBtnHover() : D2D1_COLOR_F{0, 0, 0, 0};
    if (c.a > 0) r.FillRoundedRect(rect, radius, radius, c);
    return;
  }
  const D2D1_COLOR_F c = pressed ? theme::kBtnPress() : hovered ? theme::kBtnHover() : theme::kBtnNormal();
  r.FillRoundedRect(rect, radius, radius, c);
  r.DrawRoundedRect(rect, radius, radius, theme::kDivider(), 0.5f);
}

void IconButtonWidget::OnDraw(Renderer& r) {
  if (!parsed) {
    svgIcon = r.ParseSvgIcon(svg);
    parsed = true;
  }
  DrawBackground(r);
  // The icon is inset by iconPadding on every side: with the default 6 on a 32 by 32 button, the
  // icon gets 20 by 20.
  const D2D1_RECT_F iconRect{rect.left + iconPadding, rect.top + iconPadding, rect.right - iconPadding,
                             rect.bottom - iconPadding};
  r.DrawSvgIcon(svgIcon, iconRect, hasIconColor ? iconColor : theme::kBtnText());
}

bool IconButtonWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  return hovered;
}

bool IconButtonWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  pressed = true;
  return true;
}

bool IconButtonWidget::OnMouseUp(const MouseEvent& e) {
  // The press is cleared on every release, even outside the button, so it is not left drawn
  // pressed; the result is true only for a release inside.
  pressed = false;
  return Contains(e.x, e.y);
}

D2D1_SIZE_F IconButtonWidget::SizeHint() const {
  // A width or height of zero or less falls back to 32.
  return D2D1::SizeF(width > 0 ? width : 32, height > 0 ? height : 32);
}

}  // namespace ui
