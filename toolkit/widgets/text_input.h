// ui::TextInputWidget, the one-line text editor: a rounded box with a placeholder while empty, a
// blinking caret, a selection made with the mouse or Shift and the arrow keys, copy, cut and paste
// through the system clipboard, horizontal scrolling that follows the caret, an optional length
// limit and a read-only mode. Every edit reports the whole text through `onText`.
//
// The text, caret, selection and the edits both text editors share are its ui::TextEditState;
// this class adds the one-line layout: hit testing by x, Home and End over the whole text, the
// horizontal scroll and the drawing. The window gives it focus (setting `editing`), sends it the
// mouse, keys and characters, and repaints it on its caret timer; the widget keeps no timer of its
// own. `measureRenderer` is borrowed from the last draw: the window that draws the widget keeps it
// alive. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/text_edit_state.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API TextInputWidget : public Widget, public TextEditState {
 public:
  const char* TypeName() const override { return "TextInput"; }
  explicit TextInputWidget(const std::wstring& placeholder);

  // The caret index nearest to window x; the current caret before the first draw.
  int CharIndexFromX(float x) const;
  void EnsureCursorVisible();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnKeyDown(int virtualKey) override;
  bool OnKeyChar(wchar_t ch) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring placeholder;
  float scrollX = 0;
  Renderer* measureRenderer = nullptr;  // borrowed from the last OnDraw

 private:
  bool MoveCaretByKey(int vk);
  float MeasurePrefix(int count) const;
};

}  // namespace ui
