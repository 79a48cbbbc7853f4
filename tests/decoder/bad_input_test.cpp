// Bad input of every kind gives a clean failure: no crash, no hang, no huge allocation, an empty
// record. Every entry point is run over the same corpus. Inputs that ever crashed belong in
// kFixtures below.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>

#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/psd_writer.h"

namespace {

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<uint8_t> bytes(GetFileSize(f, nullptr));
  DWORD got = 0;
  ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(f);
  return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, double keep) {
  b.resize(size_t(b.size() * keep));
  return b;
}

// Flips bytes through the middle of the file, leaving the header alone.
std::vector<uint8_t> Damage(std::vector<uint8_t> b) {
  for (size_t i = b.size() / 3; i < b.size(); i += 7) b[i] ^= 0xA5;
  return b;
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }

  // Every entry point fails cleanly on `path`; probe may succeed only when `probeMaySucceed`.
  void ExpectCleanFailure(const std::wstring& path, bool probeMaySucceed) {
    SCOPED_TRACE(dectest::Utf8(path));
    dectest::Result r;
    EXPECT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 0);
    EXPECT_EQ(r->pixels, nullptr);
    EXPECT_EQ(r->allocation, nullptr);
    EXPECT_EQ(r->valid, 0);
    EXPECT_NE(r->decoderName[0], '\0');
    dectest::Result t;
    EXPECT_EQ(tv_decode_thumb(path.c_str(), 128, &t, nullptr), 0);
    EXPECT_EQ(t->pixels, nullptr);
    dectest::Result p;
    EXPECT_EQ(tv_decode_psd(path.c_str(), &p, nullptr), 0);
    int w = -1, h = -1;
    const int probed = tv_probe(path.c_str(), &w, &h);
    if (!probeMaySucceed) EXPECT_EQ(probed, 0);
    if (auto d = openImageDecoder(path.c_str())) {
      // Opening reads only the header; reading pixels must fail (or give a small region).
      int gw = 0, gh = 0;
      uint8_t* block = d->decodeRegion(0, 0, 16, 16, 16, 16, &gw, &gh, 0);
      free(block);
      block = d->decodeRegion(0, 0, d->width(), d->height(), 64, 64, &gw, &gh, 0);
      free(block);
    }
    VipsDecoder seq;
    if (seq.openSequential(path.c_str()))
      EXPECT_FALSE(seq.decodeFullByStrip(512, [](int, const uint8_t*, int, int, void*) {}, nullptr));
  }

  testsupport::TempDir dir_;
};

TEST_F(BadInputTest, MissingEmptyDirectoryAndNullPaths) {
  const std::wstring missing = dir_.Path() + L"\\nope.jpg";
  const std::wstring empty = dir_.Write(L"empty.png", {});
  const std::wstring folder = dir_.Path() + L"\\folder.jpg";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const struct {
    std::wstring path;
    const char* reason;
  } cases[] = {{missing, "error:missing"}, {empty, "error:empty"}, {folder, "error:directory"},
               {dir_.Path() + L"\\\u4e0d\u5b58\u5728.png", "error:missing"}};
  for (const auto& c : cases) {
    ExpectCleanFailure(c.path, false);
    dectest::Result r;
    tv_decode_file(c.path.c_str(), &r, nullptr);
    EXPECT_STREQ(r->decoderName, c.reason);
  }
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(nullptr, &r, nullptr), 0);
  EXPECT_EQ(tv_decode_file(missing.c_str(), nullptr, nullptr), 0);
  int w, h;
  EXPECT_EQ(tv_probe(nullptr, &w, &h), 0);
  EXPECT_EQ(openImageDecoder(nullptr), nullptr);
  EXPECT_FALSE(is_raw_file(nullptr));
}

// Truncated and damaged files of every format the decoder reads.
TEST_F(BadInputTest, TruncatedAndCorruptFilesOfEveryFormat) {
  const auto image = dectest::Quadrants(300, 200);
  struct Source {
    const wchar_t* name;
    const char* options;
  };
  const Source sources[] = {{L"s.jpg", ""},        {L"s.png", ""},        {L"s.webp", ""},
                            {L"s.tif", "[compression=deflate]"}, {L"s.gif", ""}, {L"s.avif", ""}};
  for (const auto& s : sources) {
    const std::wstring good = dir_.Path() + L"\\" + s.name;
    dectest::Save(image, good, s.options);
    const auto bytes = ReadAll(good);
    const std::wstring ext = std::wstring(s.name).substr(1);
    for (double keep : {0.05, 0.5, 0.9}) {
      ExpectCleanFailure(dir_.Write(L"cut" + std::to_wstring(int(keep * 100)) + ext, Cut(bytes, keep)),
                         /*probeMaySucceed=*/true);
    }
    // Damage may leave a decodable (if odd-looking) image; it must simply not crash or leak.
    const std::wstring damaged = dir_.Write(L"damaged" + ext, Damage(bytes));
    dectest::Result r;
    tv_decode_file(damaged.c_str(), &r, nullptr);
    if (!r->valid) EXPECT_EQ(r->pixels, nullptr);
  }
  testsupport::PsdDoc psd;
  psd.width = 50;
  psd.height = 20;
  psd.rle = true;
  psd.samples.assign(size_t(50) * 20 * 3, 9);
  const auto psdBytes = testsupport::WritePsd(psd);
  ExpectCleanFailure(dir_.Write(L"cut.psd", Cut(psdBytes, 0.7)), true);
  auto dng = testsupport::MakeDng();
  ExpectCleanFailure(dir_.Write(L"cut.dng", Cut(dng, 0.02)), false);
  ExpectCleanFailure(dir_.Write(L"junk.bmp", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), false);
  ExpectCleanFailure(dir_.Write(L"junk.bin", std::vector<uint8_t>(4096, 0x42)), false);
}

// Headers that claim 100000 x 100000 pixels (40 GB of BGRA) are refused before any allocation.
TEST_F(BadInputTest, HugeClaimedSizesAreRefused) {
  const auto small = dectest::Quadrants(8, 8);
  const std::wstring png = dir_.Path() + L"\\h.png";
  dectest::Save(small, png);
  auto pngBytes = ReadAll(png);
  PutBe32(pngBytes, 16, 100000);  // IHDR width and height (the CRC no longer matches either)
  PutBe32(pngBytes, 20, 100000);
  std::vector<uint8_t> bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
  PutLe32(bmp, 18, 100000);
  PutLe32(bmp, 22, 100000);
  testsupport::PsdDoc doc;
  doc.psb = true;
  doc.samples.assign(size_t(4) * 3 * 3, 0);
  auto psb = testsupport::WritePsd(doc);
  PutBe32(psb, 14, 100000);
  PutBe32(psb, 18, 100000);
  for (const auto& [name, bytes] : std::vector<std::pair<std::wstring, std::vector<uint8_t>>>{
           {L"huge.png", pngBytes}, {L"huge.bmp", bmp}, {L"huge.psb", psb}}) {
    const std::wstring path = dir_.Write(name, bytes);
    ExpectCleanFailure(path, true);
  }
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(dir_.Write(L"huge2.png", pngBytes).c_str(), &r, nullptr), 0);
  EXPECT_TRUE(std::strcmp(r->decoderName, "too-large") == 0 || std::strncmp(r->decoderName, "failed", 6) == 0)
      << r->decoderName;
}

// Inputs that once crashed a decoder, kept so they never do again.
TEST_F(BadInputTest, KeptFixtures) {
  struct Fixture {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
  };
  const Fixture kFixtures[] = {
      // A PSD whose RLE row table claims more rows than the file holds.
      {L"rle_table.psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 8, 0, 3,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF}},
      // A 40-byte PSD whose header claims a 30000 x 30000 16-bit composite (over 5 GB), raw.
      {L"huge_claim.psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30,
                           0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // The same claim with PackBits rows.
      {L"huge_claim_rle.psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30,
                               0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 2}},
      // An icon directory entry pointing past the end of the file.
      {L"ico_past_end.ico", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
      // An "ftyp" box with a huge length and no brands.
      {L"ftyp.avif", {0xFF, 0xFF, 0xFF, 0xFF, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}},
  };
  for (const auto& f : kFixtures) ExpectCleanFailure(dir_.Write(f.name, f.bytes), /*probeMaySucceed=*/true);
}

}  // namespace
