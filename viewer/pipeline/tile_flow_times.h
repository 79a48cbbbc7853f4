// Where the tiled display's time goes between a batch of tile requests and the last of its tiles
// in the view: when the batch was queued, when the workers picked its tiles up and finished them,
// when the UI thread took them and how long their uploads took. Kept always: a few clock reads per
// tile and nothing written anywhere, so the benchmark (and a debugger) can read it from a normal
// build. The controller owns one and fills it on the UI thread; the worker times travel in the
// results. No Windows.
#pragma once

#include <algorithm>
#include <chrono>

// Milliseconds on the monotonic clock; comparable across threads.
inline double tile_clock_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TileFlowTimes {
  double requestedMs = 0;  // the batch was queued
  int requested = 0;       // tiles in the batch (and in later batches while it was in flight)
  int taken = 0;           // results the UI thread took since
  double firstStartMs = 0, lastStartMs = 0;  // workers picked a tile up
  double lastDoneMs = 0;                     // a worker finished its last tile
  double readMsSum = 0, readMsMax = 0;       // time inside the readers
  double takeLagMsSum = 0, takeLagMsMax = 0;  // from a worker's end to the UI thread taking it
  double lastTakenMs = 0;
  double uploadMsSum = 0;  // handing tiles to the view and the cache
  int ticks = 0;           // poll ticks that took at least one tile

  // A new batch: starts afresh when nothing of an earlier one is still out.
  void beginBatch(double now, int count, bool earlierInFlight) {
    if (!earlierInFlight) *this = TileFlowTimes{now};
    requested += count;
  }
  void tookResult(double startedMs, double doneMs, double takenMs) {
    if (taken == 0 || startedMs < firstStartMs) firstStartMs = startedMs;
    lastStartMs = std::max(lastStartMs, startedMs);
    lastDoneMs = std::max(lastDoneMs, doneMs);
    readMsSum += doneMs - startedMs;
    readMsMax = std::max(readMsMax, doneMs - startedMs);
    takeLagMsSum += takenMs - doneMs;
    takeLagMsMax = std::max(takeLagMsMax, takenMs - doneMs);
    lastTakenMs = std::max(lastTakenMs, takenMs);
    ++taken;
  }
};
