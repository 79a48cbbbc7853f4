// Toasts through the flat interface: the default duration, positions and icons handed to the
// window, null texts, and a toast drawn where its position says. The toast's frames are driven by
// sending the window its toast timer's ticks, so no test waits on the clock.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/toolkit/api/api_test_util.h"

namespace ui {

class UiWindowTestAccess {
 public:
  static WindowToast::Phase State(const UiWindowImpl& w) { return w.toast.CurrentPhase(); }
  static const std::wstring& Text(const UiWindowImpl& w) { return w.toast.Text(); }
  static int Position(const UiWindowImpl& w) { return w.toast.Position(); }
  static int Icon(const UiWindowImpl& w) { return w.toast.Icon(); }
};

}  // namespace ui

namespace {

using namespace apitest;
using Access = ui::UiWindowTestAccess;
using Phase = ui::WindowToast::Phase;

constexpr UINT_PTR kToastTimer = 0xCA15;
constexpr int kTickMs = 16;  // what each tick adds to the time a toast has been held

using ToastTest = ApiTest;

void Tick(HWND h) { SendMessageW(h, WM_TIMER, kToastTimer, 0); }

// Ticks until the toast has slid in, then counts the ticks it is held for.
int HeldTicks(uint64_t window) {
  const HWND h = ui_window_hwnd(window);
  const ui::UiWindowImpl& w = *Impl(window);
  for (int i = 0; i < 100 && Access::State(w) == Phase::Entering; ++i) Tick(h);
  int held = 0;
  while (Access::State(w) == Phase::Holding && held < 10000) {
    Tick(h);
    ++held;
  }
  return held;
}

TEST_F(ToastTest, DurationZeroOrLessHoldsForTwoSeconds) {
  const struct {
    int durationMs, heldMs;
  } cases[] = {{0, 2000}, {-5, 2000}, {3500, 3500}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.durationMs);
    const uint64_t window = Open();
    ui_toast(window, L"saved", c.durationMs);
    const int held = HeldTicks(window);
    EXPECT_GE(held * kTickMs, c.heldMs);
    EXPECT_LT((held - 1) * kTickMs, c.heldMs);
    ui_window_destroy(window);
  }
}

TEST_F(ToastTest, PositionAndIconReachTheWindow) {
  const uint64_t window = Open();
  const ui::UiWindowImpl& w = *Impl(window);
  const struct {
    int position, icon;
    int wantPosition, wantIcon;
  } cases[] = {{UI_TOAST_CENTER, UI_TOAST_ICON_SUCCESS, 1, 1},
               {UI_TOAST_BOTTOM, UI_TOAST_ICON_ERROR, 2, 2},
               {7, UI_TOAST_ICON_WARNING, 7, 3},
               {0, 9, 0, 0},  // an unknown icon is none
               {1, -1, 1, 0}};
  for (const auto& c : cases) {
    ui_toast_ex(window, L"x", 100, c.position, c.icon);
    EXPECT_EQ(Access::Position(w), c.wantPosition);
    EXPECT_EQ(Access::Icon(w), c.wantIcon);
    EXPECT_EQ(Access::State(w), Phase::Entering) << "a new toast starts over at once";
  }
  ui_toast_at(window, L"at", 100, UI_TOAST_BOTTOM);
  EXPECT_EQ(Access::Position(w), 2);
  EXPECT_EQ(Access::Icon(w), 0);
  ui_toast(window, L"top", 100);
  EXPECT_EQ(Access::Position(w), 0);
  EXPECT_EQ(Access::Text(w), L"top");
}

TEST_F(ToastTest, NullTextChangesNothing) {
  const uint64_t window = Open();
  const ui::UiWindowImpl& w = *Impl(window);
  ui_toast(window, nullptr, 100);
  ui_toast_at(window, nullptr, 100, 1);
  ui_toast_ex(window, nullptr, 100, 1, 1);
  EXPECT_EQ(Access::State(w), Phase::Hidden);
  ui_toast(window, L"kept", 100);
  ui_toast_ex(window, nullptr, 100, 2, 2);
  EXPECT_EQ(Access::Text(w), L"kept");
  EXPECT_EQ(Access::Position(w), 0);
}

// Dark pixels of the toast's box along one row of the frame.
int DarkPixels(const Png& frame, UINT y) {
  int dark = 0;
  for (UINT x = 0; x < frame.width; ++x) {
    const auto p = frame.At(x, y);
    if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
  }
  return dark;
}

TEST_F(ToastTest, ToastIsDrawnWhereItsPositionSays) {
  const struct {
    int position;
    UINT row;  // the middle of the box once it has slid in, in a 400 x 300 window
  } cases[] = {{0, 67}, {1, 150}, {7, 223}};
  ui_init_with_theme(1);  // a light background, so the dark box stands out
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const uint64_t window = Open();
    ui_window_set_root(window, NewWidget());
    ui_window_show_immediate(window);
    const HWND h = ui_window_hwnd(window);
    ui_toast_ex(window, L"Copied to the clipboard", 0, c.position, UI_TOAST_ICON_SUCCESS);
    for (int i = 0; i < 20; ++i) Tick(h);
    SendMessageW(h, WM_PAINT, 0, 0);
    Png frame;
    ASSERT_TRUE(Frame(window, frame, L"bexa_api_toast.png"));
    EXPECT_GT(DarkPixels(frame, c.row), 100);
    for (const auto& other : cases)
      if (other.row != c.row) EXPECT_EQ(DarkPixels(frame, other.row), 0) << other.row;
    ui_window_destroy(window);
  }
}

}  // namespace
