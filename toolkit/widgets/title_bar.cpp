#include "toolkit/widgets/title_bar.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/caption_button.h"

namespace ui {

namespace {

constexpr float kButtonWidth = theme::kCaptionBtnWidth;
constexpr float kGapBeforeButtons = 4;
constexpr float kCustomWidgetWidth = 36;
constexpr float kCustomWidgetGap = 2;
constexpr float kTitleGapBeforeCustom = 8;
constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};

void ShowButton(const std::shared_ptr<Widget>& button, bool show) {
  if (button) button->visible = show;
}

}  // namespace

TitleBarWidget::TitleBarWidget(const std::wstring& titleText) : title(titleText) {
  height = theme::kTitleBarHeight;
  minBtn = AddCaptionButton(L'\uE921', "_caption_min", false);
  maxBtn = AddCaptionButton(L'\uE922', "_caption_max", false);
  closeBtn = AddCaptionButton(L'\uE8BB', "_caption_close", true);
}

TitleBarWidget::~TitleBarWidget() = default;

std::shared_ptr<Widget> TitleBarWidget::AddCaptionButton(wchar_t glyph, const char* buttonId, bool isClose) {
  auto button = std::make_shared<CaptionButtonWidget>();
  button->glyph = std::wstring(1, glyph);
  button->isClose = isClose;
  button->width = kButtonWidth;
  button->id = buttonId;
  AddChild(button);
  return button;
}

// weak_from_this gives null for a bar not held by a shared pointer, where shared_from_this would
// throw.
std::shared_ptr<TitleBarWidget> TitleBarWidget::Self() {
  return std::static_pointer_cast<TitleBarWidget>(weak_from_this().lock());
}

void TitleBarWidget::SetShowMin(bool show) { ShowButton(minBtn, show); }
void TitleBarWidget::SetShowMax(bool show) { ShowButton(maxBtn, show); }
void TitleBarWidget::SetShowClose(bool show) { ShowButton(closeBtn, show); }

std::shared_ptr<TitleBarWidget> TitleBarWidget::SetShowIcon(bool show) {
  showIcon = show;
  return Self();
}

std::shared_ptr<TitleBarWidget> TitleBarWidget::SetTitleWeight(int weight) {
  titleWeight = weight;
  return Self();
}

std::shared_ptr<TitleBarWidget> TitleBarWidget::SetCustomBgColor(const D2D1_COLOR_F& color) {
  customBgColor = color;
  hasCustomBgColor = true;
  return Self();
}

void TitleBarWidget::AddCustomWidget(std::shared_ptr<Widget> widget) {
  if (!widget) return;
  customWidgets.push_back(widget);
  AddChild(std::move(widget));
}

// The text box ends at the close button, not the minimise button: with all three shown a long
// title runs on beneath minimise and maximise, which are drawn on top of it.
float TitleBarWidget::TitleRightEdge() const {
  if (!customWidgets.empty()) return customWidgets.front()->rect.left - kTitleGapBeforeCustom;
  return closeBtn ? closeBtn->rect.left : rect.right;
}

void TitleBarWidget::OnDraw(Renderer& r) {
  r.FillRect(rect, hasCustomBgColor ? customBgColor : theme::kTitleBarBg());
  float textLeft = rect.left + 12;
  if (showIcon) {
    const D2D1_RECT_F badge{rect.left + 10, rect.top + 8, rect.left + 28, rect.top + 28};
    r.FillRoundedRect(badge, 3, 3, theme::kAccent());
    r.DrawIcon(L"\uE737", badge, kWhite, 10);
    textLeft = rect.left + 36;
  }
  const D2D1_RECT_F textBox{textLeft, rect.top, TitleRightEdge(), rect.bottom};
  r.DrawTextW(title, textBox, theme::kTitleBarText(), 14, DWRITE_TEXT_ALIGNMENT_LEADING,
              static_cast<DWRITE_FONT_WEIGHT>(titleWeight), DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

D2D1_SIZE_F TitleBarWidget::SizeHint() const { return D2D1::SizeF(0, theme::kTitleBarHeight); }

// Every caption button gets its cell, visible or not, so hiding minimise and maximise leaves
// their space empty and the custom widgets do not move. Returns the left edge of the cells.
float TitleBarWidget::PlaceCaptionButtons() {
  float x = rect.right;
  for (Widget* button : {closeBtn.get(), maxBtn.get(), minBtn.get()}) {
    x -= kButtonWidth;
    if (button) button->rect = D2D1::RectF(x, rect.top, x + kButtonWidth, rect.bottom);
  }
  return x;
}

// Right to left from the last added, each centred vertically. Each is laid out in turn so that a
// container given as a custom widget arranges its own children.
void TitleBarWidget::PlaceCustomWidgets(float right) {
  const float barHeight = rect.bottom - rect.top;
  float x = right;
  for (auto it = customWidgets.rbegin(); it != customWidgets.rend(); ++it) {
    Widget& w = **it;
    if (!w.visible) continue;
    const float cw = w.width > 0 ? w.width : kCustomWidgetWidth;
    const float ch = w.height > 0 ? w.height : barHeight;
    const float top = rect.top + (barHeight - ch) / 2;
    w.rect = D2D1::RectF(x - cw, top, x, top + ch);
    w.DoLayout();
    x -= cw + kCustomWidgetGap;
  }
}

void TitleBarWidget::DoLayout() { PlaceCustomWidgets(PlaceCaptionButtons() - kGapBeforeButtons); }

}  // namespace ui
