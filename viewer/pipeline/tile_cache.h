// The tile cache of the tiled display: decoded tiles by key, limited by a byte budget and evicted
// least recently used first, except tiles of protected levels (the pyramid's smallest level),
// which stay. The cache owns every pixel block it holds (malloc blocks, freed with free(), or
// handed to the owner's release function, which recycles them).
// UI thread only; no Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>

#include "viewer/pipeline/tile_pyramid.h"

class TileCache {
 public:
  struct Entry {
    uint8_t* pixels = nullptr;  // owned: width x height x 4 bytes, BGRA, rows packed
    int32_t width = 0;
    int32_t height = 0;
    std::list<TileKey>::iterator usePos;

    uint64_t bytes() const { return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u; }
  };

  // What a hit hands out; the pixels stay the cache's.
  struct View {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
  };

  explicit TileCache(uint64_t budget);
  ~TileCache();
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;

  // A hit marks the key most recently used.
  bool get(const TileKey& key, View* out);
  bool contains(const TileKey& key) const { return entries_.count(key) != 0; }
  // Takes `pixels` over (also when it is evicted at once), replacing any entry of the key.
  void put(const TileKey& key, uint8_t* pixels, int width, int height);
  void clear();
  void setProtectedLevels(const std::set<int32_t>& levels) { protectedLevels_ = levels; }
  bool isProtected(int32_t level) const { return protectedLevels_.count(level) != 0; }
  // Brings `used` back to 80 % of the budget, stepping over protected tiles.
  void evict();
  // Called with each key that eviction removes (not for replacement or clear), after its pixels
  // are freed: the owner drops its own copies of the tile (the image view's bitmap), so what is
  // shown stays within what is cached.
  void setOnEvicted(std::function<void(const TileKey&)> callback) { onEvicted_ = std::move(callback); }
  // Where the blocks the cache lets go end (free() without one). Set while the cache is empty.
  void setBlockRelease(std::function<void(uint8_t*)> release) { release_ = std::move(release); }

  uint64_t usedBytes() const { return used_; }
  uint64_t budget() const { return budget_; }
  size_t size() const { return entries_.size(); }
  // Keys from least to most recently used (for tests and statistics).
  const std::list<TileKey>& useOrder() const { return useOrder_; }

 private:
  void erase(std::map<TileKey, Entry>::iterator it);

  std::map<TileKey, Entry> entries_;  // holds the pixel blocks
  std::list<TileKey> useOrder_;       // front: least recently used
  std::set<int32_t> protectedLevels_;
  uint64_t budget_ = 0;
  uint64_t used_ = 0;
  std::function<void(const TileKey&)> onEvicted_;
  std::function<void(uint8_t*)> release_;

  void releaseBlock(uint8_t* block) const;
};
