// The memory stream's bounds arithmetic (ui::ByteCursor): reads clamp to what is left, a position
// at or past the end reads nothing, seeks before the start or beyond 2^64 - 1 fail and leave the
// position. Built into the Wine tests and natively under the sanitizers, where the block is
// allocated to its exact size so that any read outside it stops the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/render/byte_cursor.h"

namespace {

using ui::ByteCursor;
using ui::SeekOrigin;

constexpr uint64_t kSize = 100;

// A block of exactly kSize bytes holding 0, 1, 2, ...
std::unique_ptr<uint8_t[]> Block() {
  std::unique_ptr<uint8_t[]> b(new uint8_t[kSize]);
  for (uint64_t i = 0; i < kSize; ++i) b[i] = uint8_t(i);
  return b;
}

TEST(ByteCursor, ReadsClampToTheBytesLeft) {
  const auto block = Block();
  const struct {
    uint64_t position;
    uint32_t want;
    uint32_t got;
  } cases[] = {
      {0, 0, 0},      {0, 10, 10},     {0, 100, 100},         {0, 101, 100},   {0, UINT32_MAX, 100},
      {90, 10, 10},   {90, 11, 10},    {99, 1, 1},            {99, 4096, 1},   {100, 1, 0},
      {101, 16, 0},   {1 << 20, 16, 0}, {uint64_t(1) << 32, 16, 0}, {UINT64_MAX, UINT32_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << " want " << c.want);
    ByteCursor cursor(block.get(), kSize, c.position);
    std::vector<uint8_t> out(std::min<uint64_t>(c.want, kSize) + 1, 0xEE);
    EXPECT_EQ(cursor.Read(out.data(), c.want), c.got);
    EXPECT_EQ(cursor.Position(), c.position + c.got);
    for (uint32_t i = 0; i < c.got; ++i) ASSERT_EQ(out[i], uint8_t(c.position + i));
    EXPECT_EQ(out[c.got], 0xEE) << "nothing written past what was read";
  }
}

TEST(ByteCursor, SeeksAnywhereFromTheStartButNeverBeforeIt) {
  const auto block = Block();
  const struct {
    uint64_t from;
    SeekOrigin origin;
    int64_t offset;
    bool ok;
    uint64_t to;
  } cases[] = {
      {50, SeekOrigin::Begin, 0, true, 0},
      {50, SeekOrigin::Begin, 5000, true, 5000},
      {50, SeekOrigin::Begin, -1, true, UINT64_MAX},  // a position, taken as unsigned
      {50, SeekOrigin::Current, 10, true, 60},
      {50, SeekOrigin::Current, -50, true, 0},
      {50, SeekOrigin::Current, -51, false, 50},
      {50, SeekOrigin::Current, INT64_MIN, false, 50},
      {50, SeekOrigin::Current, INT64_MAX, true, 50 + uint64_t(INT64_MAX)},
      {UINT64_MAX - 5, SeekOrigin::Current, 5, true, UINT64_MAX},
      {UINT64_MAX - 5, SeekOrigin::Current, 6, false, UINT64_MAX - 5},
      {UINT64_MAX, SeekOrigin::Current, INT64_MIN, true, UINT64_MAX - (uint64_t(1) << 63)},
      {50, SeekOrigin::End, 0, true, kSize},
      {50, SeekOrigin::End, -100, true, 0},
      {50, SeekOrigin::End, -101, false, 50},
      {50, SeekOrigin::End, 1 << 24, true, kSize + (1 << 24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " origin " << int(c.origin) << " by " << c.offset);
    ByteCursor cursor(block.get(), kSize, c.from);
    EXPECT_EQ(cursor.Seek(c.origin, c.offset), c.ok);
    EXPECT_EQ(cursor.Position(), c.to);
    uint8_t byte = 0xEE;
    const uint32_t got = cursor.Read(&byte, 1);
    EXPECT_EQ(got, c.to < kSize ? 1u : 0u);
    if (got) {
      EXPECT_EQ(byte, uint8_t(c.to));
    }
  }
}

// What CopyTo hands on: the bytes in place, never more than are left.
TEST(ByteCursor, TakeGivesTheBytesInPlaceUpToTheEnd) {
  const auto block = Block();
  ByteCursor cursor(block.get(), kSize, 60);
  uint64_t got = 0;
  EXPECT_EQ(cursor.Take(30, &got), block.get() + 60);
  EXPECT_EQ(got, 30u);
  EXPECT_EQ(cursor.Take(UINT64_MAX, &got), block.get() + 90);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(cursor.Take(1, &got), nullptr);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(cursor.Position(), kSize);
}

TEST(ByteCursor, NoBlockHoldsNoBytes) {
  ByteCursor cursor(nullptr, 64);
  uint8_t byte = 0;
  EXPECT_EQ(cursor.Size(), 0u);
  EXPECT_EQ(cursor.Read(&byte, 1), 0u);
  EXPECT_TRUE(cursor.Seek(SeekOrigin::End, 0));
  EXPECT_EQ(cursor.Position(), 0u);
}

}  // namespace
