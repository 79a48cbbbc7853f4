// ui::WindowToast: the phases in frame ticks, the box's travel and its drawing.
#include "toolkit/window/window_toast.h"

#include <cmath>

#include "toolkit/render/renderer.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

// The box is 14 + 2 × 10 = 34 DIPs high; the icon is 16 DIPs square and takes 24 DIPs of width
// with its 8-DIP gap before the text.
constexpr float kFontSize = 14, kPadX = 20, kPadY = 10, kBoxH = kFontSize + 2 * kPadY;
constexpr float kIconSize = kFontSize + 2, kIconSpace = kIconSize + 8;

// Draws only icons 1, 2 and 3; any other value draws nothing. `o` is the opacity. The ring is a
// rounded rect whose radii are half its side, so it is a circle. Icon 1 is a green ring with a
// two-stroke tick, 2 a red ring with a cross, and 3 a yellow outlined triangle with a stroke and a
// dot.
void DrawToastIcon(Renderer& r, int icon, float left, float top, float o) {
  const float rr = kIconSize / 2, cx = left + rr, cy = top + rr;
  const D2D1_RECT_F ring = D2D1::RectF(cx - rr, cy - rr, cx + rr, cy + rr);
  if (icon == 1) {
    const D2D1_COLOR_F c = D2D1::ColorF(0.3f, 0.85f, 0.4f, o);
    r.DrawRoundedRect(ring, rr, rr, c, 1.5f);
    r.DrawLine(cx - 0.3f * rr, cy + 0.05f * rr, cx, cy + 0.35f * rr, c, 2);
    r.DrawLine(cx, cy + 0.35f * rr, cx + 0.4f * rr, cy - 0.25f * rr, c, 2);
  } else if (icon == 2) {
    const D2D1_COLOR_F c = D2D1::ColorF(0.95f, 0.35f, 0.35f, o);
    const float d = 0.3f * rr;
    r.DrawRoundedRect(ring, rr, rr, c, 1.5f);
    r.DrawLine(cx - d, cy - d, cx + d, cy + d, c, 2);
    r.DrawLine(cx + d, cy - d, cx - d, cy + d, c, 2);
  } else if (icon == 3) {
    const D2D1_COLOR_F c = D2D1::ColorF(1.0f, 0.82f, 0.2f, o);
    r.DrawLine(cx, cy - 0.5f * rr, cx - 0.5f * rr, cy + 0.4f * rr, c, 1.8f);
    r.DrawLine(cx - 0.5f * rr, cy + 0.4f * rr, cx + 0.5f * rr, cy + 0.4f * rr, c, 1.8f);
    r.DrawLine(cx + 0.5f * rr, cy + 0.4f * rr, cx, cy - 0.5f * rr, c, 1.8f);
    r.DrawLine(cx, cy - 0.15f * rr, cx, cy + 0.15f * rr, c, 2);
    // A segment only 0.1 DIP wide, drawn with a 2-DIP stroke, shows as the dot below the stroke.
    r.DrawLine(cx, cy + 0.28f * rr, cx + 0.1f, cy + 0.32f * rr, c, 2);
  }
}

}  // namespace

WindowToast::WindowToast() : timer(kToastTimer) {}

// Every field is reset whatever the current phase, and Start kills and restarts the timer. With a
// null window the phase stays Entering but no tick ever comes.
void WindowToast::Show(HWND window, const std::wstring& message, int duration, int where, int iconKind) {
  text = message;
  position = where;
  icon = iconKind;
  progress = 0;
  phase = Phase::Entering;
  timer.Start(window, kFrameMs);
  durationMs = duration;
  heldMs = 0;
}

void WindowToast::Tick() {
  switch (phase) {
    case Phase::Entering:
      // Entering grows by 0.08 per tick, so it reaches 1 in about 13 ticks. Leaving below shrinks
      // by 0.06, so it takes about 17 ticks.
      progress += 0.08f;
      if (progress >= 1) {
        progress = 1;
        phase = Phase::Holding;
        heldMs = 0;
      }
      break;
    case Phase::Holding:
      heldMs += int32_t(kFrameMs);  // the nominal period, not the measured time
      // A duration of zero or less leaves after a single holding tick.
      if (heldMs >= durationMs) {
        phase = Phase::Leaving;
        progress = 1;
      }
      break;
    case Phase::Leaving:
      progress -= 0.06f;
      if (progress <= 0) {
        progress = 0;
        phase = Phase::Hidden;
        // Clearing the text makes Draw return at once, and stopping the timer ends the ticks.
        text.clear();
        timer.Stop();
      }
      break;
    case Phase::Hidden: break;
  }
}

D2D1_RECT_F WindowToast::Box(float textWidth, D2D1_SIZE_F size) const {
  const float boxW = textWidth + (icon > 0 ? kIconSpace : 0) + 2 * kPadX;
  float rest, travel;
  // Position 0 is the top and 1 the centre; every other value falls to the bottom.
  if (position == 0) {
    rest = 50;
    travel = -(60 + kBoxH);  // comes down from above the window
  } else if (position == 1) {
    rest = (size.height - kBoxH) / 2;
    travel = 0;
  } else {
    rest = size.height - kBoxH - 60;
    travel = 60 + kBoxH;  // comes up from below the window
  }
  // Cubic ease-out, run backwards while leaving. Example at the top position with progress 0.5: e
  // = 1 − 0.125 = 0.875, travel = −94, so top = 0.125 × −94 + 50 = 38.25.
  const float e = 1 - std::pow(1 - progress, 3.0f);
  const float top = (1 - e) * travel + rest;
  // Centred horizontally. A 100-DIP text with an icon gives a box 100 + 24 + 40 = 164 DIPs wide.
  return D2D1::RectF(size.width / 2 - boxW / 2, top, size.width / 2 + boxW / 2, top + kBoxH);
}

void WindowToast::Draw(Renderer& r) const {
  if (text.empty() || phase == Phase::Hidden || !r.RT()) return;
  const D2D1_SIZE_F size = r.RT()->GetSize();
  const float textW = r.MeasureTextWidth(text, kFontSize, r.DefaultFontFamily(), DWRITE_FONT_WEIGHT_NORMAL);
  const float iconSpace = icon > 0 ? kIconSpace : 0;
  const D2D1_RECT_F box = Box(textW, size);
  const float top = box.top;
  // The box is fully opaque while entering and holding. While leaving, the opacity follows
  // progress, so the box fades as it slides.
  const float o = phase == Phase::Leaving ? progress : 1;
  r.FillRoundedRect(box, 8, 8, D2D1::ColorF(0.15f, 0.15f, 0.18f, 0.92f * o));
  // The 16-DIP icon is offset 9 DIPs from the top, which centres it in the 34-DIP box: (34 − 16) /
  // 2 = 9.
  if (icon > 0) DrawToastIcon(r, icon, box.left + kPadX, top + 9, o);
  r.DrawTextW(text, D2D1::RectF(box.left + kPadX + iconSpace, box.top, box.right - kPadX, box.bottom),
              D2D1::ColorF(0.95f, 0.95f, 0.97f, o), kFontSize, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL,
              DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

}  // namespace ui
