/*
 * Draws one navigation entry and turns a press and release inside it into an `onClick` call. The
 * setters only store state. OnDraw parses the SVG text into `svgIcon` the first time it draws
 * after a change, then layers, in order: the selection or hover fill, the accent bar, the icon and
 * the clipped text. The mouse handlers track `hovered` and `pressed`. SizeHint derives the width
 * from the measured text through WidthForText.
 */
#include "toolkit/widgets/nav_item.h"

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

NavItemWidget::NavItemWidget(const std::wstring& textValue, const std::string& svgText)
    : text(textValue), svg(svgText) {
  focusable = true;
  height = 40;
}

NavItemWidget::~NavItemWidget() = default;

std::shared_ptr<NavItemWidget> NavItemWidget::Self() {
  return std::static_pointer_cast<NavItemWidget>(weak_from_this().lock());
}

void NavItemWidget::SetText(const std::wstring& value) { text = value; }

void NavItemWidget::SetGlyph(const std::wstring& value) { glyph = value; }

std::shared_ptr<NavItemWidget> NavItemWidget::SetSvgIcon(const std::string& svgText) {
  svg = svgText;
  // Clearing `parsed` makes the next OnDraw parse the new text; `svgIcon` keeps the old icon until
  // then.
  parsed = false;
  return Self();
}

std::shared_ptr<NavItemWidget> NavItemWidget::SetSelected(bool value) {
  selected = value;
  return Self();
}

void NavItemWidget::OnDraw(Renderer& r) {
  // An empty `svg` is never parsed, which leaves the glyph as the icon.
  if (!parsed && !svg.empty()) {
    svgIcon = r.ParseSvgIcon(svg);
    parsed = true;
  }
  const bool dark = theme::IsDark();
  // The selected fill takes precedence over the hover fill.
  if (selected)
    r.FillRoundedRect(rect, 4, 4, dark ? theme::Rgba(255, 255, 255, 0.07f) : theme::Rgba(0, 0, 0, 0.04f));
  else if (hovered)
    r.FillRoundedRect(rect, 4, 4, dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.03f));

  const float mid = (rect.top + rect.bottom) / 2;
  // The indicator is 3 DIPs wide and 16 high, centred vertically, 3 DIPs in from the left.
  if (selected) r.FillRoundedRect(D2D1::RectF(rect.left + 3, mid - 8, rect.left + 6, mid + 8), 1.5f, 1.5f, theme::kAccent());

  // On a narrow item the icon centres in the width that exists. A width of 30 gives iconX = left +
  // 7; the full 48-DIP column gives left + 16.
  const float column = std::min(kIconColumn, rect.right - rect.left);
  const float iconX = rect.left + (column - kIconSize) / 2;
  const D2D_RECT_F iconRect = D2D1::RectF(iconX, mid - 8, iconX + kIconSize, mid + 8);
  const D2D1_COLOR_F iconColor = selected ? theme::kAccent() : theme::kBtnText();
  // A valid SVG icon wins over the glyph.
  if (svgIcon.valid)
    r.DrawSvgIcon(svgIcon, iconRect, iconColor);
  else if (!glyph.empty())
    r.DrawIcon(glyph, iconRect, iconColor, 16);

  // Text is drawn only when the item is wider than 56 DIPs (48 for the icon column plus 8 of end
  // padding).
  if (rect.right - kTextEndPadding > rect.left + kIconColumn) {
    const D2D_RECT_F textRect =
        D2D1::RectF(rect.left + kIconColumn, rect.top, rect.right - kTextEndPadding, rect.bottom);
    r.PushClip(textRect);
    r.DrawTextW(text, textRect, theme::kBtnText(), kTextSize, DWRITE_TEXT_ALIGNMENT_LEADING,
                DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
    r.PopClip();
  }
}

bool NavItemWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  return hovered;
}

bool NavItemWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  pressed = true;
  return true;
}

bool NavItemWidget::OnMouseUp(const MouseEvent& e) {
  // `pressed` is cleared before the checks, so a release outside also ends the press.
  const bool wasPressed = pressed;
  pressed = false;
  if (wasPressed && Contains(e.x, e.y) && onClick) {
    // A copy, so a handler that replaces `onClick` does not destroy the function it runs in.
    const auto click = onClick;
    click();
    return true;
  }
  return false;
}

D2D1_SIZE_F NavItemWidget::SizeHint() const {
  // An explicit width wins. Otherwise, a measured 150.3 gives 48 + 151 + 8 = 207, while 100 gives
  // 157, which is raised to 200. Empty text measures 0 and gets 200.
  float w = width;
  if (!(w > 0)) {
    const float measured = measure.Width(text, kTextSize, DWRITE_FONT_WEIGHT_NORMAL);
    w = measured > 0 ? std::max(200.0f, WidthForText(measured)) : 200;
  }
  return D2D1::SizeF(w, height > 0 ? height : 40);
}

}  // namespace ui
