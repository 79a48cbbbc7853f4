#include "toolkit/widgets/label.h"

#include <dwrite.h>

#include <algorithm>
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

// Ideographs and the scripts after them are about square; Latin and its neighbours about half as
// wide as high.
float EstimateWidth(const std::wstring& text, float fontSize) {
  float sum = 0;
  for (wchar_t unit : text) sum += unit >= 0x2E80 ? fontSize : 0.55f * fontSize;
  return std::max(60.0f, sum);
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
  float w = width > 0 ? width : EstimateWidth(text, fontSize);
  float h = height > 0 ? height : fontSize + 10;
  if (!wrap) return D2D1::SizeF(w, h);

  float wrapWidth = 0;
  if (width > 0) {
    wrapWidth = width;
  } else if (parent && parent->rect.right - parent->rect.left > 20) {
    const float parentWidth = parent->rect.right - parent->rect.left;
    wrapWidth = parentWidth - padding.left - padding.right;
    w = parentWidth;
  }
  if (wrapWidth > 10 && g_activeRenderer) {
    h = g_activeRenderer->MeasureTextHeight(text, wrapWidth, fontSize, WeightOf(bold)) + 6;
    if (maxLines > 0) h = std::min(h, 6 + fontSize * 1.6f * maxLines);
  }
  return D2D1::SizeF(w, h);
}

}  // namespace ui
