/*
 * An LRU tile cache. entries_ maps keys to their pixel blocks and to each key's node in useOrder_,
 * which runs from least to most recently used. get moves a hit to the back, and put replaces any
 * old entry and then evicts. Every removal sends the block through releaseBlock, and used_ tracks
 * the byte total of all entries.
 */
#include "viewer/pipeline/tile_cache.h"

#include <cstdlib>

TileCache::TileCache(uint64_t budget) : budget_(budget) {}

TileCache::~TileCache() { clear(); }

bool TileCache::get(const TileKey& key, View* out) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // splice relinks the node in place, so the stored usePos iterator stays valid.
  useOrder_.splice(useOrder_.end(), useOrder_, it->second.usePos);
  if (out) *out = {it->second.pixels, it->second.width, it->second.height};
  return true;
}

void TileCache::releaseBlock(uint8_t* block) const {
  if (!block) return;
  if (release_)
    release_(block);
  else
    std::free(block);
}

void TileCache::erase(std::map<TileKey, Entry>::iterator it) {
  used_ -= it->second.bytes();
  releaseBlock(it->second.pixels);
  useOrder_.erase(it->second.usePos);
  entries_.erase(it);
}

void TileCache::put(const TileKey& key, uint8_t* pixels, int width, int height) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // Without this, putting the same block again would release it and then store a dangling
    // pointer.
    if (it->second.pixels == pixels) it->second.pixels = nullptr;  // the same block again: keep it
    erase(it);
  }
  Entry e;
  e.pixels = pixels;
  e.width = width;
  e.height = height;
  used_ += e.bytes();
  e.usePos = useOrder_.insert(useOrder_.end(), key);
  entries_.emplace(key, e);
  evict();
}

void TileCache::clear() {
  for (auto& [key, e] : entries_) releaseBlock(e.pixels);
  entries_.clear();
  useOrder_.clear();
  used_ = 0;
}

void TileCache::evict() {
  // Evicts down to 80 % of the budget; a 100 MiB budget stops at 80 MiB, leaving headroom before
  // the next put evicts again.
  const uint64_t limit = static_cast<uint64_t>(static_cast<double>(budget_) * 0.8);
  auto pos = useOrder_.begin();
  while (used_ > limit && pos != useOrder_.end()) {
    // Protected tiles are stepped over, so the loop can end still above the limit when only
    // protected tiles remain.
    if (isProtected(pos->level)) {
      ++pos;
      continue;
    }
    auto it = entries_.find(*pos);
    // Advanced before erase, which destroys the node pos points at.
    ++pos;
    if (it == entries_.end()) continue;
    // The key is copied because erase destroys the map node that holds it before the callback
    // runs.
    const TileKey key = it->first;
    erase(it);  // also removes the key from useOrder_
    if (onEvicted_) onEvicted_(key);
  }
}
