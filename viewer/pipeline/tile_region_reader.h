// Where the tiled display reads pixels: the in-memory full image of the file when the viewer
// holds one (the source cache, registered here as a TileMemorySource so this folder needs no
// link to it), else a talvo-decoder region decoder of the file. Used by the tile workers (one
// reader per thread) and by the large-image controller's full preview.
#pragma once

#include <cstdint>

// Entry points of the in-memory full image. Each takes its own lock; callable from any thread.
struct TileMemorySource {
  bool (*has)(const wchar_t* path) = nullptr;
  // The held image's rectangle as outW x outH BGRA pixels into `out` (room for outW x outH x 4
  // bytes); false when it holds none or the rectangle misses it.
  bool (*extractRegionInto)(int x, int y, int w, int h, int outW, int outH, uint8_t* out) = nullptr;
};

// Registers the source (copied); null unregisters. Start-up, before any image opens.
void tile_set_memory_source(const TileMemorySource* source);
// The in-memory image's rectangle for `path`, or null when it does not hold that file.
uint8_t* tile_memory_region(const wchar_t* path, int x, int y, int w, int h, int outW, int outH);
// The same into `out`, which has room for outW x outH x 4 bytes; false where that gives null.
bool tile_memory_region_into(const wchar_t* path, int x, int y, int w, int h, int outW, int outH, uint8_t* out);
