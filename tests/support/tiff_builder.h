// Little-endian TIFF writing for test fixtures: IFDs built entry by entry and laid out at a
// given file offset, so tests can write DNGs and EXIF blocks of exactly the shape they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum TiffType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

class IfdBuilder {
 public:
  IfdBuilder& Bytes(uint16_t tag, const std::vector<uint8_t>& v);
  IfdBuilder& Ascii(uint16_t tag, const std::string& s);
  IfdBuilder& Shorts(uint16_t tag, const std::vector<uint16_t>& v);
  IfdBuilder& Longs(uint16_t tag, const std::vector<uint32_t>& v);
  IfdBuilder& Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& v);
  IfdBuilder& SRationals(uint16_t tag, const std::vector<std::pair<int32_t, int32_t>>& v);

  // Bytes the IFD takes once serialised (entries, next-IFD link, out-of-line values); it
  // depends only on the entries' sizes, so offsets can be planned before values are final.
  size_t Size() const;
  // The IFD as it must stand at file offset `base`, followed by the link `next` (0: last).
  std::vector<uint8_t> Serialize(uint32_t base, uint32_t next = 0) const;

 private:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data;
  };
  IfdBuilder& Add(uint16_t tag, uint16_t type, std::vector<uint8_t> data);
  std::vector<Entry> entries_;
};

void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutU16At(std::vector<uint8_t>& out, size_t at, uint16_t v);
void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v);

}  // namespace testsupport
