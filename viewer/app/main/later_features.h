// Call sites of the viewer's features that other files provide, gathered so that start-up, the
// main window procedure, the command pipe and the pipeline find them in one place, and the one
// statistic the command pipe asks of the large-image controller.
// UI thread only unless said otherwise.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/app/control/cache_commands.h"
#include "viewer/app/control/clipboard_copy.h"
#include "viewer/app/control/command_pipe.h"
#include "viewer/app/control/context_menu_main.h"
#include "viewer/app/control/ipc_commands.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/shell/drag_out.h"
#include "viewer/app/shell/file_assoc.h"
#include "viewer/app/shell/print_wallpaper.h"
#include "viewer/app/shell/save_as.h"
#include "viewer/app/shell/thumb_register.h"
#include "viewer/app/windows/debug_window.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/app/windows/settings_window.h"

// The large-image controller's tile statistics line; false when there is none to give.
bool large_image_tile_stats(char* line, size_t size);
