// Life cycle of the toolkit through bexa-ui.dll: initialising twice, shutting down and starting
// again with ids that keep counting, the message loop and how it ends, the theme chosen at start,
// and the exported names programs link against.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/toolkit/api/api_test_util.h"

namespace {

using namespace apitest;

using LifeCycleTest = ApiTest;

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

  ui_shutdown();
  EXPECT_FALSE(IsWindow(hwnd));
  int code = -1;
  EXPECT_FALSE(TakeQuit(&code)) << "windows closed by the shutdown post no WM_QUIT";
  EXPECT_FALSE(ui::GetContext()->IsInitialized());

  ASSERT_EQ(ui_init(), 0);
  EXPECT_EQ(ui_window_hwnd(window), nullptr);
  EXPECT_EQ(ui::GetContext()->GetMenu(menu), nullptr);
  EXPECT_EQ(ui::GetContext()->handles.LookupRaw(widget), nullptr);
  EXPECT_EQ(ui_window_create(nullptr), 0u);

  const uint64_t window2 = Open();
  const uint64_t menu2 = ui_menu_create();
  const uint64_t widget2 = NewWidget();
  EXPECT_GT(window2, window);
  EXPECT_GT(menu2, menu);
  EXPECT_GT(widget2, widget);
  EXPECT_NE(ui_window_hwnd(window2), nullptr);
}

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
  ui_quit(7);
  EXPECT_EQ(ui_run(), 7);
}

TEST_F(LifeCycleTest, ClosingTheLastWindowEndsRunWithZero) {
  const uint64_t a = Open(), b = Open();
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(ui_init_with_theme(c.mode), 0);
    const uint64_t window = Open();
    ui_window_set_root(window, NewWidget());
    ui_window_show_immediate(window);
    ui_flush_gpu(window);
    Png frame;
    ASSERT_TRUE(Frame(window, frame));
    const auto px = frame.At(frame.width / 2, frame.height / 2);
    EXPECT_NEAR(px[0], c.grey, 2);
    EXPECT_NEAR(px[1], c.grey, 2);
    EXPECT_NEAR(px[2], c.grey, 2);
    ui_window_destroy(window);
  }
}

// Every function a program of this toolkit calls, found by its C name in the DLL.
TEST(BexaExportsTest, EveryFunctionIsExportedByItsCName) {
  const HMODULE dll = GetModuleHandleW(L"bexa-ui.dll");
  ASSERT_NE(dll, nullptr);
  const char* names[] = {
      "ui_bexa_version", "ui_bexa_version_build", "ui_bexa_version_string", "ui_init", "ui_init_with_theme",
      "ui_run", "ui_quit", "ui_shutdown", "ui_flush_gpu",
      "ui_window_create", "ui_window_destroy", "ui_window_show", "ui_window_show_immediate",
      "ui_window_prepare_rt", "ui_window_hide", "ui_window_set_root", "ui_window_set_title",
      "ui_window_invalidate", "ui_window_relayout", "ui_window_hwnd", "ui_window_on_close",
      "ui_window_on_resize", "ui_window_on_drop", "ui_window_on_key", "ui_window_on_menu",
      "ui_window_on_right_click", "ui_window_set_min_size", "ui_window_set_rect", "ui_window_set_size",
      "ui_window_set_position", "ui_window_get_rect_screen", "ui_window_resize_with_anchor",
      "ui_window_set_background_mode", "ui_window_enable_canvas_mode", "ui_widget_set_drag_window",
      "ui_window_invoke_sync",
      "ui_menu_create", "ui_menu_destroy", "ui_menu_add_item", "ui_menu_add_item_ex", "ui_menu_add_separator",
      "ui_menu_add_submenu", "ui_menu_set_enabled", "ui_menu_set_bg_color", "ui_menu_show", "ui_menu_close",
      "ui_toast", "ui_toast_at", "ui_toast_ex",
      "ui_image_view_plus", "ui_image_view_plus_load", "ui_image_view_plus_set_pixels",
      "ui_image_view_plus_clear", "ui_image_view_plus_begin_tiled", "ui_image_view_plus_set_tile",
      "ui_image_view_plus_clear_tiles", "ui_image_view_plus_get_zoom", "ui_image_view_plus_set_zoom",
      "ui_image_view_plus_fit", "ui_image_view_plus_reset", "ui_image_view_plus_get_pan",
      "ui_image_view_plus_set_pan", "ui_image_view_plus_set_zoom_range", "ui_image_view_plus_set_rotation",
      "ui_image_view_plus_get_rotation", "ui_image_view_plus_set_checkerboard",
      "ui_image_view_plus_set_antialias", "ui_image_view_plus_get_antialias", "ui_image_view_plus_set_loading",
      "ui_image_view_plus_get_loading", "ui_image_view_plus_set_free_pan", "ui_image_view_plus_get_free_pan",
      "ui_image_view_plus_width", "ui_image_view_plus_height", "ui_image_view_plus_raw_width",
      "ui_image_view_plus_raw_height", "ui_image_view_plus_is_animated", "ui_image_view_plus_frame_count",
      "ui_image_view_plus_current_frame", "ui_image_view_plus_start_animation",
      "ui_image_view_plus_stop_animation", "ui_image_view_plus_is_vector", "ui_image_view_plus_source_type",
      "ui_image_view_plus_set_crop_mode", "ui_image_view_plus_is_crop_mode", "ui_image_view_plus_set_crop_rect",
      "ui_image_view_plus_get_crop_rect", "ui_image_view_plus_set_crop_aspect", "ui_image_view_plus_reset_crop",
      "ui_image_view_plus_on_crop_changed", "ui_image_view_plus_on_loaded", "ui_image_view_plus_on_load_failed",
      "ui_image_view_plus_on_viewport_changed", "ui_image_view_gdi", "ui_image_gdi_set_parent",
      "ui_image_gdi_set_pixels", "ui_image_gdi_set_file", "ui_image_gdi_clear", "ui_image_gdi_get_zoom",
      "ui_image_gdi_set_zoom", "ui_image_gdi_fit", "ui_image_gdi_width", "ui_image_gdi_height",
  };
  for (const char* name : names) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
}

}  // namespace
