#include "tests/support/gif_writer.h"

#include <algorithm>

namespace testsupport {

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

// Packs variable-width codes least significant bit first, as GIF's LZW stream wants them.
class BitWriter {
 public:
  void Put(unsigned code, unsigned bits) {
    acc_ |= uint32_t(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes_.push_back(uint8_t(acc_ & 0xFF));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(uint8_t(acc_ & 0xFF));
    acc_ = 0;
    count_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t acc_ = 0;
  unsigned count_ = 0;
};

// A valid LZW stream that never uses the dictionary: every pixel is sent as its literal code,
// and a clear code goes out before the decoder's growing table would widen the codes, so all
// codes keep minCodeSize + 1 bits.
std::vector<uint8_t> LzwLiterals(const std::vector<uint8_t>& indices, unsigned minCodeSize) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1, bits = minCodeSize + 1;
  // Each code after the first one following a clear adds a table entry; the width grows when
  // the table reaches 1 << bits. One entry of margin covers decoders that grow a code early.
  const size_t run = std::max<size_t>(1, (size_t(1) << bits) - clear - 3);
  BitWriter writer;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % run == 0) writer.Put(clear, bits);
    writer.Put(indices[i], bits);
  }
  if (indices.empty()) writer.Put(clear, bits);
  writer.Put(end, bits);
  return writer.Finish();
}

void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
  }
  out.push_back(0);
}

unsigned PaletteBits(size_t colors) {
  unsigned bits = 1;
  while ((size_t(1) << bits) < colors && bits < 8) ++bits;
  return bits;
}

void PutControlExtension(std::vector<uint8_t>& out, const GifFrame& f) {
  out.insert(out.end(), {0x21, 0xF9, 0x04});
  out.push_back(uint8_t(((f.disposal & 7) << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
  PutU16(out, f.delayCs);
  out.push_back(uint8_t(f.transparentIndex >= 0 ? f.transparentIndex : 0));
  out.push_back(0);
}

void PutFrame(std::vector<uint8_t>& out, const GifFrame& f, unsigned paletteBits) {
  if (f.controlExtension) PutControlExtension(out, f);
  out.push_back(0x2C);
  PutU16(out, f.left);
  PutU16(out, f.top);
  PutU16(out, f.width);
  PutU16(out, f.height);
  out.push_back(0);  // no local palette, not interlaced
  const unsigned minCodeSize = std::max(2u, paletteBits);
  out.push_back(uint8_t(minCodeSize));
  PutSubBlocks(out, LzwLiterals(f.indices, minCodeSize));
}

}  // namespace

std::vector<uint8_t> WriteGif(const GifImage& image) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutU16(out, image.screenWidth);
  PutU16(out, image.screenHeight);
  const unsigned bits = PaletteBits(image.palette.size());
  out.push_back(uint8_t(0x80 | (7 << 4) | (bits - 1)));  // global palette, 8-bit colour resolution
  out.push_back(0);                                       // background index
  out.push_back(0);                                       // no aspect ratio
  for (size_t i = 0; i < (size_t(1) << bits); ++i) {
    const GifColor c = i < image.palette.size() ? image.palette[i] : GifColor{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  for (const GifFrame& f : image.frames) PutFrame(out, f, bits);
  out.push_back(0x3B);
  return out;
}

GifFrame SolidGifFrame(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index) {
  GifFrame f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.indices.assign(size_t(width) * height, index);
  return f;
}

GifImage SolidFramesGif(uint16_t w, uint16_t h, const std::vector<uint8_t>& indices, uint16_t delayCs) {
  GifImage gif;
  gif.screenWidth = w;
  gif.screenHeight = h;
  gif.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (uint8_t index : indices) {
    GifFrame f = SolidGifFrame(0, 0, w, h, index);
    f.delayCs = delayCs;
    gif.frames.push_back(f);
  }
  return gif;
}

}  // namespace testsupport
