#include "viewer/pipeline/tile_worker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "viewer/pipeline/source_region.h"
#include "viewer/pipeline/tile_block_pool.h"

bool tile_cut_from_copy(const TileReducedCopy& copy, int x, int y, int w, int h, int outW, int outH, uint8_t* dst) {
  if (!copy.usable() || !dst || w < 1 || h < 1 || outW < 1 || outH < 1) return false;
  const double sx = double(copy.width) / copy.fullWidth, sy = double(copy.height) / copy.fullHeight;
  // Sharper than the copy: the file has to be read. (The levels' sizes round, hence the margin.)
  if (double(outW) > double(w) * sx * 1.001 + 0.5 || double(outH) > double(h) * sy * 1.001 + 0.5) return false;
  // To the nearest copy pixel: a level of the copy's own size then cuts its tiles 1:1.
  const long cx0 = std::lround(x * sx), cy0 = std::lround(y * sy);
  const long cx1 = std::max(cx0 + 1, std::lround((double(x) + w) * sx));
  const long cy1 = std::max(cy0 + 1, std::lround((double(y) + h) * sy));
  return extract_region_bgra_into(copy.pixels.get(), copy.width, copy.height, int(cx0), int(cy0), int(cx1 - cx0),
                                  int(cy1 - cy0), outW, outH, dst);
}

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
  crew_->slots.reset(new Crew::Slot[count > 0 ? count : 1]);
  crew_->slotCount = count;
  crew_->running.store(true);
  for (int i = 0; i < count; ++i) {
    crew_->alive.fetch_add(1);
    // Held from before the thread exists: a delete in the moment between its start and its first
    // step waits for it.
    threads_.emplace_back(&TileWorker::run, crew_, i, factory_, path, reduced_, FileHold(path));
  }
}

int TileWorker::Crew::cancelLocked(const std::function<bool(const TileKey&)>& unwanted) {
  int n = 0;
  for (int i = 0; i < slotCount; ++i) {
    Slot& s = slots[i];
    if (!s.busy || (unwanted && !unwanted(s.key))) continue;
    __atomic_store_n(&s.cancel, 1, __ATOMIC_SEQ_CST);
    ++n;
  }
  return n;
}

void TileWorker::Crew::cancelAllLocked() {
  for (int i = 0; i < slotCount; ++i) __atomic_store_n(&slots[i].cancel, 1, __ATOMIC_SEQ_CST);
}

int TileWorker::cancelReads(const std::function<bool(const TileKey&)>& unwanted) {
  if (!crew_ || !unwanted) return 0;
  std::lock_guard<std::mutex> lock(crew_->queueMutex);
  return crew_->cancelLocked(unwanted);
}

int TileWorker::readsInProgress() {
  if (!crew_) return 0;
  std::lock_guard<std::mutex> lock(crew_->queueMutex);
  int n = 0;
  for (int i = 0; i < crew_->slotCount; ++i) n += crew_->slots[i].busy ? 1 : 0;
  return n;
}

void TileWorker::release(const std::shared_ptr<Crew>& crew) {
  {
    // Under the lock, so a worker between its check and its wait cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(crew->queueMutex);
    crew->running.store(false);
    crew->queue.clear();
    // Idle workers' too: one that has not made its reader yet sees it and opens nothing.
    crew->cancelAllLocked();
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

void TileWorker::run(std::shared_ptr<Crew> crew, int slot, TileReaderFactory factory, std::wstring path,
                     TileReducedCopy reduced, FileHold hold) {
  Crew::Slot& mine = crew->slots[slot];
  file_reader_started(FileReader::TileWorker, path, &mine.cancel);
  std::unique_ptr<TileRegionReader> reader;
  // A pool let go before this first step: the reader (which may open the file) is never made.
  if (factory && crew->running.load() && __atomic_load_n(&mine.cancel, __ATOMIC_SEQ_CST) == 0) reader = factory(path);
  if (reader) reader->setCancel(&mine.cancel);
  for (;;) {
    if (!crew->running.load()) break;
    Request req;
    {
      std::unique_lock<std::mutex> lock(crew->queueMutex);
      mine.busy = false;
      crew->queueReady.wait(lock, [&] { return !crew->queue.empty() || !crew->running.load(); });
      if (!crew->running.load()) break;
      if (crew->queue.empty()) continue;
      req = crew->queue.front();
      crew->queue.pop_front();
      mine.key = req.key;
      mine.busy = true;
      __atomic_store_n(&mine.cancel, 0, __ATOMIC_SEQ_CST);
    }
    const double started = tile_clock_ms();
    int gotW = req.outWidth;
    int gotH = req.outHeight;
    uint8_t* pixels = nullptr;
    if (req.width > 0 && req.height > 0 && req.outWidth > 0 && req.outHeight > 0) {
      // A tile's worth comes from the pool; a larger output (never asked by the controller) gets
      // a block of its own size.
      const uint64_t bytes = uint64_t(req.outWidth) * uint64_t(req.outHeight) * 4;
      const size_t capacity = bytes <= TileBlockPool::kBlockBytes ? TileBlockPool::kBlockBytes : size_t(bytes);
      uint8_t* block = crew->takeBlock(size_t(bytes));
      bool ok = false;
      if (block && tile_cut_from_copy(reduced, req.x, req.y, req.width, req.height, req.outWidth, req.outHeight,
                                      block)) {
        ok = true;
      } else if (block && reader) {
        ok = reader->readRegion(req.x, req.y, req.width, req.height, req.outWidth, req.outHeight, block, capacity,
                                &gotW, &gotH) &&
             gotW >= 1 && gotH >= 1 && uint64_t(gotW) * uint64_t(gotH) * 4 <= capacity;
      }
      // A stopped read may still have returned pixels; its tile is no longer wanted.
      if (__atomic_load_n(&mine.cancel, __ATOMIC_SEQ_CST) != 0) ok = false;
      if (ok)
        pixels = block;
      else
        crew->giveBlock(block);
    }
    Result r;
    r.key = req.key;
    r.serial = req.serial;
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
  hold.release();
  reduced = TileReducedCopy{};
  crew->alive.fetch_sub(1);
}
