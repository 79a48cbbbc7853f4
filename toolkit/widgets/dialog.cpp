/*
 * Implements a modal message box. While active it dims its whole rectangle, draws a card centred
 * in it and swallows every mouse move, press, release, wheel turn and key. Show stores the texts
 * and callback and turns the box on. Answer is reached from a press and release on the same
 * button, or from Enter or Escape; it hides the box and then calls the result callback once.
 * Button rectangles derive from cardRect, which OnDraw rebuilds from the widget rectangle on every
 * draw.
 */
#include "toolkit/widgets/dialog.h"

#include <algorithm>
#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// Half sizes of the card, which is 320 by 170 overall.
constexpr float kCardHalfWidth = 160;
constexpr float kCardHalfHeight = 85;
constexpr float kButtonWidth = 80;
constexpr float kTextSize = 14;
// Windows virtual-key codes for Enter and Escape.
constexpr int kEnter = 13;
constexpr int kEscape = 27;

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float a) {
  c.a = a;
  return c;
}

}  // namespace

DialogWidget::DialogWidget() {
  // It expands to fill its parent so the dim covers it. It starts hidden and disabled, so it is
  // neither drawn nor hit until Show.
  expand = true;
  enabled = false;
  visible = false;
}

DialogWidget::~DialogWidget() = default;

void DialogWidget::Show(const std::wstring& titleText, const std::wstring& messageText,
                        std::function<void(bool)> resultCallback) {
  title = titleText;
  message = messageText;
  onResult = std::move(resultCallback);
  active = true;
  enabled = true;
  visible = true;
  // Clears button state left from an earlier showing.
  hoverButton = -1;
  pressedButton = -1;
}

void DialogWidget::Hide() {
  active = false;
  enabled = false;
  visible = false;
  hoverButton = -1;
  pressedButton = -1;
  // Runs after every flag is cleared, so the handler sees an inactive dialog.
  if (onHidden) onHidden();
}

void DialogWidget::SetOkText(const std::wstring& text) { okText = text; }
void DialogWidget::SetCancelText(const std::wstring& text) { cancelText = text; }
void DialogWidget::SetShowCancel(bool value) { showCancel = value; }

D2D_RECT_F DialogWidget::BtnRect(int index) const {
  const float cx = (cardRect.left + cardRect.right) / 2;
  const float b = cardRect.bottom;
  // With Cancel, OK spans cx-86 to cx-6 and Cancel spans cx+6 to cx+86, a 12-DIP gap about the
  // centre. Alone, OK spans cx-40 to cx+40. Every button runs from 46 to 16 DIPs above the card's
  // bottom.
  const float x = showCancel ? (index == 0 ? cx - 86 : cx + 6) : cx - kButtonWidth / 2;
  return D2D1::RectF(x, b - 46, x + kButtonWidth, b - 16);
}

int DialogWidget::HitBtn(float x, float y) const {
  const int count = showCancel ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    const D2D_RECT_F r = BtnRect(i);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return i;
  }
  return -1;
}

void DialogWidget::OnDraw(Renderer& r) {
  if (!active) return;
  const float cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  // Example: a 1000 by 800 widget at the origin gives a card from (340, 315) to (660, 485).
  cardRect = D2D1::RectF(cx - kCardHalfWidth, cy - kCardHalfHeight, cx + kCardHalfWidth, cy + kCardHalfHeight);

  // 40% black over the whole widget rectangle.
  r.FillRect(rect, D2D1_COLOR_F{0, 0, 0, 0.4f});
  r.FillRoundedRect(cardRect, 8, 8, WithAlpha(theme::kToolbarBg(), 0.98f));
  r.DrawRoundedRect(cardRect, 8, 8, theme::kDivider(), 0.8f);

  const D2D_RECT_F& c = cardRect;
  r.DrawTextW(title, D2D1::RectF(c.left + 20, c.top + 18, c.right - 20, c.top + 40), theme::kBtnText(), kTextSize,
              DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_BOLD, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  r.DrawTextW(message, D2D1::RectF(c.left + 24, c.top + 50, c.right - 24, c.bottom - 56), theme::kBtnText(),
              kTextSize, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
              false);

  const D2D_RECT_F ok = BtnRect(0);
  D2D1_COLOR_F okFill = theme::kAccent();
  // The pressed look wins over the hover look.
  if (pressedButton == 0)
    okFill = WithAlpha(theme::kAccent(), 0.8f);
  else if (hoverButton == 0)
    okFill = theme::kAccentHover();
  r.FillRoundedRect(ok, 5, 5, okFill);
  r.DrawTextW(okText, ok, D2D1_COLOR_F{1, 1, 1, 1}, kTextSize, DWRITE_TEXT_ALIGNMENT_CENTER,
              DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);

  if (!showCancel) return;
  const D2D_RECT_F cancel = BtnRect(1);
  D2D1_COLOR_F cancelFill = theme::kDivider();
  // Cancel darkens by raising its alpha, +0.15 when hovered and another +0.25 when pressed, capped
  // at 1.
  if (hoverButton == 1) cancelFill.a = std::min(1.0f, cancelFill.a + 0.15f);
  if (pressedButton == 1) cancelFill.a = std::min(1.0f, cancelFill.a + 0.25f);
  r.FillRoundedRect(cancel, 5, 5, cancelFill);
  r.DrawTextW(cancelText, cancel, theme::kBtnText(), kTextSize, DWRITE_TEXT_ALIGNMENT_CENTER,
              DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

bool DialogWidget::OnMouseMove(const MouseEvent& e) {
  if (!active) return false;
  hoverButton = HitBtn(e.x, e.y);
  return true;
}

bool DialogWidget::OnMouseDown(const MouseEvent& e) {
  if (!active) return false;
  pressedButton = HitBtn(e.x, e.y);
  return true;
}

bool DialogWidget::OnMouseUp(const MouseEvent& e) {
  if (!active) return false;
  const int i = HitBtn(e.x, e.y);
  // A click counts only when the release is on the button that was pressed; pressing OK and
  // releasing on Cancel answers nothing.
  if (i >= 0 && i == pressedButton) Answer(i == 0);
  pressedButton = -1;
  return true;
}

// Swallowed while active so nothing beneath scrolls.
bool DialogWidget::OnMouseWheel(const MouseEvent&) { return active; }

bool DialogWidget::OnKeyDown(int virtualKey) {
  if (!active) return false;
  if (virtualKey == kEnter)
    Answer(true);
  else if (virtualKey == kEscape)
    Answer(false);
  // Every key is consumed while active, including keys that do nothing.
  return true;
}

void DialogWidget::Answer(bool ok) {
  std::function<void(bool)> callback = std::move(onResult);
  onResult = nullptr;  // a moved-from std::function need not be empty
  Hide();
  if (callback) callback(ok);
}

D2D1_SIZE_F DialogWidget::SizeHint() const {
  // The hint is zero unless sized explicitly; `expand` gives the dialog its area.
  return D2D1::SizeF(width > 0 ? width : 0, height > 0 ? height : 0);
}

}  // namespace ui
