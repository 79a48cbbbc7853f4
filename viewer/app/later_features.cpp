/*
 * Gives each declared feature call an empty body with a fixed result. The queries report off:
 * is_borderless, is_pinned, minimap_hidden and borderless_saved_rect give false, the last leaving
 * the RECT as it is, and drag_out_check gives 0. borderless_fit_zoom gives 0, dpi_scale gives 1 so
 * scaled sizes equal unscaled ones, and every action returns without effect.
 */
#include "viewer/app/later_features.h"

// Each body stands in for a feature that is not written yet; see the header.
void update_minimap_thumbnail(const uint8_t*, int, int) {}
float borderless_fit_zoom() { return 0.0f; }
void borderless_resize_to_image() {}
bool is_borderless() { return false; }

int thumb_apply_from_list_file(const wchar_t*) { return 2; }
void register_all_file_associations() {}
void unregister_all_file_associations() {}
void notify_association_changed() {}
void minimap_load_settings() {}
void minimap_attach(uint64_t, uint64_t) {}
void minimap_end_pan() {}
void toggle_pin() {}
void command_pipe_start(HWND) {}
void command_pipe_stop() {}
void command_pipe_join() {}

void on_window_key(uint64_t, int, void*) {}
void show_context_menu(uint64_t, float, float, void*) {}
void on_menu_command(uint64_t, int, void*) {}
void destroy_context_menus() {}
void handle_ipc_command() {}
void clear_copy_in_flight() {}
void on_save_done(WPARAM, LPARAM) {}
bool borderless_saved_rect(RECT*) { return false; }
float dpi_scale() { return 1.0f; }
void borderless_remember_side(float) {}
int drag_out_check(uint64_t, float, float) { return 0; }

bool is_pinned() { return false; }
bool minimap_hidden() { return false; }
void minimap_set_hidden(bool) {}
void minimap_reset_offset() {}
void show_debug_window() {}
