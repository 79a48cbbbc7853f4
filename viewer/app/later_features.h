// Call sites of the viewer's features that come later (minimap, borderless mode and pin, keys
// and context menu, command pipe, clipboard, debug window, Save As, file associations, thumbnail
// providers, drag-out). Start-up, the main window procedure and the view actions call
// them where they belong; until a feature is written its body here does nothing (or gives the
// neutral answer), and it moves to its own file when it is.
// UI thread only unless said otherwise.
#pragma once

#include <windows.h>

#include <cstdint>

// Features already written live in files of their own; included here so that their callers
// keep finding them where they looked before.
#include "viewer/app/info_window.h"

// ---- Used by the loading pipeline ----
// Hands the minimap its small picture (BGRA premultiplied, packed rows); null clears it.
void update_minimap_thumbnail(const uint8_t* pixels, int width, int height);
// In borderless mode: the zoom that fits the image into the borderless window; 0 otherwise.
float borderless_fit_zoom();
// In borderless mode: resizes the window to the shown image; nothing otherwise.
void borderless_resize_to_image();
bool is_borderless();

// ---- Start-up and exit ----
// --thumb-apply-elevated: applies the provider selection of the list file; the exit code.
int thumb_apply_from_list_file(const wchar_t* list_file);
// --register-file-assoc / --unregister-file-assoc for all associated extensions.
void register_all_file_associations();
void unregister_all_file_associations();
void notify_association_changed();
// The minimap's settings, and its widget once the main window is built.
void minimap_load_settings();
void minimap_attach(uint64_t minimap, uint64_t image_stack);
// A minimap pan in progress ends (the image view is hidden).
void minimap_end_pan();
// The pin button's click.
void toggle_pin();
// The command pipe: started with the main window's handle; stop clears its run flag (any time),
// join wakes the thread and waits for it (after the message loop).
void command_pipe_start(HWND window);
void command_pipe_stop();
void command_pipe_join();

// ---- Main window callbacks and messages ----
void on_window_key(uint64_t window, int virtual_key, void* user);
void show_context_menu(uint64_t window, float x, float y, void* user);
void on_menu_command(uint64_t window, int item_id, void* user);
// Forgets the cached context menus, so the next right click builds them in the new language.
void destroy_context_menus();
void handle_ipc_command();
void clear_copy_in_flight();
// Takes and frees the Save As worker's result.
void on_save_done(WPARAM wparam, LPARAM lparam);
// Borderless mode's remembered sizes: the window rectangle before it began (false when none),
// the DPI scale of the main window, and the side kept after a resize ends.
bool borderless_saved_rect(RECT* rect);
float dpi_scale();
void borderless_remember_side(float side);
// Starts a drag-out when the mouse has moved far enough with the button down; non-zero then.
int drag_out_check(uint64_t view, float x, float y);

// ---- Used by the secondary windows ----
// The main window is pinned above other windows.
bool is_pinned();
// The minimap's hidden flag, and its drag offset back to (0, 0).
bool minimap_hidden();
void minimap_set_hidden(bool hidden);
void minimap_reset_offset();
// The debug window (About page's button).
void show_debug_window();
