// The messages the loading pipeline posts to the main window from its workers and timers, and the
// load generation they carry. The main window's procedure answers them; it ignores the loading
// messages of any generation but the newest.
#pragma once

#include <windows.h>

#include <cstdint>

// The window's other private messages (main_wnd_proc.h) lie around these; the toolkit's own are
// WM_APP+100, +120 and +300.
inline constexpr UINT WM_LOAD_START = WM_APP + 203;     // wParam: load generation
inline constexpr UINT WM_LOAD_END = WM_APP + 204;       // wParam: load generation
inline constexpr UINT WM_BG_DECODE_DONE = WM_APP + 210;
inline constexpr UINT WM_BG_FULL_READY = WM_APP + 213;  // wParam: load generation
inline constexpr UINT WM_SOURCE_FILLED = WM_APP + 214;  // wParam: the large-image controller's open serial
// The large-image controller's first read published its frame or ended; its 16 ms poll takes it
// too, but a window kept busy repainting (the loading spinner on a loaded machine) can hold timers
// back for seconds, and a posted message goes first.
inline constexpr UINT WM_LARGE_FIRST_READ = WM_APP + 209;
inline constexpr UINT WM_PSD_CONVERTED = WM_APP + 220;

// A generation is taken for each background load and each PSD conversion. Advanced atomically;
// the first value is 1, so 0 can mean "no load". Any thread.
uint32_t next_load_generation();
