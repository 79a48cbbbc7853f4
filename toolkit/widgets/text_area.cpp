/*
 * Draws and edits multi-line text, taking the text, caret, selection and edits from TextEditState
 * and adding lines, scrolling and hit testing on top. Lines are split from `text` on every use
 * with SplitTextLines, and turned into positions and widths with the renderer saved by the last
 * OnDraw. Before any draw, hit testing returns the caret, widths are zero and the caret is not
 * scrolled into view. The vertical offset `scrollY` is shared by drawing, hit testing, the wheel,
 * the thumb drag and EnsureCursorVisible.
 */
#include "toolkit/widgets/text_area.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/text_editing.h"
#include "toolkit/widgets/text_lines.h"

namespace ui {

namespace {

constexpr float kFontSize = 14;
// Twice this inset is the 16 that ContentHeight adds to the line height total.
constexpr float kInset = 8;  // text inset from every edge

D2D1_COLOR_F Pick(bool dark, const D2D1_COLOR_F& light, const D2D1_COLOR_F& darkColor) {
  return dark ? darkColor : light;
}

}  // namespace

TextAreaWidget::TextAreaWidget(const std::wstring& placeholderText) : placeholder(placeholderText) {
  focusable = true;
}

// ---- Line model ----

std::vector<std::wstring> TextAreaWidget::GetLines() const {
  std::vector<std::wstring> lines;
  // Each entry gives a start and a length into `text`, and each line is cut out with them.
  for (const TextLine& l : SplitTextLines(text)) lines.push_back(text.substr(l.start, l.length));
  return lines;
}

void TextAreaWidget::GetLineCol(int pos, int& line, int& col) const { TextLineCol(text, pos, line, col); }

int TextAreaWidget::GetPosFromLineCol(int line, int col) const { return TextPosFromLineCol(text, line, col); }

float TextAreaWidget::Measure(const std::wstring& s) const {
  // Returns zero before the first draw as well as for empty text.
  if (!measureRenderer || s.empty()) return 0;
  return measureRenderer->MeasureTextWidth(s, kFontSize, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
}

int TextAreaWidget::CharIndexFromXY(float x, float y) const {
  if (!measureRenderer) return caret;
  const float originX = rect.left + kInset, originY = rect.top + kInset - scrollY;
  const int line = static_cast<int>((y - originY) / lineHeight);
  if (line < 0) return 0;
  const std::vector<TextLine> lines = SplitTextLines(text);
  // A point below the last line maps to the end of the text.
  if (line >= static_cast<int>(lines.size())) return static_cast<int>(text.size());
  const int start = lines[line].start;
  if (x <= originX) return start;
  const std::wstring s = text.substr(start, lines[line].length);
  const int len = static_cast<int>(s.size());
  float a = 0;
  // Walks caret stops and returns the first stop whose midpoint to the next lies right of x. With
  // stops at widths 0, 8 and 16, x = 5 past the origin passes midpoint 4, stops before midpoint
  // 12, and returns start + 1.
  for (int j = 0; j < len;) {
    const int next = NextCaretStop(s, j);
    const float b = Measure(s.substr(0, next));
    if (x < originX + (a + b) / 2) return start + j;
    a = b;
    j = next;
  }
  return start + len;
}

// ---- Scrolling ----

float TextAreaWidget::ContentHeight() const {
  const auto count = static_cast<float>(SplitTextLines(text).size());
  // An empty text still counts as one line. Example: three lines of 20 give 3 x 20 + 16 = 76.
  return std::max(1.0f, count) * lineHeight + 16;
}

float TextAreaWidget::VisibleHeight() const { return rect.bottom - rect.top; }

bool TextAreaWidget::NeedsScrollbar() const { return ContentHeight() > VisibleHeight(); }

void TextAreaWidget::ClampScroll() {
  // The scroll range runs from zero to the amount the content overflows. A content that fits gets
  // range zero, which pins `scrollY` at 0.
  const float maxScroll = std::max(0.0f, ContentHeight() - VisibleHeight());
  scrollY = std::clamp(scrollY, 0.0f, maxScroll);
}

float TextAreaWidget::ThumbHeight(float content, float visible, float track) const {
  // The thumb is proportional to the visible share but never under 20 DIPs. Example: content 400,
  // visible 100, track 92 gives 23.
  return std::max(20.0f, visible / content * track);
}

D2D_RECT_F TextAreaWidget::ThumbRect() const {
  const float content = ContentHeight(), visible = VisibleHeight();
  if (content <= visible) return {0, 0, 0, 0};
  const float trackTop = rect.top + 4, track = (rect.bottom - 4) - trackTop;
  const float thumbH = ThumbHeight(content, visible, track);
  // The share of the scroll range already used, from 0 at the top to 1 at the bottom.
  const float ratio = content - visible > 0 ? scrollY / (content - visible) : 0;
  // Example: track 92 starting at top + 4, thumb 23, halfway scrolled gives (92 - 23) x 0.5 = 34.5
  // below the track's start.
  const float thumbTop = (track - thumbH) * ratio + trackTop;
  return {rect.right - 6, thumbTop, rect.right - 2, thumbTop + thumbH};
}

void TextAreaWidget::EnsureCursorVisible() {
  if (!measureRenderer) return;
  int line = 0, col = 0;
  GetLineCol(caret, line, col);
  const float caretTop = lineHeight * static_cast<float>(line);
  // The visible span leaves out the top and bottom insets.
  const float visible = (rect.bottom - rect.top) - 16;
  if (scrollY > caretTop) {
    scrollY = caretTop;
  } else if (caretTop + lineHeight > scrollY + visible) {
    // Scrolls just far enough to put the caret line's bottom at the bottom of the visible span.
    scrollY = caretTop + lineHeight - visible;
  }
  if (scrollY < 0) scrollY = 0;
}

// ---- Drawing ----

void TextAreaWidget::OnDraw(Renderer& r) {
  // Saved so that hit testing and EnsureCursorVisible can measure between draws.
  measureRenderer = &r;
  const bool dark = theme::IsDark();
  // Editing takes precedence over hover when choosing the background.
  const D2D1_COLOR_F bg = editing   ? Pick(dark, theme::Rgb(255, 255, 255), theme::Rgb(36, 36, 36))
                          : hovered ? Pick(dark, theme::Rgb(251, 251, 251), theme::Rgb(68, 68, 68))
                                    : Pick(dark, theme::Rgb(255, 255, 255), theme::Rgb(62, 62, 62));
  r.FillRoundedRect(rect, 4, 4, bg);
  r.DrawRoundedRect(rect, 4, 4, Pick(dark, theme::Rgb(232, 232, 232), theme::Rgb(66, 66, 66)), 0.5f);
  // A 2 DIP accent bar along the bottom marks the editor being edited.
  if (editing) r.FillRect({rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom}, theme::kAccent());

  const D2D1_RECT_F clip{rect.left + kInset, rect.top + kInset, rect.right - kInset, rect.bottom - kInset};
  // Everything in the text is cut to the inset box, so long lines and lines scrolled out of view
  // never paint over the border.
  r.PushClip(clip);
  if (text.empty()) {
    const D2D1_COLOR_F color =
        editing ? Pick(dark, theme::Rgba(0, 0, 0, 0.38f), theme::Rgba(255, 255, 255, 0.38f)) : theme::kContentText();
    r.DrawTextW(placeholder, clip, color, kFontSize, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL,
                DWRITE_PARAGRAPH_ALIGNMENT_NEAR, false);
  } else {
    const auto lines = GetLines();
    const int count = static_cast<int>(lines.size());
    const float originX = rect.left + kInset, originY = rect.top + kInset - scrollY;
    auto bandTop = [&](int i) { return originY + static_cast<float>(i) * lineHeight; };
    if (HasSelection()) {
      const auto [lo, hi] = SelectedRange();
      int l0, c0, l1, c1;
      GetLineCol(lo, l0, c0);
      GetLineCol(hi, l1, c1);
      // Each selected line gets its own band. The first and last lines start and stop at the
      // selection's columns; lines in between are filled whole.
      for (int i = l0; i <= l1 && i < count; ++i) {
        const std::wstring& s = lines[i];
        const int len = static_cast<int>(s.size());
        const int from = std::min(i == l0 ? c0 : 0, len);
        // Columns are clamped into the line so a band can never have a negative width.
        const int to = std::clamp(i == l1 ? c1 : len, from, len);
        const float x = originX + Measure(s.substr(0, from));
        // The band spans from this line's top to the next line's top, leaving no gaps between
        // lines.
        r.FillRect({x, bandTop(i), x + Measure(s.substr(from, to - from)), bandTop(i + 1)}, theme::kAccent());
      }
    }
    for (int j = 0; j < count; ++j) {
      r.DrawTextW(lines[j], {originX, bandTop(j), rect.right - kInset, bandTop(j + 1)}, theme::kBtnText(), kFontSize,
                  DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
    }
    // The caret is drawn only when there is no selection and during the visible phase of the
    // blink.
    if (editing && !HasSelection() && ShouldShowCaret()) {
      int line = 0, col = 0;
      GetLineCol(caret, line, col);
      // A caret line with no entry in `lines` gets an empty prefix, so the caret is drawn at the
      // left inset.
      const std::wstring prefix = line < count ? lines[line].substr(0, col) : std::wstring();
      const float x = originX + Measure(prefix);
      r.DrawLine(x, bandTop(line) + 2, x, bandTop(line + 1) - 2, theme::kAccent(), 1.5f);
    }
  }
  r.PopClip();

  if (NeedsScrollbar()) {
    const D2D1_COLOR_F thumb =
        thumbDragging ? theme::kAccent() : Pick(dark, theme::Rgba(0, 0, 0, 0.2f), theme::Rgba(255, 255, 255, 0.25f));
    r.FillRoundedRect(ThumbRect(), 2, 2, thumb);
  }
}

// ---- Mouse ----

bool TextAreaWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  if (thumbDragging) {
    const float content = ContentHeight(), visible = VisibleHeight();
    const float track = (rect.bottom - 4) - (rect.top + 4);
    const float thumbH = ThumbHeight(content, visible, track);
    // Thumb travel maps linearly onto the scroll range. With content 400, visible 100, track 92
    // and thumb 23, each DIP dragged scrolls 300 / 69, about 4.35 DIPs. A thumb filling the whole
    // track leaves nothing to move.
    if (track - thumbH > 0) {
      scrollY = (content - visible) / (track - thumbH) * (e.y - dragStartY) + dragStartScroll;
      ClampScroll();
    }
    return true;
  }
  // A drag extends the selection only while the press that started it made this editor the one
  // being edited.
  if (mouseSelecting && editing) {
    DragTo(CharIndexFromXY(e.x, e.y));
    return true;
  }
  return hovered;
}

bool TextAreaWidget::OnMouseDown(const MouseEvent& e) {
  if (!enabled) return false;
  // The thumb is tested before the press can change editing, so grabbing it keeps the caret and
  // selection as they are.
  if (NeedsScrollbar()) {
    const D2D_RECT_F t = ThumbRect();
    if (e.x >= t.left && e.x <= t.right && e.y >= t.top && e.y <= t.bottom) {
      thumbDragging = true;
      dragStartY = e.y;
      dragStartScroll = scrollY;
      return true;
    }
  }
  // A press outside the box ends editing and drops the selection.
  editing = Contains(e.x, e.y);
  if (editing) {
    PressAt(CharIndexFromXY(e.x, e.y), ShiftHeld());
  } else {
    ClearSelection();
  }
  return editing;
}

bool TextAreaWidget::OnMouseUp(const MouseEvent&) {
  if (thumbDragging) {
    thumbDragging = false;
    return true;
  }
  // Without a thumb drag, the release ends a selection drag if one is running.
  return EndDrag();
}

bool TextAreaWidget::OnMouseWheel(const MouseEvent& e) {
  if (!Contains(e.x, e.y)) return false;
  // Each wheel unit scrolls half a DIP. A delta of 120 scrolls 60 DIPs, three lines at the default
  // height.
  scrollY -= 0.5f * e.wheelDelta;
  ClampScroll();
  return true;
}

// ---- Keyboard ----

bool TextAreaWidget::OnKeyChar(wchar_t c) {
  if (!editing || !enabled) return false;
  // In read-only mode the character is taken but changes nothing.
  if (readOnly) return true;
  ClampCaret();
  // Backspace is 8; carriage return 13 and line feed 10 both act as Enter.
  if (c == 8) {
    DeleteBackward();
  } else if (c == 13 || c == 10) {
    DeleteSelection();
    // A line feed right after a lone carriage return would join it into one CR LF break: there
    // the new break is a pair of its own, so Enter always adds exactly one line.
    InsertAtCaret(caret > 0 && text[caret - 1] == L'\r' ? L"\r\n" : L"\n");
  } else if (c >= 32 && !TypeUnit(c)) {
    return true;
  }
  ResetCaretBlink();
  EnsureCursorVisible();
  if (onText) onText(text);
  return true;
}

// Left, Right, Up and Down move the caret, Home and End to the ends of its line; false for any
// other key.
bool TextAreaWidget::MoveCaretByKey(int vk) {
  // Left and Right step by caret stop through the shared state; only the line-based moves follow.
  if (StepByKey(vk)) return true;
  int line = 0, col = 0;
  GetLineCol(caret, line, col);
  switch (vk) {
    case VK_UP:
    case VK_DOWN: {
      const auto lines = GetLines();
      const int target = vk == VK_UP ? line - 1 : line + 1;
      if (target >= 0 && target < static_cast<int>(lines.size())) {
        // The column is kept, but cut to the target line's length. From column 10 onto a 4-unit
        // line, the caret lands at column 4.
        caret = GetPosFromLineCol(target, std::min(col, static_cast<int>(lines[target].size())));
        // The same column can fall inside a pair on the other line: stop before the pair.
        if (SplitsPair(text, caret)) --caret;
      }
      return true;
    }
    case VK_HOME:
      // Home moves back by the column, to the start of the current line.
      caret -= col;
      return true;
    case VK_END: {
      const auto lines = GetLines();
      if (line < static_cast<int>(lines.size())) caret += static_cast<int>(lines[line].size()) - col;
      return true;
    }
    default:
      return false;
  }
}

bool TextAreaWidget::OnKeyDown(int vk) {
  if (!editing || !enabled) return false;
  // Ctrl shortcuts are checked before anything else, so Ctrl with an arrow key goes to ShortcutKey
  // first.
  if (CtrlHeld() && ShortcutKey(vk)) return true;
  ClampCaret();
  // The caret before the move anchors a Shift selection.
  const int before = caret;
  if (MoveCaretByKey(vk)) {
    FollowCaret(before, ShiftHeld());
  } else if (vk == VK_DELETE && !readOnly) {
    DeleteForward();
  }
  ResetCaretBlink();
  EnsureCursorVisible();
  // onText fires for every Delete press, even when nothing was removed or the editor is read-only.
  if (vk == VK_DELETE && onText) onText(text);
  return true;
}

D2D1_SIZE_F TextAreaWidget::SizeHint() const {
  // Defaults to 300 x 150 DIPs unless a width or height is set.
  return D2D1::SizeF(width > 0 ? width : 300, height > 0 ? height : 150);
}

}  // namespace ui
