// The cache file format and index arithmetic, without Windows (also built natively).
#include "viewer/pipeline/image_cache_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every multi-byte field is written little-endian at a fixed offset: width 0x01020304 lands as 04
// 03 02 01, source size 5000000 (0x4C4B40) as 40 4B 4C, and fullWidth -2 as its two's-complement
// FE FF FF FF.
TEST(CacheFormat, HeaderBytesAreLaidOutAsTheFileFormatSays) {
  CacheFileHeader h;
  h.width = 0x01020304;
  h.height = 7;
  h.rowBytes = 0x0408100C;
  h.sourceTime = 0x01D9000000000000ull;
  h.sourceSize = 5000000;
  h.fullWidth = -2;
  h.fullHeight = 9;
  h.colorHash = 0xA1B2C3D4;
  uint8_t b[kCacheHeaderBytes];
  // Filling the buffer with 0xEE first shows that the encoder writes all 64 bytes, the reserved
  // and trailing zeros included.
  std::memset(b, 0xEE, sizeof b);
  encode_cache_header(h, b);
  const uint8_t expect[kCacheHeaderBytes] = {
      'T', 'V', 'V', 'C', 2, 0, 0, 0,                   // magic, version
      0x04, 0x03, 0x02, 0x01, 7, 0, 0, 0,               // width, height
      0x0C, 0x10, 0x08, 0x04, 0, 0, 0, 0,               // row bytes, reserved
      0, 0, 0, 0, 0, 0, 0xD9, 0x01,                     // source time
      0x40, 0x4B, 0x4C, 0, 0, 0, 0, 0,                  // source size
      0xFE, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0,               // full width, full height
      0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0,               // colour hash, zeros
      0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b, expect, sizeof b));

  // Decoding the same bytes must give back the signed fullWidth as -2, so the sign survives the
  // round trip.
  CacheFileHeader back;
  ASSERT_TRUE(decode_cache_header(b, sizeof b, &back));
  EXPECT_EQ(back.width, h.width);
  EXPECT_EQ(back.rowBytes, h.rowBytes);
  EXPECT_EQ(back.sourceTime, h.sourceTime);
  EXPECT_EQ(back.sourceSize, h.sourceSize);
  EXPECT_EQ(back.fullWidth, -2);
  EXPECT_EQ(back.colorHash, h.colorHash);
}

// A default header encodes a valid buffer, and each check then spoils one thing: 63 bytes is one
// short of the header, the buffer is null, the version byte is 1 instead of 2, or the first magic
// byte is lowercase.
TEST(CacheFormat, HeaderWithWrongMagicVersionOrLengthIsRefused) {
  CacheFileHeader h;
  uint8_t b[kCacheHeaderBytes];
  encode_cache_header(h, b);
  CacheFileHeader out;
  EXPECT_FALSE(decode_cache_header(b, 63, &out));
  EXPECT_FALSE(decode_cache_header(nullptr, 64, &out));
  b[4] = 1;
  EXPECT_FALSE(decode_cache_header(b, 64, &out));
  // Putting the version back to 2 means only the magic can cause the last refusal.
  b[4] = 2;
  b[0] = 't';
  EXPECT_FALSE(decode_cache_header(b, 64, &out));
}

// The file must hold the 64 header bytes plus height x rowBytes, and rowBytes must equal width x 4
// exactly: for 2 x 3 with row 8 that is 64 + 24 bytes, and both row 4 and row 12 are refused.
TEST(CacheFormat, OnlyHeadersThatTheFileHoldsWhollyFit) {
  struct Case {
    uint32_t w, h, row;
    uint64_t fileBytes;
    bool fits;
  } cases[] = {
      {2, 3, 8, 64 + 24, true},
      {2, 3, 8, 64 + 25, true},               // trailing bytes do no harm
      {2, 3, 8, 64 + 23, false},              // one byte short
      {2, 3, 0, 64 + 24, false},              // zero row size
      {2, 3, 4, 64 + 24, false},              // row size too small for the width
      {2, 3, 12, 64 + 36, false},             // row size larger than width x 4
      {0, 3, 0, 64, false},                   // no width
      {2, 0, 8, 64, false},                   // no height
      {1, 1, 4, 63, false},                   // shorter than the header
      {0x40000000, 4, 0, 64, false},          // row bytes would wrap in 32 bits
      {0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFC, 1ull << 40, false},  // claims ~8 EiB
      {0x80000000u, 1, 0, 1ull << 40, false}, // wider than an int
  };
  // The overflow cases are refused rather than wrapped: 0x40000000 x 4 is 2^32, which wraps to 0
  // in 32 bits; 0xFFFFFFFC x 0x7FFFFFFF is close to 2^63 bytes; width 0x80000000 does not fit a
  // signed int.
  for (const Case& c : cases) {
    CacheFileHeader h;
    h.width = c.w;
    h.height = c.h;
    h.rowBytes = c.row;
    EXPECT_EQ(cache_header_fits_file(h, c.fileBytes), c.fits) << c.w << "x" << c.h << " row " << c.row;
  }
}

TEST(CacheFormat, KeyOfTheDocumentedPath) {
  const std::wstring path = L"c:\\pictures\\a.png";
  // The key takes the normalized path with its length, the source write time and the source size,
  // so changing the time or the size by one gives a different key.
  const uint64_t key = cache_key_normalized(path.c_str(), path.size(), 0x01D9000000000000ull, 5000000);
  EXPECT_EQ(key, 0xbed2c097a61f2666ull);
  // The file name is the key as 16 lowercase hex digits followed by ".tvcache".
  EXPECT_EQ(cache_file_name(key), L"bed2c097a61f2666.tvcache");
  EXPECT_NE(key, cache_key_normalized(path.c_str(), path.size(), 0x01D9000000000001ull, 5000000));
  EXPECT_NE(key, cache_key_normalized(path.c_str(), path.size(), 0x01D9000000000000ull, 5000001));
}

// Parsing accepts either case and fewer than 16 digits, and returns 0 for no digits, non-hex text,
// 17 digits (too wide for 64 bits) or anything after the extension such as a part file's suffix,
// so a real key of 0 looks the same as a refusal.
TEST(CacheFormat, KeyFromFileName) {
  EXPECT_EQ(cache_key_from_name(L"bed2c097a61f2666.tvcache"), 0xbed2c097a61f2666ull);
  EXPECT_EQ(cache_key_from_name(L"BED2C097A61F2666.TVCACHE"), 0xbed2c097a61f2666ull);
  EXPECT_EQ(cache_key_from_name(L"00ff.tvcache"), 0xffull);
  EXPECT_EQ(cache_key_from_name(L"0.tvcache"), 0u);
  EXPECT_EQ(cache_key_from_name(L".tvcache"), 0u);
  EXPECT_EQ(cache_key_from_name(L"xyz.tvcache"), 0u);
  EXPECT_EQ(cache_key_from_name(L"12345678901234567.tvcache"), 0u);
  EXPECT_EQ(cache_key_from_name(L"bed2c097a61f2666.tvcache.1-2.part"), 0u);
}

// Builds an entry with only its size and last access set, the two fields these index tests check.
CacheEntry entry(uint64_t bytes, uint64_t access) {
  CacheEntry e;
  e.fileBytes = bytes;
  e.lastAccess = access;
  return e;
}

// put on an existing key replaces the entry and its bytes: 100 + 50 = 150, then key 1 goes to 300
// for 350, not 450; remove answers false once the key is gone.
TEST(CacheIndex, ReplacingAKeyCountsItsBytesOnce) {
  CacheIndex index;
  index.put(1, entry(100, 5));
  index.put(2, entry(50, 6));
  EXPECT_EQ(index.total(), 150u);
  index.put(1, entry(300, 7));
  EXPECT_EQ(index.total(), 350u);
  EXPECT_EQ(index.count(), 2u);
  EXPECT_TRUE(index.remove(1));
  EXPECT_FALSE(index.remove(1));
  EXPECT_EQ(index.total(), 50u);
  index.clear();
  EXPECT_EQ(index.total(), 0u);
  EXPECT_EQ(index.count(), 0u);
}

// oldest reports false on an empty index and otherwise the key with the smallest lastAccess.
TEST(CacheIndex, OldestIsTheSmallestLastAccess) {
  CacheIndex index;
  uint64_t key = 0;
  EXPECT_FALSE(index.oldest(&key));
  index.put(10, entry(1, 30));
  index.put(11, entry(1, 10));
  index.put(12, entry(1, 20));
  ASSERT_TRUE(index.oldest(&key));
  EXPECT_EQ(key, 11u);
  // find returns a pointer into the index, so editing lastAccess through it changes the next
  // oldest answer without another put: key 11 moves to 40, leaving key 12 at 20 as the oldest.
  index.find(11)->lastAccess = 40;
  ASSERT_TRUE(index.oldest(&key));
  EXPECT_EQ(key, 12u);
}

TEST(CacheFormat, ListingPathIsEscapedUtf8) {
  EXPECT_EQ(cache_json_path(L"C:\\a \"b\".png"), "C:\\\\a \\\"b\\\".png");
  EXPECT_EQ(cache_json_path(std::wstring(L"\x00e9\x4e2d")), "\xc3\xa9\xe4\xb8\xad");
  EXPECT_EQ(cache_json_path(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd");
  EXPECT_EQ(cache_json_path(L"\x0001"), "\\u0001");
  // Cut at whole characters within the byte limit (before escaping).
  EXPECT_EQ(cache_json_path(std::wstring(L"ab\x00e9"), 3), "ab");
  // The byte limit cuts at whole characters: with a limit of 3, "ab" takes 2 bytes and é would
  // need 2 more, so it is dropped; without a limit argument 1000 ASCII characters come out as 779
  // bytes.
  EXPECT_EQ(cache_json_path(std::wstring(1000, L'x')).size(), 779u);
}

}  // namespace

namespace {

// The tile file name hashes the path regardless of letter case and of slash or backslash, and ends
// in ".tif"; FNV-1a over no input leaves the offset basis unchanged.
TEST(PsdTileName, DocumentedNameAndSpellings) {
  EXPECT_EQ(psd_tile_file_name(L"c:\\pictures\\a.psd"), L"6fba9babfaebfda9.tif");
  EXPECT_EQ(psd_tile_file_name(L"C:/Pictures/A.PSD"), L"6fba9babfaebfda9.tif");
  EXPECT_NE(psd_tile_file_name(L"c:\\pictures\\b.psd"), L"6fba9babfaebfda9.tif");
  EXPECT_EQ(fnv1a64_wide(L"", 0), kFnvOffsetBasis);
}

}  // namespace
