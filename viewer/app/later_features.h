// Call sites of the viewer's features that come later (the information and settings windows).
// Start-up, the main window procedure, the command pipe and the view actions call them where they
// belong; until a feature is written its body here does nothing (or gives the neutral answer), and
// it moves to its own file when it is.
// UI thread only unless said otherwise.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Features already written live in files of their own; included here so that their callers
// (start-up, the window procedure, the pipeline) keep finding them where they looked before.
#include "viewer/app/cache_commands.h"
#include "viewer/app/clipboard_copy.h"
#include "viewer/app/command_pipe.h"
#include "viewer/app/context_menu_main.h"
#include "viewer/app/drag_out.h"
#include "viewer/app/file_assoc.h"
#include "viewer/app/ipc_commands.h"
#include "viewer/app/minimap.h"
#include "viewer/app/pin_borderless.h"
#include "viewer/app/print_wallpaper.h"
#include "viewer/app/save_as.h"
#include "viewer/app/thumb_register.h"

// ---- Used by the loading pipeline ----
// Re-reads the information window's fields when it is shown.
void refresh_info_if_visible();

// ---- Main window callbacks and messages ----
// Shows the information window, or hides it when it is shown.
void show_info_window();

// ---- Used by the command pipe, the context menu and the debug report ----
// The settings and information windows (0 until first opened); open the settings window, on a
// page (0 general, 1 file associations, 2 thumbnails, 3 about; others keep the page).
uint64_t settings_window();
uint64_t info_window();
void settings_window_show();
void select_settings_page(int page);
// The large-image controller's tile statistics line; false when there is none to give.
bool large_image_tile_stats(char* line, size_t size);
