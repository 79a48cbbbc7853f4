// The paint cycle of ui::UiWindowImpl: one frame of the tree, its overlays, the debug highlight,
// the tooltip, the custom frame's border and the toast; the toast's timer; and the
// widget-animation timer.
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

// Asks for a repaint of the whole client area without erasing; does nothing before the window
// exists or once WM_DESTROY has cleared hwnd.
void UiWindowImpl::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void UiWindowImpl::OnPaint() {
  if (!renderer.RT()) return;
  if (openClose.Running()) {
    // The animations move and fade the frame painted before they started.
    ValidateRect(hwnd, nullptr);
    return;
  }
  // Ticked before drawing, so this frame shows the advanced values; its result decides whether the
  // end of the paint asks for another frame.
  const bool animationsRunning = Animations().Tick();
  renderer.BeginDraw();
  // A backgroundMode of 0 paints the theme's window background; any other value clears to fully
  // transparent.
  renderer.Clear(backgroundMode == 0 ? theme::kWindowBg() : D2D1::ColorF(0, 0, 0, 0));
  if (root) {
    Viewport() = root->rect;
    root->DrawTree(renderer);
    root->DrawOverlays(renderer);
  }
  DrawDebugHighlight(renderer);
  tooltip.Draw(renderer, TargetSizeDips());
  // The custom frame has no system border, so it draws its own 1-pixel border; a maximised window
  // shows none.
  if (borderless && !maximized) {
    const D2D1_SIZE_F size = TargetSizeDips();
    renderer.DrawRect(D2D1::RectF(0, 0, size.width, size.height), theme::kWindowBorder(), 1);
  }
  toast.Draw(renderer);
  // Has to come after the last drawing call and before EndDraw presents, or the copy would hold
  // the wrong back buffer.
  KeepFrameCopy();
  // The kept copy belongs to the lost target, so it is dropped before a new target is made.
  if (renderer.EndDraw() == HRESULT(D2DERR_RECREATE_TARGET)) {
    lastFrame.Reset();
    renderer.CreateRenderTarget(hwnd);
  }
  if (animationsRunning) Invalidate();
  UpdateToggleAnimTimer();
  // A true hook result asks for one more paint.
  if (root && HookImageViewLoading()) InvalidateRect(hwnd, nullptr, FALSE);
}

// A red 2-pixel outline, then a half-transparent yellow one inset 2 pixels, around the widget with
// that id; nothing is drawn when no id is set or none matches.
void UiWindowImpl::DrawDebugHighlight(Renderer& r) {
  if (debugHighlightId.empty() || !root) return;
  const Widget* w = root->FindById(debugHighlightId);
  if (!w) return;
  const D2D1_RECT_F rc = w->rect;
  r.DrawRect(rc, D2D1::ColorF(1, 0, 0, 0.9f), 2);
  r.DrawRect(D2D1::RectF(rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2), D2D1::ColorF(1, 1, 0, 0.5f), 1);
}

void UiWindowImpl::SetDebugHighlight(const char* widgetId) {
  // A null id clears the highlight.
  debugHighlightId = widgetId ? widgetId : "";
  Invalidate();
}

void UiWindowImpl::ShowToast(const std::wstring& text, int durationMs, int position, int icon) {
  toast.Show(hwnd, text, durationMs, position, icon);
  Invalidate();
}

void UiWindowImpl::TickToast() {
  toast.Tick();
  Invalidate();
}

// animTimerOn records whether SetTimer succeeded, so a timer that failed to start is tried again
// on the next paint.
void UiWindowImpl::UpdateToggleAnimTimer() {
  if (!hwnd) return;
  bool animating = false;
  // Once a widget animates, || skips the hook for the rest of the walk.
  if (root) ForEachWidget(root.get(), [&](Widget* w) { animating = animating || HookWidgetAnimates(w); });
  if (animating && !animTimerOn) {
    animTimerOn = SetTimer(hwnd, kWidgetAnimTimer, kFrameMs, nullptr) != 0;
  } else if (!animating && animTimerOn) {
    KillTimer(hwnd, kWidgetAnimTimer);
    animTimerOn = false;
  }
}

void UiWindowImpl::TickWidgetAnimations() {
  if (!root) return;
  const bool still = HookAdvanceAnimations();
  Invalidate();
  // The next paint's UpdateToggleAnimTimer starts the timer again if an animation begins.
  if (!still && animTimerOn) {
    KillTimer(hwnd, kWidgetAnimTimer);
    animTimerOn = false;
  }
}

}  // namespace ui
