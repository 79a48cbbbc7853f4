#include "viewer/app/later_features.h"

#include "viewer/pipeline/large_image_controller.h"

// Each body stands in for a feature that is not written yet; see the header.
void refresh_info_if_visible() {}

void show_info_window() {}

uint64_t settings_window() { return 0; }
uint64_t info_window() { return 0; }
void settings_window_show() {}
void select_settings_page(int) {}

bool large_image_tile_stats(char* line, size_t size) {
  if (!g_large_image || size == 0) return false;
  g_large_image->logTileStats(line, size);
  return true;
}
