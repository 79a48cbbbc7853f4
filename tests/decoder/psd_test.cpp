// PSD and PSB composites: raw and PackBits, 8 and 16 bits, grey, RGB and CMYK, transparency.
#include <gtest/gtest.h>

#include "decoder/byte_source.h"
#include "decoder/psd_reader.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/psd_writer.h"

namespace {

using dectest::Near;

// 4 x 2 pixels; each case gives the stored samples of the left and right half and the BGRA the
// decoder must produce for them.
struct PsdCase {
  const char* name;
  int mode, depth;
  bool rle, alpha, psb;
  std::vector<uint16_t> left, right;
  std::vector<int> wantLeft, wantRight;
  int tolerance;
};

std::vector<uint16_t> Fill(const PsdCase& c, int w, int h) {
  std::vector<uint16_t> s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& px = x < w / 2 ? c.left : c.right;
      s.insert(s.end(), px.begin(), px.end());
    }
  return s;
}

class PsdTest : public ::testing::TestWithParam<PsdCase> {
 protected:
  void SetUp() override { dectest::EnsureVips(); }
  testsupport::TempDir dir_;
};

TEST_P(PsdTest, DecodesTheComposite) {
  const PsdCase& c = GetParam();
  testsupport::PsdDoc doc;
  doc.width = 40;  // long enough rows for PackBits repeats
  doc.height = 2;
  doc.mode = c.mode;
  doc.depth = c.depth;
  doc.rle = c.rle;
  doc.alpha = c.alpha;
  doc.psb = c.psb;
  doc.samples = Fill(c, doc.width, doc.height);
  const std::wstring path = dir_.Write(c.psb ? L"c.psb" : L"c.psd", testsupport::WritePsd(doc));
  for (auto decode : {tv_decode_psd, tv_decode_file}) {
    dectest::Result r;
    ASSERT_EQ(decode(path.c_str(), &r, nullptr), 1) << r->decoderName;
    EXPECT_STREQ(r->decoderName, "psd");
    ASSERT_EQ(r->width, 40);
    ASSERT_EQ(r->height, 2);
    EXPECT_EQ(r->bitsPerSample, c.depth);
    EXPECT_TRUE(Near(r.At(3, 1), c.wantLeft, c.tolerance));
    EXPECT_TRUE(Near(r.At(30, 0), c.wantRight, c.tolerance));
  }
  int w = 0, h = 0;
  EXPECT_EQ(tv_probe(path.c_str(), &w, &h), 1);
  EXPECT_EQ(w, 40);
  auto decoder = openImageDecoder(path.c_str());
  ASSERT_NE(decoder, nullptr);
  int gw = 0, gh = 0;
  uint8_t* block = decoder->decodeRegion(20, 0, 20, 2, 20, 2, &gw, &gh, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(Near(dectest::At(block, 20, 10, 1), c.wantRight, c.tolerance));
  free(block);
}

// CMYK is compared loosely: libvips' built-in CMYK profile decides the exact shade.
INSTANTIATE_TEST_SUITE_P(
    Modes, PsdTest,
    ::testing::Values(
        PsdCase{"rgb8_raw", 3, 8, false, false, false, {255, 0, 0}, {0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, 0},
        PsdCase{"rgb8_rle", 3, 8, true, false, false, {0, 255, 0}, {10, 20, 30}, {0, 255, 0, 255}, {30, 20, 10, 255}, 0},
        PsdCase{"rgb16_raw", 3, 16, false, false, false, {65535, 0, 0}, {0, 32896, 65535}, {0, 0, 255, 255},
                {255, 128, 0, 255}, 1},
        PsdCase{"rgb16_rle_psb", 3, 16, true, false, true, {0, 0, 65535}, {65535, 65535, 65535}, {255, 0, 0, 255},
                {255, 255, 255, 255}, 1},
        PsdCase{"grey8_rle", 1, 8, true, false, false, {0}, {200}, {0, 0, 0, 255}, {200, 200, 200, 255}, 0},
        PsdCase{"grey16_raw", 1, 16, false, false, false, {65535}, {0}, {255, 255, 255, 255}, {0, 0, 0, 255}, 1},
        // Stored inverted: 255 is no ink. Left: no ink at all (white); right: full black ink.
        PsdCase{"cmyk8_raw", 4, 8, false, false, false, {255, 255, 255, 255}, {255, 255, 255, 0},
                {255, 255, 255, 255}, {40, 40, 40, 255}, 40},
        // Full cyan only: a blue-green, red well below green and blue.
        PsdCase{"cmyk8_rle", 4, 8, true, false, false, {0, 255, 255, 255}, {255, 255, 255, 255}, {230, 170, 0, 255},
                {255, 255, 255, 255}, 60},
        PsdCase{"cmyk16_raw", 4, 16, false, false, false, {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 0},
                {255, 255, 255, 255}, {40, 40, 40, 255}, 40},
        // Transparency: Photoshop's composite is blended over white. Left: red at alpha 128
        // (stored 255, 127, 127); right: fully transparent (stored white).
        PsdCase{"rgba8_rle", 3, 8, true, true, false, {255, 127, 127, 128}, {255, 255, 255, 0}, {0, 0, 128, 128},
                {0, 0, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

class PsdReaderTest : public ::testing::Test {};

// The reader without Windows: truncated and damaged files stop with a status, never a crash.
TEST_F(PsdReaderTest, EveryTruncationFailsCleanly) {
  testsupport::PsdDoc doc;
  doc.width = 9;
  doc.height = 5;
  doc.rle = true;
  doc.samples.assign(size_t(9) * 5 * 3, 77);
  const auto full = testsupport::WritePsd(doc);
  for (size_t n = 0; n < full.size(); ++n) {
    tvdec::MemorySource src(full.data(), n);
    tvdec::PsdInfo info;
    const tvdec::PsdStatus st = tvdec::psd_read_header(src, &info);
    if (st != tvdec::PsdStatus::Ok) continue;
    std::vector<uint8_t> out(size_t(info.compositeBytes()));
    EXPECT_NE(tvdec::psd_read_composite(src, info, out.data(), nullptr), tvdec::PsdStatus::Ok) << n;
  }
  tvdec::MemorySource whole(full.data(), full.size());
  tvdec::PsdInfo info;
  ASSERT_EQ(tvdec::psd_read_header(whole, &info), tvdec::PsdStatus::Ok);
  std::vector<uint8_t> out(size_t(info.compositeBytes()));
  EXPECT_EQ(tvdec::psd_read_composite(whole, info, out.data(), nullptr), tvdec::PsdStatus::Ok);
  EXPECT_EQ(out[0], 77);
}

TEST_F(PsdReaderTest, RejectsModesAndSizesItDoesNotRead) {
  struct Case {
    int mode, depth, width, height;
    bool psb;
    tvdec::PsdStatus want;
  };
  const Case cases[] = {
      {2, 8, 4, 4, false, tvdec::PsdStatus::Unsupported},       // indexed
      {9, 8, 4, 4, false, tvdec::PsdStatus::Unsupported},       // Lab
      {3, 32, 4, 4, false, tvdec::PsdStatus::Unsupported},      // 32-bit float
      {3, 8, 100000, 100000, true, tvdec::PsdStatus::TooLarge},  // claims 40 GB of pixels
      {3, 8, 40000, 4, false, tvdec::PsdStatus::Corrupt},       // wider than PSD allows
  };
  for (const auto& c : cases) {
    testsupport::PsdDoc doc;
    doc.mode = c.mode == 2 || c.mode == 9 ? 3 : c.mode;
    doc.depth = c.depth == 32 ? 8 : c.depth;
    doc.samples.assign(size_t(4) * 3 * 3, 0);
    auto bytes = testsupport::WritePsd(doc);
    // Header: signature, version, 6 reserved, channels (12), height (14), width (18), depth (22), mode (24).
    bytes[14] = uint8_t(c.height >> 24), bytes[15] = uint8_t(c.height >> 16), bytes[16] = uint8_t(c.height >> 8),
    bytes[17] = uint8_t(c.height);
    bytes[18] = uint8_t(c.width >> 24), bytes[19] = uint8_t(c.width >> 16), bytes[20] = uint8_t(c.width >> 8),
    bytes[21] = uint8_t(c.width);
    bytes[22] = uint8_t(c.depth >> 8), bytes[23] = uint8_t(c.depth);
    bytes[24] = 0, bytes[25] = uint8_t(c.mode);
    if (c.psb) bytes[5] = 2;
    tvdec::MemorySource src(bytes.data(), bytes.size());
    tvdec::PsdInfo info;
    EXPECT_EQ(tvdec::psd_read_header(src, &info), c.want) << c.mode << " " << c.width;
  }
}

}  // namespace
