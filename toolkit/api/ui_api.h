// The flat interface of bexa-ui: exported C functions through which programs create and drive
// windows, widgets, image views, menus, toasts and themes by 64-bit handles and plain callbacks.
// Programs include this header; each family of functions has its own header below.
//
// Shared rules: handles are 64-bit, 0 meaning none; window ids, widget handles and menu ids come
// from three counters that never repeat a value. Texts are UTF-16 except widget ids, SVG text and
// markup (UTF-8); the toolkit copies every text and pixel buffer it is given. A handle the toolkit
// does not hold makes a function do nothing and return 0, null, false or a zero record. Setters
// neither lay out nor repaint (ui_window_relayout, ui_window_invalidate do). Every call runs on the
// UI thread, except ui_window_invoke_sync and ui_image_free_pixels.
#pragma once

#include "toolkit/api/ui_api_types.h"
#include "toolkit/api/ui_api_lifecycle.h"
#include "toolkit/api/ui_api_window.h"
#include "toolkit/api/ui_api_menu.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_image_plus.h"
#include "toolkit/api/ui_api_image_gdi.h"
#include "toolkit/api/ui_api_theme.h"
#include "toolkit/api/ui_api_custom.h"
#include "toolkit/api/ui_api_debug.h"
#include "toolkit/api/ui_debug.h"
