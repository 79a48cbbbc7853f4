#include "viewer/app/later_features.h"

// The information window, the minimap and the borderless mode come later; until then their call
// sites do nothing.
void refresh_info_if_visible() {}
void update_minimap_thumbnail(const uint8_t*, int, int) {}
float borderless_fit_zoom() { return 0.0f; }
void borderless_resize_to_image() {}
bool is_borderless() { return false; }
