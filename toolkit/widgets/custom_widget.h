// ui::CustomWidget: a widget whose drawing, mouse and key handling and layout come from outside the
// toolkit, as C callbacks of the flat interface, each with a user pointer passed through untouched
// and never freed. The first argument of every call is the widget's own handle (0 until the flat
// interface stores one). A missing callback gives the event its default result.
//
// Key callbacks run only while `keyFocus` is set: a press inside sets it, a press reaching the
// widget outside clears it, and the window clears it when it loses keyboard focus. Callbacks run on
// the UI thread inside the window's paint, layout and input handling and must not destroy the
// widget they are called for.
#pragma once

#include <cstdint>

#include "toolkit/api/ui_api.h"
#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API CustomWidget : public Widget {
 public:
  const char* TypeName() const override { return "Custom"; }
  CustomWidget() = default;
  ~CustomWidget() override;

  UiRect ToUiRect() const;

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  bool OnKeyDown(int virtualKey) override;
  bool OnKeyChar(wchar_t ch) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  UiDrawCallback drawFn = nullptr;
  void* drawUser = nullptr;
  UiMouseCallback mouseDownFn = nullptr;
  void* mouseDownUser = nullptr;
  UiMouseCallback mouseMoveFn = nullptr;
  void* mouseMoveUser = nullptr;
  UiMouseCallback mouseUpFn = nullptr;
  void* mouseUpUser = nullptr;
  UiWheelCallback wheelFn = nullptr;
  void* wheelUser = nullptr;
  UiKeyDownCallback keyDownFn = nullptr;
  void* keyDownUser = nullptr;
  UiCharCallback charFn = nullptr;
  void* charUser = nullptr;
  UiLayoutCallback layoutFn = nullptr;
  void* layoutUser = nullptr;
  uint64_t handle = 0;
  bool keyFocus = false;
};

}  // namespace ui
