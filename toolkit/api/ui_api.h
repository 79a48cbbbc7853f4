// The flat interface of bexa-ui: exported C functions through which programs create and drive
// windows, widgets, image views, menus, toasts and themes by 64-bit handles and plain callbacks.
// Every function checks its handles; an unknown handle does nothing and returns 0, null or false.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/api/ui_api_types.h"
#include "toolkit/api/ui_export.h"

// Version of the toolkit: 1.3.0, build 4. Null pointers are skipped.
BEXA_FLAT void ui_bexa_version(int* major, int* minor, int* patch);
BEXA_FLAT int ui_bexa_version_build(void);
BEXA_FLAT const char* ui_bexa_version_string(void);

// The message loop of the calling thread (the UI thread): runs until WM_QUIT and returns its exit
// code. Every toolkit window's messages and timers arrive through it; closing the last window
// outside a shutdown posts WM_QUIT with 0.
BEXA_FLAT int ui_run(void);

// The families of the flat interface, one header each.
#include "toolkit/api/ui_api_theme.h"
#include "toolkit/api/ui_api_custom.h"
#include "toolkit/api/ui_debug.h"
