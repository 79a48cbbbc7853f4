/*
 * Shows, hides and paints a standalone tooltip box. Show stores the text and derives the rectangle
 * from the character count. OnDraw paints nothing until Show, and nothing again after Hide.
 */
#include "toolkit/widgets/tooltip.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

ToolTipWidget::ToolTipWidget() = default;

ToolTipWidget::~ToolTipWidget() = default;

void ToolTipWidget::Show(const std::wstring& tipText, float x, float y) {
  text = tipText;
  shown = true;
  // In double so that 7.2 per unit does not pick up single-precision error on long texts.
  const double w = 16.0 + 12.0 * 0.6 * static_cast<double>(text.size());
  // For 10 UTF-16 units the box is 16 + 72 = 88 wide and spans y - 30 to y - 4.
  rect = D2D1::RectF(x, y - 30, static_cast<float>(x + w), y - 4);
}

void ToolTipWidget::Hide() { shown = false; }

void ToolTipWidget::OnDraw(Renderer& r) {
  if (!shown) return;
  r.FillRoundedRect(rect, 4, 4, theme::kToolbarBg());
  r.DrawRoundedRect(rect, 4, 4, theme::kDivider(), 0.5f);
  // Text is inset 8 DIPs on each side and centred both ways at size 12.
  r.DrawTextW(text, D2D1::RectF(rect.left + 8, rect.top, rect.right - 8, rect.bottom), theme::kBtnText(), 12,
              DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

}  // namespace ui
