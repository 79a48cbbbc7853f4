// Where the tiled display reads pixels: the in-memory full image of the file when the viewer
// holds one (the source cache, registered here as a TileMemorySource so this folder needs no
// link to it), else a talvo-decoder region decoder of the file. Used by the tile workers (one
// reader per thread) and by the large-image controller's full preview.
#pragma once

#include <cstdint>

// Entry points of the in-memory full image. Each takes its own lock; callable from any thread.
struct TileMemorySource {
  bool (*has)(const wchar_t* path) = nullptr;
  // A malloc block of outW x outH x 4 bytes (BGRA) of the held image's rectangle, or null.
  uint8_t* (*extractRegion)(int x, int y, int w, int h, int outW, int outH) = nullptr;
};

// Registers the source (copied); null unregisters. Start-up, before any image opens.
void tile_set_memory_source(const TileMemorySource* source);
// The in-memory image's rectangle for `path`, or null when it does not hold that file.
uint8_t* tile_memory_region(const wchar_t* path, int x, int y, int w, int h, int outW, int outH);
