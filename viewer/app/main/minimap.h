// The minimap: a small box over the bottom right of the image area that shows the whole picture
// with a blue rectangle where the view lies. Clicking the picture moves the view there, dragging
// the rectangle pans, the title strip drags the box, the close button hides it. A custom widget
// of the main window (id "minimap", in the panel "image_stack") drawn and driven through the flat
// interface's custom-widget callbacks; its picture is the large-image controller's preview, its
// rectangle the controller's view rectangle for tiled images or the view's own for others.
// The arithmetic is minimap_geometry.h. UI thread only.
#pragma once

#include <cstdint>

#include "toolkit/api/ui_api_types.h"
#include "viewer/pipeline/tile_view_math.h"

// Registers the callbacks on the minimap widget; `panel` is the handle of "image_stack". Start-up.
void minimap_attach(uint64_t widget, uint64_t panel);

// Called by the loader for every image shown as ordinary pixels: the small pixels when usable,
// else a copy of `pixels` at most 192 on the longer side, becomes the controller's preview.
void update_minimap_thumbnail(const uint8_t* pixels, int width, int height, int stride, const uint8_t* smallPixels,
                              int smallWidth, int smallHeight);

bool minimap_needed();
bool minimap_visible();
bool minimap_hidden();
// The context menu, borderless mode and the settings page; showing again resets the offset.
void minimap_set_hidden(bool hidden);
// Ends panning (show_image_view calls it when the image view is hidden).
void minimap_stop_panning();

bool minimap_view_rect(TileViewportInfo* info);
void minimap_pan_to(float x, float y, const TileViewportInfo& info);

// The callbacks (public for tests).
void minimap_on_layout(uint64_t widget, const UiRect* rect, void* user);
void minimap_on_draw(uint64_t widget, void* renderer, const UiRect* rect, void* user);
int minimap_on_mouse_down(uint64_t widget, float x, float y, int leftButton, void* user);
int minimap_on_mouse_move(uint64_t widget, float x, float y, int leftButton, void* user);
int minimap_on_mouse_up(uint64_t widget, float x, float y, int leftButton, void* user);
