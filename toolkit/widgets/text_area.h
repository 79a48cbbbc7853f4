// ui::TextAreaWidget, the multi-line text editor: lines separated by line feeds in a rounded box,
// with the caret, selection, clipboard, read-only and length rules of ui::TextInputWidget, plus
// moves by line, vertical scrolling (wheel, or dragging a thin thumb at the right edge) and a
// caret kept in view vertically. Lines never wrap and never scroll sideways.
//
// The line model is split from `text` at every use, never stored. The window focuses it, sends
// it the mouse, the wheel (only while it needs a scrollbar), keys and characters, and repaints it
// on its caret timer. Text is UTF-16: caret steps and single-unit deletions never split a
// surrogate pair. `measureRenderer` is borrowed from the last draw. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/api/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TextAreaWidget : public Widget {
 public:
  const char* TypeName() const override { return "TextArea"; }
  explicit TextAreaWidget(const std::wstring& placeholder);

  // Replaces the text, caret at its end, no selection, blink restarted; no `onText`, no scrolling.
  void SetText(const std::wstring& value);
  const std::wstring& Text() const { return text; }
  bool HasSelection() const;
  void ClearSelection();
  std::wstring GetSelectedText() const;
  void DeleteSelection();

  static unsigned EffectiveCaretBlinkMs();
  void ResetCaretBlink();
  bool ShouldShowCaret() const;

  void SetClipboardText(const std::wstring& value);
  std::wstring GetClipboardText();

  std::vector<std::wstring> GetLines() const;
  // Line and column (in units) of `pos`; positions past the end count as the end.
  void GetLineCol(int pos, int& line, int& col) const;
  // Index of (line, col); a line past the last gives the text length.
  int GetPosFromLineCol(int line, int col) const;
  // The caret index nearest to window (x, y); the current caret before the first draw.
  int CharIndexFromXY(float x, float y) const;

  float ContentHeight() const;
  float VisibleHeight() const;
  bool NeedsScrollbar() const;
  void ClampScroll();
  // The scrollbar thumb in window DIPs; all zeros when no scrollbar is needed.
  D2D_RECT_F ThumbRect() const;
  void EnsureCursorVisible();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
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
  float scrollY = 0;
  uint64_t blinkStart = 0;  // 0: the caret always shows
  bool mouseSelecting = false;
  bool thumbDragging = false;
  float dragStartY = 0;
  float dragStartScroll = 0;
  Renderer* measureRenderer = nullptr;  // borrowed from the last OnDraw
  HWND clipboardOwner = nullptr;        // the window that last focused the editor; opens the clipboard
  float lineHeight = 20;

 private:
  bool OnCtrlKey(int vk);
  bool MoveCaretByKey(int vk);
  void DeleteForward();
  float Measure(const std::wstring& s) const;
  void InsertAtCaret(const std::wstring& s);
  float ThumbHeight(float content, float visible, float track) const;
};

}  // namespace ui
