// The arithmetic of the main window's view actions and labels, kept free of Windows so it can be
// checked natively: zoom steps, the zoom percentage, the file-size text and the
// restored window position.
#pragma once

#include <cstdint>
#include <string>

inline constexpr float kZoomMin = 0.05f;
inline constexpr float kZoomMax = 64.0f;

// One step of 1.2 in or out from `zoom` (a zoom not above 0 counts as 1), bounded by 64 and by
// `least` (a step out from below it stays where it is); a step across 100 % stops at exactly
// 100 %. `actual` is the view zoom that shows the image at 100 %: 1 for an image shown whole, more
// for a tiled one, whose view zoom is relative to the coarser level it shows. `least` is 0.05, or
// the fit of a picture that fits only below it.
float zoom_in_step(float zoom, float actual = 1.0f);
float zoom_out_step(float zoom, float actual = 1.0f, float least = kZoomMin);

// The zoom relative to the full image as a whole percentage (halves go up): the view's zoom
// (1 when not above 0) times shown width / full width when both are known.
int zoom_percent(float view_zoom, int shown_width, int full_width);

// "%.2fGB", "%.1fMB", "%.0fKB" or "%lluB", 1024-based, by the first that applies.
std::string format_file_size(uint64_t bytes);

// Where a saved window position goes on a virtual screen (left, top, width, height): pulled back
// so that at least 100 pixels across and 50 down stay on it, and never left of or above it.
void clamp_restored_position(int& x, int& y, int window_width, int window_height, int screen_left, int screen_top,
                             int screen_width, int screen_height);
