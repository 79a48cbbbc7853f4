#include "viewer/pipeline/tile_worker.h"

#include <cstdlib>

#include "viewer/pipeline/tile_block_pool.h"

namespace {

void release(TileBlockPool* pool, uint8_t* block) {
  if (pool)
    pool->give(block);
  else
    std::free(block);
}

}  // namespace

TileWorker::TileWorker() = default;

TileWorker::~TileWorker() { stop(); }

void TileWorker::start(const std::wstring& path, int count) {
  if (running_.load()) return;
  running_.store(true);
  for (int i = 0; i < count; ++i) threads_.emplace_back(&TileWorker::run, this, path);
}

void TileWorker::stop() {
  if (!running_.load()) return;
  {
    // Under the lock, so a worker between its check and its wait cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(queueMutex_);
    running_.store(false);
  }
  queueReady_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
  }
  std::lock_guard<std::mutex> lock(resultMutex_);
  for (auto& r : results_) release(blocks_, r.pixels);
  results_.clear();
}

void TileWorker::enqueue(const Request& request) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(request);
    queue_.back().queuedMs = tile_clock_ms();
  }
  queueReady_.notify_one();
}

void TileWorker::clearRequests(std::vector<TileKey>* dropped) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (dropped)
    for (const Request& r : queue_) dropped->push_back(r.key);
  queue_.clear();
}

size_t TileWorker::queuedRequests() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

bool TileWorker::popResult(Result* out) {
  std::lock_guard<std::mutex> lock(resultMutex_);
  if (results_.empty()) return false;
  *out = results_.front();
  results_.pop_front();
  return true;
}

bool TileWorker::hasResults() {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return !results_.empty();
}

void TileWorker::run(std::wstring path) {
  std::unique_ptr<TileRegionReader> reader = factory_ ? factory_(path) : nullptr;
  for (;;) {
    if (!running_.load()) break;
    Request req;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueReady_.wait(lock, [this] { return !queue_.empty() || !running_.load(); });
      if (!running_.load()) break;
      if (queue_.empty()) continue;
      req = queue_.front();
      queue_.pop_front();
    }
    const double started = tile_clock_ms();
    int gotW = req.outWidth;
    int gotH = req.outHeight;
    uint8_t* pixels = nullptr;
    if (reader && req.width > 0 && req.height > 0 && req.outWidth > 0 && req.outHeight > 0) {
      // A tile's worth comes from the pool; a larger output (never asked by the controller) gets
      // a block of its own size.
      const uint64_t bytes = uint64_t(req.outWidth) * uint64_t(req.outHeight) * 4;
      const bool pooled = bytes <= TileBlockPool::kBlockBytes;
      const size_t capacity = pooled ? TileBlockPool::kBlockBytes : size_t(bytes);
      uint8_t* block = pooled && blocks_ ? blocks_->take() : static_cast<uint8_t*>(std::malloc(capacity));
      const bool ok = block &&
                      reader->readRegion(req.x, req.y, req.width, req.height, req.outWidth, req.outHeight, block,
                                         capacity, &gotW, &gotH) &&
                      gotW >= 1 && gotH >= 1 && uint64_t(gotW) * uint64_t(gotH) * 4 <= capacity;
      if (ok)
        pixels = block;
      else
        release(blocks_, block);
    }
    Result r;
    r.key = req.key;
    r.queuedMs = req.queuedMs;
    r.startedMs = started;
    r.doneMs = tile_clock_ms();
    if (pixels) {
      r.pixels = pixels;
      r.width = gotW;
      r.height = gotH;
    } else {
      r.failed = true;
    }
    std::lock_guard<std::mutex> lock(resultMutex_);
    results_.push_back(r);
  }
  reader.reset();  // the decoder closes with its reader, on this thread
}
