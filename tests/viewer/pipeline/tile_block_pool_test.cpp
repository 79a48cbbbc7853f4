// The recycled tile blocks: a block given back is the next one taken, the pool keeps no more than
// it was asked to, never hands out a block too small for a tile, and survives many threads at once
// (the sanitizer build reports a double free or a leak otherwise).
#include "viewer/pipeline/tile_block_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(TileBlockPool, GivenBackBlocksAreTakenAgainUpToTheKeptNumber) {
  TileBlockPool pool(2);
  uint8_t* a = pool.take();
  uint8_t* b = pool.take();
  uint8_t* c = pool.take();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(std::set<uint8_t*>({a, b, c}).size(), 3u);
  std::memset(a, 1, TileBlockPool::kBlockBytes);  // a whole tile fits
  pool.give(a);
  pool.give(b);
  pool.give(c);  // beyond the two kept: freed
  EXPECT_EQ(pool.idle(), 2u);
  const std::set<uint8_t*> again{pool.take(), pool.take()};
  EXPECT_EQ(again, std::set<uint8_t*>({a, b}));
  EXPECT_EQ(pool.idle(), 0u);
  for (uint8_t* block : again) pool.give(block);
  pool.give(nullptr);
  pool.trim();
  EXPECT_EQ(pool.idle(), 0u);
}

TEST(TileBlockPool, ABlockSmallerThanATileIsFreedNotKept) {
  TileBlockPool pool(4);
  pool.give(static_cast<uint8_t*>(std::malloc(100)));
  pool.give(static_cast<uint8_t*>(std::malloc(TileBlockPool::kBlockBytes / 2)));
  EXPECT_EQ(pool.idle(), 0u);
  pool.give(static_cast<uint8_t*>(std::malloc(TileBlockPool::kBlockBytes + 64)));
  EXPECT_EQ(pool.idle(), 1u);
}

TEST(TileBlockPool, ManyThreadsTakeAndGiveBack) {
  TileBlockPool pool(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < 200; ++i) {
        uint8_t* block = pool.take();
        ASSERT_NE(block, nullptr);
        block[0] = uint8_t(t);
        block[TileBlockPool::kBlockBytes - 1] = uint8_t(i);
        pool.give(block);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(pool.idle(), 8u);
}

}  // namespace
