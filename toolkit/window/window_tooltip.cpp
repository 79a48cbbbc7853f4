// ui::WindowTooltip: the wait, the box's placement and its drawing.
#include "toolkit/window/window_tooltip.h"

#include <wrl/client.h>

#include <string>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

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

WindowTooltip::WindowTooltip() : timer(kTooltipTimer) {}

void WindowTooltip::Hover(HWND window, Widget* hovered) {
  Hide();
  if (hovered && !hovered->tooltip.empty() && timer.Start(window, kTooltipDelayMs)) state = State::Waiting;
}

void WindowTooltip::Hide() {
  state = State::Hidden;
  widget = nullptr;
  timer.Stop();
}

// A tick may still arrive after the wait was cancelled (it was queued already); it shows the box
// for whatever the pointer rests on then, as a tick in time would.
bool WindowTooltip::Tick(Widget* hovered) {
  timer.Stop();
  if (state == State::Shown) return false;
  if (!hovered || hovered->tooltip.empty()) {
    state = State::Hidden;
    return false;
  }
  state = State::Shown;
  widget = hovered;
  return true;
}

void WindowTooltip::Forget(const Widget* subtree) {
  if (!widget || !IsInSubtree(widget, subtree)) return;
  widget = nullptr;
  state = State::Hidden;
}

void WindowTooltip::Draw(Renderer& r, D2D1_SIZE_F size) const {
  if (state != State::Shown || !widget || widget->tooltip.empty()) return;
  const std::wstring& text = widget->tooltip;
  const D2D1_RECT_F wr = widget->rect;
  const float boxW = TooltipTextWidth(r.DWFactory(), text) + 20, boxH = 12 + 10 + 4;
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

}  // namespace ui
