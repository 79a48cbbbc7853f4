// Life cycle of the toolkit through bexa-ui.dll: initialising twice, shutting down and starting
// again with ids that keep counting, the message loop and how it ends, and the theme chosen at start.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/toolkit/api/api_test_util.h"

namespace {

using namespace apitest;

using LifeCycleTest = ApiTest;

// A second ui_init on a live context returns 0 and keeps the open window and the initialised
// state.
TEST_F(LifeCycleTest, InitialisingAgainChangesNothing) {
  const uint64_t window = Open();
  EXPECT_EQ(ui_init(), 0);
  EXPECT_NE(ui_window_hwnd(window), nullptr) << "a second ui_init keeps the windows";
  EXPECT_TRUE(ui::GetContext()->IsInitialized());
}

TEST_F(LifeCycleTest, ShutdownClosesEverythingAndIdsKeepCountingAfterReinit) {
  const uint64_t window = Open();
  const HWND hwnd = ui_window_hwnd(window);
  const uint64_t menu = ui_menu_create();
  const uint64_t widget = NewWidget();
  ASSERT_NE(hwnd, nullptr);

  // Shutdown destroys the real HWND and leaves the context uninitialised.
  ui_shutdown();
  EXPECT_FALSE(IsWindow(hwnd));
  int code = -1;
  EXPECT_FALSE(TakeQuit(&code)) << "windows closed by the shutdown post no WM_QUIT";
  EXPECT_FALSE(ui::GetContext()->IsInitialized());

  // After init again, ids from before the shutdown resolve to nothing, and a null descriptor
  // creates no window.
  ASSERT_EQ(ui_init(), 0);
  EXPECT_EQ(ui_window_hwnd(window), nullptr);
  EXPECT_EQ(ui::GetContext()->GetMenu(menu), nullptr);
  EXPECT_EQ(ui::GetContext()->handles.LookupRaw(widget), nullptr);
  EXPECT_EQ(ui_window_create(nullptr), 0u);

  // The counters keep going across shutdown, so each new id is greater than its old one and no old
  // id can name a new object.
  const uint64_t window2 = Open();
  const uint64_t menu2 = ui_menu_create();
  const uint64_t widget2 = NewWidget();
  EXPECT_GT(window2, window);
  EXPECT_GT(menu2, menu);
  EXPECT_GT(widget2, widget);
  EXPECT_NE(ui_window_hwnd(window2), nullptr);
}

// With a and b consecutive, the window opened after destroying a gets b + 1, not a's id.
TEST_F(LifeCycleTest, WindowIdsCountUpAndAreNeverReused) {
  const uint64_t a = Open(), b = Open();
  EXPECT_EQ(b, a + 1);
  ui_window_destroy(a);
  EXPECT_EQ(ui_window_hwnd(a), nullptr);
  const uint64_t c = Open();
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(ui_window_hwnd(a), nullptr) << "the destroyed id names nothing, not the new window";
}

TEST_F(LifeCycleTest, RunReturnsTheQuitCode) {
  // The quit is queued before ui_run starts, and ui_run returns its code 7.
  ui_quit(7);
  EXPECT_EQ(ui_run(), 7);
}

TEST_F(LifeCycleTest, ClosingTheLastWindowEndsRunWithZero) {
  const uint64_t a = Open(), b = Open();
  // Both windows get WM_CLOSE through the queue; ui_run returns 0 after handling them, and both
  // ids then resolve to no HWND.
  PostMessageW(ui_window_hwnd(a), WM_CLOSE, 0, 0);
  PostMessageW(ui_window_hwnd(b), WM_CLOSE, 0, 0);
  EXPECT_EQ(ui_run(), 0);
  EXPECT_EQ(ui_window_hwnd(a), nullptr);
  EXPECT_EQ(ui_window_hwnd(b), nullptr);
}

TEST_F(LifeCycleTest, InitWithThemePaintsTheChosenBackground) {
  const struct {
    int mode;
    int grey;  // the theme's window background, one channel
  } cases[] = {{1, 0xFF}, {2, 0x29}, {0, 0x29}, {1, 0xFF}};
  // Mode 0 is expected to paint like mode 2, and mode 1 comes again last to check that
  // initialising anew switches the background back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(ui_init_with_theme(c.mode), 0);
    const uint64_t window = Open();
    ui_window_set_root(window, NewWidget());
    ui_window_show_immediate(window);
    ui_flush_gpu(window);
    Png frame;
    ASSERT_TRUE(Frame(window, frame));
    // The centre pixel of the captured frame is compared per channel, within 2 of the expected
    // grey.
    const auto px = frame.At(frame.width / 2, frame.height / 2);
    EXPECT_NEAR(px[0], c.grey, 2);
    EXPECT_NEAR(px[1], c.grey, 2);
    EXPECT_NEAR(px[2], c.grey, 2);
    ui_window_destroy(window);
  }
}

}  // namespace
