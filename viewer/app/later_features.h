// Call sites of the viewer's features that come later (information and settings windows,
// minimap, Save As, print and wallpaper, file associations, thumbnail providers, version check,
// caches and the large-image statistics, drag-out). Start-up, the main window procedure and
// the view actions call them where they belong; until a feature is written its body here does
// nothing (or gives the neutral answer), and it moves to its own file when it is.
// UI thread only unless said otherwise.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Features already written live in files of their own; included here so that their callers
// (start-up, the window procedure, the pipeline) keep finding them where they looked before.
#include "viewer/app/clipboard_copy.h"
#include "viewer/app/command_pipe.h"
#include "viewer/app/context_menu_main.h"
#include "viewer/app/ipc_commands.h"
#include "viewer/app/pin_borderless.h"

// ---- Used by the loading pipeline ----
// Re-reads the information window's fields when it is shown.
void refresh_info_if_visible();
// Hands the minimap its small picture (BGRA premultiplied, packed rows); null clears it.
void update_minimap_thumbnail(const uint8_t* pixels, int width, int height);

// ---- Start-up and exit ----
// --thumb-apply-elevated: applies the provider selection of the list file; the exit code.
int thumb_apply_from_list_file(const wchar_t* list_file);
// --register-file-assoc / --unregister-file-assoc for all associated extensions.
void register_all_file_associations();
void unregister_all_file_associations();
void notify_association_changed();
// The program-version check on a detached thread.
void version_check_async();
// The decoded-image cache: scan the folder, then limit it to max_bytes.
void image_cache_prepare(uint64_t max_bytes);
// The minimap's settings, and its widget once the main window is built.
void minimap_load_settings();
void minimap_attach(uint64_t minimap, uint64_t image_stack);
// A minimap pan in progress ends (the image view is hidden).
void minimap_end_pan();

// ---- Main window callbacks and messages ----
// Shows the information window, or hides it when it is shown.
void show_info_window();
// Takes and frees the Save As worker's result.
void on_save_done(WPARAM wparam, LPARAM lparam);
void on_psd_converted(uint32_t generation);
// Starts a drag-out when the mouse has moved far enough with the button down; non-zero then.
int drag_out_check(uint64_t view, float x, float y);

// ---- Used by the command pipe, the context menu and the debug report ----
// The settings and information windows (0 until first opened); open the settings window, on a
// page (0 general, 1 file associations, 2 thumbnails, 3 about; others keep the page).
uint64_t settings_window();
uint64_t info_window();
void settings_window_show();
void select_settings_page(int page);
// Applies the thumbnail provider to all 25 thumbnail extensions (true) or to none (false)
// through the elevated copy; its result code.
int apply_thumbnails_elevated_all(bool all);
// The decoded-image cache's figures, its JSON listing, emptying it and the look-up of one file.
struct ImageCacheFigures {
  int entries = 0;
  uint64_t totalBytes = 0;
  int hits = 0;
  int misses = 0;
  uint64_t maxBytes = 0;
};
ImageCacheFigures image_cache_figures();
std::string image_cache_list_json();
void image_cache_clear();
bool image_cache_query(const wchar_t* path, int* width, int* height, uint64_t* file_bytes);
// The large-image controller's tile statistics line; false when there is none to give.
bool large_image_tile_stats(char* line, size_t size);
// The minimap: needed at the current zoom, its hidden flag, and its drag offset back to (0, 0).
bool minimap_needed();
bool minimap_hidden();
void minimap_set_hidden(bool hidden);
void minimap_reset_offset();
// Save As with the current file's path, print, wallpaper (true when set).
void save_image_as(const wchar_t* path);
void print_image();
bool set_wallpaper();
