// Call sites of the main window's features that the loading pipeline and the view actions
// reach: the information window, the minimap and the borderless mode. UI thread only.
#pragma once

#include <cstdint>

// Re-reads the information window's fields when it is shown.
void refresh_info_if_visible();
// Hands the minimap its small picture (BGRA premultiplied, packed rows); null clears it.
void update_minimap_thumbnail(const uint8_t* pixels, int width, int height);
// In borderless mode: the zoom that fits the image into the borderless window; 0 otherwise.
float borderless_fit_zoom();
// In borderless mode: resizes the window to the shown image; nothing otherwise.
void borderless_resize_to_image();
bool is_borderless();
