/*
 * Reads the process's peak working set and commit through GetProcessMemoryInfo; PeakWatch
 * subtracts the figures it read when it was built.
 */
#include "tests/support/peak_memory.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>

namespace testsupport {

MemoryPeaks ReadMemoryPeaks() {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  MemoryPeaks p;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c)) {
    p.workingSet = c.PeakWorkingSetSize;
    // The larger of peak and current commit, so growth still shows where the peak figure lags
    // behind the current one.
    p.committed = std::max<uint64_t>(c.PeakPagefileUsage, c.PagefileUsage);
  }
  return p;
}

uint64_t PeakWatch::Grown() const {
  const MemoryPeaks now = ReadMemoryPeaks();
  const uint64_t ws = now.workingSet > start_.workingSet ? now.workingSet - start_.workingSet : 0;
  const uint64_t cm = now.committed > start_.committed ? now.committed - start_.committed : 0;
  return std::max(ws, cm);
}

}  // namespace testsupport
