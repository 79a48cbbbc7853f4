// Peak memory of the test process, for bounding what bad input may cost. Windows keeps a peak
// of the working set and of committed memory; Wine reports the first from Linux's high-water
// mark of resident memory and its "peak" commit is only the current figure, so both are read and
// the larger growth counts. A peak never falls: a check measures how far a step raised it above
// the peak before the step, which names the first step that went over a bound even when later
// ones are masked by it.
#pragma once

#include <cstdint>

namespace testsupport {

struct MemoryPeaks {
  uint64_t workingSet = 0;  // bytes
  uint64_t committed = 0;   // bytes
};

MemoryPeaks ReadMemoryPeaks();

// Watches one step: Grown() is the most either peak rose since construction.
class PeakWatch {
 public:
  PeakWatch() : start_(ReadMemoryPeaks()) {}
  uint64_t Grown() const;
  uint64_t GrownMiB() const { return Grown() >> 20; }

 private:
  MemoryPeaks start_;
};

}  // namespace testsupport
