// What the command pipe and the debug report ask of the decoded-image cache: its figures, the
// look-up of one file and emptying it. The listing is written by the cache itself
// (ImageCache::dumpJson). UI thread.
#pragma once

#include <cstdint>

struct ImageCacheFigures {
  int entries = 0;
  uint64_t totalBytes = 0;
  int hits = 0;
  int misses = 0;
  uint64_t maxBytes = 0;
};

ImageCacheFigures image_cache_figures();
void image_cache_clear();
// False when the file has no entry.
bool image_cache_query(const wchar_t* path, int* width, int* height, uint64_t* file_bytes);
