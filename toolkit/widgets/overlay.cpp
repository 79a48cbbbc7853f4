/*
 * Draws the overlay and answers pointer events from the public flags. Drawing happens only while
 * `active`. Move, release and wheel events are consumed while active and blocking. A press may
 * hide the overlay when `dismissOnClick` is set, after which SyncInputCaptureState updates
 * `enabled`. The spinner's angle comes from AnimationTickCount measured from its first drawn
 * frame.
 */
#include "toolkit/widgets/overlay.h"

#include <cmath>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

constexpr float kCardWidth = 260;
constexpr float kCardHeightSpinner = 110;
constexpr float kCardHeightPlain = 84;
constexpr uint64_t kSpinnerPeriodMs = 1200;
constexpr int kDots = 10;
constexpr float kSpinnerRadius = 12;

}  // namespace

// `active` starts false, so the overlay starts disabled.
OverlayWidget::OverlayWidget() { SyncInputCaptureState(); }

OverlayWidget::~OverlayWidget() = default;

void OverlayWidget::SyncInputCaptureState() { enabled = active && blockInput; }

void OverlayWidget::OnDraw(Renderer& r) {
  if (!active) return;
  r.FillRect(rect, D2D1_COLOR_F{0, 0, 0, 0.35f});

  const float cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  // The card is 260 wide and centred: 110 high with a spinner, 84 without.
  const float h = spinner ? kCardHeightSpinner : kCardHeightPlain;
  const D2D_RECT_F card = D2D1::RectF(cx - kCardWidth / 2, cy - h / 2, cx + kCardWidth / 2, cy + h / 2);
  D2D1_COLOR_F cardFill = theme::kToolbarBg();
  cardFill.a = 0.95f;
  r.FillRoundedRect(card, 8, 8, cardFill);
  r.DrawRoundedRect(card, 8, 8, theme::kDivider(), 0.8f);

  if (spinner) DrawSpinner(r, card);

  // Binding the temporary to a const reference keeps it alive for the rest of the draw.
  const std::wstring& shown = text.empty() ? std::wstring(L"Loading...") : text;
  const D2D_RECT_F textRect =
      D2D1::RectF(card.left + 16, card.top + (spinner ? 52 : 20), card.right - 16, card.bottom - 16);
  r.DrawTextW(shown, textRect, theme::kBtnText(), 14, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL,
              DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

void OverlayWidget::DrawSpinner(Renderer& r, const D2D_RECT_F& card) {
  const uint64_t now = AnimationTickCount();
  if (spinnerStart == 0) spinnerStart = now;
  // The phase lies in [0, 1): 300 ms after the first frame it is 0.25.
  const float phase = static_cast<float>((now - spinnerStart) % kSpinnerPeriodMs) / kSpinnerPeriodMs;
  const float sx = (card.left + card.right) / 2, sy = card.top + 28;
  for (int i = 0; i < kDots; ++i) {
    // Dot i sits at a turn fraction of i/10 + phase, so all ten rotate together, one turn per 1200
    // ms.
    const float t = std::fmod(static_cast<float>(i) / kDots + phase, 1.0f);
    const float angle = 6.2831855f * t;
    const float x = sx + kSpinnerRadius * std::cos(angle), y = sy + kSpinnerRadius * std::sin(angle);
    // Size and alpha grow with i: dot 0 has radius 2.68 and alpha 0.235; dot 9 has radius 4.3 and
    // alpha 1.
    const float f = static_cast<float>(i + 1) / kDots;
    const float radius = 2.5f + 1.8f * f;
    D2D1_COLOR_F c = theme::kAccent();
    c.a = 0.15f + 0.85f * f;
    // Corner radii equal to half the square's side draw a circle.
    r.FillRoundedRect(D2D1::RectF(x - radius, y - radius, x + radius, y + radius), radius, radius, c);
  }
}

bool OverlayWidget::OnMouseMove(const MouseEvent&) { return active && blockInput; }
bool OverlayWidget::OnMouseUp(const MouseEvent&) { return active && blockInput; }
bool OverlayWidget::OnMouseWheel(const MouseEvent&) { return active && blockInput; }

// A hidden overlay lets presses through. With `dismissOnClick` it hides and consumes the press
// even when not blocking.
bool OverlayWidget::OnMouseDown(const MouseEvent&) {
  if (!active) return false;
  if (!dismissOnClick) return blockInput;
  active = false;
  SyncInputCaptureState();
  return true;
}

D2D1_SIZE_F OverlayWidget::SizeHint() const {
  // The size hint is zero unless a size is set, so the parent's layout decides the extent.
  return D2D1::SizeF(width > 0 ? width : 0, height > 0 ? height : 0);
}

}  // namespace ui
