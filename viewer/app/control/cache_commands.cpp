/*
 * Answers the command pipe and debug report from the shared decoded-image cache: its size figures
 * (hit and miss counts narrowed to int), emptying it, and one file's dimensions.
 */
#include "viewer/app/control/cache_commands.h"

#include "viewer/pipeline/image_cache.h"

ImageCacheFigures image_cache_figures() {
  ImageCache& cache = image_cache();
  ImageCacheFigures f;
  cache.stats(&f.totalBytes, &f.entries);
  f.hits = int(cache.hitCount());
  f.misses = int(cache.missCount());
  f.maxBytes = cache.maxSize();
  return f;
}

void image_cache_clear() { image_cache().clear(); }

bool image_cache_query(const wchar_t* path, int* width, int* height, uint64_t* file_bytes) {
  const ImageCache::Info info = image_cache().query(path);
  // On a miss the three outputs are left unwritten, so callers must check the result before
  // reading them.
  if (!info.found) return false;
  *width = info.width;
  *height = info.height;
  *file_bytes = info.fileBytes;
  return true;
}
