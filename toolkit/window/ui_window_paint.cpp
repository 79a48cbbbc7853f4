// The paint cycle of ui::UiWindowImpl: one frame of the tree, its overlays, the debug highlight,
// the tooltip, the custom frame's border and the toast; and the widget-animation timer.
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

void UiWindowImpl::Invalidate() {
  if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void UiWindowImpl::OnPaint() {
  if (!renderer.RT()) return;
  if (windowAnimating) {
    // The animations move and fade the frame painted before they started.
    ValidateRect(hwnd, nullptr);
    return;
  }
  const bool animationsRunning = Animations().Tick();
  renderer.BeginDraw();
  renderer.Clear(backgroundMode == 0 ? theme::kWindowBg() : D2D1::ColorF(0, 0, 0, 0));
  if (root) {
    Viewport() = root->rect;
    root->DrawTree(renderer);
    root->DrawOverlays(renderer);
  }
  DrawDebugHighlight(renderer);
  DrawTooltip(renderer);
  if (borderless && !maximized) {
    const D2D1_SIZE_F size = TargetSizeDips();
    renderer.DrawRect(D2D1::RectF(0, 0, size.width, size.height), theme::kWindowBorder(), 1);
  }
  DrawToast(renderer);
  KeepFrameCopy();
  if (renderer.EndDraw() == HRESULT(D2DERR_RECREATE_TARGET)) {
    lastFrame.Reset();
    renderer.CreateRenderTarget(hwnd);
  }
  if (animationsRunning) Invalidate();
  UpdateToggleAnimTimer();
  if (root && HookImageViewLoading()) InvalidateRect(hwnd, nullptr, FALSE);
}

void UiWindowImpl::DrawDebugHighlight(Renderer& r) {
  if (debugHighlightId.empty() || !root) return;
  const Widget* w = root->FindById(debugHighlightId);
  if (!w) return;
  const D2D1_RECT_F rc = w->rect;
  r.DrawRect(rc, D2D1::ColorF(1, 0, 0, 0.9f), 2);
  r.DrawRect(D2D1::RectF(rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2), D2D1::ColorF(1, 1, 0, 0.5f), 1);
}

void UiWindowImpl::SetDebugHighlight(const char* widgetId) {
  debugHighlightId = widgetId ? widgetId : "";
  Invalidate();
}

namespace {

// Measured with a fresh layout each frame; when DirectWrite cannot lay the text out the width
// stays the per-character estimate.
float TooltipTextWidth(IDWriteFactory* factory, const std::wstring& text) {
  float width = float(text.size()) * 12 * 0.65f;
  if (!factory) return width;
  Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
  Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
  if (FAILED(factory->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, 12, L"", &format)) ||
      FAILED(factory->CreateTextLayout(text.c_str(), UINT32(text.size()), format.Get(), 1000, 100, &layout)))
    return width;
  DWRITE_TEXT_METRICS metrics{};
  if (SUCCEEDED(layout->GetMetrics(&metrics))) width = metrics.width;
  return width;
}

}  // namespace

void UiWindowImpl::DrawTooltip(Renderer& r) {
  if (!tooltipVisible || !tooltipWidget || tooltipWidget->tooltip.empty()) return;
  const std::wstring& text = tooltipWidget->tooltip;
  const D2D1_RECT_F wr = tooltipWidget->rect;
  const float boxW = TooltipTextWidth(r.DWFactory(), text) + 20, boxH = 12 + 10 + 4;
  const D2D1_SIZE_F size = TargetSizeDips();
  float x = (wr.left + wr.right) / 2 - boxW / 2, y = wr.bottom + 4;
  if (x + boxW > size.width - 4) x = size.width - 4 - boxW;
  if (x < 4) x = 4;
  if (y + boxH > size.height - 4) y = wr.top - boxH - 4;
  const bool dark = theme::IsDark();
  const D2D1_COLOR_F fill = dark ? D2D1::ColorF(0.15f, 0.15f, 0.18f, 0.95f) : D2D1::ColorF(0.98f, 0.98f, 0.98f, 0.97f);
  const D2D1_COLOR_F line = dark ? D2D1::ColorF(0.3f, 0.3f, 0.35f, 0.8f) : D2D1::ColorF(0.7f, 0.7f, 0.72f, 0.8f);
  const D2D1_RECT_F box = D2D1::RectF(x, y, x + boxW, y + boxH);
  r.FillRoundedRect(box, 4, 4, fill);
  r.DrawRoundedRect(box, 4, 4, line, 0.5f);
  r.DrawTextW(text, D2D1::RectF(x, y + 5, x + boxW, y + boxH - 5), theme::kBtnText(), 12, DWRITE_TEXT_ALIGNMENT_CENTER,
              DWRITE_FONT_WEIGHT_NORMAL, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

void UiWindowImpl::UpdateToggleAnimTimer() {
  if (!hwnd) return;
  bool animating = false;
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
  if (!still && animTimerOn) {
    KillTimer(hwnd, kWidgetAnimTimer);
    animTimerOn = false;
  }
}

}  // namespace ui
