// Version and life cycle of bexa-ui: initialising and shutting the toolkit down, the message loop.
// ui_init comes before every other call except the version functions, on the thread that will
// create the windows and run the loop (the UI thread).
#pragma once

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

// Version of the toolkit (major, minor, patch; the build apart). Null pointers are skipped.
BEXA_FLAT void ui_bexa_version(int* major, int* minor, int* patch);
BEXA_FLAT int ui_bexa_version_build(void);
BEXA_FLAT const char* ui_bexa_version_string(void);

// 0 on success (also when already initialised), -1 when COM or a graphics factory cannot be had.
BEXA_FLAT int ui_init(void);
// ui_init, then, only when it succeeded, the theme: 1 light, any other value dark.
BEXA_FLAT int ui_init_with_theme(int mode);
// Closes menus and windows (without WM_QUIT), drops every widget handle, releases the graphics
// factories and ends COM when ui_init began it. ui_init may follow; ids keep counting up.
BEXA_FLAT void ui_shutdown(void);

// The message loop of the calling thread (the UI thread): runs until WM_QUIT and returns its exit
// code. Every toolkit window's messages and timers arrive through it; closing the last window
// outside a shutdown posts WM_QUIT with 0.
BEXA_FLAT int ui_run(void);
// Posts WM_QUIT with `code` to the calling thread.
BEXA_FLAT void ui_quit(int code);

// Flushes the window's pending drawing and trims the shared graphics device's memory.
BEXA_FLAT void ui_flush_gpu(uint64_t window);
