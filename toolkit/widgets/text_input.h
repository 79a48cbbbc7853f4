// ui::TextInputWidget, the one-line text editor: a rounded box with a placeholder while empty, a
// blinking caret, a selection made with the mouse or Shift and the arrow keys, copy, cut and paste
// through the system clipboard, horizontal scrolling that follows the caret, an optional length
// limit and a read-only mode. Every edit reports the whole text through `onText`.
//
// The window gives it focus (setting `editing`), sends it the mouse, keys and characters, and
// repaints it on its caret timer; the widget keeps no timer of its own. Text is UTF-16: caret
// steps and single-unit deletions never split a surrogate pair. `measureRenderer` is borrowed
// from the last draw: the window that draws the widget keeps it alive. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/api/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TextInputWidget : public Widget {
 public:
  const char* TypeName() const override { return "TextInput"; }
  explicit TextInputWidget(const std::wstring& placeholder);

  // Replaces the text, caret at its end, no selection, blink restarted; no `onText`.
  void SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  bool HasSelection() const;
  void ClearSelection();
  std::wstring GetSelectedText() const;
  void DeleteSelection();

  // The caret blink half-period in milliseconds, from the system caret blink time.
  static unsigned EffectiveCaretBlinkMs();
  void ResetCaretBlink();
  bool ShouldShowCaret() const;

  // The caret index nearest to window x; the current caret before the first draw.
  int CharIndexFromX(float x) const;
  void EnsureCursorVisible();

  void SetClipboardText(const std::wstring& value);
  std::wstring GetClipboardText();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnKeyDown(int virtualKey) override;
  bool OnKeyChar(wchar_t ch) override;
  D2D1_SIZE_F SizeHint() const override;

  bool editing = false;
  bool readOnly = false;
  std::function<bool(wchar_t)> charFilter;
  int maxLength = -1;  // in UTF-16 units; negative: no limit
  std::wstring text;
  std::wstring placeholder;
  int caret = 0;
  int selectionAnchor = -1;  // fixed end
  int selectionEnd = -1;     // moving end
  float scrollX = 0;
  uint64_t blinkStart = 0;  // 0: the caret always shows
  bool mouseSelecting = false;
  Renderer* measureRenderer = nullptr;  // borrowed from the last OnDraw
  HWND clipboardOwner = nullptr;        // the window that last focused the editor; opens the clipboard

 private:
  bool OnCtrlKey(int vk);
  bool MoveCaretByKey(int vk);
  void DeleteForward();
  float MeasurePrefix(int count) const;
  void InsertAtCaret(const std::wstring& s);
};

}  // namespace ui
