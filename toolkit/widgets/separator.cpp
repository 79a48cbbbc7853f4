/*
 * Constructs a separator sized one DIP across on its thin side, with zero on its long side, and
 * draws a one DIP divider line through the centre of its rectangle.
 */
#include "toolkit/widgets/separator.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

SeparatorWidget::SeparatorWidget(bool isVertical) : vertical(isVertical) {
  width = vertical ? 1.0f : 0.0f;
  height = vertical ? 0.0f : 1.0f;
}

SeparatorWidget::~SeparatorWidget() = default;

void SeparatorWidget::OnDraw(Renderer& r) {
  if (vertical) {
    const float x = (rect.left + rect.right) / 2;
    r.DrawLine(x, rect.top, x, rect.bottom, theme::kDivider(), 1);
  } else {
    const float y = (rect.top + rect.bottom) / 2;
    r.DrawLine(rect.left, y, rect.right, y, theme::kDivider(), 1);
  }
}

}  // namespace ui
