/*
 * Builds whole TIFF files for tests: each page's pixel pattern is cut into strips or tiles, each
 * segment is optionally LZW coded, and the page is described in an IfdBuilder with zero
 * placeholders for the segment offsets. WriteTiff then lays the pages out in two passes. The first
 * sums segment and directory sizes to plan where each directory will stand, and the second writes
 * the bytes and fills in the real offsets, so both passes must pad and order things identically.
 */
#include "tests/support/tiff_writer.h"

#include <algorithm>
#include <unordered_map>

#include "tests/support/tiff_builder.h"

namespace testsupport {
namespace {

constexpr uint16_t kClear = 256, kEnd = 257, kFirstFree = 258;
// The table restarts before its next code would need a tenth bit.
constexpr uint16_t kRestartAt = 510;

class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  // bits_ only keeps the fewer than 8 bits left over from earlier codes, so shifting in 9 more
  // stays well inside 32 bits; after two codes, 18 bits came in, two bytes went out and 2 bits
  // remain.
  void Put(uint16_t code) {  // 9 bits, most significant first
    bits_ = (bits_ << 9) | code;
    count_ += 9;
    while (count_ >= 8) {
      out_.push_back(uint8_t(bits_ >> (count_ - 8)));
      count_ -= 8;
    }
    bits_ &= (1u << count_) - 1;
  }
  void Flush() {
    // The last partial byte is left-aligned and padded with zero bits.
    if (count_ > 0) out_.push_back(uint8_t(bits_ << (8 - count_)));
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// One page's size and layout.
struct PageShape {
  int width, height;
  int tileSide;  // 0: strips
  bool reduced;
};

PageShape ShapeOf(const TiffLayout& l, int page) {
  PageShape s{l.width, l.height, l.tileSide, false};
  if (!l.reducedPages || page == 0) return s;
  // Each halving rounds up: 320 x 200 becomes 160 x 100 on page 1 and 80 x 50 on page 2, and a
  // width of 5 becomes 3.
  for (int i = 0; i < page; ++i) s.width = (s.width + 1) / 2, s.height = (s.height + 1) / 2;
  s.tileSide = l.reducedTileSide >= 0 ? l.reducedTileSide : l.tileSide;
  s.reduced = true;
  return s;
}

// One segment's RGB bytes: rows [y0, y0 + rows) and columns [x0, x0 + cols) of the page, what
// lies outside the image (the right and bottom tiles' padding) black.
std::vector<uint8_t> SegmentPixels(const PageShape& shape, int page, int x0, int y0, int cols, int rows) {
  std::vector<uint8_t> px;
  px.reserve(size_t(cols) * rows * 3);
  for (int y = y0; y < y0 + rows; ++y)
    for (int x = x0; x < x0 + cols; ++x) {
      const bool inside = x < shape.width && y < shape.height;
      // The uint8_t cast wraps modulo 256, so the per-page offsets shift the pattern rather than
      // saturate it.
      px.push_back(inside ? uint8_t(x * 255 / shape.width + page * 60) : 0);
      px.push_back(inside ? uint8_t(y * 255 / shape.height) : 0);
      px.push_back(inside ? uint8_t((x + y) / 4 + page * 90) : 0);
    }
  return px;
}

struct Page {
  std::vector<std::vector<uint8_t>> segments;
  IfdBuilder ifd;
  bool tiled = false;
};

Page MakePage(const TiffLayout& l, int page) {
  Page p;
  const PageShape shape = ShapeOf(l, page);
  p.tiled = shape.tileSide > 0;
  // Strips span the full width, so the x loop runs once. Tiles pad the right and bottom edges to
  // whole tiles, while the last strip is cut short: 200 rows in 16-row strips end with an 8-row
  // strip.
  const int segW = p.tiled ? shape.tileSide : shape.width, segH = p.tiled ? shape.tileSide : l.rowsPerStrip;
  for (int y = 0; y < shape.height; y += segH)
    for (int x = 0; x < shape.width; x += segW) {
      const int rows = p.tiled ? segH : std::min(segH, shape.height - y);
      const auto px = SegmentPixels(shape, page, x, y, segW, rows);
      p.segments.push_back(l.lzw ? LzwEncode(px) : px);
    }
  // Offsets are only known once WriteTiff places the segments; zeros of the same count let Size()
  // be planned now.
  std::vector<uint32_t> counts, placeholder(p.segments.size(), 0);
  for (const auto& s : p.segments) counts.push_back(uint32_t(s.size()));
  // Tag 254 value 1 marks a reduced-resolution image; 259 is compression (5 LZW, 1 none), 262
  // value 2 is RGB, 277 gives three samples and 284 value 1 is chunky order.
  if (shape.reduced) p.ifd.Longs(254, {1});
  p.ifd.Longs(256, {uint32_t(shape.width)}).Longs(257, {uint32_t(shape.height)}).Shorts(258, {8, 8, 8})
      .Shorts(259, {uint16_t(l.lzw ? 5 : 1)}).Shorts(262, {2}).Shorts(277, {3}).Shorts(284, {1});
  if (p.tiled) {
    p.ifd.Longs(322, {uint32_t(shape.tileSide)}).Longs(323, {uint32_t(shape.tileSide)}).Longs(324, placeholder)
        .Longs(325, counts);
  } else {
    p.ifd.Longs(273, placeholder).Longs(278, {uint32_t(l.rowsPerStrip)}).Longs(279, counts);
  }
  return p;
}

}  // namespace

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  CodeWriter codes(out);
  std::unordered_map<uint32_t, uint16_t> table;  // (prefix code << 8 | byte) -> code
  uint16_t next = kFirstFree;
  codes.Put(kClear);
  // Empty input still gives a decodable stream: Clear then End, 18 bits in three bytes.
  if (bytes.empty()) {
    codes.Put(kEnd);
    codes.Flush();
    return out;
  }
  uint16_t prefix = bytes[0];
  for (size_t i = 1; i < bytes.size(); ++i) {
    const uint32_t key = (uint32_t(prefix) << 8) | bytes[i];
    const auto found = table.find(key);
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    codes.Put(prefix);
    table.emplace(key, next++);
    // The Clear follows the code just emitted, and the next prefix restarts from the current byte,
    // as a decoder resetting its table on Clear expects.
    if (next == kRestartAt) {
      codes.Put(kClear);
      table.clear();
      next = kFirstFree;
    }
    prefix = bytes[i];
  }
  // The pending prefix always holds at least the last byte here, since the input is not empty.
  codes.Put(prefix);
  codes.Put(kEnd);
  codes.Flush();
  return out;
}

std::vector<uint8_t> WriteTiff(const TiffLayout& layout) {
  std::vector<Page> pages;
  for (int i = 0; i < layout.pages; ++i) pages.push_back(MakePage(layout, i));
  // Each page: its segments, then its directory at an even offset.
  std::vector<uint32_t> ifdAt;
  uint32_t at = 8;
  for (const Page& p : pages) {
    for (const auto& s : p.segments) at += uint32_t(s.size());
    // Each directory starts on an even offset; the writing pass pads its output the same way, so
    // the planned offsets match the written bytes.
    at += at & 1;
    ifdAt.push_back(at);
    at += uint32_t(p.ifd.Size());
  }
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  // With no pages, the header's first-directory offset is 0.
  PutU32(out, ifdAt.empty() ? 0 : ifdAt[0]);
  for (size_t i = 0; i < pages.size(); ++i) {
    Page& p = pages[i];
    std::vector<uint32_t> offsets;
    for (const auto& s : p.segments) {
      offsets.push_back(uint32_t(out.size()));
      out.insert(out.end(), s.begin(), s.end());
    }
    if (out.size() & 1) out.push_back(0);
    p.ifd.Longs(p.tiled ? 324 : 273, offsets);  // same size as the placeholder
    const auto ifd = p.ifd.Serialize(ifdAt[i], i + 1 < pages.size() ? ifdAt[i + 1] : 0);
    out.insert(out.end(), ifd.begin(), ifd.end());
  }
  return out;
}

}  // namespace testsupport
