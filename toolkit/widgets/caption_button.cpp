/*
 * Paints a caption cell: the theme's hover or pressed background, with the glyph centred over it
 * at size 10.
 */
#include "toolkit/widgets/caption_button.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

CaptionButtonWidget::~CaptionButtonWidget() = default;

D2D1_COLOR_F CaptionButtonWidget::Background() const {
  if (pressed) return isClose ? theme::kCloseBtnPress() : theme::kBtnPress();
  if (hovered) return isClose ? theme::kCloseBtnHover() : theme::kBtnHover();
  // At rest the background is fully transparent, so the title bar shows through.
  return D2D1_COLOR_F{0, 0, 0, 0};
}

void CaptionButtonWidget::OnDraw(Renderer& r) {
  r.FillRect(rect, Background());
  const bool lit = hovered || pressed;
  const D2D1_COLOR_F glyphColor = isClose && lit ? D2D1_COLOR_F{1, 1, 1, 1} : theme::kBtnText();
  r.DrawIcon(glyph, rect, glyphColor, 10);
}

}  // namespace ui
