// ui::TextEditState, the editing state both text editors own: the UTF-16 text, the caret, the
// selection (a fixed anchor and a moving end), the caret blink, the length limit and read-only
// rule, and every edit the one-line ui::TextInputWidget and the multi-line ui::TextAreaWidget make
// the same way: typing, Backspace and Delete, Left and Right, the Shift and mouse selection, and
// Ctrl+C/X/V/A through the system clipboard. Each editor derives from it once, beside ui::Widget,
// so its fields read as the editor's own; what depends on the layout (hit testing, scrolling, moves
// by line, Home and End, drawing) stays in the editor.
//
// Caret steps and Backspace and Delete never split a surrogate pair or a CR LF pair: each moves
// over or removes the whole pair (text_lines.h). No operation here calls `onText`: the editor
// reports the text after the edits it lets through. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "toolkit/ui_export.h"

namespace ui {

class BEXA_API TextEditState {
 public:
  TextEditState();  // the caret starts blinking now

  // Replaces the text, caret at its end, no selection, blink restarted.
  void SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }

  bool HasSelection() const;
  void ClearSelection();
  // The selection's start and end, in order and within the text; only meaningful with a selection.
  std::pair<int, int> SelectedRange() const;
  std::wstring GetSelectedText() const;
  // Removes the selected text and leaves the caret where it began; nothing without a selection.
  void DeleteSelection();
  void SelectAll();

  // The caret blink half-period in milliseconds, from the system caret blink time.
  static unsigned EffectiveCaretBlinkMs();
  void ResetCaretBlink();
  bool ShouldShowCaret() const;

  void SetClipboardText(const std::wstring& value);
  std::wstring GetClipboardText();

  // Brings a caret set from outside (or left past a shortened text) back into the text, and off
  // the middle of a pair to the pair's start.
  void ClampCaret();
  // Puts `s` at the caret, unchecked against the limit, and leaves the caret after it.
  void InsertAtCaret(const std::wstring& s);
  // Types one printable unit in place of the selection, unless `charFilter` or the length limit
  // refuses it; false when refused, and then nothing changed.
  bool TypeUnit(wchar_t c);
  // Backspace and Delete: the selection, or else the caret stop before / after the caret.
  void DeleteBackward();
  void DeleteForward();
  // Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A; false for any other key, which then acts as without Ctrl.
  // A paste goes in whole or not at all: one that would not fit the limit in place of the
  // selection leaves the text and the selection as they were.
  bool ShortcutKey(int vk);

  // Left and Right step the caret one caret stop; false for any other key.
  bool StepByKey(int vk);
  // After a caret move from `before`: extending keeps the anchor (set at `before` when there was
  // none) and moves the selection's end to the caret; otherwise the selection goes.
  void FollowCaret(int before, bool extend);

  // A press at caret index `index`: extending (Shift held) moves the selection's end there,
  // otherwise a mouse selection starts from it.
  void PressAt(int index, bool extend);
  // A move during a mouse selection; the editor checks `mouseSelecting` before hit testing.
  void DragTo(int index);
  // The release that ends a mouse selection; false when none was in progress. A selection that
  // never grew is dropped.
  bool EndDrag();

  bool editing = false;  // holds the keyboard focus; the window sets it
  bool readOnly = false;
  std::function<bool(wchar_t)> charFilter;  // typed units it refuses are dropped
  int maxLength = -1;                       // in UTF-16 units; negative: no limit
  std::wstring text;
  int caret = 0;
  int selectionAnchor = -1;  // fixed end
  int selectionEnd = -1;     // moving end
  uint64_t blinkStart = 0;   // 0: the caret always shows
  bool mouseSelecting = false;
  HWND clipboardOwner = nullptr;  // the window that last focused the editor; opens the clipboard
};

}  // namespace ui
