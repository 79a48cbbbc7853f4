// The PSD reader against every layout the writer makes and against damaged copies of them. Free of
// Windows, so it also runs in the native sanitizer build, where a stray read or write past a
// buffer stops the test at once.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "decoder/psd_reader.h"
#include "tests/support/psd_writer.h"

namespace {

testsupport::PsdDoc Doc(int mode, int depth, bool rle, bool alpha, bool psb) {
  testsupport::PsdDoc d;
  d.width = 7;
  d.height = 5;
  d.mode = mode;
  d.depth = depth;
  d.rle = rle;
  d.alpha = alpha;
  d.psb = psb;
  const int channels = (mode == 1 ? 1 : mode) + (alpha ? 1 : 0);
  const int maxv = depth == 8 ? 255 : 65535;
  for (int i = 0; i < d.width * d.height * channels; ++i) d.samples.push_back(uint16_t((i * 37) % (maxv + 1)));
  if (alpha)  // fully opaque, so the white-blend undo leaves colours as stored
    for (int p = 0; p < d.width * d.height; ++p) d.samples[size_t(p) * channels + channels - 1] = uint16_t(maxv);
  return d;
}

// Reads a file the way the decoder does; false when any step refuses it. Never allocates more
// than a small cap, so damaged sizes cannot make the test itself run out of memory.
bool ReadAll(const std::vector<uint8_t>& bytes, tvdec::PsdInfo* info, std::vector<uint8_t>* out) {
  tvdec::MemorySource src(bytes.data(), bytes.size());
  if (tvdec::psd_read_header(src, info) != tvdec::PsdStatus::Ok) return false;
  if (info->compositeBytes() > (64u << 20)) return false;
  out->assign(size_t(info->compositeBytes()), 0);
  return tvdec::psd_read_composite(src, *info, out->data(), nullptr) == tvdec::PsdStatus::Ok;
}

TEST(PsdReaderFuzzTest, EveryLayoutReadsBackItsSamples) {
  for (int mode : {1, 3, 4})
    for (int depth : {8, 16})
      for (bool rle : {false, true})
        for (bool alpha : {false, true})
          for (bool psb : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " depth " << depth << " rle " << rle << " alpha "
                                            << alpha << " psb " << psb);
            const auto doc = Doc(mode, depth, rle, alpha, psb);
            tvdec::PsdInfo info;
            std::vector<uint8_t> out;
            ASSERT_TRUE(ReadAll(testsupport::WritePsd(doc), &info, &out));
            EXPECT_EQ(info.width, doc.width);
            EXPECT_EQ(info.height, doc.height);
            EXPECT_EQ(info.psb, psb);
            EXPECT_EQ(info.hasAlpha, alpha);
            // Grey and RGB samples come back as stored; CMYK comes back as ink (stored inverted).
            const size_t n = doc.samples.size();
            ASSERT_EQ(out.size(), n * size_t(depth / 8));
            for (size_t i = 0; i < n; ++i) {
              uint32_t got = depth == 8 ? out[i] : 0;
              if (depth == 16) {
                uint16_t v;
                std::memcpy(&v, &out[i * 2], 2);
                got = v;
              }
              const bool inkChannel = mode == 4 && (i % size_t(4 + (alpha ? 1 : 0))) < 4;
              const uint32_t maxv = depth == 8 ? 255 : 65535;
              const uint32_t want = inkChannel ? maxv - doc.samples[i] : doc.samples[i];
              ASSERT_EQ(got, want) << "sample " << i;
            }
          }
}

// Damaged files must be refused or read within bounds; never a crash or a huge allocation.
TEST(PsdReaderFuzzTest, DamagedFilesAreRefusedOrReadSafely) {
  std::mt19937 rng(20261214);
  std::vector<std::vector<uint8_t>> seeds;
  for (int mode : {1, 3, 4})
    for (bool rle : {false, true})
      for (bool psb : {false, true}) seeds.push_back(testsupport::WritePsd(Doc(mode, rle ? 8 : 16, rle, mode == 3, psb)));
  int readWhole = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:  // flip a byte, most often in the header and resource lengths
          bytes[rng() % std::min<size_t>(bytes.size(), (rng() % 2) ? 64 : bytes.size())] ^= uint8_t(1 + rng() % 255);
          break;
        case 1:  // cut the file
          bytes.resize(rng() % bytes.size());
          break;
        case 2:  // a large value at a random place
          if (bytes.size() >= 4) std::memset(&bytes[rng() % (bytes.size() - 3)], 0xFF, 4);
          break;
        default:  // insert junk
          bytes.insert(bytes.begin() + long(rng() % (bytes.size() + 1)), size_t(1 + rng() % 16), uint8_t(rng()));
          break;
      }
      if (bytes.empty()) break;
    }
    tvdec::PsdInfo info;
    std::vector<uint8_t> out;
    if (ReadAll(bytes, &info, &out)) ++readWhole;
  }
  // Some damage leaves a readable file (a flipped sample byte, junk after the data); those runs
  // are the ones that walk the composite code with odd values.
  EXPECT_GT(readWhole, 100);
}

TEST(PsdReaderFuzzTest, HeaderClaimingMoreImageDataThanTheFileHoldsIsRefused) {
  // 30000 x 30000, 4 channels of 16 bits: gigabytes claimed by a 40-byte file.
  std::vector<uint8_t> raw = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x75, 0x30, 0, 0,
                              0x75, 0x30, 0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  tvdec::PsdInfo info;
  tvdec::MemorySource src(raw.data(), raw.size());
  EXPECT_EQ(tvdec::psd_read_header(src, &info), tvdec::PsdStatus::Corrupt);
  raw.back() = 1;  // PackBits: the row table alone would need 240,000 bytes
  tvdec::MemorySource rle(raw.data(), raw.size());
  EXPECT_EQ(tvdec::psd_read_header(rle, &info), tvdec::PsdStatus::Corrupt);

  // Every real layout holds at least the minimum, and one byte less than a raw file's data is
  // refused already by the header.
  for (int mode : {1, 3, 4}) {
    for (bool rle : {false, true}) {
      for (bool psb : {false, true}) {
        const auto bytes = testsupport::WritePsd(Doc(mode, rle ? 8 : 16, rle, mode == 3, psb));
        tvdec::MemorySource whole(bytes.data(), bytes.size());
        ASSERT_EQ(tvdec::psd_read_header(whole, &info), tvdec::PsdStatus::Ok);
        EXPECT_LE(tvdec::psd_min_image_bytes(info) + info.imageDataOffset + 2, bytes.size());
        if (!rle) {
          const size_t end = size_t(info.imageDataOffset + 2 + tvdec::psd_min_image_bytes(info));
          tvdec::MemorySource cut(bytes.data(), end - 1);
          EXPECT_EQ(tvdec::psd_read_header(cut, &info), tvdec::PsdStatus::Corrupt);
        }
      }
    }
  }
}

}  // namespace
