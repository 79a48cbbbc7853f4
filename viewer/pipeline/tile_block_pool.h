// The pixel blocks of the tiled display's tiles, recycled: every block holds one whole tile
// (512 x 512 x 4 bytes) whatever the tile's own size, the workers read into blocks taken here and
// the tile cache gives evicted tiles' blocks back. The first touch of fresh pages cost about 3 to
// 4 ms a MiB on the machines measured (more with several threads at it), against 1 to 2 ms for
// reading a tile into a block already touched, so a pan would otherwise spend most of its reading
// time on new memory.
//
// Blocks are malloc blocks: whoever holds one may free() it instead of giving it back. A block
// given back that is smaller than a tile is freed, never handed out. Any thread; one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "viewer/pipeline/tile_pyramid.h"

class TileBlockPool {
 public:
  static constexpr size_t kBlockBytes = size_t(kTileSize) * kTileSize * 4;

  // Keeps at most `keep` idle blocks; more given back are freed.
  explicit TileBlockPool(size_t keep);
  ~TileBlockPool();
  TileBlockPool(const TileBlockPool&) = delete;
  TileBlockPool& operator=(const TileBlockPool&) = delete;

  // A block of kBlockBytes, recycled when one is idle; null when memory is short.
  uint8_t* take();
  // Back into the pool, or freed when it is full or the block is too small; null does nothing.
  void give(uint8_t* block);
  // Frees the idle blocks.
  void trim();
  size_t idle();

 private:
  std::mutex mutex_;
  std::vector<uint8_t*> idle_;  // guarded by mutex_; owns the blocks
  size_t keep_;
};
