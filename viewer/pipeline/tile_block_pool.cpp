/*
 * Recycles tile-sized malloc blocks behind one mutex. take pops an idle block or mallocs a new
 * one. give puts a block back on the idle list while the list is shorter than keep_ and the block
 * is large enough, and frees it otherwise. trim and the destructor free every idle block.
 */
#include "viewer/pipeline/tile_block_pool.h"

#include <malloc.h>

#include <cstdlib>

namespace {

// Reports the real allocation size, which may exceed what was asked for; it is used only to turn
// away blocks too small for a tile.
size_t block_size(uint8_t* block) {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

}  // namespace

TileBlockPool::TileBlockPool(size_t keep) : keep_(keep) {}

TileBlockPool::~TileBlockPool() { trim(); }

uint8_t* TileBlockPool::take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      uint8_t* block = idle_.back();
      idle_.pop_back();
      return block;
    }
  }
  // malloc runs outside the lock so other threads taking or giving blocks are not held up by it.
  return static_cast<uint8_t*>(std::malloc(kBlockBytes));
}

void TileBlockPool::give(uint8_t* block) {
  if (!block) return;
  if (block_size(block) >= kBlockBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < keep_) {
      idle_.push_back(block);
      return;
    }
  }
  std::free(block);
}

void TileBlockPool::trim() {
  std::vector<uint8_t*> blocks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is swapped out under the lock and freed after it, so the frees never hold the
    // mutex.
    blocks.swap(idle_);
  }
  for (uint8_t* b : blocks) std::free(b);
}

size_t TileBlockPool::idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}
