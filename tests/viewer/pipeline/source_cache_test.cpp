// The in-memory source cache: filled from a real decode, cut at several scales and compared with
// the decoder's own region reads; its size limit, path match and hand-off to the image cache; a
// picture too large for memory held in a temporary file that goes with it.
#include "viewer/pipeline/source_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "decoder/image_decoder.h"
#include "tests/support/fixtures.h"
#include "viewer/pipeline/disc_pixel_buffer.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/pixel_buffer.h"

namespace {

struct Freed {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, Freed>;

uint8_t* filled_buffer(int width, int height, uint8_t value, void** handle) {
  uint8_t* p = alloc_pixel_buffer(uint64_t(width) * height * 4, handle);
  if (p) std::memset(p, value, size_t(width) * height * 4);
  return p;
}

TEST(SourceCache, RegionsAtSeveralScalesMatchTheDecoder) {
  testsupport::TempDir dir;
  const int w = 640, h = 480;
  const std::vector<uint8_t> gradient = testsupport::GradientBgra(w, h);
  std::vector<uint8_t> opaque = gradient;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  const std::wstring path = dir.Write(L"g.png", testsupport::EncodePngWic(opaque, w, h));
  ASSERT_FALSE(path.empty());

  SourceCache cache;
  source_cache_fill(path.c_str(), cache, cache.epoch());
  ASSERT_TRUE(cache.has(path.c_str()));
  EXPECT_EQ(cache.width(), w);
  EXPECT_EQ(cache.height(), h);

  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(path.c_str());
  ASSERT_TRUE(decoder);
  struct Case {
    int x, y, rw, rh, outW, outH;
    int tolerance;  // mean absolute difference per byte allowed
  } cases[] = {
      {0, 0, w, h, w, h, 0},           // whole image, same size: identical
      {100, 50, 200, 100, 200, 100, 0},
      {0, 0, w, h, 320, 240, 3},       // half
      {0, 0, w, h, 160, 120, 3},       // quarter
      {64, 32, 256, 256, 100, 100, 3}, // odd ratio
      {600, 400, 40, 80, 80, 160, 3},  // enlarged at the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.rw << "x" << c.rh << " -> " << c.outW << "x" << c.outH);
    Block mine(cache.extractRegion(c.x, c.y, c.rw, c.rh, c.outW, c.outH));
    int gotW = 0, gotH = 0;
    Block theirs(decoder->decodeRegion(c.x, c.y, c.rw, c.rh, c.outW, c.outH, &gotW, &gotH, 0));
    ASSERT_TRUE(mine);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(gotW, c.outW);
    ASSERT_EQ(gotH, c.outH);
    uint64_t diff = 0;
    const size_t n = size_t(c.outW) * c.outH * 4;
    for (size_t i = 0; i < n; ++i) diff += uint64_t(std::abs(int(mine.get()[i]) - int(theirs.get()[i])));
    EXPECT_LE(diff, uint64_t(c.tolerance) * n + (c.tolerance == 0 ? 0 : n / 2)) << "mean " << double(diff) / n;
  }
}

TEST(SourceCache, FillOfAHeldPathDoesNothingAndAFailedOneKeepsTheImage) {
  testsupport::TempDir dir;
  SourceCache cache;
  void* handle = nullptr;
  uint8_t* px = filled_buffer(3, 2, 7, &handle);
  cache.store(L"C:\\held.png", px, handle, 3, 2);
  source_cache_fill(L"C:\\held.png", cache, cache.epoch());  // would fail to open; never tried
  source_cache_fill((dir.Path() + L"\\absent.png").c_str(), cache, cache.epoch());
  const std::wstring junk = dir.Write(L"junk.png", {1, 2, 3});
  source_cache_fill(junk.c_str(), cache, cache.epoch());
  EXPECT_TRUE(cache.has(L"C:\\held.png"));
  EXPECT_FALSE(cache.has(L"c:\\held.png"));
  EXPECT_FALSE(cache.has(nullptr));
  EXPECT_EQ(cache.width(), 3);
}

TEST(SourceCache, ImageOverOneGibibyteIsFreedAndThePreviousKept) {
  SourceCache cache;
  void* handle = nullptr;
  uint8_t* px = filled_buffer(4, 4, 1, &handle);
  cache.store(L"a", px, handle, 4, 4);
  // The claimed size alone decides; the small buffer stands in for 20000 x 15000.
  void* bigHandle = nullptr;
  uint8_t* big = filled_buffer(4, 4, 2, &bigHandle);
  cache.store(L"b", big, bigHandle, 20000, 15000);
  EXPECT_TRUE(cache.has(L"a"));
  EXPECT_FALSE(cache.has(L"b"));
  EXPECT_EQ(cache.width(), 4);
  // Exactly 1 GiB is allowed: 16384 x 16384 x 4.
  void* edgeHandle = nullptr;
  uint8_t* edge = filled_buffer(4, 4, 3, &edgeHandle);
  cache.store(L"c", edge, edgeHandle, 16384, 16384);
  EXPECT_TRUE(cache.has(L"c"));
  cache.clear();  // never reads the buffer's claimed size
  EXPECT_FALSE(cache.has(L"c"));
  EXPECT_EQ(cache.width(), 0);
  EXPECT_EQ(cache.extractRegion(0, 0, 1, 1, 1, 1), nullptr);
  cache.store(L"d", nullptr, nullptr, 4, 4);
  EXPECT_FALSE(cache.has(L"d"));
}

// A disc-backed buffer lives in a temporary file of its own, opened for this process alone; the
// cache holds it whatever its size and cuts it like any other, and the file goes with the last
// owner. A buffer larger than the folder's free room is never begun.
TEST(SourceCache, HoldsADiscBackedPictureWhoseFileGoesWithIt) {
  const int alive = disc_pixel_buffers_alive();
  void* handle = nullptr;
  const int w = 300, h = 200;
  uint8_t* px = alloc_disc_pixel_buffer(uint64_t(w) * h * 4, &handle);
  ASSERT_NE(px, nullptr);
  const std::wstring file = disc_pixel_buffer_file(handle);
  ASSERT_FALSE(file.empty());
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(disc_pixel_buffers_alive(), alive + 1);
  // Nobody else opens it: not even for reading.
  HANDLE other = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px + (size_t(y) * w + x) * 4;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
      p[3] = 255;
    }

  SourceCache cache;
  // The claimed size alone decides for the memory's kinds; a disc one has no limit.
  ASSERT_TRUE(cache.storeDiscSince(cache.epoch(), L"big", px, handle, w, h));
  EXPECT_TRUE(cache.has(L"big"));
  EXPECT_TRUE(cache.heldOnDisc());
  Block tile{cache.extractRegion(100, 50, 16, 16, 16, 16)};
  ASSERT_NE(tile.get(), nullptr);
  EXPECT_EQ(tile.get()[0], 100);
  EXPECT_EQ(tile.get()[1], 50);
  EXPECT_EQ(tile.get()[(15 * 16 + 15) * 4 + 1], 65);
  {
    const PixelHold hold = cache.hold(L"big");
    cache.clear();
    EXPECT_FALSE(cache.heldOnDisc());
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "a reader still holds it";
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(disc_pixel_buffers_alive(), alive);

  // One stored after its image was left is freed at once, file and all.
  px = alloc_disc_pixel_buffer(4096, &handle);
  ASSERT_NE(px, nullptr);
  const std::wstring late = disc_pixel_buffer_file(handle);
  const uint64_t before = cache.epoch();
  cache.clear();
  EXPECT_FALSE(cache.storeDiscSince(before, L"late", px, handle, 32, 32));
  EXPECT_EQ(GetFileAttributesW(late.c_str()), INVALID_FILE_ATTRIBUTES);

  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  ULARGE_INTEGER available{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(temp, &available, nullptr, nullptr));
  EXPECT_EQ(alloc_disc_pixel_buffer(available.QuadPart, &handle), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(disc_pixel_buffers_alive(), alive);
}

// A fill runs on a thread of its own while the user may already be at the next image, whose load
// empties the cache: the late whole image must not be stored, nor replace the next one's.
TEST(SourceCache, AFillAskedForBeforeTheCacheWasEmptiedStoresNothing) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48);
  const std::wstring left = dir.Write(L"left.png", png);
  const std::wstring next = dir.Write(L"next.png", png);
  SourceCache cache;

  const uint64_t asked = cache.epoch();
  cache.clearInBackground();  // the next load
  source_cache_fill(left.c_str(), cache, asked);
  EXPECT_FALSE(cache.has(left.c_str()));
  EXPECT_EQ(cache.width(), 0);

  // The next image's own fill stores; a late one of the image left does not replace it.
  const uint64_t forNext = cache.epoch();
  source_cache_fill(next.c_str(), cache, forNext);
  ASSERT_TRUE(cache.has(next.c_str()));
  void* handle = nullptr;
  uint8_t* late = filled_buffer(64, 48, 9, &handle);
  EXPECT_FALSE(cache.storeSince(asked, left.c_str(), late, handle, 64, 48));  // and frees it
  EXPECT_TRUE(cache.has(next.c_str()));
  cache.clear();
  void* again = nullptr;
  EXPECT_FALSE(cache.storeSince(forNext, next.c_str(), filled_buffer(64, 48, 9, &again), again, 64, 48));
  EXPECT_FALSE(cache.has(next.c_str()));
}

// A load empties the cache at once and gets the memory back on another thread.
TEST(SourceCache, ClearInBackgroundEmptiesAtOnceAndGivesTheMemoryBack) {
  SourceCache cache;
  cache.clearInBackground();  // nothing held: nothing to do
  void* handle = nullptr;
  uint8_t* px = filled_buffer(256, 256, 5, &handle);
  ASSERT_NE(px, nullptr);
  cache.store(L"a", px, handle, 256, 256);
  cache.clearInBackground();
  EXPECT_FALSE(cache.has(L"a"));
  EXPECT_EQ(cache.width(), 0);
  EXPECT_EQ(cache.extractRegion(0, 0, 1, 1, 1, 1), nullptr);
  MEMORY_BASIC_INFORMATION info{};
  for (const ULONGLONG end = GetTickCount64() + 60000; GetTickCount64() < end;) {
    ASSERT_NE(VirtualQuery(px, &info, sizeof info), 0u);
    if (info.State == MEM_FREE) break;
    Sleep(5);
  }
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

// A reader's hold keeps the pixels as they were while the cache empties and takes another image;
// the last owner to let go gives the memory back.
TEST(SourceCache, AHoldOutlivesTheCachesImageAndTheLastOwnerFreesIt) {
  SourceCache cache;
  void* handle = nullptr;
  uint8_t* px = filled_buffer(64, 32, 7, &handle);
  ASSERT_NE(px, nullptr);
  cache.store(L"a", px, handle, 64, 32);
  EXPECT_FALSE(cache.hold(L"b"));
  EXPECT_FALSE(cache.hold(nullptr));
  PixelHold hold = cache.hold(L"a");
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->pixels(), px);  // shared, not copied

  cache.clearInBackground();
  EXPECT_FALSE(cache.has(L"a"));
  void* other = nullptr;
  cache.store(L"b", filled_buffer(16, 16, 3, &other), other, 16, 16);
  EXPECT_TRUE(cache.has(L"b"));
  // The clear's thread has let go of its share: it freed what it could.
  for (const ULONGLONG end = GetTickCount64() + 60000; hold.use_count() > 1 && GetTickCount64() < end;) Sleep(1);
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(px, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(hold->width(), 64);
  EXPECT_EQ(hold->height(), 32);
  EXPECT_EQ(hold->pixels()[0], 7);
  EXPECT_EQ(hold->pixels()[64 * 32 * 4 - 1], 7);

  hold.reset();
  ASSERT_NE(VirtualQuery(px, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

// A malloc block is held and cut like a mapped one.
TEST(SourceCache, HoldsAHeapBlock) {
  SourceCache cache;
  auto* block = static_cast<uint8_t*>(std::malloc(8 * 4 * 4));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8 * 4 * 4; ++i) block[i] = uint8_t(i);
  cache.storeHeap(L"h", block, 8, 4);
  const PixelHold hold = cache.hold(L"h");
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->pixels(), block);
  Block region(cache.extractRegion(2, 1, 1, 1, 1, 1));
  ASSERT_TRUE(region);
  EXPECT_EQ(region.get()[0], uint8_t((1 * 8 + 2) * 4));
}

TEST(SourceCache, WritesTheHeldImageToTheImageCacheOnlyForItsPath) {
  testsupport::TempDir dir;
  const std::wstring folder = dir.Path() + L"\\cache";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring source = dir.Write(L"big.cr2", {1, 2, 3});
  ImageCache images;
  images.setFolder(folder);
  images.scan();

  SourceCache cache;
  void* handle = nullptr;
  uint8_t* px = filled_buffer(6, 4, 9, &handle);
  cache.store(source.c_str(), px, handle, 6, 4);
  EXPECT_FALSE(cache.writeToImageCache((dir.Path() + L"\\other.cr2").c_str(), 6, 4, images));
  EXPECT_TRUE(cache.writeToImageCache(source.c_str(), 6, 4, images));
  ASSERT_TRUE(images.waitForWrites(60000));
  ImageCache::Hit hit = images.lookup(source.c_str());
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.width, 6);
  EXPECT_EQ(hit.pixels[0], 9);
  EXPECT_EQ(hit.pixels[6 * 4 * 4 - 1], 9);
  images.release(hit);
}

}  // namespace
