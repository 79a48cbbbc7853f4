// The flat family of the GDI image view (ui::ImageViewGDIWidget): a picture painted with GDI into
// a window of the view's own, laid over the widget's rectangle in the toolkit window named as its
// parent. The picture comes from pixels (4 bytes per pixel, blue, green, red, unused, rows
// top-down, copied before the call returns) or from a file decoded in the background with GDI+,
// which the program must have started. Every function acts only on this kind of view: another
// handle does nothing, and queries return 0 (zoom 1). UI thread only.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "toolkit/ui_export.h"

// An empty view that expands in its box.
BEXA_FLAT uint64_t ui_image_view_gdi(void);

// The toolkit window whose native window owns the view's window.
BEXA_FLAT void ui_image_gdi_set_parent(uint64_t view, uint64_t window);
// A stride of 0 or less means width times 4; null pixels or a size below 1 leave the view cleared.
BEXA_FLAT void ui_image_gdi_set_pixels(uint64_t view, const void* pixels, int width, int height, int stride);
// Clears the view and decodes the file in the background; a later file replaces a load still
// running, whose picture is then dropped. The picture shows, fitted, when it is ready.
BEXA_FLAT void ui_image_gdi_set_file(uint64_t view, const wchar_t* path);
BEXA_FLAT void ui_image_gdi_clear(uint64_t view);
BEXA_FLAT float ui_image_gdi_get_zoom(uint64_t view);
// Clamped to the view's range; repaints.
BEXA_FLAT void ui_image_gdi_set_zoom(uint64_t view, float zoom);
// Fits without enlarging, centred; nothing while the view has no size or no picture.
BEXA_FLAT void ui_image_gdi_fit(uint64_t view);
// The picture's size in pixels.
BEXA_FLAT int ui_image_gdi_width(uint64_t view);
BEXA_FLAT int ui_image_gdi_height(uint64_t view);
