/*
 * Forwards the tile statistics request to the large-image controller when it exists.
 */
#include "viewer/app/main/later_features.h"

#include "viewer/pipeline/large_image_controller.h"

bool large_image_tile_stats(char* line, size_t size) {
  if (!g_large_image || size == 0) return false;
  g_large_image->logTileStats(line, size);
  return true;
}
