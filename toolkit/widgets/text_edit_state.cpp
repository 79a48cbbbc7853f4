/*
 * Holds the text, caret and selection that both text editors share, along with the edits on them.
 * The caret and selection ends are indexes into `text`, and a selection end of -1 means that end
 * is unset. Edits clamp the caret and use the caret stops from text_editing, so deletions and
 * moves treat a pair as one step. Mouse selection runs through PressAt, then DragTo, then EndDrag.
 * Keyboard moves call StepByKey or the editor's own moves, then FollowCaret with the caret from
 * before the move.
 */
#include "toolkit/widgets/text_edit_state.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/text_editing.h"

namespace ui {

// The blink phase starts at construction.
TextEditState::TextEditState() : blinkStart(AnimationTickCount()) {}

void TextEditState::SetText(const std::wstring& value) {
  text = value;
  // Setting the text puts the caret at its end and drops any selection.
  caret = static_cast<int>(text.size());
  ClearSelection();
  ResetCaretBlink();
}

// ---- Selection ----

bool TextEditState::HasSelection() const {
  // Equal ends make an empty selection, which counts as none.
  return selectionAnchor >= 0 && selectionEnd >= 0 && selectionAnchor != selectionEnd;
}

void TextEditState::ClearSelection() {
  selectionAnchor = -1;
  selectionEnd = -1;
}

std::pair<int, int> TextEditState::SelectedRange() const {
  // The ends may have been set past a text that has since been shortened.
  const int n = static_cast<int>(text.size());
  // Example: anchor 7, end 3, text length 5 gives {3, 5}.
  return {std::min(std::min(selectionAnchor, selectionEnd), n), std::min(std::max(selectionAnchor, selectionEnd), n)};
}

std::wstring TextEditState::GetSelectedText() const {
  if (!HasSelection()) return {};
  const auto [lo, hi] = SelectedRange();
  return text.substr(lo, hi - lo);
}

void TextEditState::DeleteSelection() {
  if (!HasSelection()) return;
  const auto [lo, hi] = SelectedRange();
  text.erase(lo, hi - lo);
  // After the deletion, the caret sits where the selection started.
  caret = lo;
  ClearSelection();
}

void TextEditState::SelectAll() {
  selectionAnchor = 0;
  // The caret moves to the end along with the selection end.
  selectionEnd = caret = static_cast<int>(text.size());
}

// ---- Caret blink and clipboard ----

unsigned TextEditState::EffectiveCaretBlinkMs() { return CaretBlinkPeriodFor(GetCaretBlinkTime()); }

void TextEditState::ResetCaretBlink() { blinkStart = AnimationTickCount(); }

bool TextEditState::ShouldShowCaret() const {
  // Whether the caret shows depends on the time since `blinkStart`, so ResetCaretBlink restarts
  // the cycle from that moment.
  return CaretVisibleAt(blinkStart, AnimationTickCount(), EffectiveCaretBlinkMs());
}

void TextEditState::SetClipboardText(const std::wstring& value) { WriteClipboardText(value, clipboardOwner); }

std::wstring TextEditState::GetClipboardText() { return ReadClipboardText(clipboardOwner); }

// ---- Edits ----

void TextEditState::ClampCaret() {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  // When SplitsPair reports the caret sits inside a pair, it steps back one unit to before the
  // pair.
  if (SplitsPair(text, caret)) --caret;
}

void TextEditState::InsertAtCaret(const std::wstring& s) {
  ClampCaret();
  text.insert(static_cast<size_t>(caret), s);
  // The caret ends up just after the inserted text.
  caret += static_cast<int>(s.size());
}

bool TextEditState::TypeUnit(wchar_t c) {
  if (charFilter && !charFilter(c)) return false;
  // The length check uses the selection's start, since that is where the unit will land once the
  // selection is deleted.
  const int at = HasSelection() ? std::min(selectionAnchor, selectionEnd) : caret;
  // A rejected unit leaves the selection and text untouched.
  if (!AcceptsTypedUnit(text, at, c, maxLength)) return false;
  DeleteSelection();
  InsertAtCaret(std::wstring(1, c));
  return true;
}

void TextEditState::DeleteBackward() {
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret > 0) {
    // PrevCaretStop can lie more than one unit back, so one Backspace may remove a whole pair.
    const int from = PrevCaretStop(text, caret);
    text.erase(from, caret - from);
    caret = from;
  }
}

void TextEditState::DeleteForward() {
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret < static_cast<int>(text.size())) {
    // Forward deletion keeps the caret where it is; the following text shifts into place.
    text.erase(caret, NextCaretStop(text, caret) - caret);
  }
}

bool TextEditState::ShortcutKey(int vk) {
  switch (vk) {
    case 'C':
      if (HasSelection()) SetClipboardText(GetSelectedText());
      return true;
    case 'X':
      if (!readOnly && HasSelection()) {
        SetClipboardText(GetSelectedText());
        DeleteSelection();
      }
      return true;
    case 'V': {
      if (readOnly) return true;
      const std::wstring s = GetClipboardText();
      // The limit counts the text that stays after the selection is replaced. Example: maxLength
      // 10, text 8, selection 3, clipboard 4 gives 5 + 4 = 9, so the paste goes in.
      const size_t kept = text.size() - (HasSelection() ? GetSelectedText().size() : 0);
      if (!s.empty() && (maxLength < 0 || static_cast<size_t>(maxLength) >= kept + s.size())) {
        DeleteSelection();
        InsertAtCaret(s);
      }
      // The blink is reset even when the paste was refused or empty.
      ResetCaretBlink();
      return true;
    }
    case 'A':
      SelectAll();
      return true;
    default:
      // Other keys are not shortcuts here, which leaves them to the caller.
      return false;
  }
}

// ---- Caret moves ----

bool TextEditState::StepByKey(int vk) {
  if (vk == VK_LEFT) {
    if (caret > 0) caret = PrevCaretStop(text, caret);
    return true;
  }
  if (vk == VK_RIGHT) {
    if (caret < static_cast<int>(text.size())) caret = NextCaretStop(text, caret);
    return true;
  }
  return false;
}

void TextEditState::FollowCaret(int before, bool extend) {
  if (extend) {
    // The anchor is set only by the first extended move; later moves only carry the selection's
    // end.
    if (selectionAnchor < 0) selectionAnchor = before;
    selectionEnd = caret;
  } else {
    ClearSelection();
  }
}

void TextEditState::PressAt(int index, bool extend) {
  caret = index;
  if (extend) {
    // A Shift press extends from an existing anchor, or starts from the press point when there is
    // none.
    if (selectionAnchor < 0) selectionAnchor = caret;
    selectionEnd = caret;
  } else {
    ClearSelection();
    // A plain press starts a mouse selection anchored at the press point, which DragTo extends.
    mouseSelecting = true;
    selectionAnchor = caret;
  }
  ResetCaretBlink();
}

// Caret and selection end move together during the drag; the anchor stays where PressAt left it.
void TextEditState::DragTo(int index) { caret = selectionEnd = index; }

bool TextEditState::EndDrag() {
  if (!mouseSelecting) return false;
  mouseSelecting = false;
  // A click without a drag leaves no empty selection behind.
  if (selectionAnchor == selectionEnd) ClearSelection();
  return true;
}

}  // namespace ui
