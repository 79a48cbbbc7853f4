// Call sites of the viewer's features that other files provide, gathered so that start-up, the
// main window procedure, the command pipe and the pipeline find them in one place, and the one
// statistic the command pipe asks of the large-image controller.
// UI thread only unless said otherwise.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/app/cache_commands.h"
#include "viewer/app/clipboard_copy.h"
#include "viewer/app/command_pipe.h"
#include "viewer/app/context_menu_main.h"
#include "viewer/app/debug_window.h"
#include "viewer/app/drag_out.h"
#include "viewer/app/file_assoc.h"
#include "viewer/app/info_window.h"
#include "viewer/app/ipc_commands.h"
#include "viewer/app/minimap.h"
#include "viewer/app/pin_borderless.h"
#include "viewer/app/print_wallpaper.h"
#include "viewer/app/save_as.h"
#include "viewer/app/settings_window.h"
#include "viewer/app/thumb_register.h"

// The large-image controller's tile statistics line; false when there is none to give.
bool large_image_tile_stats(char* line, size_t size);
