// The progressive canvas: a whole-image pixel buffer per image view into which strips are copied
// as a sequential decode delivers them, the view being handed the whole canvas after each strip,
// so the image fills in top-down (or in whatever order strips come). The large-image controller
// uses it for its strip decode.
//
// The table of canvases has one mutex, held for every access, each strip's copy and each upload;
// the uploads go to the toolkit, so callers are on the UI thread.
#pragma once

#include <cstdint>

// A zero-filled canvas of width x height for the view, shown at once. Invalid arguments clear
// the view and forget its canvas.
void canvas_begin(uint64_t view, uint64_t window, int width, int height);
// Copies the strip at (x, y) into the view's canvas (clipped to it) and shows the canvas. A
// stride below 1 means width x 4. Nothing for a view without a canvas.
void canvas_blit(uint64_t view, int x, int y, const uint8_t* pixels, int width, int height, int stride);
