// Bad input of every kind gives a clean failure: no crash, no hang, no huge allocation, an empty
// record. Every entry point is run over the same corpus, and each call may raise the process's
// peak memory by no more than kMaxGrowthMiB: bad input is refused before work proportional to
// what it claims. Inputs that ever crashed or cost seconds belong in the fixtures below.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "shared/win/unique_handle.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/peak_memory.h"
#include "tests/support/psd_writer.h"

namespace {

// "A few tens of MB": what a bad file may cost at most, far below what the faults this guards
// against cost (hundreds of MB to GB). The imaging component's TIFF reader alone takes about
// 50 MB, once, to count the directories of a chain that loops.
constexpr uint64_t kMaxGrowthMiB = 64;

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  const win::UniqueHandle f(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::vector<uint8_t> bytes(GetFileSize(f.get(), nullptr));
  DWORD got = 0;
  ReadFile(f.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr);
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

// A GIF of one 4 x 4 frame on a 48 x 32 screen whose descriptor then says `width` x `height`.
std::vector<uint8_t> GifFrameClaiming(uint16_t width, uint16_t height) {
  testsupport::GifImage gif;
  gif.screenWidth = 48;
  gif.screenHeight = 32;
  gif.palette = {{255, 0, 0}, {0, 0, 255}};
  auto frame = testsupport::SolidGifFrame(0, 0, 4, 4, 1);
  frame.controlExtension = false;
  gif.frames = {frame};
  auto b = testsupport::WriteGif(gif);
  const size_t descriptor = 13 + 6;  // header, two-colour palette
  b[descriptor + 5] = uint8_t(width), b[descriptor + 6] = uint8_t(width >> 8);
  b[descriptor + 7] = uint8_t(height), b[descriptor + 8] = uint8_t(height >> 8);
  return b;
}

std::vector<uint8_t> BmpClaiming(testsupport::BmpKind kind, uint32_t width, uint32_t height) {
  auto b = testsupport::WriteBmp(40, 30, kind);
  PutLe32(b, testsupport::bmp_field::kWidth, width);
  PutLe32(b, testsupport::bmp_field::kHeight, height);
  return b;
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dectest::EnsureVips();
    WarmUp();
  }

  // Runs one entry point and holds it to the memory bound. Its time is printed, not judged: a
  // loaded machine makes any fixed limit fail at random.
  void Step(const char* road, const std::wstring& path, const std::function<void()>& call) {
    testsupport::PeakWatch watch;
    LARGE_INTEGER f{}, t0{}, t1{};
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    call();
    QueryPerformanceCounter(&t1);
    const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
    EXPECT_LE(watch.GrownMiB(), kMaxGrowthMiB) << road << " on " << dectest::Utf8(path);
    if (ms > 100) std::printf("slow: %s on %s took %.0f ms\n", road, dectest::Utf8(path).c_str(), ms);
  }

  // Every entry point fails cleanly on `path`; probe may succeed only when `probeMaySucceed`.
  void ExpectCleanFailure(const std::wstring& path, bool probeMaySucceed) { RunEveryRoad(path, true, probeMaySucceed); }

  // Every entry point copes with `path` within the bounds, decoding it or not.
  void ExpectNoHarm(const std::wstring& path) { RunEveryRoad(path, false, true); }

  void RunEveryRoad(const std::wstring& path, bool mustFail, bool probeMaySucceed) {
    SCOPED_TRACE(dectest::Utf8(path));
    Step("tv_decode_file", path, [&] {
      dectest::Result r;
      const int ok = tv_decode_file(path.c_str(), &r, nullptr);
      EXPECT_NE(r->decoderName[0], '\0');
      if (!mustFail && ok) return;
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(r->pixels, nullptr);
      EXPECT_EQ(r->allocation, nullptr);
      EXPECT_EQ(r->valid, 0);
    });
    Step("tv_decode_thumb", path, [&] {
      dectest::Result t;
      const int ok = tv_decode_thumb(path.c_str(), 128, &t, nullptr);
      if (!mustFail && ok) return;
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(t->pixels, nullptr);
    });
    Step("tv_decode_psd", path, [&] {
      dectest::Result p;
      const int ok = tv_decode_psd(path.c_str(), &p, nullptr);
      if (mustFail) EXPECT_EQ(ok, 0);
    });
    Step("tv_probe", path, [&] {
      int w = -1, h = -1;
      const int probed = tv_probe(path.c_str(), &w, &h);
      if (!probeMaySucceed) EXPECT_EQ(probed, 0);
    });
    Step("openImageDecoder", path, [&] {
      if (auto d = openImageDecoder(path.c_str())) {
        // Opening reads only the header; reading pixels must fail (or give a small region).
        int gw = 0, gh = 0;
        uint8_t* block = d->decodeRegion(0, 0, 16, 16, 16, 16, &gw, &gh, 0);
        free(block);
        block = d->decodeRegion(0, 0, d->width(), d->height(), 64, 64, &gw, &gh, 0);
        free(block);
      }
    });
    Step("decodeFullByStrip", path, [&] {
      VipsDecoder seq;
      if (!seq.openSequential(path.c_str())) return;
      const bool ok = seq.decodeFullByStrip(512, [](int, const uint8_t*, int, int, void*) {}, nullptr);
      if (mustFail) EXPECT_FALSE(ok);
    });
  }

  testsupport::TempDir dir_;

 private:
  // libvips' threads, the imaging component's codecs and the heaps grow once per process on the
  // first decode; that is no cost of the bad input measured after it.
  void WarmUp() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    const std::wstring png = dir_.Path() + L"\\warm.png";
    dectest::Save(dectest::Quadrants(64, 64), png);
    const std::wstring bmp = dir_.Write(L"warm.bmp", testsupport::WriteBmp(64, 64, testsupport::BmpKind::Rgb24));
    for (const std::wstring& path : {png, bmp}) {
      dectest::Result r, t;
      ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1);
      ASSERT_EQ(tv_decode_thumb(path.c_str(), 32, &t, nullptr), 1);
      int w, h;
      tv_probe(path.c_str(), &w, &h);
      if (auto d = openImageDecoder(path.c_str())) free(d->decodeRegion(0, 0, 64, 64, 16, 16, nullptr, nullptr, 0));
      VipsDecoder seq;
      if (seq.openSequential(path.c_str()))
        seq.decodeFullByStrip(512, [](int, const uint8_t*, int, int, void*) {}, nullptr);
    }
  }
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

// Headers that claim 100000 x 100000 pixels (40 GB of BGRA), and ordinary BMPs whose sizes were
// set to billions of pixels, are refused before any work for what they claim. The thumbnail road
// once handed such BMPs to the imaging component's scaler, which read rows the file does not have.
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
  using testsupport::BmpKind;
  const std::pair<std::wstring, std::vector<uint8_t>> cases[] = {
      {L"huge.png", pngBytes},
      {L"huge.bmp", bmp},
      {L"huge.psb", psb},
      {L"tall.bmp", BmpClaiming(BmpKind::Rgb24, 320, 1073742024)},
      {L"wide.bmp", BmpClaiming(BmpKind::Rgb24, 33554752, 200)},
      {L"tall_rle.bmp", BmpClaiming(BmpKind::Rle8, 320, 1073742024)},
      {L"wide_rle.bmp", BmpClaiming(BmpKind::Rle8, 33554752, 200)},
      {L"topdown.bmp", BmpClaiming(BmpKind::Palette8, 40000, uint32_t(-40000))},
      // Within the decode limit, but far more rows than the file holds.
      {L"short.bmp", BmpClaiming(BmpKind::Rgb24, 16000, 16000)},
      {L"misnamed_bmp.png", BmpClaiming(BmpKind::Rgb24, 33554752, 200)},
      // A frame of 11069 x 8943 from a few bytes of LZW data (a mutation run's find).
      {L"frame.gif", GifFrameClaiming(11069, 8943)},
  };
  for (const auto& [name, bytes] : cases) ExpectCleanFailure(dir_.Write(name, bytes), true);
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(dir_.Write(L"huge2.png", pngBytes).c_str(), &r, nullptr), 0);
  EXPECT_TRUE(std::strcmp(r->decoderName, "too-large") == 0 || std::strncmp(r->decoderName, "failed", 6) == 0)
      << r->decoderName;
}

// The same BMPs with their true sizes decode on every road, so the refusals above are the
// claims' doing.
TEST_F(BadInputTest, OrdinaryBmpsStillDecode) {
  using testsupport::BmpKind;
  for (BmpKind kind : {BmpKind::Rgb24, BmpKind::Palette8, BmpKind::Rle8}) {
    const std::wstring path = dir_.Write(L"ok" + std::to_wstring(int(kind)) + L".bmp", testsupport::WriteBmp(40, 30, kind));
    SCOPED_TRACE(dectest::Utf8(path));
    dectest::Result r, t;
    ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
    EXPECT_EQ(r->width, 40);
    EXPECT_EQ(r->height, 30);
    ASSERT_EQ(tv_decode_thumb(path.c_str(), 20, &t, nullptr), 1) << t->decoderName;
    EXPECT_EQ(t->width, 20);
    int w = 0, h = 0;
    EXPECT_EQ(tv_probe(path.c_str(), &w, &h), 1);
    auto d = openImageDecoder(path.c_str());
    ASSERT_NE(d, nullptr);
    int gw = 0, gh = 0;
    uint8_t* block = d->decodeRegion(0, 0, 20, 20, 10, 10, &gw, &gh, 0);
    EXPECT_NE(block, nullptr);
    free(block);
  }
  // A file whose last row lacks nothing but its padding is still too short and refused; one byte
  // more than the rows need is fine.
  auto exact = testsupport::WriteBmp(41, 3, BmpKind::Rgb24);
  exact.push_back(0);
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(dir_.Write(L"tail.bmp", exact).c_str(), &r, nullptr), 1) << r->decoderName;
  exact.resize(exact.size() - 2);
  dectest::Result cut;
  EXPECT_EQ(tv_decode_file(dir_.Write(L"cut.bmp", exact).c_str(), &cut, nullptr), 0);
  EXPECT_STREQ(cut->decoderName, "failed:bmp");
}

// A 48 x 32 deflate TIFF with flipped bytes in its directory (mutation run seed 4242, #3330).
const std::vector<uint8_t> kSamplesPerPixelTiff = {
    0x49, 0x49, 0x2a, 0x00, 0x50, 0x00, 0x00, 0x00, 0x78, 0x9c, 0xed, 0xd6, 0xb1, 0x0d, 0xc0, 0x30, 0x0c, 0x04, 0x31, 0x7b, 0xff, 0xa1, 0x95, 0x0d,
    0xae, 0x12, 0x5c, 0x04, 0xbc, 0x17, 0x1e, 0x02, 0x2b, 0xcd, 0xd9, 0xe9, 0xce, 0xce, 0xce, 0xd2, 0xcc, 0x71, 0x4f, 0xc7, 0xa7, 0xce, 0xd3, 0xf1,
    0xe9, 0xf8, 0x74, 0x7c, 0x3a, 0x3e, 0x6f, 0x7c, 0xb6, 0x3e, 0x8e, 0x71, 0x4f, 0xc6, 0xa7, 0xe3, 0xd3, 0x9d, 0xe9, 0xf8, 0x74, 0x7c, 0x3a, 0x3e,
    0xdd, 0x5f, 0x7d, 0x3e, 0x3f, 0xa1, 0x4f, 0xc1, 0x10, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x01, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x26, 0x01, 0x00, 0x00, 0x03, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xd5, 0x00, 0x00, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x25, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x09, 0x00, 0x00, 0x17, 0x01,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x1a, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x00, 0x00, 0x1b, 0x01,
    0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1e, 0x01, 0x00, 0x00, 0x1c, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x28, 0x01,
    0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x3d, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x53, 0x01,
    0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x2c, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x33, 0x33, 0xcb, 0x00, 0x00, 0x00, 0x08, 0x00, 0x33, 0x33,
    0xcb, 0xa3, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
};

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
  // A deflate TIFF from a mutation run whose samples per pixel say 9475 and whose predictor is
  // 44: libvips' thumbnail spent 120 MB on it before failing.
  ExpectCleanFailure(dir_.Write(L"bands.tif", kSamplesPerPixelTiff), true);
  // TIFF directory chains without end (to itself, back to the first of three): the first image is
  // still there to show; the chain must cost nothing.
  ExpectNoHarm(dir_.Write(L"loop_self.tif", testsupport::MakeTiffChain(1, 0)));
  ExpectNoHarm(dir_.Write(L"loop_first.tif", testsupport::MakeTiffChain(3, 0)));
}

// Ancillary chunks whose length runs far past the end of the file (some readers skip them byte
// by byte): every road refuses the file at once.
TEST_F(BadInputTest, PngChunksLongerThanTheFile) {
  const std::wstring png = dir_.Path() + L"\\c.png";
  dectest::Save(dectest::Quadrants(8, 8), png);
  const auto bytes = ReadAll(png);
  const std::vector<uint8_t> some(64, 0x41);
  for (const char* type : {"tEXt", "zTXt", "iCCP", "sPLT", "juNk", "IDAT"}) {
    const std::wstring path =
        dir_.Write(L"chunk_" + std::wstring(type, type + 4) + L".png", testsupport::InsertPngChunk(bytes, type, 0x7FFFFFFF, some));
    ExpectCleanFailure(path, true);
  }
}

}  // namespace
