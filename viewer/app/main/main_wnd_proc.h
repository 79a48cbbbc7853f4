// The main window's own procedure, installed over the toolkit's just before the message loop:
// the one place where workers, the command pipe and the loading pipeline come back to the UI
// thread through the private messages below, plus the borderless mode's caption, sizing and wheel
// behaviour. Everything else goes to the toolkit's procedure unchanged. Also the loading
// hand-shake (the overlay shows only for the newest load, and only 300 ms after it started) and
// the deferred opening of a dropped file.
#pragma once

#include <windows.h>

#include <cstdint>

#include "viewer/pipeline/load_messages.h"

// Private messages of the main window besides the loading pipeline's (load_messages.h; the
// toolkit's own are WM_APP+100, +120 and +300).
inline constexpr UINT WM_IPC_COMMAND = WM_APP + 200;
inline constexpr UINT WM_DEFERRED_INFO = WM_APP + 202;
inline constexpr UINT WM_LOAD_REVEAL = WM_APP + 205;  // wParam: load generation
inline constexpr UINT WM_SPINNER_TICK = WM_APP + 206;
inline constexpr UINT WM_COPY_DONE = WM_APP + 211;  // wParam: 1 copied, 0 failed
inline constexpr UINT WM_SAVE_DONE = WM_APP + 212;  // lParam: an owned SaveResult
inline constexpr UINT WM_WALLPAPER_DONE = WM_APP + 216;  // wParam: 1 wallpaper set; lParam: the request

// Replaces the window's procedure with ipc_wnd_proc, keeping the previous one for it.
void install_main_wnd_proc(HWND window);
LRESULT CALLBACK ipc_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// A detached thread that posts WM_LOAD_REVEAL with the generation 300 ms from now.
void schedule_loading_reveal(HWND window, unsigned generation);

// The main window's drop callback: a supported file becomes the pending path, opened by a 1 ms
// thread-less timer once the toolkit's drop handling has returned. One timer serves a whole drop,
// so a drop of several files opens the last supported one once.
void on_window_drop(uint64_t window, const wchar_t* path, void* user);

// The loading hand-shake's state, for tests: the generation whose overlay may show (0 none) and
// whether it is shown.
uint32_t loading_overlay_generation();
bool loading_overlay_shown();
