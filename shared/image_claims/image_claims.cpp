#include "shared/image_claims/image_claims.h"

#include <algorithm>
#include <cstring>

namespace image_claims {
namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Sides beyond this are refused by every reader the checks guard (BMP's own limit is 2^31).
constexpr uint64_t kMaxSide = uint64_t{1} << 31;
// The best ratio deflate can reach, with room for zlib's framing and PNG's chunk overhead.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1 << 16;
// A PNG with more chunks than this is refused rather than walked (8 KiB chunks of a 4 GiB file);
// a GIF walk stops there.
constexpr uint64_t kMaxBlocks = uint64_t{1} << 19;

enum BmpCompression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5,
                                 kAlphaBitfields = 6 };

// Chunk headers read through a window of the file, so walking the small chunks most encoders
// write costs one read per window rather than one per chunk.
class Window {
 public:
  explicit Window(Reader& file) : file_(file) {}
  bool read(uint64_t offset, uint8_t* dst, size_t n) {
    if (offset < start_ || offset + n > start_ + filled_) {
      const uint64_t left = file_.size() - std::min(offset, file_.size());
      filled_ = size_t(std::min<uint64_t>(sizeof buffer_, left));
      start_ = offset;
      if (filled_ < n || !file_.read(offset, buffer_, filled_)) {
        filled_ = 0;
        return false;
      }
    }
    std::memcpy(dst, buffer_ + (offset - start_), n);
    return true;
  }

 private:
  Reader& file_;
  uint64_t start_ = 0;
  size_t filled_ = 0;
  uint8_t buffer_[1 << 14];
};

}  // namespace

Verdict check_bmp(Reader& file) {
  // File header (14 bytes), then an info header of 12 (OS/2 1.x), 16 to 64 (OS/2 2.x), 40, 52,
  // 56, 108 or 124 bytes.
  uint8_t h[14 + 40] = {};
  const uint64_t size = file.size();
  if (size < 14 + 12 || !file.read(0, h, 14 + 12)) return Verdict::Refused;
  if (h[0] != 'B' || h[1] != 'M') return Verdict::Other;
  const uint32_t pixelOffset = le32(h + 10);
  const uint32_t infoSize = le32(h + 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRgb;
  if (infoSize == 12) {
    width = le16(h + 18);
    height = int16_t(le16(h + 20));
    bits = le16(h + 24);
  } else {
    if (infoSize < 16 || infoSize > 4096 || size < 14 + 40 || !file.read(0, h, sizeof h)) return Verdict::Refused;
    width = int32_t(le32(h + 18));
    height = int32_t(le32(h + 22));
    bits = le16(h + 28);
    if (infoSize >= 20) compression = le32(h + 30);
  }
  if (height < 0) height = -height;  // top-down rows
  if (width < 1 || height < 1 || uint64_t(width) > kMaxSide || uint64_t(height) > kMaxSide) return Verdict::Refused;
  if (bits == 0 && compression != kJpeg && compression != kPng) return Verdict::Refused;
  if (bits > 32) return Verdict::Refused;
  if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields) return Verdict::Plausible;
  // Rows are padded to 4 bytes.
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  const uint64_t rows = stride * uint64_t(height);
  if (pixelOffset > size || rows > size - pixelOffset) return Verdict::Refused;
  return Verdict::Plausible;
}

Verdict check_png(Reader& file, bool walkChunks) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t head[8 + 8 + 13] = {};
  const uint64_t size = file.size();
  if (size < 8 || !file.read(0, head, 8)) return Verdict::Refused;
  if (std::memcmp(head, kSignature, 8) != 0) return Verdict::Other;
  if (size < sizeof head || !file.read(0, head, sizeof head)) return Verdict::Refused;
  if (be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return Verdict::Refused;
  const uint64_t width = be32(head + 16), height = be32(head + 20);
  const uint32_t depth = head[24], colour = head[25];
  uint32_t channels = 0;
  switch (colour) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return Verdict::Refused;
  }
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || depth < 1 || depth > 16)
    return Verdict::Refused;
  // The filtered rows without their filter bytes: what the compressed data must inflate to.
  const uint64_t rowBytes = (width * channels * depth + 7) / 8;
  if (rowBytes > (kDeflateRatio * size + kDeflateSlack) / height) return Verdict::Refused;
  if (!walkChunks) return Verdict::Plausible;

  // Every chunk must end inside the file; the walk stops at IEND.
  Window window(file);
  uint64_t at = 8;
  for (uint64_t n = 0; at < size; ++n) {
    uint8_t chunk[8];
    if (n >= kMaxBlocks || size - at < 12 || !window.read(at, chunk, 8)) return Verdict::Refused;
    const uint64_t length = be32(chunk);
    if (length > 0x7FFFFFFFu || length > size - at - 12) return Verdict::Refused;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return Verdict::Plausible;
    at += 12 + length;
  }
  // Cut at a chunk's end: nothing claimed lies past the end, so the codec decides.
  return Verdict::Plausible;
}

Verdict check_gif(Reader& file) {
  uint8_t h[13] = {};
  const uint64_t size = file.size();
  if (size < 6 || !file.read(0, h, 6)) return Verdict::Other;
  if (std::memcmp(h, "GIF87a", 6) != 0 && std::memcmp(h, "GIF89a", 6) != 0) return Verdict::Other;
  if (size < sizeof h || !file.read(0, h, sizeof h)) return Verdict::Refused;
  Window window(file);
  uint64_t at = 13 + ((h[10] & 0x80) ? 3u << ((h[10] & 7) + 1) : 0);
  // Sub-blocks from `at` to their terminator: false when the file ends first.
  auto skip_blocks = [&](uint64_t* bytes) {
    for (uint8_t n = 0;; at += 1 + n) {
      if (at >= size || !window.read(at, &n, 1)) return false;
      if (n == 0) {
        ++at;
        return true;
      }
      *bytes += n;
    }
  };
  for (uint64_t blocks = 0; at < size && blocks < kMaxBlocks; ++blocks) {
    uint8_t kind = 0;
    if (!window.read(at, &kind, 1)) return Verdict::Plausible;
    if (kind == 0x3B) return Verdict::Plausible;  // trailer
    if (kind == 0x21) {                           // extension: label, then sub-blocks
      at += 2;
      uint64_t ignored = 0;
      if (!skip_blocks(&ignored)) return Verdict::Plausible;
      continue;
    }
    if (kind != 0x2C) return Verdict::Plausible;  // the codec judges what follows
    uint8_t d[10] = {};
    if (!window.read(at, d, sizeof d)) return Verdict::Plausible;
    const uint64_t pixels = uint64_t(le16(d + 5)) * le16(d + 7);
    at += sizeof d + ((d[9] & 0x80) ? 3u << ((d[9] & 7) + 1) : 0) + 1;  // local palette, LZW code size
    uint64_t data = 0;
    if (!skip_blocks(&data)) return Verdict::Plausible;
    if (pixels > (data * 8 / 3 + 2) * 4096) return Verdict::Refused;
  }
  return Verdict::Plausible;
}

Verdict check_file(Reader& file, bool walkPngChunks) {
  uint8_t magic[2] = {};
  if (file.size() < 2 || !file.read(0, magic, 2)) return Verdict::Other;
  if (magic[0] == 'B' && magic[1] == 'M') return check_bmp(file);
  if (magic[0] == 0x89 && magic[1] == 'P') return check_png(file, walkPngChunks);
  if (magic[0] == 'G' && magic[1] == 'I') return check_gif(file);
  return Verdict::Other;
}

}  // namespace image_claims
