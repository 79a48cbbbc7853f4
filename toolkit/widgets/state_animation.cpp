/*
 * Advances the linear progress of the check box, radio button and toggle animations, and draws the
 * pieces those controls share. Each control keeps its own progress, tick and animating flag and
 * passes them in on every step.
 */
#include "toolkit/widgets/state_animation.h"

#include <algorithm>
#include <cmath>

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

void StepStateAnimation(bool state, uint64_t now, float durationMs, float& progress, uint64_t& lastTick,
                        bool& animating) {
  // A zero tick means no step has run yet. Taking `now` here makes the first step's elapsed time
  // zero.
  if (lastTick == 0) lastTick = now;
  if (!animating) {
    // With no animation running, progress snaps straight to the state's end.
    progress = state ? 1.0f : 0.0f;
    return;
  }
  const float target = state ? 1.0f : 0.0f;
  const float d = target - progress;
  // A gap under 0.001 already counts as arrived, which ends the animation without another step.
  bool finished = std::fabs(d) < 0.001f;
  if (!finished) {
    // Progress is linear in time. For example, 16 ms elapsed over a 200 ms duration adds or
    // removes 0.08.
    const float step = static_cast<float>(now - lastTick) / durationMs;
    lastTick = now;
    if (d > 0) {
      progress = std::min(1.0f, progress + step);
      finished = progress >= 1.0f;
    } else {
      progress = std::max(0.0f, progress - step);
      finished = progress <= 0.0f;
    }
  }
  if (finished) {
    // Snapping to the exact target removes any leftover error before `animating` is cleared.
    progress = target;
    animating = false;
  }
}

void DrawUnsetBox(Renderer& r, const D2D1_RECT_F& box, float radius, bool hovered) {
  const bool dark = theme::IsDark();
  // Only the alpha tells hovered from resting. In the light theme, for example, 0.05 is used
  // against 0.02.
  const D2D1_COLOR_F fill = hovered ? (dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(0, 0, 0, 0.05f))
                                    : (dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.02f));
  r.FillRoundedRect(box, radius, radius, fill);
  const D2D1_COLOR_F outline = dark ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f);
  r.DrawRoundedRect(box, radius, radius, outline, 1.0f);
}

void DrawStateLabel(Renderer& r, const std::wstring& text, const D2D1_RECT_F& area) {
  r.DrawTextW(text, area, theme::kBtnText(), 14.0f, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_FONT_WEIGHT_NORMAL,
              DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

D2D1_COLOR_F LerpColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b, float t) {
  return D2D1_COLOR_F{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace ui
