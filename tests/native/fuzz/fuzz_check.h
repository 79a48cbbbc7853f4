// What every libFuzzer target here shares: stopping on a broken promise of the code under test,
// beside the sanitizers' own faults.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzzcheck
