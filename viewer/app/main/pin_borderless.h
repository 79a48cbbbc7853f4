// The main window's two modes, switched from the title bar, the context menu and the pipe:
// - the pin keeps the viewer's windows (main, settings, information) above all others;
// - borderless mode shows the picture alone: no title bar, toolbar, arrows or minimap, the window
//   takes the picture's size, dragging anywhere moves it, and every new image is sized to the
//   window's remembered longer side. The window procedure adds its caption, sizing and wheel
//   behaviour (main_wnd_proc.cpp).
// Neither mode is saved: every start is unpinned and framed. UI thread only.
#pragma once

#include <windows.h>

bool is_pinned();
void toggle_pin();

bool is_borderless();
void toggle_borderless();
// In borderless mode: the window sized to the shown picture at the current zoom (DIPs, capped at
// the primary screen), pan (0, 0). Nothing otherwise.
void borderless_resize_to_image();
// In borderless mode: the zoom for a newly shown image from the remembered side (never above 1,
// never more than 90 % of the screen), then the window sized to it. Nothing otherwise.
void borderless_fit_zoom();
// The main window's DPI / 96 (1 without a device context).
float dpi_scale();

// The outer rectangle from before borderless mode began; false when none was taken.
bool borderless_saved_rect(RECT* rect);
// The remembered longer side in DIPs (0: not set), kept after the user resizes the window.
float borderless_remembered_side();
void borderless_remember_side(float side);
