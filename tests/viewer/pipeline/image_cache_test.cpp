// The on-disk image cache through its files: round trips of pixels, the bytes on disk, keys,
// eviction, clearing, damaged files and the listing.
#include "viewer/pipeline/image_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/color.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"

namespace {

// Reads the whole file in 64 KiB chunks; a file that cannot be opened comes back as an empty
// vector, the same as an empty file.
std::vector<uint8_t> read_file(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

// Replaces the file's content; for an empty vector it still creates or truncates the file, which
// the "empty" damage case needs.
void write_file(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// True for folders as well as files, since it only asks for attributes.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Fills width x height x 4 bytes with i * 7 + seed kept to the low 8 bits, so the small seeds used
// here give images that differ at every byte.
std::vector<uint8_t> pattern(int width, int height, int seed) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + seed);
  return p;
}

// How long a test lets the cache's writer threads run before it calls them hung. Under Wine on a
// busy machine starting a thread alone can take seconds; a passing run never waits this long.
constexpr unsigned kWriteBoundMs = 60000;

// A cache in a folder of its own with a source file "a.raw" (always cacheable).
class ImageCacheTest : public ::testing::Test {
 protected:
  // Each test gets an empty cache folder inside the temporary folder and a 5-byte source file
  // whose write time and size feed the key.
  void SetUp() override {
    folder_ = dir_.Path() + L"\\cache";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    source_ = dir_.Write(L"a.raw", {1, 2, 3, 4, 5});
    ASSERT_FALSE(source_.empty());
  }
  // setFolder comes before scan so the scan indexes whatever files are already in this folder.
  void open(ImageCache& cache) {
    cache.setFolder(folder_);
    cache.scan();
  }
  std::wstring source(const wchar_t* name, size_t bytes = 5) {
    return dir_.Write(name, std::vector<uint8_t>(bytes, 9));
  }
  // Recomputes where the cache should have put the entry for src from its current write time and
  // size, so the result follows any later change to the source's stamp.
  std::wstring entry_path(const std::wstring& src) {
    uint64_t time = 0, size = 0;
    EXPECT_TRUE(file_stamp(src.c_str(), &time, &size));
    return folder_ + L"\\" + cache_file_name(cache_key(src.c_str(), time, size));
  }
  // Writes are asynchronous; waiting for them here lets the caller inspect disk and index straight
  // after.
  void write(ImageCache& cache, const std::wstring& src, const std::vector<uint8_t>& px, int w, int h, int fw, int fh) {
    cache.writeAsync(src.c_str(), px.data(), w, h, w * 4, fw, fh);
    ASSERT_TRUE(cache.waitForWrites(kWriteBoundMs));
  }

  testsupport::TempDir dir_;
  std::wstring folder_;
  std::wstring source_;
};

TEST_F(ImageCacheTest, PixelsComeBackIdenticalFromTheMappedFile) {
  ImageCache cache;
  open(cache);
  // Rows 40 bytes apart in the source: the cache packs them to width x 4.
  const int w = 7, h = 5, stride = 40;
  std::vector<uint8_t> src(size_t(stride) * h, 0xAB);
  const std::vector<uint8_t> px = pattern(w, h, 3);
  // Copies each packed row into the 40-byte-stride buffer; the 12 bytes after each row stay 0xAB
  // and must not reach the cache.
  for (int y = 0; y < h; ++y) std::memcpy(&src[size_t(y) * stride], &px[size_t(y) * w * 4], w * 4);
  cache.writeAsync(source_.c_str(), src.data(), w, h, stride, w, h);
  ASSERT_TRUE(cache.waitForWrites(kWriteBoundMs));

  ImageCache::Hit hit = cache.lookup(source_.c_str());
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.width, w);
  EXPECT_EQ(hit.height, h);
  // rowBytes 28 = 7 x 4 shows the padding of the 40-byte stride was dropped.
  EXPECT_EQ(hit.rowBytes, w * 4);
  EXPECT_EQ(hit.fullWidth, w);
  EXPECT_EQ(hit.fullHeight, h);
  EXPECT_EQ(0, std::memcmp(hit.pixels, px.data(), px.size()));
  // release clears found and view; a lookup that found its entry counts as one hit and no miss.
  cache.release(hit);
  EXPECT_FALSE(hit.found);
  EXPECT_FALSE(hit.view);
  EXPECT_EQ(cache.hitCount(), 1u);
  EXPECT_EQ(cache.missCount(), 0u);
}

TEST_F(ImageCacheTest, FileOnDiskIsHeaderThenPackedPixels) {
  ImageCache cache;
  open(cache);
  const std::vector<uint8_t> px = pattern(3, 2, 1);
  write(cache, source_, px, 3, 2, 12, 8);  // a preview of a 12 x 8 image
  uint64_t time = 0, size = 0;
  ASSERT_TRUE(file_stamp(source_.c_str(), &time, &size));
  const std::vector<uint8_t> bytes = read_file(entry_path(source_));
  // 64 header bytes plus 3 x 2 x 4 = 24 pixel bytes, 88 in all.
  ASSERT_EQ(bytes.size(), 64u + px.size());

  // The expected header is built with the same encoder from the source's own stamp and the current
  // colour configuration hash, so any field the cache wrote differently fails the compare.
  CacheFileHeader expect;
  expect.width = 3;
  expect.height = 2;
  expect.rowBytes = 12;
  expect.sourceTime = time;
  expect.sourceSize = size;
  expect.fullWidth = 12;
  expect.fullHeight = 8;
  expect.colorHash = color::config_hash();
  uint8_t header[64];
  encode_cache_header(expect, header);
  EXPECT_EQ(0, std::memcmp(bytes.data(), header, 64));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 64, px.data(), px.size()));

  uint64_t total = 0;
  int count = 0;
  cache.stats(&total, &count);
  // The index counts the whole file, header included, so total is 88 bytes.
  EXPECT_EQ(total, bytes.size());
  EXPECT_EQ(count, 1);
  const ImageCache::Info info = cache.query(source_.c_str());
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.fileBytes, bytes.size());
  // No part file is left beside the entry.
  WIN32_FIND_DATAW found;
  // A write goes through a .part file; finding none shows nothing is left of it once the entry is
  // in place.
  EXPECT_FALSE(win::UniqueFind(FindFirstFileW((folder_ + L"\\*.part").c_str(), &found)));
}

TEST_F(ImageCacheTest, PathSpellingsShareAKeyAndATouchMakesANewOne) {
  std::wstring upper = source_;
  // Uppercases every character and turns backslashes into slashes, giving another spelling of the
  // same file.
  for (auto& c : upper) c = c == L'\\' ? L'/' : wchar_t(towupper(c));
  uint64_t time = 0, size = 0;
  ASSERT_TRUE(file_stamp(source_.c_str(), &time, &size));
  EXPECT_EQ(cache_key(source_.c_str(), time, size), cache_key(upper.c_str(), time, size));
  EXPECT_NE(cache_key(source_.c_str(), time, size), cache_key(source_.c_str(), time + 1, size));

  ImageCache cache;
  open(cache);
  const std::vector<uint8_t> px = pattern(2, 2, 0);
  write(cache, source_, px, 2, 2, 2, 2);
  const std::wstring old_entry = entry_path(source_);
  // A lookup through the other spelling finds the entry written under the original one.
  ImageCache::Hit hit = cache.lookup(upper.c_str());
  EXPECT_TRUE(hit.found);
  cache.release(hit);

  // A newer write time: the old file is no longer found but stays until evicted.
  win::UniqueHandle f(CreateFileW(source_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f);
  FILETIME ft{};
  // Only the high half of the last-write time is set, which changes the file's stamp and with it
  // the key.
  ft.dwHighDateTime = 0x01DA0000;
  ASSERT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &ft));
  f.reset();
  hit = cache.lookup(source_.c_str());
  EXPECT_FALSE(hit.found);
  // The lookup misses under the new key and counts one miss; it does not delete the file under the
  // old key.
  EXPECT_EQ(cache.missCount(), 1u);
  EXPECT_TRUE(exists(old_entry));
}

// Each case spoils the written entry in one way, at the header offsets the format test lays out:
// width at 8, height at 12, row bytes at 16, source size at 32, colour hash at 48.
TEST_F(ImageCacheTest, DamagedFilesAreMissesAndRemoved) {
  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
  } damages[] = {
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"header only", [](std::vector<uint8_t>& b) { b.resize(64); }},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"zero row bytes", [](std::vector<uint8_t>& b) { b[16] = b[17] = b[18] = b[19] = 0; }},
      {"small row bytes", [](std::vector<uint8_t>& b) { b[16] = 4; }},
      {"zero width", [](std::vector<uint8_t>& b) { b[8] = 0; }},
      {"huge height", [](std::vector<uint8_t>& b) { b[12] = b[13] = b[14] = 0xFF; b[15] = 0x7F; }},
      {"bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"other version", [](std::vector<uint8_t>& b) { b[4] = 3; }},
      {"other source size", [](std::vector<uint8_t>& b) { b[32] ^= 1; }},
      {"other colour hash", [](std::vector<uint8_t>& b) { b[48] ^= 1; }},
  };
  // Each case uses a fresh cache over the same folder; the lookup deletes the damaged file, so the
  // next case starts from an empty folder with zero counts.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ImageCache cache;
    open(cache);
    const std::vector<uint8_t> px = pattern(4, 3, 2);
    // ASSERT_NO_FATAL_FAILURE is needed because a failed assertion inside write only leaves the
    // helper and the loop would carry on.
    ASSERT_NO_FATAL_FAILURE(write(cache, source_, px, 4, 3, 4, 3));
    const std::wstring path = entry_path(source_);
    std::vector<uint8_t> bytes = read_file(path);
    // 4 x 3 pixels give 48 bytes after the 64-byte header.
    ASSERT_EQ(bytes.size(), 64u + px.size());
    d.apply(bytes);
    write_file(path, bytes);

    // The damage is found at lookup: the file is a miss, is deleted and leaves the index, so stats
    // fall to zero.
    ImageCache::Hit hit = cache.lookup(source_.c_str());
    EXPECT_FALSE(hit.found);
    cache.release(hit);
    EXPECT_EQ(cache.missCount(), 1u);
    EXPECT_FALSE(exists(path));
    uint64_t total = 1;
    int count = 1;
    cache.stats(&total, &count);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(count, 0);
  }
}

// A 2 x 1 preview of an 8 x 4 image is replaced by the full 8 x 4 write, 64 + 128 = 192 bytes;
// writing the preview again afterwards leaves the larger pixels in place.
TEST_F(ImageCacheTest, LargerImageReplacesAPreviewAndNotTheOtherWay) {
  ImageCache cache;
  open(cache);
  write(cache, source_, pattern(2, 1, 0), 2, 1, 8, 4);
  write(cache, source_, pattern(8, 4, 1), 8, 4, 8, 4);
  uint64_t total = 0;
  int count = 0;
  cache.stats(&total, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(total, 64u + 8 * 4 * 4);
  write(cache, source_, pattern(2, 1, 0), 2, 1, 8, 4);
  ImageCache::Hit hit = cache.lookup(source_.c_str());
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.width, 8);
  EXPECT_EQ(0, std::memcmp(hit.pixels, pattern(8, 4, 1).data(), 8 * 4 * 4));
  cache.release(hit);
}

// 16 x 16 pixels at a 64-byte stride are 1024 bytes, so the one entry counts 1088 bytes however
// many of the four writes reached the index.
TEST_F(ImageCacheTest, TwoWritesOfOneKeyCountItsBytesOnce) {
  ImageCache cache;
  open(cache);
  const std::vector<uint8_t> px = pattern(16, 16, 0);
  // Both pass the "already cached" test before either file is indexed.
  for (int i = 0; i < 4; ++i) cache.writeAsync(source_.c_str(), px.data(), 16, 16, 64, 16, 16);
  ASSERT_TRUE(cache.waitForWrites(kWriteBoundMs));
  uint64_t total = 0;
  int count = 0;
  cache.stats(&total, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(total, 64u + 16 * 16 * 4);
}

TEST_F(ImageCacheTest, EvictionKeepsTheTotalUnderTheLimitLeastRecentFirst) {
  ImageCache cache;
  open(cache);
  const uint64_t one = 64 + 10 * 10 * 4;  // 464 bytes a file
  // The limit holds exactly three files, 1392 bytes, so a fourth write must evict one.
  cache.setMaxSize(3 * one);
  std::vector<std::wstring> sources;
  for (int i = 0; i < 3; ++i) {
    sources.push_back(source((L"s" + std::to_wstring(i) + L".raw").c_str()));
    write(cache, sources[i], pattern(10, 10, i), 10, 10, 10, 10);
    // The pauses keep the last-access times of successive entries apart so the least recent one is
    // unambiguous.
    Sleep(2);
  }
  // Reading the first makes the second the least recently used.
  ImageCache::Hit hit = cache.lookup(sources[0].c_str());
  ASSERT_TRUE(hit.found);
  cache.release(hit);
  Sleep(2);
  sources.push_back(source(L"s3.raw"));
  // Writing s3 pushes the total to 1856, over 1392; evicting s1, the least recent, brings it back
  // to 1392.
  write(cache, sources[3], pattern(10, 10, 3), 10, 10, 10, 10);

  uint64_t total = 0;
  int count = 0;
  cache.stats(&total, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(total, 3 * one);
  EXPECT_TRUE(cache.query(sources[0].c_str()).found);
  EXPECT_FALSE(cache.query(sources[1].c_str()).found);
  // Eviction deletes the file as well as dropping the index entry.
  EXPECT_FALSE(exists(entry_path(sources[1])));
  EXPECT_TRUE(cache.query(sources[2].c_str()).found);
  EXPECT_TRUE(cache.query(sources[3].c_str()).found);
}

TEST_F(ImageCacheTest, FailedWriteLeavesNoEntryAndNoPart) {
  // The final name is taken by a folder, so the finished part cannot be renamed into place.
  ASSERT_TRUE(CreateDirectoryW(entry_path(source_).c_str(), nullptr));
  ImageCache cache;
  open(cache);
  // The write still completes its wait; its failure shows only through stats and lookup, which
  // find no entry.
  write(cache, source_, pattern(4, 4, 0), 4, 4, 4, 4);
  uint64_t total = 1;
  int count = 1;
  cache.stats(&total, &count);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(cache.lookup(source_.c_str()).found);
  WIN32_FIND_DATAW found;
  // No part file remains after the failed rename.
  EXPECT_FALSE(win::UniqueFind(FindFirstFileW((folder_ + L"\\*.part").c_str(), &found)));
  // Removes the folder this test put in the entry's place.
  RemoveDirectoryW(entry_path(source_).c_str());
}

TEST_F(ImageCacheTest, LimitBelowOneFileKeepsNothing) {
  // As when the disk is full: nothing stays, nothing is counted.
  ImageCache cache;
  open(cache);
  // 100 bytes is less than the 464 of one 10 x 10 entry, so the freshly written file is not kept
  // either.
  cache.setMaxSize(100);
  write(cache, source_, pattern(10, 10, 0), 10, 10, 10, 10);
  uint64_t total = 1;
  int count = 1;
  cache.stats(&total, &count);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(exists(entry_path(source_)));
  EXPECT_FALSE(cache.lookup(source_.c_str()).found);
}

TEST_F(ImageCacheTest, ClearDeletesIndexedFilesOnly) {
  // Neither this name nor its 3 bytes make a valid entry, so scan leaves it out of the index, and
  // clear deletes only indexed files.
  const std::wstring stranger = folder_ + L"\\stranger.tvcache";
  write_file(stranger, {1, 2, 3});
  ImageCache cache;
  open(cache);
  write(cache, source_, pattern(2, 2, 0), 2, 2, 2, 2);
  const std::wstring path = entry_path(source_);
  ASSERT_TRUE(exists(path));
  cache.clear();
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists(stranger));
  uint64_t total = 1;
  int count = 1;
  cache.stats(&total, &count);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(count, 0);
}

TEST_F(ImageCacheTest, ScanIndexesValidFilesAndTheyAreHitsAgain) {
  {
    // The first cache goes out of scope after writing, so the second one can only learn of the
    // entry by scanning the folder.
    ImageCache first;
    open(first);
    write(first, source_, pattern(5, 4, 6), 5, 4, 5, 4);
  }
  // A version-1 header of only 8 bytes and a part file are both left out of the index by the scan.
  write_file(folder_ + L"\\00000000000000aa.tvcache", {'T', 'V', 'V', 'C', 1, 0, 0, 0});
  write_file(folder_ + L"\\00000000000000bb.tvcache.1-1.part", std::vector<uint8_t>(200, 0));
  ImageCache cache;
  open(cache);
  uint64_t total = 0;
  int count = 0;
  cache.stats(&total, &count);
  EXPECT_EQ(count, 1);
  // Only the valid entry counts: 64 + 5 x 4 x 4 = 144 bytes.
  EXPECT_EQ(total, 64u + 5 * 4 * 4);
  ImageCache::Hit hit = cache.lookup(source_.c_str());
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(0, std::memcmp(hit.pixels, pattern(5, 4, 6).data(), 5 * 4 * 4));
  cache.release(hit);
}

TEST_F(ImageCacheTest, WithoutAFolderNothingHappens) {
  ImageCache cache;
  // The folder does not exist and is two levels deep; waitForWrites still returns true, but
  // nothing is stored or counted.
  cache.setFolder(dir_.Path() + L"\\missing\\deeper");
  cache.scan();
  const std::vector<uint8_t> px = pattern(2, 2, 0);
  cache.writeAsync(source_.c_str(), px.data(), 2, 2, 8, 2, 2);
  EXPECT_TRUE(cache.waitForWrites(kWriteBoundMs));
  EXPECT_FALSE(cache.lookup(source_.c_str()).found);
  uint64_t total = 1;
  int count = 1;
  cache.stats(&total, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(ImageCacheTest, ListingIsTheDocumentedJson) {
  ImageCache cache;
  open(cache);
  cache.setMaxSize(1000000);
  // The name mixes an apostrophe and é, so the listing goes through UTF-8 encoding and path
  // escaping.
  const std::wstring odd = source(L"q'uo\x00e9.raw");
  write(cache, odd, pattern(2, 1, 0), 2, 1, 2, 1);
  const std::wstring listing = dir_.Path() + L"\\list.json";
  cache.dumpJson(listing.c_str());
  const std::vector<uint8_t> bytes = read_file(listing);
  const std::string text(bytes.begin(), bytes.end());
  uint64_t time = 0, size = 0;
  ASSERT_TRUE(file_stamp(odd.c_str(), &time, &size));
  char key[32];
  // The hash field is the key as 16 lowercase hex digits.
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(cache_key(odd.c_str(), time, size)));
  std::string path;
  // srcPath is compared with cache_json_path's own output for the same source.
  for (char c : cache_json_path(odd)) path += c;
  // The comparison stops at lastAccess, whose value depends on when the write happened; 72 = 64 +
  // 2 x 1 x 4 is both totalSize and cacheSize.
  const std::string head =
      "{\n  \"maxSize\": 1000000,\n  \"totalSize\": 72,\n  \"entryCount\": 1,\n"
      "  \"hitCount\": 0,\n  \"missCount\": 0,\n  \"entries\": [\n"
      "    {\"hash\": \"" + std::string(key) + "\", \"srcPath\": \"" + path +
      "\", \"width\": 2, \"height\": 1, \"cacheSize\": 72, \"lastAccess\": ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The backslashes of the Windows path appear escaped in the listing.
  EXPECT_NE(path.find("\\\\"), std::string::npos);
  EXPECT_NE(path.find("\xc3\xa9"), std::string::npos);
  // The last 8 bytes close the single entry, the array and the object.
  EXPECT_EQ(text.substr(text.size() - 8), "}\n  ]\n}\n");
}

// Raw files such as .NEF and .dng, and .heic, .AVIF and .eps are cached at any size tried here;
// PNG is not at 4 MiB but is at 6 MiB; JPEG and WebP need strictly more than 5242880 and 2097152
// bytes; .jpe is not cached even at 6 MiB; a .tif of 10485760 bytes is not, a .psb one byte larger
// is; .bmp and no extension are not cached at 20 MiB.
TEST(ImageCacheRules, WhichFilesAreCached) {
  testsupport::TempDir dir;
  auto file = [&](const wchar_t* name, size_t bytes) { return dir.Write(name, std::vector<uint8_t>(bytes, 0)); };
  struct Case {
    const wchar_t* name;
    size_t bytes;
    bool cached;
  } cases[] = {
      {L"a.NEF", 10, true},          {L"a.dng", 0, true},
      {L"a.heic", 1, true},          {L"a.AVIF", 1, true},     {L"a.eps", 1, true},
      {L"a.png", 4 << 20, false},    {L"b.png", 6 << 20, true},
      {L"a.jpg", 5242880, false},    {L"b.jpg", 5242881, true}, {L"a.jpe", 6 << 20, false},
      {L"a.webp", 2097152, false},   {L"b.webp", 2097153, true},
      {L"a.tif", 10485760, false},   {L"b.psb", 10485761, true},
      {L"a.bmp", 20 << 20, false},   {L"noext", 20 << 20, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_cacheable(file(c.name, c.bytes).c_str()), c.cached) << std::string(c.name, c.name + wcslen(c.name));
  }
  // A missing .cr2 is still cacheable while a missing .heic is not, and a null path is refused.
  EXPECT_TRUE(is_cacheable((dir.Path() + L"\\absent.cr2").c_str()));
  EXPECT_FALSE(is_cacheable((dir.Path() + L"\\absent.heic").c_str()));
  EXPECT_FALSE(is_cacheable(nullptr));
}

}  // namespace
