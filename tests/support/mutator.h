// Deterministic mutations of seed files for robustness runs: byte flips, cuts, inserted blocks
// and header fields set to extremes. A mutant is named by (run seed, index): the same pair gives
// the same bytes, so a mutant that fails is made again from the two numbers a run prints.
// Windows-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Mutant {
  std::vector<uint8_t> bytes;
  std::string what;  // the mutation, for messages ("cut at 118", "u32be 0xffffffff at 16")
};

Mutant Mutate(const std::vector<uint8_t>& seed, uint64_t runSeed, uint64_t index);

}  // namespace testsupport
