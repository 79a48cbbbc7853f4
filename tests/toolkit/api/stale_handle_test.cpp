// Handles the toolkit does not hold (never issued, destroyed, from before a shutdown, 0): every
// function of the window, menu and toast families does nothing and returns the neutral value, and
// leaves the live objects alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/api/api_test_util.h"

namespace {

using namespace apitest;

using StaleHandleTest = ApiTest;

// Both callbacks only increment the int that user points to; the tests pass &counter and expect it
// to stay 0, so a stored close handler or an invoke_sync body that ran for an unknown id would
// show up.
void Count(uint64_t, void* user) { ++*static_cast<int*>(user); }
void CountInvoke(void* user) { ++*static_cast<int*>(user); }

// Every call that takes a window id, with that id.
void CallEveryWindowFunction(uint64_t window, uint64_t menu, int* counter) {
  ui_window_show(window);
  ui_window_show_immediate(window);
  ui_window_prepare_rt(window);
  ui_window_hide(window);
  ui_window_set_root(window, NewWidget());
  ui_window_set_title(window, L"x");
  ui_window_invalidate(window);
  ui_window_relayout(window);
  ui_window_on_close(window, &Count, counter);
  ui_window_on_resize(window, nullptr, nullptr);
  ui_window_on_drop(window, nullptr, nullptr);
  ui_window_on_key(window, nullptr, nullptr);
  ui_window_on_menu(window, nullptr, nullptr);
  ui_window_on_right_click(window, nullptr, nullptr);
  ui_window_set_min_size(window, 10, 10);
  ui_window_set_rect(window, 1, 2, 30, 40);
  ui_window_set_size(window, 30, 40);
  ui_window_set_position(window, 5, 5);
  ui_window_resize_with_anchor(window, 30, 40, 1, 1, 5, 5);
  ui_window_set_background_mode(window, 1);
  ui_window_enable_canvas_mode(window, 1);
  ui_window_invoke_sync(window, &CountInvoke, counter);
  ui_flush_gpu(window);
  ui_menu_show(window, menu, 1, 1);
  ui_menu_close(window);
  ui_toast(window, L"t", 10);
  ui_toast_at(window, L"t", 10, 1);
  ui_toast_ex(window, L"t", 10, 1, 1);
  ui_window_destroy(window);
}

TEST_F(StaleHandleTest, UnknownWindowIdsDoNothing) {
  const uint64_t live = Open(), gone = Open();
  const HWND liveHwnd = ui_window_hwnd(live);
  const RECT before = OuterRect(liveHwnd);
  ui_window_destroy(gone);
  const uint64_t menu = ui_menu_create();
  ui_menu_add_item(menu, 1, L"a");
  int counter = 0;
  // Four kinds of unknown id: 0, a window already destroyed, an id far past the live one (live +
  // 1000) and the all-ones maximum; each goes through every window call.
  for (uint64_t id : {uint64_t(0), gone, live + 1000, ~uint64_t(0)}) {
    SCOPED_TRACE(id);
    CallEveryWindowFunction(id, menu, &counter);
    EXPECT_EQ(ui_window_hwnd(id), nullptr);
    // -7 is a value no real rect gives here; if get_rect_screen wrote anything for an unknown id,
    // at least one of the four would differ.
    int x = -7, y = -7, w = -7, h = -7;
    ui_window_get_rect_screen(id, &x, &y, &w, &h);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
  }
  // Checked once after the loop: the counter is shared by all four ids, so one stray callback
  // among the 4 x 29 calls shows here.
  EXPECT_EQ(counter, 0);
  // ui_menu_show was given a live menu with each unknown window, so the menu must not have opened.
  EXPECT_FALSE(ui::GetContext()->GetMenu(menu)->IsVisible());
  ASSERT_TRUE(IsWindow(liveHwnd));
  // The live window keeps its left and right edges and stays hidden, though ids near it (live +
  // 1000) were shown, resized and moved.
  const RECT after = OuterRect(liveHwnd);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  EXPECT_FALSE(IsWindowVisible(liveHwnd));
}

TEST_F(StaleHandleTest, IdsFromBeforeAShutdownNameNothing) {
  const uint64_t window = Open();
  const uint64_t menu = ui_menu_create();
  // After shutdown and a fresh init, ids issued before the shutdown must not resolve, while the
  // window opened after ui_init resolves normally.
  ui_shutdown();
  ASSERT_EQ(ui_init(), 0);
  const uint64_t fresh = Open();
  int counter = 0;
  CallEveryWindowFunction(window, menu, &counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(ui_window_hwnd(window), nullptr);
  EXPECT_NE(ui_window_hwnd(fresh), nullptr);
  EXPECT_EQ(ui::GetContext()->GetMenu(menu), nullptr);
}

TEST_F(StaleHandleTest, UnknownMenuIdsAndWidgetHandlesDoNothing) {
  const uint64_t window = Open();
  const uint64_t live = ui_menu_create(), gone = ui_menu_create();
  ui_menu_destroy(gone);
  ui_menu_destroy(gone);  // twice is harmless
  // ui_menu_add_submenu is tried both ways, with the unknown id as parent and as the submenu
  // attached to live; live still has 0 items afterwards, so neither form adds an entry.
  for (uint64_t id : {uint64_t(0), gone, live + 1000}) {
    SCOPED_TRACE(id);
    ui_menu_add_item(id, 1, L"a");
    ui_menu_add_item_ex(id, 1, L"a", L"b", "");
    ui_menu_add_separator(id);
    ui_menu_add_submenu(id, L"s", live);
    ui_menu_add_submenu(live, L"s", id);
    ui_menu_set_enabled(id, 1, 0);
    ui_menu_set_bg_color(id, UiColor{1, 0, 0, 1});
    ui_menu_show(window, id, 1, 1);
    ui_menu_destroy(id);
    EXPECT_EQ(ui::GetContext()->GetMenu(id), nullptr);
  }
  EXPECT_EQ(ui::GetContext()->GetMenu(live)->ItemCount(), 0);
  EXPECT_EQ(Impl(window)->ActiveMenu(), nullptr);

  std::shared_ptr<ui::Widget> kept;
  const uint64_t widget = NewWidget(D2D1::ColorF(0, 0, 0, 0), &kept);
  // kept still holds the widget, so the object lives on, but its handle no longer resolves;
  // set_drag_window and set_root must then ignore it.
  ui::GetContext()->handles.Remove(widget);
  ui_widget_set_drag_window(widget, 1);
  ui_widget_set_drag_window(0, 1);
  ui_window_set_root(window, widget);
  EXPECT_FALSE(kept->dragWindow);
  EXPECT_EQ(Impl(window)->Root(), nullptr);
}

}  // namespace
