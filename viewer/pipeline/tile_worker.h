// The pool of tile worker threads of the tiled display. The UI thread (the large-image
// controller) queues requests, each a tile and the rectangle of the full image it covers; a free
// worker reads that rectangle scaled to the tile's size through its own region reader, into a
// block from the owner's TileBlockPool, and leaves the pixels in a result list that the UI thread
// empties on a timer.
//
// Threads: start, stop, enqueue, clearRequests, popResult and hasResults run on the UI thread;
// run() on the workers. queueMutex_ and resultMutex_ are never held together, and no lock is held
// while a worker reads. No Windows: a worker's reader comes from the factory the owner sets
// (the controller sets tile_open_region_reader); without one every request fails.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/pipeline/tile_block_pool.h"
#include "viewer/pipeline/tile_flow_times.h"
#include "viewer/pipeline/tile_pyramid.h"

// What a worker reads tiles with; one per worker thread, used by that thread only.
class TileRegionReader {
 public:
  virtual ~TileRegionReader() = default;
  // BGRA pixels of the full-image rectangle (x, y, w, h) scaled to outW x outH, written into
  // `dst` (`capacity` bytes, rows packed at the delivered width). *gotW and *gotH start at
  // outW x outH and receive the size delivered. false when nothing was read or it would not fit.
  virtual bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                          int* gotH) = 0;
};

// Makes a worker's reader for a path; may return null (every request then fails).
using TileReaderFactory = std::function<std::unique_ptr<TileRegionReader>(const std::wstring& path)>;

class TileWorker {
 public:
  struct Request {
    TileKey key;
    int32_t x = 0, y = 0, width = 0, height = 0;  // source rectangle, full-image pixels
    int32_t outWidth = 0, outHeight = 0;          // the tile's size in level pixels
    double queuedMs = 0;                          // set by enqueue (tile_clock_ms)
  };
  struct Result {
    TileKey key;
    uint8_t* pixels = nullptr;  // malloc block; whoever takes the result owns it
    int32_t width = 0, height = 0;
    bool failed = false;
    double queuedMs = 0, startedMs = 0, doneMs = 0;  // the request's way through the pool
  };

  TileWorker();
  ~TileWorker();
  TileWorker(const TileWorker&) = delete;
  TileWorker& operator=(const TileWorker&) = delete;

  // Set before start; each worker thread calls it once for its own reader.
  void setReaderFactory(TileReaderFactory factory) { factory_ = std::move(factory); }
  // Where the workers take their blocks and where dropped results go (borrowed: the owner keeps it
  // alive while the pool runs). Set before start; without one every read gets a new block.
  void setBlockPool(TileBlockPool* pool) { blocks_ = pool; }

  // Starts `count` threads reading `path`; nothing while they run.
  void start(const std::wstring& path, int count);
  // Joins every worker (each finishes its read first), drops queued requests and frees finished
  // results. Blocks the caller for as long as the slowest read in progress.
  void stop();
  void enqueue(const Request& request);
  // Drops every queued request; their keys go to `dropped` when given. Reads in progress go on.
  void clearRequests(std::vector<TileKey>* dropped = nullptr);
  // The oldest finished result. Requests are queued in the order they are wanted (the tiles under
  // the view first), so the UI thread takes them in that order too.
  bool popResult(Result* out);
  bool hasResults();
  bool running() const { return running_.load(); }
  size_t queuedRequests();

 private:
  void run(std::wstring path);

  std::vector<std::thread> threads_;
  std::atomic<bool> running_{false};
  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Request> queue_;  // guarded by queueMutex_
  std::mutex resultMutex_;
  std::deque<Result> results_;  // guarded by resultMutex_; holds the pixel blocks
  TileReaderFactory factory_;
  TileBlockPool* blocks_ = nullptr;
};

// The pool's default reader: the in-memory full image when one is registered for the path
// (tile_memory_source), else the file's own talvo-decoder decoder. Defined in tile_region_reader.cpp.
std::unique_ptr<TileRegionReader> tile_open_region_reader(const std::wstring& path);
