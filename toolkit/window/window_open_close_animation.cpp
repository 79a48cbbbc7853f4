// ui::WindowOpenCloseAnimation: the open slide and fade, the close swell, shrink and fade, on the
// performance counter.
#include "toolkit/window/window_open_close_animation.h"

#include <cmath>

#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

// The open slide starts 12 pixels below the resting top; both animations last 180 ms.
constexpr float kOpenSlidePx = 12;
constexpr float kWindowAnimMs = 180;

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
// For example, x = 0.5 gives 1 - 0.5³ = 0.875.
float EaseOutCubic(float x) { return 1 - std::pow(1 - Clamp01(x), 3.0f); }
float EaseInCubic(float x) {
  const float c = Clamp01(x);
  return c * c * c;
}

// Converts counter ticks to milliseconds: at 10,000,000 ticks a second, 1,800,000 ticks give 180
// ms.
float ElapsedMs(int64_t start) {
  LARGE_INTEGER now{}, freq{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return float(1000.0 * double(now.QuadPart - start) / double(freq.QuadPart));
}

int64_t Counter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Scales the size by s about (cx, cy), truncating: w = 400 and s = 0.88 give 352 wide, left at cx
// - 176.
void SetWindowScaleAtCenter(HWND hwnd, float cx, float cy, float w, float h, float s) {
  const float sw = w * s, sh = h * s;
  SetWindowPos(hwnd, nullptr, int(cx - sw / 2), int(cy - sh / 2), int(sw), int(sh), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Separate timer ids let OnTimerMessage tell which animation a tick belongs to.
WindowOpenCloseAnimation::WindowOpenCloseAnimation() : openTimer(kOpenAnimTimer), closeTimer(kCloseAnimTimer) {}

void WindowOpenCloseAnimation::SetRest(const RECT& r) {
  restX = r.left;
  restY = r.top;
  restWidth = float(r.right - r.left);
  restHeight = float(r.bottom - r.top);
}

bool WindowOpenCloseAnimation::StartOpen(HWND window) {
  phase = Phase::Opening;
  slideHeld = false;
  // The window is placed low and fully transparent before it is shown, so it never appears at rest
  // first.
  slideY = restY + int(kOpenSlidePx);
  SetWindowPos(window, nullptr, restX, slideY, int(restWidth), int(restHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowAlpha(window, 0);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  startCounter = Counter();
  if (openTimer.Start(window, kFrameMs)) {
    // The first frame at once, not a period later.
    PostMessageW(window, WM_TIMER, kOpenAnimTimer, 0);
    return true;
  }
  // No timer: the window is put back at rest and opaque, as the header promises.
  phase = Phase::None;
  SetWindowAlpha(window, 255);
  SetWindowPos(window, nullptr, restX, restY, int(restWidth), int(restHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  return false;
}

bool WindowOpenCloseAnimation::TickOpen(HWND window) {
  // At 90 ms, progress 0.5 gives e = 0.875, alpha 223 and a slide offset of int(12 × 0.125) = 1
  // pixel.
  float progress = ElapsedMs(startCounter) / kWindowAnimMs;
  const bool done = progress >= 1;
  if (done) {
    progress = 1;
    phase = Phase::None;
    openTimer.Stop();
  }
  // Pulling a window that was moved back to where the slide started would undo the move.
  RECT now{};
  // slideY is where the last frame put the top, so any difference means an outside move; that
  // place becomes the rest.
  if (GetWindowRect(window, &now) && (now.left != restX || now.top != slideY)) {
    restX = now.left;
    restY = now.top;
    slideHeld = true;
  }
  const float e = EaseOutCubic(progress);
  SetWindowAlpha(window, BYTE(int(255 * e)));
  slideY = restY + (slideHeld ? 0 : int(kOpenSlidePx * (1 - e)));
  // SWP_NOSIZE: only the position changes.
  SetWindowPos(window, nullptr, restX, slideY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return done;
}

// Starts from the window's current rectangle, not the open animation's rest.
bool WindowOpenCloseAnimation::StartClose(HWND window) {
  phase = Phase::Closing;
  RECT r{};
  GetWindowRect(window, &r);
  restWidth = float(r.right - r.left);
  restHeight = float(r.bottom - r.top);
  closeX = r.left;
  closeY = r.top;
  startCounter = Counter();
  if (closeTimer.Start(window, kFrameMs)) return true;
  phase = Phase::None;
  return false;
}

bool WindowOpenCloseAnimation::TickClose(HWND window) {
  const float p = ElapsedMs(startCounter) / kWindowAnimMs;
  // The last tick draws nothing, leaving the previous frame's scale and alpha.
  if (p >= 1) {
    closeTimer.Stop();
    phase = Phase::None;
    return true;
  }
  const float up = 1.02f - 1.0f, down = 0.88f - 1.02f;
  // The scale eases out from 1 to 1.02 over the first 18%, then eases in down to 0.88.
  const float s = p < 0.18f ? 1 + EaseOutCubic(p / 0.18f) * up : 1.02f + EaseInCubic((p - 0.18f) / 0.82f) * down;
  // The fade starts at 40%: p = 0.7 gives f = 0.5 and alpha 127.
  const float f = Clamp01((p - 0.4f) / 0.6f);
  SetWindowAlpha(window, BYTE(int(255 * (1 - f))));
  // The centre comes from the starting rectangle: 400 wide at x = 100 gives centre 300, and a
  // scale of 0.88 puts the left edge at 124.
  SetWindowScaleAtCenter(window, restWidth / 2 + float(closeX), restHeight / 2 + float(closeY), restWidth,
                         restHeight, s);
  return false;
}

}  // namespace ui
