/*
 * Draws a push button and turns a press and release into a click. OnDraw picks the primary or
 * standard background helper, and each helper returns the text colour for the current state. A
 * custom tint and a fixed text colour are then applied over that result. The mouse handlers keep
 * `hovered` and `pressed` up to date, and SizeHint sizes the width from a character estimate or
 * the measured text, whichever is wider.
 */
#include "toolkit/widgets/button.h"

#include <dwrite.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// One corner radius is shared by the fill, the outline and the tint, so the three cover the same
// shape.
constexpr float kRadius = 4;

// The one-DIP shade along the bottom edge that gives a resting button its depth.
D2D1_RECT_F BottomLine(const D2D1_RECT_F& r) {
  // The line is inset 2 DIPs on each side and runs from 1.5 to 0.5 above the bottom edge; a rect
  // from 0,0 to 100,32 gives 2..98 across and 30.5..31.5 down.
  return D2D1::RectF(r.left + 2, r.bottom - 1.5f, r.right - 2, r.bottom - 0.5f);
}

}  // namespace

ButtonWidget::ButtonWidget(std::wstring value) : text(std::move(value)) { focusable = true; }

ButtonWidget::~ButtonWidget() = default;

// weak_from_this gives null for a button not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<Widget> ButtonWidget::FontSize(float size) {
  fontSize = size;
  return weak_from_this().lock();
}

void ButtonWidget::SetTextColor(const D2D1_COLOR_F& color) {
  textColor = color;
  hasTextColor = true;
}

void ButtonWidget::SetCustomBgColor(const D2D1_COLOR_F& color) {
  customBgColor = color;
  hasCustomBgColor = true;
}

// The states take precedence in the order disabled, pressed, hovered, then resting. The outline
// and the bottom shade are drawn only while the button is enabled and not pressed, so a pressed
// primary button looks flat.
D2D1_COLOR_F ButtonWidget::DrawPrimaryBackground(Renderer& r) const {
  const bool dark = theme::IsDark();
  D2D1_COLOR_F fill;
  if (!enabled)
    fill = dark ? theme::Rgb(82, 82, 82) : theme::Rgb(199, 199, 199);
  else if (pressed)
    fill = theme::Current().accentPress;
  else if (hovered)
    fill = theme::kAccentHover();
  else
    fill = theme::kAccent();
  r.FillRoundedRect(rect, kRadius, kRadius, fill);
  if (enabled && !pressed) {
    r.DrawRoundedRect(rect, kRadius, kRadius, dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(0, 0, 0, 0.16f),
                      1);
    r.FillRect(BottomLine(rect), dark ? theme::Rgba(0, 0, 0, 0.4f) : theme::Rgba(0, 0, 0, 0.2f));
  }
  if (!enabled) return theme::Rgba(255, 255, 255, 0.5f);
  if (pressed) return theme::Rgba(255, 255, 255, 0.8f);
  return theme::Rgb(255, 255, 255);
}

D2D1_COLOR_F ButtonWidget::DrawStandardBackground(Renderer& r) const {
  const bool dark = theme::IsDark();
  D2D1_COLOR_F fill;
  if (!enabled)
    fill = dark ? theme::Rgba(255, 255, 255, 0.04f) : theme::Rgb(249, 249, 249);
  else if (pressed)
    fill = dark ? theme::Rgba(255, 255, 255, 0.03f) : theme::Rgba(249, 249, 249, 0.95f);
  else if (hovered)
    fill = dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(249, 249, 249, 0.97f);
  else
    fill = dark ? theme::Rgba(255, 255, 255, 0.06f) : theme::Rgba(255, 255, 255, 0.95f);
  r.FillRoundedRect(rect, kRadius, kRadius, fill);
  r.DrawRoundedRect(rect, kRadius, kRadius, dark ? theme::Rgba(255, 255, 255, 0.09f) : theme::Rgba(0, 0, 0, 0.06f),
                    1);
  // Unlike the primary style, the outline is always drawn, and the shade is left out only while
  // pressed, so a disabled button keeps it.
  if (!pressed)
    r.FillRect(BottomLine(rect), dark ? theme::Rgba(255, 255, 255, 0.16f) : theme::Rgba(0, 0, 0, 0.14f));
  if (!enabled) return dark ? theme::Rgba(255, 255, 255, 0.36f) : theme::Rgba(0, 0, 0, 0.36f);
  if (pressed) return dark ? theme::Rgb(200, 200, 200) : theme::Rgb(93, 93, 93);
  return theme::kBtnText();
}

void ButtonWidget::OnDraw(Renderer& r) {
  D2D1_COLOR_F color = type == kButtonPrimary ? DrawPrimaryBackground(r) : DrawStandardBackground(r);
  if (hasCustomBgColor) {
    D2D1_COLOR_F tint = customBgColor;
    // The tint is darkened in RGB only and keeps its own alpha; a tint of (0.5, 0.4, 0.2) while
    // hovered becomes (0.45, 0.36, 0.18).
    const float factor = pressed ? 0.8f : hovered ? 0.9f : 1.0f;
    tint.r *= factor;
    tint.g *= factor;
    tint.b *= factor;
    r.FillRoundedRect(rect, kRadius, kRadius, tint);
  }
  // This is applied after the style has chosen its state colour, so a fixed colour also replaces
  // the dimmed disabled and pressed text.
  if (hasTextColor) color = textColor;
  if (!icon.empty()) {
    // The icon sits in a 20 DIP band from left+11 to left+31; the text starts 2 DIPs after it and
    // is leading-aligned, while text without an icon is centred on the whole rect.
    r.DrawIcon(icon, D2D1::RectF(rect.left + 11, rect.top, rect.left + 31, rect.bottom), color, 12);
    r.DrawTextW(text, D2D1::RectF(rect.left + 33, rect.top, rect.right - 11, rect.bottom), color, fontSize,
                DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  } else {
    r.DrawTextW(text, rect, color, fontSize, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL,
                DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  }
}

bool ButtonWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  return hovered;
}

bool ButtonWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  pressed = true;
  return true;
}

bool ButtonWidget::OnMouseUp(const MouseEvent& e) {
  const bool wasPressed = pressed;
  // `pressed` is cleared before the checks, so a release outside the button also ends the press. A
  // click needs a press on this button, a release inside it and a handler.
  pressed = false;
  if (!wasPressed || !Contains(e.x, e.y) || !onClick) return false;
  // A copy, so a handler that replaces `onClick` does not destroy the function while it runs.
  const auto click = onClick;
  click();
  return true;
}

D2D1_SIZE_F ButtonWidget::SizeHint() const {
  float w = width;
  // The negated test also treats a NaN width as unset. For example, 5 characters at size 14
  // estimate 14×5×0.7+24 = 73; a measured width of 40.2 gives 41+24 = 65, so 73 stays. A
  // measurement of 0 or less is ignored.
  if (!(w > 0)) {
    w = std::max(60.0f, fontSize * float(text.size()) * 0.7f + 24);
    // The text's band: the whole button less 12 on each side, or from the icon's band on.
    const float measured = measure.Width(text, fontSize, DWRITE_FONT_WEIGHT_NORMAL);
    if (measured > 0) w = std::max(w, std::ceil(measured) + (icon.empty() ? 24 : 44));
  }
  return D2D1::SizeF(w, height > 0 ? height : 32);
}

}  // namespace ui
