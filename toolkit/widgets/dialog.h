// ui::DialogWidget, the toolkit's in-window message box: while shown it dims its whole rectangle
// and draws a centred 320 x 170 card with a title, a one-line message, an OK button and optionally
// a Cancel button. The choice (OK or Cancel, by a click or by Enter or Escape) is reported once
// through `onResult`. A hidden dialog is neither drawn nor hit: it keeps `visible` and `enabled`
// cleared until `Show`.
//
// The window routes keys to its active dialog before anything else; the flat interface sets that
// pointer when it shows a dialog and clears it from `onHidden`. The card and button rectangles
// come from the last draw. UI thread only; the callbacks run on it.
#pragma once

#include <functional>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API DialogWidget : public Widget {
 public:
  const char* TypeName() const override { return "Dialog"; }
  DialogWidget();
  ~DialogWidget() override;

  // Stores the texts and the callback and shows the dialog with no button hovered or pressed.
  void Show(const std::wstring& titleText, const std::wstring& messageText, std::function<void(bool)> resultCallback);
  // Hides the dialog, then calls `onHidden` when set. The result callback is kept.
  void Hide();
  void SetOkText(const std::wstring& text);
  void SetCancelText(const std::wstring& text);
  void SetShowCancel(bool value);
  bool IsActive() const { return active; }

  // Button 0 is OK, 1 Cancel; without Cancel every index gives the single centred OK button.
  D2D_RECT_F BtnRect(int index) const;
  // The button whose rectangle holds the point, edges included; -1 for none.
  int HitBtn(float x, float y) const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  bool OnKeyDown(int virtualKey) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring title;
  std::wstring message;
  std::wstring okText = L"\u786E\u5B9A";
  std::wstring cancelText = L"\u53D6\u6D88";
  bool showCancel = true;
  bool active = false;
  std::function<void(bool)> onResult;
  int hoverButton = -1;
  int pressedButton = -1;
  std::function<void()> onHidden;
  D2D_RECT_F cardRect{0, 0, 0, 0};

 private:
  // Hides the dialog and answers: the callback is moved out first, so it runs once, after
  // `onHidden`, and may show the dialog again with a new callback.
  void Answer(bool ok);
};

}  // namespace ui
