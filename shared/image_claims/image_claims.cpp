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
// A file with more chunks than this is refused rather than walked (8 KiB chunks of a 4 GiB file).
constexpr uint64_t kMaxPngChunks = uint64_t{1} << 19;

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
    if (n >= kMaxPngChunks || size - at < 12 || !window.read(at, chunk, 8)) return Verdict::Refused;
    const uint64_t length = be32(chunk);
    if (length > 0x7FFFFFFFu || length > size - at - 12) return Verdict::Refused;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return Verdict::Plausible;
    at += 12 + length;
  }
  // Cut at a chunk's end: nothing claimed lies past the end, so the codec decides.
  return Verdict::Plausible;
}

Verdict check_file(Reader& file, bool walkPngChunks) {
  uint8_t magic[2] = {};
  if (file.size() < 2 || !file.read(0, magic, 2)) return Verdict::Other;
  if (magic[0] == 'B' && magic[1] == 'M') return check_bmp(file);
  if (magic[0] == 0x89 && magic[1] == 'P') return check_png(file, walkPngChunks);
  return Verdict::Other;
}

}  // namespace image_claims
