// The whole flat interface by name: every function of every family, found by its C name in
// bexa-ui.dll as a program that loads the toolkit at run time finds it.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Every C name of the flat interface, grouped by family under the same headings the toolkit uses.
// The test checks only that each name resolves, not its signature, so a function whose parameters
// change still passes here. A new export needs its name added here to be covered, and a removed
// one must be taken out or the test fails. Names run alphabetically inside each group, so a new
// name has one obvious place. A duplicated entry would simply be looked up twice and could not
// hide a missing name.
constexpr const char* kFlatFunctions[] = {
    // Life cycle and version
    "ui_bexa_version", "ui_bexa_version_build", "ui_bexa_version_string", "ui_flush_gpu", "ui_init",
    "ui_init_with_theme", "ui_quit", "ui_run", "ui_shutdown",
    // Windows
    "ui_window_clear_font_override", "ui_window_create", "ui_window_destroy", "ui_window_enable_canvas_mode",
    "ui_window_get_rect_screen", "ui_window_hide", "ui_window_hwnd", "ui_window_invalidate", "ui_window_invoke_sync",
    "ui_window_on_close", "ui_window_on_drop", "ui_window_on_key", "ui_window_on_menu", "ui_window_on_resize",
    "ui_window_on_right_click", "ui_window_prepare_rt", "ui_window_relayout", "ui_window_resize_with_anchor",
    "ui_window_set_background_mode", "ui_window_set_cjk_font", "ui_window_set_default_font", "ui_window_set_min_size",
    "ui_window_set_position", "ui_window_set_rect", "ui_window_set_root", "ui_window_set_size",
    "ui_window_set_text_render_mode", "ui_window_set_title", "ui_window_show", "ui_window_show_immediate",
    // Widgets, their constructors and controls
    "ui_button", "ui_button_set_bg_color", "ui_button_set_font_size", "ui_button_set_text_color",
    "ui_button_set_type", "ui_checkbox", "ui_checkbox_get_checked", "ui_checkbox_on_changed",
    "ui_checkbox_set_checked", "ui_combobox", "ui_combobox_get_selected", "ui_combobox_on_changed",
    "ui_combobox_set_selected", "ui_dialog", "ui_dialog_hide", "ui_dialog_set_cancel_text", "ui_dialog_set_ok_text",
    "ui_dialog_set_show_cancel", "ui_dialog_show", "ui_hbox", "ui_icon_button", "ui_icon_button_set_ghost",
    "ui_icon_button_set_icon_color", "ui_icon_button_set_icon_padding", "ui_icon_button_set_svg", "ui_label",
    "ui_label_set_align", "ui_label_set_bold", "ui_label_set_font_size", "ui_label_set_max_lines",
    "ui_label_set_text", "ui_label_set_text_color", "ui_label_set_wrap", "ui_panel", "ui_panel_themed",
    "ui_progress_bar", "ui_progress_get_value", "ui_progress_set_value", "ui_radio_button", "ui_radio_get_selected",
    "ui_radio_set_selected", "ui_scroll_set_content", "ui_scroll_view", "ui_separator", "ui_slider",
    "ui_slider_get_value", "ui_slider_on_changed", "ui_slider_set_value", "ui_spacer", "ui_tab_add", "ui_tab_control",
    "ui_tab_get_active", "ui_tab_set_active", "ui_text_area", "ui_text_area_get_text", "ui_text_area_set_read_only",
    "ui_text_area_set_text", "ui_text_input", "ui_text_input_get_text", "ui_text_input_set_read_only",
    "ui_text_input_set_text", "ui_titlebar", "ui_titlebar_add_widget", "ui_titlebar_set_bg_color",
    "ui_titlebar_set_title", "ui_titlebar_set_title_weight", "ui_titlebar_show_buttons", "ui_titlebar_show_icon",
    "ui_toggle", "ui_toggle_get_on", "ui_toggle_on_changed", "ui_toggle_set_on", "ui_toggle_set_on_immediate",
    "ui_vbox", "ui_vseparator", "ui_widget_add_child", "ui_widget_destroy", "ui_widget_find_by_id",
    "ui_widget_get_enabled", "ui_widget_get_opacity", "ui_widget_get_rect", "ui_widget_get_visible",
    "ui_widget_on_click", "ui_widget_remove_child", "ui_widget_set_bg_color", "ui_widget_set_drag_window",
    "ui_widget_set_enabled", "ui_widget_set_expand", "ui_widget_set_gap", "ui_widget_set_height", "ui_widget_set_id",
    "ui_widget_set_opacity", "ui_widget_set_padding", "ui_widget_set_padding_uniform", "ui_widget_set_rect",
    "ui_widget_set_size", "ui_widget_set_tooltip", "ui_widget_set_visible", "ui_widget_set_width",
    // Context menus and toasts
    "ui_menu_add_item", "ui_menu_add_item_ex", "ui_menu_add_separator", "ui_menu_add_submenu", "ui_menu_close",
    "ui_menu_create", "ui_menu_destroy", "ui_menu_set_bg_color", "ui_menu_set_enabled", "ui_menu_show", "ui_toast",
    "ui_toast_at", "ui_toast_ex",
    // The Direct2D image view
    "ui_image_clear", "ui_image_clear_tiles", "ui_image_evict_tile", "ui_image_fit", "ui_image_free_pixels",
    "ui_image_get_antialias", "ui_image_get_layer_size", "ui_image_get_loading", "ui_image_get_pan", "ui_image_get_pixels",
    "ui_image_get_rotation", "ui_image_get_zoom", "ui_image_has_tile", "ui_image_height", "ui_image_is_tiled",
    "ui_image_load_file",
    "ui_image_on_mouse_down", "ui_image_on_mouse_move", "ui_image_on_viewport_changed", "ui_image_raw_height",
    "ui_image_raw_width", "ui_image_reset", "ui_image_retile", "ui_image_set_antialias", "ui_image_set_checkerboard",
    "ui_image_set_loading", "ui_image_set_pan", "ui_image_set_pixels", "ui_image_set_rotation", "ui_image_set_tile",
    "ui_image_set_tile_preview", "ui_image_set_tiled", "ui_image_set_zoom", "ui_image_set_zoom_range",
    "ui_image_view", "ui_image_width",
    // The GDI image view
    "ui_image_gdi_clear", "ui_image_gdi_fit", "ui_image_gdi_get_zoom", "ui_image_gdi_height", "ui_image_gdi_set_file",
    "ui_image_gdi_set_parent", "ui_image_gdi_set_pixels", "ui_image_gdi_set_zoom", "ui_image_gdi_width",
    "ui_image_view_gdi",
    // The image view over image sources
    "ui_image_view_plus", "ui_image_view_plus_begin_tiled", "ui_image_view_plus_clear",
    "ui_image_view_plus_clear_tiles", "ui_image_view_plus_current_frame", "ui_image_view_plus_fit",
    "ui_image_view_plus_frame_count", "ui_image_view_plus_get_antialias", "ui_image_view_plus_get_crop_rect",
    "ui_image_view_plus_get_free_pan", "ui_image_view_plus_get_loading", "ui_image_view_plus_get_pan",
    "ui_image_view_plus_get_rotation", "ui_image_view_plus_get_zoom", "ui_image_view_plus_height",
    "ui_image_view_plus_is_animated", "ui_image_view_plus_is_crop_mode", "ui_image_view_plus_is_vector",
    "ui_image_view_plus_load", "ui_image_view_plus_on_crop_changed", "ui_image_view_plus_on_load_failed",
    "ui_image_view_plus_on_loaded", "ui_image_view_plus_on_viewport_changed", "ui_image_view_plus_raw_height",
    "ui_image_view_plus_raw_width", "ui_image_view_plus_reset", "ui_image_view_plus_reset_crop",
    "ui_image_view_plus_set_antialias", "ui_image_view_plus_set_checkerboard", "ui_image_view_plus_set_crop_aspect",
    "ui_image_view_plus_set_crop_mode", "ui_image_view_plus_set_crop_rect", "ui_image_view_plus_set_free_pan",
    "ui_image_view_plus_set_loading", "ui_image_view_plus_set_pan", "ui_image_view_plus_set_pixels",
    "ui_image_view_plus_set_rotation", "ui_image_view_plus_set_tile", "ui_image_view_plus_set_zoom",
    "ui_image_view_plus_set_zoom_range", "ui_image_view_plus_source_type", "ui_image_view_plus_start_animation",
    "ui_image_view_plus_stop_animation", "ui_image_view_plus_width",
    // Theme
    "ui_theme_accent", "ui_theme_bg", "ui_theme_content_bg", "ui_theme_divider", "ui_theme_get_cjk_cjk_font",
    "ui_theme_get_cjk_latin_font", "ui_theme_get_default_font", "ui_theme_get_mode", "ui_theme_get_text_render_mode",
    "ui_theme_set_cjk_font", "ui_theme_set_default_font", "ui_theme_set_mode", "ui_theme_set_text_render_mode",
    "ui_theme_sidebar_bg", "ui_theme_text", "ui_theme_toolbar_bg",
    // Custom widgets
    "ui_custom", "ui_custom_get_focused", "ui_custom_on_char", "ui_custom_on_draw", "ui_custom_on_key_down",
    "ui_custom_on_layout", "ui_custom_on_mouse_down", "ui_custom_on_mouse_move", "ui_custom_on_mouse_up",
    "ui_custom_on_mouse_wheel", "ui_custom_set_focused",
    // Immediate drawing
    "ui_draw_bitmap", "ui_draw_fill_rect", "ui_draw_fill_rounded_rect", "ui_draw_line", "ui_draw_measure_text",
    "ui_draw_pop_clip", "ui_draw_push_clip", "ui_draw_rect", "ui_draw_rounded_rect", "ui_draw_text",
    "ui_draw_text_ex",
    // Automation
    "ui_debug_blur", "ui_debug_checkbox_set", "ui_debug_checkbox_toggle", "ui_debug_click", "ui_debug_click_at",
    "ui_debug_combo_close", "ui_debug_combo_open", "ui_debug_combo_select", "ui_debug_dialog_cancel",
    "ui_debug_dialog_confirm", "ui_debug_double_click", "ui_debug_drag", "ui_debug_drag_to", "ui_debug_dump_tree",
    "ui_debug_dump_widget", "ui_debug_expander_set", "ui_debug_flyout_hide", "ui_debug_flyout_show", "ui_debug_focus",
    "ui_debug_free", "ui_debug_highlight", "ui_debug_hover", "ui_debug_key", "ui_debug_menu_click_id",
    "ui_debug_menu_click_index", "ui_debug_menu_click_path", "ui_debug_menu_close", "ui_debug_menu_has_submenu_at",
    "ui_debug_menu_is_open", "ui_debug_menu_item_count", "ui_debug_menu_item_count_at", "ui_debug_menu_item_id_at",
    "ui_debug_mouse_down", "ui_debug_mouse_move", "ui_debug_mouse_up", "ui_debug_number_set", "ui_debug_post_char",
    "ui_debug_post_click", "ui_debug_post_key", "ui_debug_post_mouse_move", "ui_debug_post_right_click",
    "ui_debug_pump", "ui_debug_radio_select", "ui_debug_right_click", "ui_debug_right_click_at",
    "ui_debug_screenshot", "ui_debug_scroll_set", "ui_debug_set_menu_autoclose", "ui_debug_slider_set",
    "ui_debug_splitview_set", "ui_debug_tab_set", "ui_debug_text_set", "ui_debug_toggle_set", "ui_debug_type_char",
    "ui_debug_type_text", "ui_debug_wheel", "ui_debug_wheel_at", "ui_debug_widget_center",
    "ui_debug_widget_is_visible",
};

// Looks up each name the way a program that binds to the toolkit at run time does. GetProcAddress
// matches the exported name exactly, so a function exported with C++ name decoration instead of
// its plain C name fails here even though it exists in the DLL.
TEST(BexaExportsTest, EveryFunctionIsExportedByItsCName) {
  // GetModuleHandleW only finds a module that is already mapped into the process; it neither loads
  // the DLL nor adds a reference. The test binary therefore has to have bexa-ui.dll loaded before
  // this runs, and no FreeLibrary is needed afterwards.
  const HMODULE dll = GetModuleHandleW(L"bexa-ui.dll");
  // ASSERT rather than EXPECT: without a module handle every lookup below would fail for the same
  // reason, so the test stops here with one clear failure.
  ASSERT_NE(dll, nullptr);
  // EXPECT rather than ASSERT, so a single run reports every missing name rather than stopping at
  // the first; streaming the name makes each failure message say which export is absent.
  for (const char* name : kFlatFunctions) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
}

}  // namespace
