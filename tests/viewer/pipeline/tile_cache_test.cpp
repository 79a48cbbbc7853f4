// The tile cache's byte limit, least-recently-used order, protected levels and ownership.
#include "viewer/pipeline/tile_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint64_t kBudget = 268435456;  // the controller's 256 MiB
constexpr uint64_t kTileBytes = 512 * 512 * 4;

uint8_t* block(int w, int h) { return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h * 4)); }

void put_tile(TileCache& cache, TileKey key) { cache.put(key, block(512, 512), 512, 512); }

TEST(TileCache, SameKeyTwiceKeepsOneEntryAndCountsTheSecond) {
  TileCache cache(kBudget);
  cache.put({0, 1, 1}, block(512, 512), 512, 512);
  cache.put({0, 1, 1}, block(100, 50), 100, 50);  // the first block is freed (sanitizers would tell)
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.usedBytes(), 100u * 50u * 4u);
  TileCache::View v;
  ASSERT_TRUE(cache.get({0, 1, 1}, &v));
  EXPECT_EQ(v.width, 100);
  EXPECT_EQ(v.height, 50);
  EXPECT_EQ(cache.useOrder().size(), 1u);
}

TEST(TileCache, EvictsLeastRecentlyUsedBeyondEightyPercent) {
  TileCache cache(kBudget);
  for (int i = 0; i < 204; ++i) put_tile(cache, {1, i, 0});
  EXPECT_EQ(cache.size(), 204u);  // 213,909,504 bytes: under 214,748,364
  ASSERT_TRUE(cache.get({1, 0, 0}, nullptr));  // now the most recently used
  put_tile(cache, {1, 204, 0});                // 214,958,080 bytes: one over
  EXPECT_EQ(cache.size(), 204u);
  EXPECT_TRUE(cache.contains({1, 0, 0}));
  EXPECT_FALSE(cache.contains({1, 1, 0}));  // the oldest not looked up again
  EXPECT_TRUE(cache.contains({1, 204, 0}));
  EXPECT_EQ(cache.usedBytes(), 204 * kTileBytes);
  EXPECT_EQ(cache.useOrder().front(), (TileKey{1, 2, 0}));
  EXPECT_EQ(cache.useOrder().back(), (TileKey{1, 204, 0}));
}

TEST(TileCache, ProtectedLevelsStayEvenAboveTheBudget) {
  TileCache cache(8 * kTileBytes);  // limit: 6.4 tiles
  cache.setProtectedLevels({3});
  for (int i = 0; i < 10; ++i) put_tile(cache, {3, i, 0});
  EXPECT_EQ(cache.size(), 10u);
  EXPECT_GT(cache.usedBytes(), cache.budget());
  // An unprotected tile put now is the only one that can go, so it goes at once.
  put_tile(cache, {0, 0, 0});
  EXPECT_FALSE(cache.contains({0, 0, 0}));
  EXPECT_EQ(cache.size(), 10u);
  EXPECT_TRUE(cache.isProtected(3));
  EXPECT_FALSE(cache.isProtected(0));
}

TEST(TileCache, MixedLevelsEvictOnlyUnprotectedOldestFirst) {
  TileCache cache(8 * kTileBytes);
  cache.setProtectedLevels({2});
  put_tile(cache, {2, 0, 0});
  put_tile(cache, {0, 0, 0});
  put_tile(cache, {2, 1, 0});
  for (int i = 1; i < 6; ++i) put_tile(cache, {0, i, 0});
  // 8 tiles: over the 6.4-tile limit; level-0 tiles 0 and 1 go, the protected ones stay.
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_TRUE(cache.contains({2, 0, 0}));
  EXPECT_TRUE(cache.contains({2, 1, 0}));
  EXPECT_FALSE(cache.contains({0, 0, 0}));
  EXPECT_FALSE(cache.contains({0, 1, 0}));
  EXPECT_TRUE(cache.contains({0, 2, 0}));
}

TEST(TileCache, EvictedKeysAreReportedButReplacedAndClearedOnesAreNot) {
  TileCache cache(4 * kTileBytes);  // limit: 3.2 tiles
  std::vector<TileKey> evicted;
  cache.setOnEvicted([&](const TileKey& k) { evicted.push_back(k); });
  put_tile(cache, {0, 0, 0});
  put_tile(cache, {0, 0, 0});  // replaced, not evicted
  put_tile(cache, {0, 1, 0});
  put_tile(cache, {0, 2, 0});
  EXPECT_TRUE(evicted.empty());
  put_tile(cache, {0, 3, 0});
  ASSERT_EQ(evicted.size(), 1u);
  EXPECT_EQ(evicted[0], (TileKey{0, 0, 0}));
  cache.clear();
  EXPECT_EQ(evicted.size(), 1u);
}

TEST(TileCache, ClearFreesEverythingAndKeepsTheProtectedSet) {
  TileCache cache(kBudget);
  cache.setProtectedLevels({4});
  for (int i = 0; i < 5; ++i) put_tile(cache, {4, i, 0});
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.usedBytes(), 0u);
  EXPECT_TRUE(cache.useOrder().empty());
  EXPECT_TRUE(cache.isProtected(4));
  EXPECT_FALSE(cache.get({4, 0, 0}, nullptr));
}

TEST(TileCache, MemoryStaysBoundedOverALongPan) {
  // A long pan over many levels: the used bytes never pass 80 % of the budget plus one tile.
  TileCache cache(32 * kTileBytes);
  uint64_t peak = 0;
  for (int step = 0; step < 2000; ++step) {
    int level = step % 3;
    cache.put({level, step % 97, step % 53}, block(512, 512 - (step % 7)), 512, 512 - (step % 7));
    if (step % 5 == 0) cache.get({level, (step / 2) % 97, (step / 2) % 53}, nullptr);
    peak = std::max(peak, cache.usedBytes());
  }
  EXPECT_LE(peak, static_cast<uint64_t>(32 * kTileBytes * 0.8));
  // The used bytes are the sum of what the entries hold, and every key is listed once.
  std::vector<TileKey> keys(cache.useOrder().begin(), cache.useOrder().end());
  EXPECT_EQ(keys.size(), cache.size());
  uint64_t sum = 0;
  for (const auto& key : keys) {
    TileCache::View v;
    ASSERT_TRUE(cache.get(key, &v));
    sum += static_cast<uint64_t>(v.width) * v.height * 4;
  }
  EXPECT_EQ(sum, cache.usedBytes());
}

}  // namespace
