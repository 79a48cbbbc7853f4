#include "viewer/pipeline/tile_worker.h"

#include <cstdlib>

#include "viewer/pipeline/tile_block_pool.h"

TileWorker::TileWorker() = default;

TileWorker::~TileWorker() {
  stop();
  reap(true);
}

void TileWorker::reap(bool wait) {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (!wait && it->crew->alive.load() > 0) {
      ++it;
      continue;
    }
    for (auto& t : it->threads) t.join();
    it = retired_.erase(it);
  }
}

uint8_t* TileWorker::Crew::takeBlock(size_t bytes) {
  if (bytes <= TileBlockPool::kBlockBytes) {
    std::lock_guard<std::mutex> lock(blocksMutex);
    if (blocks) return blocks->take();
    bytes = TileBlockPool::kBlockBytes;
  }
  return static_cast<uint8_t*>(std::malloc(bytes));
}

void TileWorker::Crew::giveBlock(uint8_t* block) {
  if (!block) return;
  std::lock_guard<std::mutex> lock(blocksMutex);
  if (blocks)
    blocks->give(block);
  else
    std::free(block);  // the pool's blocks are malloc blocks too
}

void TileWorker::start(const std::wstring& path, int count) {
  if (running()) return;
  reap(false);
  crew_ = std::make_shared<Crew>();
  crew_->blocks = blocks_;
  crew_->running.store(true);
  for (int i = 0; i < count; ++i) {
    crew_->alive.fetch_add(1);
    threads_.emplace_back(&TileWorker::run, crew_, factory_, path);
  }
}

void TileWorker::release(const std::shared_ptr<Crew>& crew) {
  {
    // Under the lock, so a worker between its check and its wait cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(crew->queueMutex);
    crew->running.store(false);
    crew->queue.clear();
  }
  crew->queueReady.notify_all();
  std::deque<Result> results;
  {
    std::lock_guard<std::mutex> lock(crew->resultMutex);
    results.swap(crew->results);
  }
  for (auto& r : results) crew->giveBlock(r.pixels);
}

void TileWorker::stop() {
  if (!crew_) return;
  std::shared_ptr<Crew> crew = std::move(crew_);
  release(crew);
  for (auto& t : threads_) t.join();
  threads_.clear();
  // What the reads in progress delivered meanwhile.
  release(crew);
}

void TileWorker::abandon() {
  if (!crew_) return;
  std::shared_ptr<Crew> crew = std::move(crew_);
  release(crew);
  {
    // A read still going ends on a thread that no longer gives its block back here.
    std::lock_guard<std::mutex> lock(crew->blocksMutex);
    crew->blocks = nullptr;
  }
  retired_.push_back({std::move(crew), std::move(threads_)});
  threads_.clear();
  reap(false);
}

void TileWorker::enqueue(const Request& request) {
  if (!crew_) return;
  {
    std::lock_guard<std::mutex> lock(crew_->queueMutex);
    crew_->queue.push_back(request);
    crew_->queue.back().queuedMs = tile_clock_ms();
  }
  crew_->queueReady.notify_one();
}

void TileWorker::clearRequests(std::vector<TileKey>* dropped) {
  if (!crew_) return;
  std::lock_guard<std::mutex> lock(crew_->queueMutex);
  if (dropped)
    for (const Request& r : crew_->queue) dropped->push_back(r.key);
  crew_->queue.clear();
}

size_t TileWorker::queuedRequests() {
  if (!crew_) return 0;
  std::lock_guard<std::mutex> lock(crew_->queueMutex);
  return crew_->queue.size();
}

bool TileWorker::popResult(Result* out) {
  if (!crew_) return false;
  std::lock_guard<std::mutex> lock(crew_->resultMutex);
  if (crew_->results.empty()) return false;
  *out = crew_->results.front();
  crew_->results.pop_front();
  return true;
}

bool TileWorker::hasResults() {
  if (!crew_) return false;
  std::lock_guard<std::mutex> lock(crew_->resultMutex);
  return !crew_->results.empty();
}

void TileWorker::run(std::shared_ptr<Crew> crew, TileReaderFactory factory, std::wstring path) {
  std::unique_ptr<TileRegionReader> reader = factory ? factory(path) : nullptr;
  for (;;) {
    if (!crew->running.load()) break;
    Request req;
    {
      std::unique_lock<std::mutex> lock(crew->queueMutex);
      crew->queueReady.wait(lock, [&] { return !crew->queue.empty() || !crew->running.load(); });
      if (!crew->running.load()) break;
      if (crew->queue.empty()) continue;
      req = crew->queue.front();
      crew->queue.pop_front();
    }
    const double started = tile_clock_ms();
    int gotW = req.outWidth;
    int gotH = req.outHeight;
    uint8_t* pixels = nullptr;
    if (reader && req.width > 0 && req.height > 0 && req.outWidth > 0 && req.outHeight > 0) {
      // A tile's worth comes from the pool; a larger output (never asked by the controller) gets
      // a block of its own size.
      const uint64_t bytes = uint64_t(req.outWidth) * uint64_t(req.outHeight) * 4;
      const size_t capacity = bytes <= TileBlockPool::kBlockBytes ? TileBlockPool::kBlockBytes : size_t(bytes);
      uint8_t* block = crew->takeBlock(size_t(bytes));
      const bool ok = block &&
                      reader->readRegion(req.x, req.y, req.width, req.height, req.outWidth, req.outHeight, block,
                                         capacity, &gotW, &gotH) &&
                      gotW >= 1 && gotH >= 1 && uint64_t(gotW) * uint64_t(gotH) * 4 <= capacity;
      if (ok)
        pixels = block;
      else
        crew->giveBlock(block);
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
    {
      std::lock_guard<std::mutex> lock(crew->resultMutex);
      // A pool that let go takes no more results: the block goes back (or is freed) here.
      if (crew->running.load()) {
        crew->results.push_back(r);
        continue;
      }
    }
    crew->giveBlock(r.pixels);
  }
  reader.reset();  // the decoder closes with its reader, on this thread
  crew->alive.fetch_sub(1);
}
