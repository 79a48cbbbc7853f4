// The flat family of the image view over image sources (ui::ImageViewPlusWidget): one source at a
// time, a bitmap from a file or from pixels, a GIF animation, an SVG document or a tiled image fed
// tile by tile, with the Direct2D view's zoom, pan, rotation, checkerboard, smoothing and spinner,
// a free-pan switch, a crop rectangle and load callbacks.
//
// Pixels are 4 bytes per pixel, blue, green, red, alpha, premultiplied, rows top-down; a stride of
// 0 or less means width times 4; they are copied before the call returns. The crop rectangle is in
// the source's own pixels. Every function acts only on this kind of view: another handle does
// nothing, and queries return 0 (zoom 1, source type an empty text). Functions that need the
// window's renderer take the window id second. UI thread only.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/api/ui_api_image.h"
#include "toolkit/ui_export.h"

typedef void (*UiCropChangedCallback)(uint64_t view, float x, float y, float width, float height, void* user);
typedef void (*UiLoadedCallback)(uint64_t view, void* user);
typedef void (*UiLoadFailedCallback)(uint64_t view, const wchar_t* path, void* user);

// An empty view that expands in its box: zoom 1, pan 0, zoom range 0.01 to 64, checkerboard on,
// smoothing off.
BEXA_FLAT uint64_t ui_image_view_plus(void);

// ---- Content ----
// 1 with the loaded callback when a source kind reads the file (it replaces the shown one: zoom 1,
// pan 0, animation started when animated); 0 with the load-failed callback, keeping what was
// shown. 0 without callbacks for invalid handles or a null path.
BEXA_FLAT int ui_image_view_plus_load(uint64_t view, uint64_t window, const wchar_t* path);
BEXA_FLAT void ui_image_view_plus_set_pixels(uint64_t view, uint64_t window, const void* pixels, int width,
                                             int height, int stride);
BEXA_FLAT void ui_image_view_plus_clear(uint64_t view);
// An empty tiled source of the full size; a tile size of 0 or less means 512.
BEXA_FLAT void ui_image_view_plus_begin_tiled(uint64_t view, uint64_t window, int fullWidth, int fullHeight,
                                              int tileSize);
// Only while the source is a tiled one.
BEXA_FLAT void ui_image_view_plus_set_tile(uint64_t view, int column, int row, const void* pixels, int width,
                                           int height, int stride);
BEXA_FLAT void ui_image_view_plus_clear_tiles(uint64_t view);

// ---- View ----
BEXA_FLAT float ui_image_view_plus_get_zoom(uint64_t view);
BEXA_FLAT void ui_image_view_plus_set_zoom(uint64_t view, float zoom);
// Nothing while the view has no size or no source.
BEXA_FLAT void ui_image_view_plus_fit(uint64_t view);
BEXA_FLAT void ui_image_view_plus_reset(uint64_t view);
BEXA_FLAT void ui_image_view_plus_get_pan(uint64_t view, float* x, float* y);
// Stored as given; the viewport callback is not called.
BEXA_FLAT void ui_image_view_plus_set_pan(uint64_t view, float x, float y);
BEXA_FLAT void ui_image_view_plus_set_zoom_range(uint64_t view, float min, float max);
BEXA_FLAT void ui_image_view_plus_set_rotation(uint64_t view, int degrees);
BEXA_FLAT int ui_image_view_plus_get_rotation(uint64_t view);
BEXA_FLAT void ui_image_view_plus_set_checkerboard(uint64_t view, int on);
BEXA_FLAT void ui_image_view_plus_set_antialias(uint64_t view, int on);
BEXA_FLAT int ui_image_view_plus_get_antialias(uint64_t view);
// Switching on restarts the spinner's phase.
BEXA_FLAT void ui_image_view_plus_set_loading(uint64_t view, int on);
BEXA_FLAT int ui_image_view_plus_get_loading(uint64_t view);
// Off: an image smaller than the view stays centred and a larger one stops at its edges.
BEXA_FLAT void ui_image_view_plus_set_free_pan(uint64_t view, int on);
BEXA_FLAT int ui_image_view_plus_get_free_pan(uint64_t view);
// The source's size as shown (width and height exchanged at 90 and 270 degrees), and its own.
BEXA_FLAT int ui_image_view_plus_width(uint64_t view);
BEXA_FLAT int ui_image_view_plus_height(uint64_t view);
BEXA_FLAT int ui_image_view_plus_raw_width(uint64_t view);
BEXA_FLAT int ui_image_view_plus_raw_height(uint64_t view);

// ---- Animation ----
BEXA_FLAT int ui_image_view_plus_is_animated(uint64_t view);
BEXA_FLAT int ui_image_view_plus_frame_count(uint64_t view);
BEXA_FLAT int ui_image_view_plus_current_frame(uint64_t view);
BEXA_FLAT void ui_image_view_plus_start_animation(uint64_t view);
BEXA_FLAT void ui_image_view_plus_stop_animation(uint64_t view);

// ---- Source kind ----
BEXA_FLAT int ui_image_view_plus_is_vector(uint64_t view);
// "BitmapSource", "GifSource", "SvgSourceNative", "SvgSourceFallback" or "TiledSource"; an empty
// text without a source. Static texts, never freed.
BEXA_FLAT const char* ui_image_view_plus_source_type(uint64_t view);

// ---- Crop (image pixels: x, y, width, height) ----
BEXA_FLAT void ui_image_view_plus_set_crop_mode(uint64_t view, int on);
BEXA_FLAT int ui_image_view_plus_is_crop_mode(uint64_t view);
BEXA_FLAT void ui_image_view_plus_set_crop_rect(uint64_t view, float x, float y, float width, float height);
BEXA_FLAT void ui_image_view_plus_get_crop_rect(uint64_t view, float* x, float* y, float* width, float* height);
// Width / height kept while a handle is dragged; 0 or less leaves the rectangle free.
BEXA_FLAT void ui_image_view_plus_set_crop_aspect(uint64_t view, float ratio);
BEXA_FLAT void ui_image_view_plus_reset_crop(uint64_t view);

// ---- Callbacks (a null callback is kept as one that calls nothing) ----
// The crop callback hears of dragged changes only.
BEXA_FLAT void ui_image_view_plus_on_crop_changed(uint64_t view, UiCropChangedCallback callback, void* user);
BEXA_FLAT void ui_image_view_plus_on_loaded(uint64_t view, UiLoadedCallback callback, void* user);
BEXA_FLAT void ui_image_view_plus_on_load_failed(uint64_t view, UiLoadFailedCallback callback, void* user);
BEXA_FLAT void ui_image_view_plus_on_viewport_changed(uint64_t view, UiViewportCallback callback, void* user);
