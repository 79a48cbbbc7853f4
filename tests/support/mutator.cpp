/*
 * Mutate seeds a splitmix64 generator from the run seed and index, picks one of four mutations,
 * and applies it to a copy of the seed bytes, recording a description. Every random choice comes
 * from that one generator in a fixed order, so the same pair always yields the same mutant.
 * Changing the order of draws would change every mutant a run reports.
 */
#include "tests/support/mutator.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Below(0) returns 0 rather than dividing by zero, which Cut and Position rely on for empty
  // input.
  size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }

 private:
  uint64_t state_;
};

std::string Describe(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Headers hold sizes, counts and offsets near the start; most mutations aim there.
size_t Position(Random& r, size_t size) {
  if (size == 0) return 0;
  // Half the time the position falls within the first 96 bytes; otherwise it can be anywhere.
  return r.Below(2) ? r.Below(std::min<size_t>(size, 96)) : r.Below(size);
}

void FlipBytes(Random& r, Mutant& m) {
  const size_t n = 1 + r.Below(8);
  // XOR with a value from 1 to 255 changes each byte it hits; an empty file is left as it is.
  for (size_t i = 0; i < n && !m.bytes.empty(); ++i) m.bytes[Position(r, m.bytes.size())] ^= uint8_t(1 + r.Below(255));
  m.what = Describe("%llu bytes flipped", n);
}

void Cut(Random& r, Mutant& m) {
  // Cuts to a length below the current size, so a non-empty file always loses at least one byte.
  const size_t at = r.Below(m.bytes.size());
  m.bytes.resize(at);
  m.what = Describe("cut at %llu", at);
}

void InsertBlock(Random& r, Mutant& m) {
  // Passing size + 1 lets the block go at the very end, as an append.
  const size_t at = Position(r, m.bytes.size() + 1);
  const size_t n = size_t(1) << r.Below(13);  // 1 to 4096 bytes
  std::vector<uint8_t> block(n);
  const bool repeated = r.Below(2) != 0;
  const uint8_t fill = uint8_t(r.Next());
  for (uint8_t& b : block) b = repeated ? fill : uint8_t(r.Next());
  m.bytes.insert(m.bytes.begin() + std::ptrdiff_t(std::min(at, m.bytes.size())), block.begin(), block.end());
  m.what = Describe("%llu bytes inserted at %llu", n, at);
}

void HeaderExtreme(Random& r, Mutant& m) {
  static const uint32_t kValues[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x40000000,
                                     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x40000001, 0x00FFFFFF};
  const uint32_t v = kValues[r.Below(sizeof kValues / sizeof kValues[0])];
  const size_t width = r.Below(2) ? 4 : 2;
  const bool bigEndian = r.Below(2) != 0;
  if (m.bytes.size() < width) return;
  // Stays within the first 64 bytes: for a 100-byte file and width 4, at runs from 0 to 60, so the
  // last byte written is at 63. A file shorter than the width is left unchanged with an empty
  // description.
  const size_t at = r.Below(std::min<size_t>(m.bytes.size(), 64) - width + 1);
  for (size_t i = 0; i < width; ++i) {
    const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
    m.bytes[at + i] = uint8_t(v >> shift);
  }
  m.what = Describe(width == 4 ? (bigEndian ? "u32be 0x%llx at %llu" : "u32le 0x%llx at %llu")
                               : (bigEndian ? "u16be 0x%llx at %llu" : "u16le 0x%llx at %llu"),
                    width == 4 ? v : (v & 0xFFFF), at);
}

}  // namespace

Mutant Mutate(const std::vector<uint8_t>& seed, uint64_t runSeed, uint64_t index) {
  Random r(runSeed * 0x100000001B3ull + index);
  Mutant m{seed, {}};
  // Below(5) maps 0, 1 and 2 to one mutation each, and 3 and 4 to HeaderExtreme.
  switch (r.Below(5)) {
    case 0: FlipBytes(r, m); break;
    case 1: Cut(r, m); break;
    case 2: InsertBlock(r, m); break;
    default: HeaderExtreme(r, m); break;  // the mutation that found the crashes: twice as often
  }
  return m;
}

}  // namespace testsupport
