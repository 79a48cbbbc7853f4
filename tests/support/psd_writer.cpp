/*
 * Serialises a PsdDoc into a whole PSD or PSB file in memory: a big-endian header, an optional ICC
 * profile resource, a layer section holding only a layer count, then the composite. Each channel's
 * rows are cut out of the interleaved samples and written either as raw planes or
 * PackBits-compressed, with a table of row byte counts ahead of the packed rows.
 */
#include "tests/support/psd_writer.h"

#include <cstddef>

namespace testsupport {
namespace {

void be16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& o, uint32_t v) {
  be16(o, v >> 16);
  be16(o, v & 0xFFFF);
}
void be64(std::vector<uint8_t>& o, uint64_t v) {
  be32(o, uint32_t(v >> 32));
  be32(o, uint32_t(v));
}

// PackBits with literal and repeat runs, as Photoshop writes them.
std::vector<uint8_t> pack_bits(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    // Three or more equal bytes become a repeat: the header is 1 - run, so a run of 5 gives -4
    // (0xFC), then the byte once; the cap of 128 keeps the header at -127 or above.
    if (run >= 3) {
      out.push_back(uint8_t(int8_t(1 - int(run))));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < row.size() && lit < 128) {
      // A literal stops just before three equal bytes so they can be packed as a repeat; a pair of
      // equal bytes stays inside the literal.
      if (i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]) break;
      ++lit;
    }
    // The header lit - 1 says lit bytes follow, from 0 for one byte to 127 for 128.
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + lit));
    i += lit;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> WritePsd(const PsdDoc& s) {
  // Any mode other than 1 and 4 is given three colour channels.
  const int colour = s.mode == 1 ? 1 : s.mode == 4 ? 4 : 3;
  const int channels = colour + (s.alpha ? 1 : 0);
  std::vector<uint8_t> o;
  o.insert(o.end(), {'8', 'B', 'P', 'S'});
  be16(o, s.psb ? 2 : 1);
  o.insert(o.end(), 6, 0);
  be16(o, uint32_t(channels));
  be32(o, uint32_t(s.height));
  be32(o, uint32_t(s.width));
  be16(o, uint32_t(s.depth));
  be16(o, uint32_t(s.mode));
  be32(o, 0);  // colour mode data

  std::vector<uint8_t> resources;
  if (!s.icc.empty()) {
    resources.insert(resources.end(), {'8', 'B', 'I', 'M'});
    be16(resources, 1039);
    be16(resources, 0);  // empty name, padded
    be32(resources, uint32_t(s.icc.size()));
    resources.insert(resources.end(), s.icc.begin(), s.icc.end());
    if (s.icc.size() & 1) resources.push_back(0);
  }
  be32(o, uint32_t(resources.size()));
  o.insert(o.end(), resources.begin(), resources.end());

  // Layer and mask section: only a layer count, negative when the composite has transparency.
  std::vector<uint8_t> layers;
  if (s.psb) be64(layers, 4); else be32(layers, 4);
  be16(layers, s.alpha ? uint16_t(int16_t(-1)) : 0);
  be16(layers, 0);
  if (s.psb) be64(o, layers.size()); else be32(o, uint32_t(layers.size()));
  o.insert(o.end(), layers.begin(), layers.end());

  be16(o, s.rle ? 1 : 0);
  // bps is 2 for depth 16, else 1; 16-bit samples go high byte first.
  const size_t bps = size_t(s.depth / 8);
  auto row_of = [&](int c, int y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < s.width; ++x) {
      const uint16_t v = s.samples[(size_t(y) * s.width + x) * channels + c];
      if (bps == 2) row.push_back(uint8_t(v >> 8));
      row.push_back(uint8_t(v));
    }
    return row;
  };
  if (!s.rle) {
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < s.height; ++y) {
        auto row = row_of(c, y);
        o.insert(o.end(), row.begin(), row.end());
      }
  } else {
    std::vector<std::vector<uint8_t>> packed;
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < s.height; ++y) packed.push_back(pack_bits(row_of(c, y)));
    // All byte counts come first, one per row in channel-major order (2 bytes each, 4 in PSB),
    // then the packed rows in the same order.
    for (const auto& p : packed) {
      if (s.psb) be32(o, uint32_t(p.size())); else be16(o, uint32_t(p.size()));
    }
    for (const auto& p : packed) o.insert(o.end(), p.begin(), p.end());
  }
  return o;
}

}  // namespace testsupport
