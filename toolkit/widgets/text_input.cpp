/*
 * Builds the one-line editor's layout on top of its TextEditState: MeasurePrefix turns a unit
 * count into a width with the renderer kept from the last draw, CharIndexFromX maps a window x to
 * a caret stop, and EnsureCursorVisible moves `scrollX` so the caret stays inside the inset box.
 * The mouse and key handlers pass events to the shared edit operations and report the text through
 * `onText` after typing, Backspace and Delete. OnDraw must run once before hit testing or
 * scrolling can measure; until then CharIndexFromX returns the caret and EnsureCursorVisible does
 * nothing.
 */
#include "toolkit/widgets/text_input.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/text_editing.h"

namespace ui {

namespace {

constexpr float kFontSize = 14;
constexpr float kInset = 11;  // text inset from the left and right edges

D2D1_COLOR_F Pick(bool dark, const D2D1_COLOR_F& light, const D2D1_COLOR_F& darkColor) {
  return dark ? darkColor : light;
}

}  // namespace

TextInputWidget::TextInputWidget(const std::wstring& placeholderText) : placeholder(placeholderText) {
  focusable = true;
}

// The count is cut to the text length; nothing to measure with, or a count of 0 or less, gives
// width 0.
float TextInputWidget::MeasurePrefix(int count) const {
  if (!measureRenderer || count <= 0) return 0;
  return measureRenderer->MeasureTextWidth(text.substr(0, std::min<size_t>(count, text.size())), kFontSize, nullptr,
                                           DWRITE_FONT_WEIGHT_NORMAL);
}

int TextInputWidget::CharIndexFromX(float x) const {
  if (!measureRenderer) return caret;
  const float textLeft = rect.left + kInset - scrollX;
  if (x <= textLeft) return 0;
  const int n = static_cast<int>(text.size());
  // Candidates are caret stops only, so a surrogate pair is one step.
  float a = 0;
  for (int i = 0; i < n;) {
    const int next = NextCaretStop(text, i);
    const float b = MeasurePrefix(next);
    if (x < textLeft + (a + b) / 2) return i;
    a = b;
    i = next;
  }
  return n;
}

// Scrolls only as far as needed to put the caret on the left or right edge. A box 200 wide leaves
// 178 visible; a caret at 250 with scrollX 0 gives scrollX 72.
void TextInputWidget::EnsureCursorVisible() {
  if (!measureRenderer) return;
  const float visible = (rect.right - rect.left) - 2 * kInset;
  const float caretX = MeasurePrefix(caret);
  if (caretX - scrollX < 0) {
    scrollX = caretX;
  } else if (caretX - scrollX > visible) {
    scrollX = caretX - visible;
  }
  if (scrollX < 0) scrollX = 0;
}

// ---- Drawing ----

void TextInputWidget::OnDraw(Renderer& r) {
  // Kept so that hit testing and scrolling between draws measure with this same renderer.
  measureRenderer = &r;
  const bool dark = theme::IsDark();
  D2D1_COLOR_F bg;
  // The background is picked in this order: disabled, editing, hovered, idle.
  if (!enabled) {
    bg = Pick(dark, theme::Rgba(240, 240, 240, 0.9f), theme::Rgba(255, 255, 255, 0.03f));
  } else if (editing) {
    bg = Pick(dark, theme::Rgba(255, 255, 255, 1), theme::Rgba(255, 255, 255, 0.03f));
  } else if (hovered) {
    bg = Pick(dark, theme::Rgba(249, 249, 249, 0.97f), theme::Rgba(255, 255, 255, 0.08f));
  } else {
    bg = Pick(dark, theme::Rgba(255, 255, 255, 0.95f), theme::Rgba(255, 255, 255, 0.06f));
  }
  r.FillRoundedRect(rect, 4, 4, bg);
  r.DrawRoundedRect(rect, 4, 4, Pick(dark, theme::Rgba(0, 0, 0, 0.06f), theme::Rgba(255, 255, 255, 0.08f)), 1);
  // Editing draws a 2-pixel accent underline; otherwise a 1-pixel neutral line, inset by 2 on each
  // side.
  if (editing) {
    r.FillRect({rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom}, theme::kAccent());
  } else {
    r.FillRect({rect.left + 2, rect.bottom - 1, rect.right - 2, rect.bottom},
               Pick(dark, theme::Rgba(0, 0, 0, 0.45f), theme::Rgba(255, 255, 255, 0.54f)));
  }

  const D2D1_RECT_F clip{rect.left + kInset, rect.top + 5, rect.right - kInset, rect.bottom - 6};
  r.PushClip(clip);
  // An empty text shows the placeholder, and the caret sits at the left inset whatever `scrollX`
  // is.
  if (text.empty()) {
    const D2D1_COLOR_F color =
        editing ? Pick(dark, theme::Rgba(0, 0, 0, 0.38f), theme::Rgba(255, 255, 255, 0.38f)) : theme::kContentText();
    r.DrawTextW(placeholder, clip, color, kFontSize, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL,
                DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
    if (editing && ShouldShowCaret())
      r.DrawLine(rect.left + kInset, rect.top + 5, rect.left + kInset, rect.bottom - 5, theme::kAccent(), 1.5f);
  } else {
    const float textLeft = rect.left + kInset - scrollX;
    if (HasSelection()) {
      const auto [lo, hi] = SelectedRange();
      const float x0 = textLeft + MeasurePrefix(lo);
      const float w = r.MeasureTextWidth(text.substr(lo, hi - lo), kFontSize, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
      r.FillRect({x0, rect.top + 5, x0 + w, rect.bottom - 6}, theme::kAccent());
    }
    // The layout box is far wider than the widget, so the text's right end is cut only by the clip
    // pushed above.
    r.DrawTextW(text, {textLeft, rect.top, textLeft + 10000, rect.bottom}, theme::kBtnText(), kFontSize,
                DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
    // No caret while a selection is shown.
    if (editing && !HasSelection() && ShouldShowCaret()) {
      const float x = textLeft + MeasurePrefix(caret);
      r.DrawLine(x, rect.top + 5, x, rect.bottom - 5, theme::kAccent(), 1.5f);
    }
  }
  r.PopClip();
  // Runs after drawing, so a scroll change shows on the next draw.
  EnsureCursorVisible();
}

// ---- Mouse ----

bool TextInputWidget::OnMouseMove(const MouseEvent& e) {
  hovered = Contains(e.x, e.y);
  // Moves continue the drag only while editing; returning true keeps the move for this widget even
  // off its box.
  if (mouseSelecting && editing) {
    DragTo(CharIndexFromX(e.x));
    return true;
  }
  return hovered;
}

bool TextInputWidget::OnMouseDown(const MouseEvent& e) {
  if (!enabled) return false;
  // A press outside the box ends editing and drops the selection.
  editing = Contains(e.x, e.y);
  if (editing) {
    PressAt(CharIndexFromX(e.x), ShiftHeld());
  } else {
    ClearSelection();
  }
  return editing;
}

bool TextInputWidget::OnMouseUp(const MouseEvent&) { return EndDrag(); }

// ---- Keyboard ----

bool TextInputWidget::OnKeyChar(wchar_t c) {
  if (!editing || !enabled) return false;
  if (readOnly) return true;
  // The text may have been changed from outside since the last key, so the caret is brought back
  // into it first.
  ClampCaret();
  // 8 is the Backspace character. Other control characters below 32 change nothing, yet still
  // restart the blink and report the text.
  if (c == 8) {
    DeleteBackward();
  } else if (c >= 32 && !TypeUnit(c)) {
    return true;
  }
  ResetCaretBlink();
  if (onText) onText(text);
  return true;
}

// Left, Right, Home and End move the caret, Home and End to the ends of the text; false for any
// other key.
bool TextInputWidget::MoveCaretByKey(int vk) {
  // Left and Right come from StepByKey; Home and End only set the caret, and OnKeyDown applies the
  // selection rule after.
  if (StepByKey(vk)) return true;
  switch (vk) {
    case VK_HOME:
      caret = 0;
      return true;
    case VK_END:
      caret = static_cast<int>(text.size());
      return true;
    default:
      return false;
  }
}

bool TextInputWidget::OnKeyDown(int vk) {
  if (!editing || !enabled) return false;
  // Only Ctrl+C/X/V/A end here; any other key with Ctrl goes on as if Ctrl were not held.
  if (CtrlHeld() && ShortcutKey(vk)) return true;
  ClampCaret();
  // Kept so FollowCaret can set the anchor where the caret was.
  const int before = caret;
  if (MoveCaretByKey(vk)) {
    FollowCaret(before, ShiftHeld());
  } else if (vk == VK_DELETE && !readOnly) {
    DeleteForward();
  }
  ResetCaretBlink();
  // The text is reported for every Delete, even when read-only or when nothing was removed.
  if (vk == VK_DELETE && onText) onText(text);
  return true;
}

D2D1_SIZE_F TextInputWidget::SizeHint() const {
  // A width or height of 0 or less falls back to 200 by 32.
  return D2D1::SizeF(width > 0 ? width : 200, height > 0 ? height : 32);
}

}  // namespace ui
