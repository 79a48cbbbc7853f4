// The stream image files are decoded from (ui::CreateMemoryStream) keeps the IStream contract
// and never reads outside its bytes: short reads say S_FALSE, a position past the end (which
// seeking may set) reads nothing, writes are refused, and clones share the bytes, each with its
// own position, for as long as any of them lives.
#include <windows.h>

#include <psapi.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/render/memory_stream.h"

namespace {

using Microsoft::WRL::ComPtr;

// Byte i holds the value i, so the values read back show the position they came from.
constexpr ULONG kSize = 100;

// The bytes are filled before the stream is made, because the stream takes ownership of them. A
// failed allocation gives a null stream.
ComPtr<IStream> Stream() {
  std::unique_ptr<uint8_t[]> bytes = ui::AllocateStreamBytes(kSize);
  if (!bytes) return nullptr;
  for (ULONG i = 0; i < kSize; ++i) bytes[i] = uint8_t(i);
  return ui::CreateMemoryStream(std::move(bytes), kSize);
}

HRESULT SeekTo(IStream* s, int64_t offset, DWORD origin, uint64_t* position = nullptr) {
  LARGE_INTEGER move;
  move.QuadPart = offset;
  ULARGE_INTEGER at{};
  // Set to a non-zero value first, so a Seek that never writes the new position cannot pass as
  // position 0.
  at.QuadPart = 0xDEADull;
  const HRESULT hr = s->Seek(move, origin, &at);
  if (position) *position = at.QuadPart;
  return hr;
}

uint64_t PositionOf(IStream* s) {
  uint64_t at = 0;
  // Seeking 0 from the current position reports the position without moving it.
  SeekTo(s, 0, STREAM_SEEK_CUR, &at);
  return at;
}

TEST(MemoryStream, ReadsClampToTheBytesLeftAndSayWhenShort) {
  const ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  const struct {
    int64_t at;
    ULONG want;
    HRESULT hr;
    ULONG got;
  } cases[] = {
      {0, 100, S_OK, 100},  {0, 0, S_OK, 0},       {90, 10, S_OK, 10},   {90, 64, S_FALSE, 10},
      {100, 1, S_FALSE, 0}, {101, 16, S_FALSE, 0}, {1 << 20, 16, S_FALSE, 0},
      {int64_t(1) << 32, 16, S_FALSE, 0},  // where the system's stream under Wine read from beyond its block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at << " want " << c.want);
    ASSERT_EQ(SeekTo(s.Get(), c.at, STREAM_SEEK_SET), S_OK);
    // One extra byte filled with 0xEE catches any write past the count returned.
    std::vector<uint8_t> out(c.want + 1, 0xEE);
    // The count starts non-zero, so each Read must set it, even to 0.
    ULONG got = 12345;
    // Reading from 90 with 64 wanted gives the 10 bytes left and S_FALSE. From 100 or beyond, it
    // gives 0 bytes and S_FALSE. Positions past 2^32 read nothing too.
    EXPECT_EQ(s->Read(out.data(), c.want, &got), c.hr);
    EXPECT_EQ(got, c.got);
    for (ULONG i = 0; i < got; ++i) ASSERT_EQ(out[i], uint8_t(c.at + i));
    EXPECT_EQ(out[got], 0xEE);
    // The position advances by exactly the bytes read: 90 + 10 = 100.
    EXPECT_EQ(PositionOf(s.Get()), uint64_t(c.at) + got);
  }
  uint8_t byte = 0;
  ASSERT_EQ(SeekTo(s.Get(), 5, STREAM_SEEK_SET), S_OK);
  EXPECT_EQ(s->Read(&byte, 1, nullptr), S_OK);  // the count is optional
  EXPECT_EQ(byte, 5);
  ULONG got = 7;
  // A null buffer is refused, and the count is still set to 0.
  EXPECT_EQ(s->Read(nullptr, 1, &got), STG_E_INVALIDPOINTER);
  EXPECT_EQ(got, 0u);
}

TEST(MemoryStream, SeeksPastTheEndButNeverBeforeTheStart) {
  const ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  uint64_t at = 0;
  EXPECT_EQ(SeekTo(s.Get(), 40, STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at, 40u);
  EXPECT_EQ(SeekTo(s.Get(), -10, STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at, 30u);
  EXPECT_EQ(SeekTo(s.Get(), 5000, STREAM_SEEK_END, &at), S_OK);
  // 5000 past the end of 100 is allowed: 5100.
  EXPECT_EQ(at, 5100u);
  // -5101 from 5100 would be -1, before the start, so it is refused. So is -101 from the end, and
  // origin 7, which is not a seek origin.
  EXPECT_EQ(SeekTo(s.Get(), -5101, STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(s.Get(), -101, STREAM_SEEK_END), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(s.Get(), 0, 7), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(PositionOf(s.Get()), 5100u) << "a failed seek leaves the position";
  EXPECT_EQ(SeekTo(s.Get(), -1, STREAM_SEEK_END, &at), S_OK);
  uint8_t byte = 0;
  EXPECT_EQ(s->Read(&byte, 1, nullptr), S_OK);
  // -1 from the end is position 99, the last byte.
  EXPECT_EQ(byte, 99);
  LARGE_INTEGER none{};
  EXPECT_EQ(s->Seek(none, STREAM_SEEK_SET, nullptr), S_OK);  // the new position is optional
}

TEST(MemoryStream, IsReadOnly) {
  const ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  ULONG written = 9;
  EXPECT_EQ(s->Write("x", 1, &written), STG_E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  ULARGE_INTEGER size{};
  size.QuadPart = 10;
  EXPECT_EQ(s->SetSize(size), STG_E_ACCESSDENIED);
  STATSTG stat{};
  // Even with STATFLAG_DEFAULT no name is returned, so pwcsName stays null and there is nothing to
  // free.
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, kSize);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.grfMode, DWORD(STGM_READ));
  EXPECT_EQ(s->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
  ULARGE_INTEGER from{}, count{};
  count.QuadPart = 1;
  // Commit succeeds with nothing to commit, while region locks are not supported.
  EXPECT_EQ(s->LockRegion(from, count, LOCK_WRITE), STG_E_INVALIDFUNCTION);
}

TEST(MemoryStream, InterfacesAndReferencesFollowCom) {
  const ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  ComPtr<IUnknown> unknown;
  ComPtr<ISequentialStream> sequential;
  ComPtr<IStream> again;
  ASSERT_EQ(s.As(&unknown), S_OK);
  ASSERT_EQ(s.As(&sequential), S_OK);
  ASSERT_EQ(s.As(&again), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(s.Get()));
  EXPECT_EQ(again.Get(), s.Get());
  ComPtr<IStorage> storage;
  EXPECT_EQ(s.As(&storage), E_NOINTERFACE);
  // A failed As leaves the target pointer null.
  EXPECT_EQ(storage, nullptr);
  EXPECT_EQ(s->QueryInterface(__uuidof(IStream), nullptr), E_POINTER);
  unknown.Reset();
  sequential.Reset();
  again.Reset();
  // Once the three extra references are released, only s holds one, so AddRef returns 2 and
  // Release returns 1.
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
}

uint64_t WorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // Shifting by 20 turns bytes into whole MiB. A failed query gives 0.
  return counters.WorkingSetSize >> 20;
}

// The bytes stay while any stream over them lives, a clone included, and go with the last one.
TEST(MemoryStream, TheBytesGoWithTheLastStream) {
  constexpr uint64_t kBig = uint64_t(64) << 20;
  std::unique_ptr<uint8_t[]> bytes = ui::AllocateStreamBytes(kBig);
  ASSERT_TRUE(bytes);
  // Writing every byte makes the pages resident, so the working set counts all 64 MiB.
  std::memset(bytes.get(), 1, kBig);  // resident, so the working set shows them
  // The baseline is the current working set less the block, so it is what remains once the bytes
  // are gone.
  const uint64_t before = WorkingSetMiB() - (kBig >> 20);
  ComPtr<IStream> s = ui::CreateMemoryStream(std::move(bytes), kBig);
  ASSERT_TRUE(s);
  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  s.Reset();
  // The clone alone must still keep most of the 64 MiB. The 48 and 16 margins leave room for
  // working-set noise.
  EXPECT_GE(WorkingSetMiB(), before + 48);
  clone.Reset();
  EXPECT_LT(WorkingSetMiB(), before + 16);
}

// A clone starts where the stream stands and moves on its own; it keeps the bytes after the
// stream it came from is gone.
TEST(MemoryStream, ClonesShareTheBytesNotThePosition) {
  ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  ASSERT_EQ(SeekTo(s.Get(), 60, STREAM_SEEK_SET), S_OK);
  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  ASSERT_TRUE(clone);
  EXPECT_EQ(PositionOf(clone.Get()), 60u);
  ASSERT_EQ(SeekTo(s.Get(), 0, STREAM_SEEK_SET), S_OK);
  EXPECT_EQ(PositionOf(clone.Get()), 60u);
  s.Reset();
  uint8_t out[50] = {};
  ULONG got = 0;
  EXPECT_EQ(clone->Read(out, sizeof out, &got), S_FALSE);
  // Reading 50 from 60 gives the last 40 bytes, 60 to 99, and S_FALSE because fewer were read than
  // asked.
  ASSERT_EQ(got, 40u);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(out[39], 99);
  // A null clone pointer is refused.
  EXPECT_EQ(clone->Clone(nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, CopyToHandsOnWhatIsLeft) {
  const ComPtr<IStream> s = Stream();
  ASSERT_TRUE(s);
  ComPtr<IStream> target;
  target.Attach(SHCreateMemStream(nullptr, 0));
  ASSERT_TRUE(target);
  ASSERT_EQ(SeekTo(s.Get(), 70, STREAM_SEEK_SET), S_OK);
  ULARGE_INTEGER want{}, read{}, written{};
  want.QuadPart = 1000;
  ASSERT_EQ(s->CopyTo(target.Get(), want, &read, &written), S_OK);
  // From 70, only 30 of the 1000 asked remain, and all 30 are copied. The source ends at its end,
  // 100.
  EXPECT_EQ(read.QuadPart, 30u);
  EXPECT_EQ(written.QuadPart, 30u);
  EXPECT_EQ(PositionOf(s.Get()), kSize);
  STATSTG stat{};
  ASSERT_EQ(target->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 30u);
  ASSERT_EQ(SeekTo(target.Get(), 0, STREAM_SEEK_SET), S_OK);
  uint8_t first = 0;
  EXPECT_EQ(target->Read(&first, 1, nullptr), S_OK);
  EXPECT_EQ(first, 70);
  // From past the end, nothing.
  ASSERT_EQ(SeekTo(s.Get(), 1 << 20, STREAM_SEEK_SET), S_OK);
  // Copying from past the end moves nothing yet still succeeds.
  ASSERT_EQ(s->CopyTo(target.Get(), want, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 0u);
  EXPECT_EQ(s->CopyTo(nullptr, want, &read, nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, AnEmptyStreamHoldsNothing) {
  // No bytes with size 0 gives a valid empty stream, whose reads return 0 bytes and S_FALSE.
  const ComPtr<IStream> s = ui::CreateMemoryStream(nullptr, 0);
  ASSERT_TRUE(s);
  uint8_t byte = 0;
  ULONG got = 1;
  EXPECT_EQ(s->Read(&byte, 1, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(ui::CreateMemoryStream(nullptr, 10)) << "no bytes for a size";
  // A size of 2^62 cannot be allocated, and gives null rather than a block.
  EXPECT_FALSE(ui::AllocateStreamBytes(uint64_t(1) << 62));
}

}  // namespace
