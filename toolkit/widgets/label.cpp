#include "toolkit/widgets/label.h"

#include <dwrite.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

DWRITE_FONT_WEIGHT WeightOf(bool bold) { return bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL; }

// DirectWrite refuses an alignment outside its four values and would keep leading anyway; saying
// so here keeps the label's drawing independent of that.
DWRITE_TEXT_ALIGNMENT TextAlignmentOf(int32_t align) {
  return align >= 0 && align <= 3 ? static_cast<DWRITE_TEXT_ALIGNMENT>(align) : DWRITE_TEXT_ALIGNMENT_LEADING;
}

// Only where nothing can measure: ideographs and the scripts after them are about square, Latin
// and its neighbours about half as wide as high.
float EstimateWidth(const std::wstring& text, float fontSize) {
  float sum = 0;
  for (wchar_t unit : text) sum += unit >= 0x2E80 ? fontSize : 0.55f * fontSize;
  return sum;
}

}  // namespace

LabelWidget::LabelWidget(std::wstring value) : text(std::move(value)) {}

LabelWidget::~LabelWidget() = default;

// weak_from_this gives null for a label not held by a shared pointer, where shared_from_this
// would throw.
std::shared_ptr<Widget> LabelWidget::FontSize(float size) {
  fontSize = size;
  return weak_from_this().lock();
}

std::shared_ptr<Widget> LabelWidget::Bold() {
  bold = true;
  return weak_from_this().lock();
}

std::shared_ptr<Widget> LabelWidget::TextColor(const D2D1_COLOR_F& color) {
  textColor = color;
  hasTextColor = true;
  return weak_from_this().lock();
}

std::shared_ptr<Widget> LabelWidget::Align(int value) {
  align = value;
  return weak_from_this().lock();
}

void LabelWidget::SetTextColorFn(std::function<D2D1_COLOR_F()> fn) {
  textColorFn = std::move(fn);
  hasTextColor = true;
}

void LabelWidget::OnDraw(Renderer& r) {
  Widget::OnDraw(r);
  if (textColorFn) textColor = textColorFn();
  const D2D1_COLOR_F color = hasTextColor ? textColor : theme::kBtnText();
  const DWRITE_PARAGRAPH_ALIGNMENT paragraph =
      wrap ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR : DWRITE_PARAGRAPH_ALIGNMENT_CENTER;
  const bool clip = wrap && maxLines > 0;
  if (clip) r.PushClip(rect);
  r.DrawTextW(text, rect, color, fontSize, TextAlignmentOf(align), WeightOf(bold), paragraph, wrap);
  if (clip) r.PopClip();
}

D2D1_SIZE_F LabelWidget::SizeHint() const {
  float w = width;
  if (!(w > 0)) {
    // Rounded up to whole DIPs: a rectangle a hair narrower than the text would cut it with an
    // ellipsis.
    const float measured = measure.Width(text, fontSize, WeightOf(bold));
    w = std::max(60.0f, measured >= 0 ? std::ceil(measured) : EstimateWidth(text, fontSize));
  }
  float h = height > 0 ? height : fontSize + 10;
  if (!wrap) return D2D1::SizeF(w, h);

  float wrapWidth = 0;
  if (width > 0) {
    wrapWidth = width;
  } else if (parent && parent->rect.right - parent->rect.left > 20) {
    // What a column stretches the label across: the parent's content box less the label's
    // margins. Measured at the parent's outer width, a label in a padded page would get too few
    // lines and overlap what follows.
    const float across = parent->ContentWidth() - margin.left - margin.right;
    wrapWidth = across - padding.left - padding.right;
    w = across;
  }
  if (wrapWidth > 10) {
    const float measured = measure.WrappedHeight(text, fontSize, WeightOf(bold), wrapWidth);
    if (measured >= 0) {
      h = measured + 6;
      if (maxLines > 0) h = std::min(h, 6 + fontSize * 1.6f * maxLines);
    }
  }
  return D2D1::SizeF(w, h);
}

}  // namespace ui
