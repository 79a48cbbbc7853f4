// The image-view family of the flat interface: the Direct2D image view (ui::ImageViewWidget) that
// shows a bitmap from a file or from pixels, or a very large image from tiles over a preview, and
// zooms, pans and rotates it.
//
// Pixels handed in are 4 bytes per pixel, blue, green, red, alpha, premultiplied, rows top-down; a
// stride of 0 or less means width times 4. Every function copies them before it returns. Pixels
// handed out by ui_image_get_pixels are a block the caller owns and returns with
// ui_image_free_pixels, which any thread may call. Zoom is image pixels to DIPs, pan an offset in
// DIPs, rotation degrees kept in 0..359. Functions that need the window's renderer take the window
// id second; every function acts only on an image view, and queries of anything else return 0
// (zoom 1). Setters never repaint. UI thread only, except ui_image_free_pixels.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/ui_export.h"

typedef void (*UiViewportCallback)(uint64_t view, float zoom, float panX, float panY, void* user);
// Non-zero: handled (a press does not start panning; a move ends a drag in progress).
typedef int (*UiImageMouseDownCallback)(uint64_t view, float x, float y, int leftButton, void* user);
typedef int (*UiImageMouseMoveCallback)(uint64_t view, float x, float y, void* user);

// An empty view that expands in its box: zoom 1, pan 0, zoom range 0.01 to 64, tile size 512,
// checkerboard on, smoothing off.
BEXA_FLAT uint64_t ui_image_view(void);

// ---- Content ----
BEXA_FLAT void ui_image_load_file(uint64_t view, uint64_t window, const wchar_t* path);
// Leaves tiled mode. Before the window has a render target no bitmap can be made: the view is
// left empty.
BEXA_FLAT void ui_image_set_pixels(uint64_t view, uint64_t window, const void* pixels, int width, int height,
                                   int stride);
BEXA_FLAT void ui_image_clear(uint64_t view);
// 1 when a copy was made into *pixels (width x height x 4 bytes, rows packed); the outputs are
// cleared first and stay cleared on failure.
BEXA_FLAT int ui_image_get_pixels(uint64_t view, uint64_t window, void** pixels, int* width, int* height);
BEXA_FLAT void ui_image_free_pixels(void* pixels);

// ---- View ----
BEXA_FLAT float ui_image_get_zoom(uint64_t view);
BEXA_FLAT void ui_image_set_zoom(uint64_t view, float zoom);
BEXA_FLAT void ui_image_fit(uint64_t view);
BEXA_FLAT void ui_image_reset(uint64_t view);
BEXA_FLAT void ui_image_get_pan(uint64_t view, float* x, float* y);
BEXA_FLAT void ui_image_set_pan(uint64_t view, float x, float y);
// The shown size: width and height exchanged at 90 and 270 degrees.
BEXA_FLAT int ui_image_width(uint64_t view);
BEXA_FLAT int ui_image_height(uint64_t view);
// The bitmap's own size (0 in tiled mode).
BEXA_FLAT int ui_image_raw_width(uint64_t view);
BEXA_FLAT int ui_image_raw_height(uint64_t view);
BEXA_FLAT void ui_image_set_checkerboard(uint64_t view, int on);
BEXA_FLAT void ui_image_set_antialias(uint64_t view, int on);
BEXA_FLAT int ui_image_get_antialias(uint64_t view);
BEXA_FLAT void ui_image_set_zoom_range(uint64_t view, float min, float max);
BEXA_FLAT void ui_image_set_rotation(uint64_t view, int degrees);
BEXA_FLAT int ui_image_get_rotation(uint64_t view);
BEXA_FLAT void ui_image_set_loading(uint64_t view, int on);
BEXA_FLAT int ui_image_get_loading(uint64_t view);

// ---- Tiles ----
BEXA_FLAT void ui_image_set_tiled(uint64_t view, uint64_t window, int fullWidth, int fullHeight, int tileSize);
// A new grid for the tiled picture the view shows: its tiles go, its low-resolution layer stays
// (stretched over the new grid it shows the same picture). Without a tiled picture it is
// ui_image_set_tiled.
BEXA_FLAT void ui_image_retile(uint64_t view, uint64_t window, int fullWidth, int fullHeight, int tileSize);
BEXA_FLAT void ui_image_set_tile(uint64_t view, uint64_t window, int column, int row, const void* pixels, int width,
                                 int height, int stride);
BEXA_FLAT void ui_image_set_tile_preview(uint64_t view, uint64_t window, const void* pixels, int width, int height,
                                         int stride);
BEXA_FLAT void ui_image_clear_tiles(uint64_t view);
// The pixel size of the tiled picture's low-resolution layer; 0 (and 0 x 0) without one.
BEXA_FLAT int ui_image_get_layer_size(uint64_t view, int* width, int* height);
BEXA_FLAT void ui_image_evict_tile(uint64_t view, int column, int row);
// 1 when the view holds a bitmap for that tile of its grid.
BEXA_FLAT int ui_image_has_tile(uint64_t view, int column, int row);
BEXA_FLAT int ui_image_is_tiled(uint64_t view);

// ---- Callbacks (null removes) ----
BEXA_FLAT void ui_image_on_viewport_changed(uint64_t view, UiViewportCallback callback, void* user);
BEXA_FLAT void ui_image_on_mouse_down(uint64_t view, UiImageMouseDownCallback callback, void* user);
BEXA_FLAT void ui_image_on_mouse_move(uint64_t view, UiImageMouseMoveCallback callback, void* user);
