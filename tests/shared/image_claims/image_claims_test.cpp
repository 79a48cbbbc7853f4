// image_claims over files built in memory: what a BMP or PNG header may claim against the bytes
// the file holds, with hostile rows beside ordinary ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/image_claims/image_claims.h"

namespace {

using image_claims::Verdict;

// A Reader over bytes in memory that counts every read call, refused or not. A range is refused
// unless it lies wholly inside the bytes; the test is written as n > size - offset so offset + n
// cannot wrap, e.g. size 54, offset 50, n 8: 8 > 4, refused.
class Bytes : public image_claims::Reader {
 public:
  explicit Bytes(std::vector<uint8_t> b) : b_(std::move(b)) {}
  uint64_t size() const override { return b_.size(); }
  bool read(uint64_t offset, void* dst, size_t n) override {
    ++reads;
    if (offset > b_.size() || n > b_.size() - offset) return false;
    std::memcpy(dst, b_.data() + offset, n);
    return true;
  }
  int reads = 0;

 private:
  std::vector<uint8_t> b_;
};

// Writes the n low bytes of v, least significant first, over bytes the vector already holds; Be32
// below instead appends, most significant first, as PNG stores numbers.
void Le(std::vector<uint8_t>& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Be32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (24 - 8 * i)));
}

// A BMP with a 40-byte info header and `rowBytes` bytes after the headers.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, int bits, uint32_t compression, size_t rowBytes) {
  // 14-byte file header and 40-byte info header: pixel offset 54 at 10, header size at 14, width
  // at 18, height at 22, one plane at 26, bits at 28, compression at 30; every other field stays
  // zero. Rows pad to 4 bytes: 3 pixels at 24 bits are 9 bytes padded to 12, two rows 24, so 23 is
  // refused; 33 pixels at 1 bit are 5 bytes padded to 8, two rows 16.
  std::vector<uint8_t> b(54 + rowBytes, 0);
  b[0] = 'B', b[1] = 'M';
  Le(b, 10, 54, 4);
  Le(b, 14, 40, 4);
  Le(b, 18, uint32_t(w), 4);
  Le(b, 22, uint32_t(h), 4);
  Le(b, 26, 1, 2);
  Le(b, 28, uint32_t(bits), 2);
  Le(b, 30, compression, 4);
  return b;
}

TEST(ImageClaimsTest, BmpRowsMustFitInTheFile) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Verdict want;
  } cases[] = {
      {"24-bit rows padded to 4 bytes", Bmp(3, 2, 24, 0, 24), Verdict::Plausible},
      {"last row short by its padding", Bmp(3, 2, 24, 0, 23), Verdict::Refused},
      {"top-down rows", Bmp(3, -2, 24, 0, 24), Verdict::Plausible},
      {"1-bit rows", Bmp(33, 2, 1, 0, 16), Verdict::Plausible},
      {"bit fields count as plain rows", Bmp(4, 4, 32, 3, 63), Verdict::Refused},
      {"100000 x 100000 header alone", Bmp(100000, 100000, 24, 0, 0), Verdict::Refused},
      {"320 x 1073742024", Bmp(320, 1073742024, 24, 0, 64), Verdict::Refused},
      {"rows that overflow 32 bits", Bmp(33554752, 200, 24, 0, 64), Verdict::Refused},
      {"RLE may be far smaller than its image", Bmp(4000, 4000, 8, 1, 2), Verdict::Plausible},
      {"zero width", Bmp(0, 5, 24, 0, 64), Verdict::Refused},
      {"most negative height", Bmp(5, INT32_MIN, 24, 0, 64), Verdict::Refused},
      {"64 bits per pixel", Bmp(1, 1, 64, 0, 64), Verdict::Refused},
  };
  for (const auto& c : cases) {
    Bytes file(c.bytes);
    EXPECT_EQ(image_claims::check_file(file, true), c.want) << c.what;
  }
  // The pixel offset is moved far past the end of a file that otherwise holds its rows.
  auto offsetPastEnd = Bmp(2, 2, 24, 0, 16);
  Le(offsetPastEnd, 10, 0xFFFFFFF0u, 4);
  Bytes past(offsetPastEnd);
  EXPECT_EQ(image_claims::check_bmp(past), Verdict::Refused);
  // The 12-byte OS/2 header keeps width at 18, height at 20 and bits at 24, each 16 bits wide; 2
  // pixels at 24 bits are 6 bytes padded to 8, two rows 16, and the pixels start at 14 + 12 = 26.
  std::vector<uint8_t> core(14 + 12 + 16, 0);  // OS/2 header: 16-bit sides, two rows of 8 bytes
  core[0] = 'B', core[1] = 'M';
  Le(core, 10, 26, 4);
  Le(core, 14, 12, 4);
  Le(core, 18, 2, 2);
  Le(core, 20, 2, 2);
  Le(core, 24, 24, 2);
  Bytes os2(core);
  EXPECT_EQ(image_claims::check_bmp(os2), Verdict::Plausible);
  // Cut to 20 bytes, the file ends inside the OS/2 header, before its bit count.
  Bytes cut(std::vector<uint8_t>(core.begin(), core.begin() + 20));
  EXPECT_EQ(image_claims::check_bmp(cut), Verdict::Refused);
}

// Writes the length, the type and `present` zero bytes of data; the CRC follows only when present
// equals length, so a shorter `present` leaves the file ending inside the chunk.
void Chunk(std::vector<uint8_t>& b, const char* type, uint32_t length, size_t present) {
  Be32(b, length);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), present, 0);
  if (present == length) Be32(b, 0);  // CRC: not checked here
}

// IHDR is written as a 13-byte chunk with none of its data, so no CRC is added there; its 13 data
// bytes and a zero CRC follow by hand, 33 bytes in all.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(b, "IHDR", 13, 0);
  Be32(b, w);
  Be32(b, h);
  b.insert(b.end(), {depth, colour, 0, 0, 0});
  Be32(b, 0);
  return b;
}

TEST(ImageClaimsTest, PngChunksAndPixelsMustFitInTheFile) {
  // 64 x 64 RGBA with whole chunks and an IEND is expected to pass with the chunks walked.
  auto ok = Png(64, 64, 8, 6);
  Chunk(ok, "tEXt", 10, 10);
  Chunk(ok, "IDAT", 100, 100);
  Chunk(ok, "IEND", 0, 0);
  Bytes fine(ok);
  EXPECT_EQ(image_claims::check_file(fine, true), Verdict::Plausible);

  // An iCCP chunk claims 0x7FFFFFFF bytes but holds 40; the second reader is a fresh one over the
  // same bytes.
  auto huge = Png(64, 64, 8, 6);
  Chunk(huge, "iCCP", 0x7FFFFFFF, 40);
  Bytes hugeChunk(huge);
  EXPECT_EQ(image_claims::check_png(hugeChunk, true), Verdict::Refused);
  Bytes hugeHeaderOnly(huge);
  EXPECT_EQ(image_claims::check_png(hugeHeaderOnly, false), Verdict::Plausible) << "chunks are walked on request";

  // 100000 x 100000 RGB at 8 bits is 3e10 bytes of pixels, refused from the header alone without
  // walking chunks.
  auto wide = Png(100000, 100000, 8, 2);
  Chunk(wide, "IDAT", 20, 20);
  Chunk(wide, "IEND", 0, 0);
  Bytes claim(wide);
  EXPECT_EQ(image_claims::check_png(claim, false), Verdict::Refused) << "30 GB from a 70-byte file";

  // 1032:1 is deflate's best: a file of about 1/1000 of its pixels is still taken.
  auto dense = Png(4096, 4096, 8, 0);
  // 4096 rows of 4096 grey bytes plus one filter byte each make 16781312 bytes, and 16781312 /
  // 1032 is about 16261, so 17000 bytes of IDAT are enough.
  Chunk(dense, "IDAT", 17000, 17000);
  Chunk(dense, "IEND", 0, 0);
  Bytes packed(dense);
  EXPECT_EQ(image_claims::check_png(packed, true), Verdict::Plausible);

  auto noEnd = Png(8, 8, 8, 2);
  Chunk(noEnd, "IDAT", 30, 30);
  Bytes atChunkEnd(noEnd);
  EXPECT_EQ(image_claims::check_png(atChunkEnd, true), Verdict::Plausible) << "the codec judges a missing IEND";
  // Dropping the last 5 bytes removes the CRC and one data byte, so the file now ends inside IDAT.
  noEnd.erase(noEnd.end() - 5, noEnd.end());
  Bytes insideChunk(noEnd);
  EXPECT_EQ(image_claims::check_png(insideChunk, true), Verdict::Refused);

  // Colour type 5 is not one PNG defines, so the header alone is refused.
  auto badColour = Png(8, 8, 8, 5);
  Bytes colour(badColour);
  EXPECT_EQ(image_claims::check_png(colour, false), Verdict::Refused);
}

// 2000 chunks of 64 bytes, 76 bytes each on disk with their length, type and CRC, must be walked
// in fewer than 20 reads, far fewer than one read per chunk.
TEST(ImageClaimsTest, ManySmallChunksCostFewReads) {
  auto b = Png(256, 256, 8, 2);
  for (int i = 0; i < 2000; ++i) Chunk(b, "IDAT", 64, 64);
  Chunk(b, "IEND", 0, 0);
  Bytes file(b);
  EXPECT_EQ(image_claims::check_png(file, true), Verdict::Plausible);
  EXPECT_LT(file.reads, 20);
}

// GIF89a, a 2-colour global palette, then one image descriptor of w x h with `data` bytes of LZW
// data in one sub-block; `terminated` ends the blocks and the file properly.
std::vector<uint8_t> Gif(uint16_t w, uint16_t h, uint8_t data, bool terminated) {
  // A 4 x 4 logical screen whose flags byte 0x80 sets a global palette of 2 entries (6 bytes,
  // black then white); the image descriptor gives width and height least significant byte first,
  // no local palette, LZW minimum code size 2, then one sub-block of `data` bytes of 0x55. A
  // terminated file adds the block terminator 0 and the trailer 0x3B.
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  b.insert(b.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // graphic control extension
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 2});
  b.push_back(data);
  b.insert(b.end(), data, 0x55);
  if (terminated) b.insert(b.end(), {0, 0x3B});
  return b;
}

// With 20 bytes of data, 4096 x 55 = 225280 pixels are taken and 4096 x 56 = 229376 refused, which
// pins the limit between the two.
TEST(ImageClaimsTest, GifFramesMustFitTheirData) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Verdict want;
  } cases[] = {
      {"4 x 4 from 4 bytes", Gif(4, 4, 4, true), Verdict::Plausible},
      {"the most 20 bytes can hold", Gif(4096, 55, 20, true), Verdict::Plausible},
      {"one row more", Gif(4096, 56, 20, true), Verdict::Refused},
      {"11069 x 8943 from 20 bytes", Gif(11069, 8943, 20, true), Verdict::Refused},
      {"cut inside the frame: the codec judges", Gif(11069, 8943, 20, false), Verdict::Plausible},
  };
  for (const auto& c : cases) {
    Bytes file(c.bytes);
    EXPECT_EQ(image_claims::check_file(file, false), c.want) << c.what;
  }
}

// A JPEG head, a near miss on GIF, an empty file and a lone 'B' are all left to other checks as
// Other, with the chunks walked.
TEST(ImageClaimsTest, OtherFormatsAreNotJudged) {
  for (const std::vector<uint8_t>& b : {std::vector<uint8_t>{0xFF, 0xD8, 0xFF}, std::vector<uint8_t>{'G', 'I', 'X'},
                                        std::vector<uint8_t>{}, std::vector<uint8_t>{'B'}}) {
    Bytes file(b);
    EXPECT_EQ(image_claims::check_file(file, true), Verdict::Other);
  }
}

}  // namespace
