// The flat interface of bexa-ui: exported C functions through which programs create and drive
// windows, widgets, image views, menus, toasts and themes by 64-bit handles and plain callbacks.
// Every function checks its handles; an unknown handle does nothing and returns 0, null or false.
#pragma once

#include "toolkit/api/ui_export.h"

// Version of the toolkit: 1.3.0, build 4. Null pointers are skipped.
BEXA_FLAT void ui_bexa_version(int* major, int* minor, int* patch);
BEXA_FLAT int ui_bexa_version_build(void);
BEXA_FLAT const char* ui_bexa_version_string(void);
