// The flat interface of bexa-ui: exported C functions through which programs create and drive
// windows, widgets, image views, menus, toasts and themes by 64-bit handles and plain callbacks.
// Every function checks its handles; an unknown handle does nothing and returns 0, null or false.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/api/ui_export.h"
#include "toolkit/api/ui_api_types.h"

// Version of the toolkit: 1.3.0, build 4. Null pointers are skipped.
BEXA_FLAT void ui_bexa_version(int* major, int* minor, int* patch);
BEXA_FLAT int ui_bexa_version_build(void);
BEXA_FLAT const char* ui_bexa_version_string(void);

// The message loop of the calling thread (the UI thread): runs until WM_QUIT and returns its exit
// code. Every toolkit window's messages and timers arrive through it; closing the last window
// outside a shutdown posts WM_QUIT with 0.
BEXA_FLAT int ui_run(void);


// Callbacks of the custom widget. `rect` points to a copy valid only during the call; `renderer`
// may be passed to the drawing functions during the call only. Coordinates are window DIPs; a
// non-zero result means handled (or consumed).
typedef void (*UiDrawCallback)(uint64_t widget, void* renderer, const UiRect* rect, void* user);
typedef int (*UiMouseCallback)(uint64_t widget, float x, float y, int leftButton, void* user);
typedef int (*UiWheelCallback)(uint64_t widget, float x, float y, float delta, void* user);
typedef int (*UiKeyDownCallback)(uint64_t widget, int virtualKey, void* user);
typedef int (*UiCharCallback)(uint64_t widget, wchar_t ch, void* user);
typedef void (*UiLayoutCallback)(uint64_t widget, const UiRect* rect, void* user);

#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_image.h"
