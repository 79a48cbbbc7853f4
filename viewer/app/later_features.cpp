#include "viewer/app/later_features.h"

// Each body stands in for a feature that is not written yet; see the header.
void refresh_info_if_visible() {}
void update_minimap_thumbnail(const uint8_t*, int, int) {}

void minimap_load_settings() {}
void minimap_attach(uint64_t, uint64_t) {}
void minimap_end_pan() {}

void show_info_window() {}

uint64_t settings_window() { return 0; }
uint64_t info_window() { return 0; }
void settings_window_show() {}
void select_settings_page(int) {}
bool large_image_tile_stats(char*, size_t) { return false; }
bool minimap_needed() { return false; }
bool minimap_hidden() { return false; }
void minimap_set_hidden(bool) {}
void minimap_reset_offset() {}
