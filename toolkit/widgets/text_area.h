// ui::TextAreaWidget, the multi-line text editor: lines in a rounded box, each ended by a line
// feed, a carriage return or a CR LF pair (one break each; the text keeps its own line ends),
// with the caret, selection, clipboard, read-only and length rules of ui::TextInputWidget, plus
// moves by line, vertical scrolling (wheel, or dragging a thin thumb at the right edge) and a
// caret kept in view vertically. Lines never wrap and never scroll sideways.
//
// The text, caret, selection and the edits both text editors share are its ui::TextEditState;
// this class adds the line model, Enter, Up, Down, Home and End by line, hit testing, scrolling
// and the drawing. The line model is split from `text` at every use, never stored. The window
// focuses it, sends it the mouse, the wheel (only while it needs a scrollbar), keys and
// characters, and repaints it on its caret timer. `measureRenderer` is borrowed from the last
// draw. UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/text_edit_state.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TextAreaWidget : public Widget, public TextEditState {
 public:
  const char* TypeName() const override { return "TextArea"; }
  explicit TextAreaWidget(const std::wstring& placeholder);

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

  std::wstring placeholder;
  float scrollY = 0;
  bool thumbDragging = false;
  float dragStartY = 0;
  float dragStartScroll = 0;
  Renderer* measureRenderer = nullptr;  // borrowed from the last OnDraw
  float lineHeight = 20;

 private:
  bool MoveCaretByKey(int vk);
  float Measure(const std::wstring& s) const;
  float ThumbHeight(float content, float visible, float track) const;
};

}  // namespace ui
