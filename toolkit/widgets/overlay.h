// ui::OverlayWidget, a dimming layer over its rectangle with a centred card holding a text and,
// optionally, a spinner of ten dots. While shown with `blockInput` it takes every pointer event
// over its rectangle; with `dismissOnClick` a press hides it.
//
// Hit-testing skips disabled widgets, so the overlay mirrors "shown and blocking" into the base
// `enabled` flag: whoever changes `active` or `blockInput` calls SyncInputCaptureState. The
// overlay keeps no timer: its spinner advances only as the window repaints. It starts hidden.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class BEXA_API OverlayWidget : public Widget {
 public:
  const char* TypeName() const override { return "Overlay"; }
  OverlayWidget();
  ~OverlayWidget() override;

  const std::wstring& Text() const { return text; }
  bool IsActive() const { return active; }
  void SyncInputCaptureState();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;

  std::wstring text;
  bool active = false;
  bool blockInput = false;
  bool spinner = false;
  bool dismissOnClick = false;
  uint64_t spinnerStart = 0;  // AnimationTickCount of the first spinner frame; 0 until then

 private:
  void DrawSpinner(Renderer& r, const D2D_RECT_F& card);
};

}  // namespace ui
