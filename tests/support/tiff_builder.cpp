/*
 * Builds little-endian TIFF image file directories. Each typed setter packs its values into bytes,
 * and Add keeps one entry per tag in ascending tag order. Size gives the byte count Serialize will
 * produce, so a caller can lay out offsets first. Serialize writes the entry table with values of
 * four bytes or less inline, and puts larger ones after the next-directory offset, each padded to
 * an even length.
 */
#include "tests/support/tiff_builder.h"

#include <algorithm>

namespace testsupport {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutU16At(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

IfdBuilder& IfdBuilder::Add(uint16_t tag, uint16_t type, std::vector<uint8_t> data) {
  // Bytes per value by TIFF type (1 byte, 2 ASCII, 3 short, 4 long, 5 and 10 rationals); count is
  // bytes over unit, so three shorts give 6 / 2 = 3.
  static constexpr uint32_t kUnit[] = {0, 1, 1, 2, 4, 8, 0, 0, 0, 0, 8};
  const uint32_t count = uint32_t(data.size() / kUnit[type]);
  // A tag added again replaces its earlier entry, and the sort keeps tags ascending as TIFF
  // requires.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.tag == tag; }),
                 entries_.end());
  entries_.push_back({tag, type, count, std::move(data)});
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  return *this;
}

IfdBuilder& IfdBuilder::Bytes(uint16_t tag, const std::vector<uint8_t>& v) {
  return Add(tag, kByte, v);
}

IfdBuilder& IfdBuilder::Ascii(uint16_t tag, const std::string& s) {
  std::vector<uint8_t> d(s.begin(), s.end());
  // ASCII values end with a zero byte, which the count includes.
  d.push_back(0);
  return Add(tag, kAscii, std::move(d));
}

IfdBuilder& IfdBuilder::Shorts(uint16_t tag, const std::vector<uint16_t>& v) {
  std::vector<uint8_t> d;
  for (uint16_t x : v) PutU16(d, x);
  return Add(tag, kShort, std::move(d));
}

IfdBuilder& IfdBuilder::Longs(uint16_t tag, const std::vector<uint32_t>& v) {
  std::vector<uint8_t> d;
  for (uint32_t x : v) PutU32(d, x);
  return Add(tag, kLong, std::move(d));
}

IfdBuilder& IfdBuilder::Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& v) {
  std::vector<uint8_t> d;
  for (auto [n, den] : v) {
    PutU32(d, n);
    PutU32(d, den);
  }
  return Add(tag, kRational, std::move(d));
}

IfdBuilder& IfdBuilder::SRationals(uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& v) {
  std::vector<uint8_t> d;
  for (auto [n, den] : v) {
    PutU32(d, uint32_t(n));
    PutU32(d, uint32_t(den));
  }
  return Add(tag, kSRational, std::move(d));
}

size_t IfdBuilder::Size() const {
  size_t size = 2 + 12 * entries_.size() + 4;
  for (const Entry& e : entries_)
    if (e.data.size() > 4) size += (e.data.size() + 1) & ~size_t(1);
  return size;
}

std::vector<uint8_t> IfdBuilder::Serialize(uint32_t base, uint32_t next) const {
  std::vector<uint8_t> out, extra;
  // Out-of-line data starts right after the count (2), the 12-byte entries and the next offset
  // (4): 3 entries at base 8 put it at 8 + 2 + 36 + 4 = 50.
  const uint32_t extraBase = base + uint32_t(2 + 12 * entries_.size() + 4);
  PutU16(out, uint16_t(entries_.size()));
  for (const Entry& e : entries_) {
    PutU16(out, e.tag);
    PutU16(out, e.type);
    PutU32(out, e.count);
    if (e.data.size() <= 4) {
      std::vector<uint8_t> inl = e.data;
      inl.resize(4, 0);
      out.insert(out.end(), inl.begin(), inl.end());
    } else {
      PutU32(out, extraBase + uint32_t(extra.size()));
      extra.insert(extra.end(), e.data.begin(), e.data.end());
      if (extra.size() & 1) extra.push_back(0);
    }
  }
  PutU32(out, next);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace testsupport
