/*
 * Implements the numeric field. Every value change goes through SetValue, which clamps the value
 * and calls `onValue`; StepBy, the step buttons, the wheel, Up and Down, and CommitEdit all reach
 * it. A press on the text part copies FormatValue into `editText`, OnKeyChar edits that text at
 * `caret`, and CommitEdit parses it back with ReadLeadingFloat. OnDraw shows the pending text
 * while there is any, and the formatted value otherwise.
 */
#include "toolkit/widgets/number_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

struct Palette {
  D2D1_COLOR_F editingBg, hoverBg, normalBg, border, separator, buttonHover;
};

Palette CurrentPalette() {
  using theme::Rgba;
  // The dark theme uses low-alpha whites. The light theme uses near-opaque white fills with black
  // borders.
  if (theme::IsDark())
    return {Rgba(255, 255, 255, 0.03f), Rgba(255, 255, 255, 0.08f), Rgba(255, 255, 255, 0.06f),
            Rgba(255, 255, 255, 0.08f), Rgba(255, 255, 255, 0.06f), Rgba(255, 255, 255, 0.12f)};
  return {Rgba(255, 255, 255, 1.0f), Rgba(249, 249, 249, 0.97f), Rgba(255, 255, 255, 0.95f),
          Rgba(0, 0, 0, 0.06f),      Rgba(0, 0, 0, 0.04f),       Rgba(0, 0, 0, 0.06f)};
}

// Both edges count. The midline top + h/2 lies in both button rects, and the up rect, tested
// first, takes it.
bool InRectInclusive(const D2D_RECT_F& r, float x, float y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The leading number of the text, read as std::stof reads it (leading blanks skipped, the longest
// number used) but independent of the C locale, so a host that sets a comma locale still reads
// "2.5". False when there is no number or it is out of float range.
bool ReadLeadingFloat(const std::string& text, float& out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // std::from_chars rejects a leading '+', so it is skipped here. It is not skipped before '-', so
  // "+-3" fails as std::stof fails on it.
  if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-') ++i;
  float v = 0;
  // The longest valid prefix is read, so "2.5abc" gives 2.5. Out-of-range input sets ec, which
  // returns false.
  const auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (res.ec != std::errc()) return false;
  out = v;
  return true;
}

}  // namespace

NumberBoxWidget::NumberBoxWidget(float minValue, float maxValue, float initial, float stepValue)
    : min(minValue), max(maxValue), value(initial), step(stepValue) {
  focusable = true;
  height = 32;
  // The starting value is clamped directly, without calling `onValue`.
  value = Clamped(value);
}

NumberBoxWidget::~NumberBoxWidget() = default;

std::shared_ptr<NumberBoxWidget> NumberBoxWidget::Self() {
  return std::static_pointer_cast<NumberBoxWidget>(weak_from_this().lock());
}

// Lower bound first, then the upper: with crossed bounds `max` wins. A NaN (from the flat
// interface, say) becomes `min`, so the value stays comparable and `onValue` never sees NaN.
float NumberBoxWidget::Clamped(float v) const {
  // With min 0 and max 100, 150 gives 100. With crossed bounds (min 10, max 5), 7 becomes 10 and
  // then 5.
  if (std::isnan(v)) v = min;
  return std::min(std::max(v, min), max);
}

std::shared_ptr<NumberBoxWidget> NumberBoxWidget::Clamp() {
  value = Clamped(value);
  return Self();
}

void NumberBoxWidget::SetValue(float v) {
  const float previous = value;
  value = Clamped(v);
  // The comparison is made after clamping, so SetValue(150) on a value already at 100 calls
  // nothing.
  if (value != previous && onValue) onValue(value);
}

std::shared_ptr<NumberBoxWidget> NumberBoxWidget::SetDecimals(int count) {
  decimals = count;
  return Self();
}

std::wstring NumberBoxWidget::FormatValue() const {
  wchar_t buf[64] = {};
  if (decimals > 0) {
    // A long result (huge value, many digits) is cut at 63 units rather than dropped.
    wchar_t wide[512] = {};
    // Precision is capped at 300 so that even a float near 3.4e38 (39 digits, sign, point and 300
    // decimals) fits in 512. `buf` starts zeroed and wcsncpy copies at most 63 units, so buf[63]
    // stays the terminator.
    std::swprintf(wide, 512, L"%.*f", std::min<int>(decimals, 300), double(value));
    std::wcsncpy(buf, wide, 63);
  } else {
    // Conversion of a float beyond int range is undefined; such values show the range's end.
    const double v = double(value);
    // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2, while 3e9 gives 2147483647.
    const int n = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? (-2147483647 - 1) : int(v);
    std::swprintf(buf, 64, L"%d", n);
  }
  return buf;
}

D2D_RECT_F NumberBoxWidget::UpBtnRect() const {
  const float h = rect.bottom - rect.top;
  // The button column is 24 wide and split into two halves, up on top.
  return D2D1::RectF(rect.right - kButtonColumn, rect.top, rect.right, rect.top + h / 2);
}

D2D_RECT_F NumberBoxWidget::DownBtnRect() const {
  const float h = rect.bottom - rect.top;
  return D2D1::RectF(rect.right - kButtonColumn, rect.top + h / 2, rect.right, rect.bottom);
}

D2D_RECT_F NumberBoxWidget::TextRect() const {
  // Text sits 11 DIPs in from the left and ends 28 from the right: the 24-DIP button column plus
  // 4.
  return D2D1::RectF(rect.left + 11, rect.top, rect.right - 28, rect.bottom);
}

void NumberBoxWidget::CommitEdit() {
  if (!textEdited) return;
  textEdited = false;
  std::string narrow;
  narrow.reserve(editText.size());
  // Each unit is narrowed by a cast. OnKeyChar adds only digits, '-' and '.', so typed text is
  // unchanged by it.
  for (wchar_t c : editText) narrow.push_back(char(c));
  float v = 0;
  // Text with no leading number, such as "-" or ".", leaves the value unchanged.
  if (ReadLeadingFloat(narrow, v)) SetValue(v);
}

void NumberBoxWidget::EndEditing() {
  if (textEdited) CommitEdit();
  editing = false;
}

void NumberBoxWidget::StepBy(float delta) {
  // Pending text is committed first, so the step applies to the typed number: typing 40 over a
  // value of 10 and stepping by 1 gives 41.
  if (textEdited) CommitEdit();
  SetValue(value + delta);
}

bool NumberBoxWidget::OnMouseDown(const MouseEvent& e) {
  if (!enabled) return false;
  // A press outside commits and ends editing, and returns false so the press reaches another
  // widget.
  if (!Contains(e.x, e.y)) {
    EndEditing();
    return false;
  }
  editing = true;
  // A read-only box still enters `editing`, and so draws its accent underline, but changes
  // nothing.
  if (readOnly) return true;
  if (InRectInclusive(UpBtnRect(), e.x, e.y)) {
    StepBy(step);
  } else if (InRectInclusive(DownBtnRect(), e.x, e.y)) {
    StepBy(-step);
  } else if (!textEdited) {
    textEdited = true;
    editText = FormatValue();
    caret = int32_t(editText.size());
  }
  return true;
}

bool NumberBoxWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  hoverButton = -1;
  if (hovered) {
    const D2D_RECT_F up = UpBtnRect(), down = DownBtnRect();
    if (e.x >= up.left && e.y < up.bottom)
      hoverButton = 0;
    else if (e.x >= down.left && e.y >= down.top)
      hoverButton = 1;
  }
  return hovered;
}

bool NumberBoxWidget::OnMouseUp(const MouseEvent& e) { return Contains(e.x, e.y); }

bool NumberBoxWidget::OnMouseWheel(const MouseEvent& e) {
  // The wheel steps without `editing`, unlike the keys.
  if (!enabled || readOnly || !Contains(e.x, e.y)) return false;
  StepBy(e.wheelDelta > 0 ? step : -step);
  return true;
}

bool NumberBoxWidget::OnKeyDown(int vk) {
  if (!editing || !enabled) return false;
  constexpr int kEnter = 13, kEscape = 27, kUp = 38, kDown = 40;
  // A read-only box consumes Enter, Up and Down without acting on them.
  if (readOnly) return vk == kEnter || vk == kUp || vk == kDown;
  switch (vk) {
    case kEnter: CommitEdit(); return true;
    // Escape drops the text without parsing it; `editing` stays set.
    case kEscape: textEdited = false; return true;
    case kUp: StepBy(step); return true;
    case kDown: StepBy(-step); return true;
    default: return false;
  }
}

bool NumberBoxWidget::OnKeyChar(wchar_t ch) {
  if (!editing || !textEdited || !enabled || readOnly) return false;
  // The caret is a public field; keep it inside the text whatever was written to it.
  caret = std::clamp<int32_t>(caret, 0, int32_t(editText.size()));
  // Character 8 is backspace, which deletes the unit before the caret.
  if (ch == 8) {
    if (caret > 0 && !editText.empty()) {
      editText.erase(size_t(caret - 1), 1);
      --caret;
    }
  } else if (ch == 13) {
    CommitEdit();
  } else if (ch == L'-' || ch == L'.' || (ch >= L'0' && ch <= L'9')) {
    editText.insert(size_t(caret), 1, ch);
    ++caret;
  }
  return true;
}

D2D1_SIZE_F NumberBoxWidget::SizeHint() const {
  // Unset sizes fall back to 120 × 32.
  return D2D1::SizeF(width > 0 ? width : 120, height > 0 ? height : 32);
}

void NumberBoxWidget::OnDraw(Renderer& r) {
  const Palette p = CurrentPalette();
  // Background precedence: editing first, then hover, then normal.
  const D2D1_COLOR_F bg = editing ? p.editingBg : hovered ? p.hoverBg : p.normalBg;
  r.FillRoundedRect(rect, 4, 4, bg);
  r.DrawRoundedRect(rect, 4, 4, p.border, 1);
  if (editing) r.FillRect(D2D1::RectF(rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom), theme::kAccent());

  const float sepX = rect.right - kButtonColumn;
  r.DrawLine(sepX, rect.top + 2, sepX, rect.bottom - 2, p.separator, 1);

  const D2D1_COLOR_F none{0, 0, 0, 0};
  const D2D1_COLOR_F chevron = theme::kBtnText();
  const D2D_RECT_F up = UpBtnRect(), down = DownBtnRect();
  // A fully transparent fill stands for "not hovered".
  r.FillRect(up, hoverButton == 0 ? p.buttonHover : none);
  float cx = (up.left + up.right) / 2, cy = (up.top + up.bottom) / 2;
  // Two strokes form an upward chevron 8 wide and 4 high around the half's centre.
  r.DrawLine(cx - 4, cy + 2, cx, cy - 2, chevron, 1.2f);
  r.DrawLine(cx, cy - 2, cx + 4, cy + 2, chevron, 1.2f);
  r.FillRect(down, hoverButton == 1 ? p.buttonHover : none);
  cx = (down.left + down.right) / 2, cy = (down.top + down.bottom) / 2;
  // The same strokes, flipped, form the down chevron.
  r.DrawLine(cx - 4, cy - 2, cx, cy + 2, chevron, 1.2f);
  r.DrawLine(cx, cy + 2, cx + 4, cy - 2, chevron, 1.2f);

  const D2D_RECT_F textRect = TextRect();
  r.PushClip(textRect);
  r.DrawTextW(textEdited ? editText : FormatValue(), textRect, theme::kBtnText(), 14, DWRITE_TEXT_ALIGNMENT_LEADING,
              DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  // A fixed blink phase read at each draw; the tick comes through the animation clock so tests
  // can step it.
  if (textEdited && editing && (AnimationTickCount() / kCaretBlinkMs) % 2 == 0) {
    const size_t n = size_t(std::clamp<int32_t>(caret, 0, int32_t(editText.size())));
    // The caret's x is the text column's left edge plus the measured width of the text before the
    // caret.
    const float x = rect.left + 11 + r.MeasureTextWidth(editText.substr(0, n), 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
    r.DrawLine(x, rect.top + 6, x, rect.bottom - 6, theme::kAccent(), 1.5f);
  }
  r.PopClip();
}

}  // namespace ui
