// ui::ImageViewWidget GIF playback. Each playing view owns one thread timer (SetTimer with no
// window), re-armed at every frame with that frame's own delay. The delay is counted on the
// toolkit's animation clock (ui::AnimationTickCount, which tests step by hand): the timer only
// wakes the view, which moves on once that clock says the frame's time is up and otherwise sleeps
// for the rest of it. Windows hands out the timer id and calls the procedure from the UI thread's
// message loop; the procedure finds its view through a map from timer id to view that only the
// UI thread touches, and a view erases its entry whenever it kills its timer, its destructor
// included, so a late timer never reaches a destroyed view.
#include "toolkit/window/image_view.h"

#include <cwchar>
#include <unordered_map>

#include "toolkit/widgets/animation.h"

namespace ui {

namespace {

// Timer id -> the view whose animation owns that timer. Borrowed pointers: a view removes its
// entry before it goes away.
std::unordered_map<UINT_PTR, ImageViewWidget*>& AnimTimerMap() {
  static std::unordered_map<UINT_PTR, ImageViewWidget*> map;
  return map;
}

BOOL CALLBACK InvalidateIfToolkitWindow(HWND hwnd, LPARAM) {
  wchar_t name[64] = {};
  if (GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, L"UiBexa_Window") == 0)
    InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

// The view does not know its window, so every toolkit window of this thread repaints.
void InvalidateToolkitWindowsOfThread() { EnumThreadWindows(GetCurrentThreadId(), InvalidateIfToolkitWindow, 0); }

}  // namespace

void ImageViewWidget::StartAnimation() {
  if (!IsAnimated()) return;
  StopAnimation();
  ArmFrameTimer(0);
}

void ImageViewWidget::ArmFrameTimer(int frame) {
  const int delay = gifPlayer->DelayMs(frame);
  gifFrameDueMs = AnimationTickCount() + uint64_t(delay > 0 ? delay : 0);
  SetFrameTimer(uint64_t(delay > 0 ? delay : 0));
}

// A timer that cannot be set leaves the animation standing on its current frame.
void ImageViewWidget::SetFrameTimer(uint64_t delayMs) {
  const UINT ms = UINT(delayMs < USER_TIMER_MAXIMUM ? delayMs : USER_TIMER_MAXIMUM);
  animTimerId = SetTimer(nullptr, 0, ms, AnimTimerProc);
  if (animTimerId != 0) AnimTimerMap()[animTimerId] = this;
}

// The system timer and the animation clock need not agree: woken before the frame's time is up,
// the view sleeps for the rest of it.
void ImageViewWidget::OnFrameTimer() {
  const uint64_t now = AnimationTickCount();
  if (now >= gifFrameDueMs) {
    AdvanceFrame();
    return;
  }
  StopAnimation();
  SetFrameTimer(gifFrameDueMs - now);
}

void ImageViewWidget::StopAnimation() {
  if (animTimerId == 0) return;
  KillTimer(nullptr, animTimerId);
  AnimTimerMap().erase(animTimerId);
  animTimerId = 0;
}

void CALLBACK ImageViewWidget::AnimTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto& map = AnimTimerMap();
  const auto it = map.find(id);
  if (it != map.end()) it->second->OnFrameTimer();
}

// Every frame is composed by the player and copied into the one bitmap the view holds.
void ImageViewWidget::AdvanceFrame() {
  if (!IsAnimated() || !bitmap) return;
  gifFrame = (gifFrame + 1) % gifPlayer->FrameCount();
  if (const uint8_t* canvas = gifPlayer->ComposeTo(gifFrame))
    bitmap->CopyFromMemory(nullptr, canvas, UINT32(gifPlayer->CanvasWidth()) * 4);
  StopAnimation();
  ArmFrameTimer(gifFrame);
  InvalidateToolkitWindowsOfThread();
}

int ImageViewWidget::FrameCount() const { return gifPlayer ? gifPlayer->FrameCount() : 1; }

}  // namespace ui
