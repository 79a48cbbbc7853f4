// The tile worker pool with a stand-in region reader: order, delivered sizes, failures, requests
// dropped for a newer viewport, results of a closed image discarded, shutdown during a read, reads
// into recycled blocks.
#include "viewer/pipeline/tile_worker.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include "shared/win/unique_handle.h"
#else
#include <dirent.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Shared by all readers of one pool: a gate the test opens, a log of reads and their outcomes.
struct ReaderScript {
  std::mutex m;
  std::condition_variable cv;
  bool gateOpen = true;
  int reading = 0;  // reads waiting at the gate
  int opened = 0;   // readers made
  int gone = 0;     // readers destroyed (their worker thread ended)
  std::vector<TileKey> readOrder;
  int deliverW = -1, deliverH = -1;  // >= 0: report this size instead of the requested one
  std::map<const uint8_t*, int> blocks;  // reads into each block
  bool fail = false;

  void setGate(bool open) {
    std::lock_guard<std::mutex> l(m);
    gateOpen = open;
    cv.notify_all();
  }
  bool waitReading(int n) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, 60s, [&] { return reading >= n; });
  }
};

class StandInReader : public TileRegionReader {
 public:
  explicit StandInReader(ReaderScript* s) : s_(s) {}
  ~StandInReader() override {
    std::lock_guard<std::mutex> l(s_->m);
    ++s_->gone;
    s_->cv.notify_all();
  }
  bool readRegion(int x, int y, int, int, int, int, uint8_t* dst, size_t capacity, int* gotW, int* gotH) override {
    std::unique_lock<std::mutex> l(s_->m);
    ++s_->reading;
    s_->cv.notify_all();
    s_->cv.wait(l, [&] { return s_->gateOpen; });
    --s_->reading;
    // The request's source x names the tile in these tests.
    s_->readOrder.push_back({0, x, y});
    ++s_->blocks[dst];
    if (s_->fail) return false;
    if (s_->deliverW >= 0) {
      *gotW = s_->deliverW;
      *gotH = s_->deliverH;
    }
    const size_t bytes = static_cast<size_t>(*gotW) * *gotH * 4;
    if (bytes > capacity) return false;
    std::memset(dst, 0x7f, bytes);
    return true;
  }

 private:
  ReaderScript* s_;
};

TileReaderFactory factory_for(ReaderScript* s) {
  return [s](const std::wstring&) -> std::unique_ptr<TileRegionReader> {
    std::lock_guard<std::mutex> l(s->m);
    ++s->opened;
    return std::make_unique<StandInReader>(s);
  };
}

TileWorker::Request request(int n, int out = 512) { return {{0, n, 0}, n, 0, 1024, 1024, out, out}; }

// Collects `n` results (waiting up to 60 s); their pixels are freed.
std::vector<TileWorker::Result> collect(TileWorker& pool, size_t n, TileBlockPool* blocks = nullptr) {
  std::vector<TileWorker::Result> got;
  auto until = std::chrono::steady_clock::now() + 60s;
  while (got.size() < n && std::chrono::steady_clock::now() < until) {
    TileWorker::Result r;
    if (pool.popResult(&r)) {
      if (blocks)
        blocks->give(r.pixels);
      else
        std::free(r.pixels);
      r.pixels = nullptr;
      got.push_back(r);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  return got;
}

TEST(TileWorker, OneWorkerReadsAndHandsOutFirstInFirstOut) {
  // The controller queues the tiles under the view first: they are read and taken first.
  ReaderScript s;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  s.setGate(false);
  pool.start(L"a.tif", 1);
  for (int i = 0; i < 4; ++i) pool.enqueue(request(i));
  ASSERT_TRUE(s.waitReading(1));
  s.setGate(true);
  // All four read before the first is taken.
  auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard<std::mutex> l(s.m);
      if (s.readOrder.size() == 4) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  auto got = collect(pool, 4);
  ASSERT_EQ(got.size(), 4u);
  pool.stop();
  ASSERT_EQ(s.readOrder.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.readOrder[i].tx, i);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i].key.tx, i);
  for (const auto& r : got) {
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 512);
  }
}

TEST(TileWorker, ResultsCarryTheDeliveredSizeAndFailures) {
  struct Case {
    int deliverW, deliverH;
    bool fail;
    bool wantFailed;
    int wantW, wantH;
  };
  const Case cases[] = {
      {-1, -1, false, false, 200, 100},  // as requested
      {190, 95, false, false, 190, 95},  // the decoder delivered less
      {-1, -1, true, true, 0, 0},        // read failed
      {0, 95, false, true, 0, 0},        // pixels of an empty size count as a failure
  };
  for (const auto& c : cases) {
    ReaderScript s;
    s.deliverW = c.deliverW;
    s.deliverH = c.deliverH;
    s.fail = c.fail;
    TileWorker pool;
    pool.setReaderFactory(factory_for(&s));
    pool.start(L"a.tif", 2);
    pool.enqueue({{2, 1, 1}, 0, 0, 400, 200, 200, 100});
    auto got = collect(pool, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, (TileKey{2, 1, 1}));
    EXPECT_EQ(got[0].failed, c.wantFailed);
    EXPECT_EQ(got[0].width, c.wantW);
    EXPECT_EQ(got[0].height, c.wantH);
  }
}

TEST(TileWorker, WithoutAReaderEveryRequestFails) {
  TileWorker pool;
  pool.setReaderFactory([](const std::wstring&) { return std::unique_ptr<TileRegionReader>(); });
  pool.start(L"missing.tif", 5);
  for (int i = 0; i < 3; ++i) pool.enqueue(request(i));
  auto got = collect(pool, 3);
  ASSERT_EQ(got.size(), 3u);
  for (const auto& r : got) EXPECT_TRUE(r.failed);
}

TEST(TileWorker, StartTwiceStartsOnePool) {
  ReaderScript s;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  pool.start(L"a.tif", 5);
  pool.start(L"b.tif", 5);
  pool.enqueue(request(0));
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  pool.stop();
  EXPECT_EQ(s.opened, 5);
}

TEST(TileWorker, ClearedRequestsAreDroppedButReadsInProgressDeliver) {
  // A newer viewport clears the queue: the two reads at the gate still arrive, the rest never.
  ReaderScript s;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  s.setGate(false);
  pool.start(L"a.tif", 2);
  for (int i = 0; i < 10; ++i) pool.enqueue(request(i));
  ASSERT_TRUE(s.waitReading(2));
  std::vector<TileKey> dropped;
  pool.clearRequests(&dropped);
  EXPECT_EQ(pool.queuedRequests(), 0u);
  // The controller forgets exactly these, the ones never started.
  ASSERT_EQ(dropped.size(), 8u);
  for (size_t i = 0; i < dropped.size(); ++i) EXPECT_EQ(dropped[i].tx, int(i) + 2);
  pool.enqueue(request(50));  // the new viewport's tile
  s.setGate(true);
  auto got = collect(pool, 3);
  ASSERT_EQ(got.size(), 3u);
  std::this_thread::sleep_for(50ms);  // a while for a dropped request's result, which may not come
  EXPECT_FALSE(pool.hasResults());
  pool.stop();
  std::vector<int> read;
  for (auto& k : s.readOrder) read.push_back(k.tx);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<int>{0, 1, 50}));
}

TEST(TileWorker, StopDuringAReadWaitsForItAndDiscardsEverything) {
  // Closing the image: the read in progress ends, queued requests and finished results go (their
  // pixels freed; the sanitizer build reports a leak otherwise), and a new start begins empty.
  ReaderScript s;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  pool.start(L"a.tif", 1);
  pool.enqueue(request(0));
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  pool.enqueue(request(1));  // finished, never collected
  auto until = std::chrono::steady_clock::now() + 60s;
  while (!pool.hasResults() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(pool.hasResults());
  s.setGate(false);
  for (int i = 2; i < 8; ++i) pool.enqueue(request(i));
  ASSERT_TRUE(s.waitReading(1));
  std::thread opener([&] {
    // Not a wait for anything: the gate opens a little after stop() has begun (were it late on a
    // busy machine, stop would meet the read just ended, and the checks hold alike).
    std::this_thread::sleep_for(30ms);
    s.setGate(true);
  });
  pool.stop();  // returns only after the read at the gate has finished
  opener.join();
  EXPECT_FALSE(pool.running());
  EXPECT_FALSE(pool.hasResults());
  EXPECT_EQ(pool.queuedRequests(), 0u);
  EXPECT_EQ(s.readOrder.size(), 3u);

  pool.start(L"b.tif", 2);
  std::this_thread::sleep_for(30ms);  // a while for an old result to turn up, which none may
  EXPECT_FALSE(pool.hasResults());
  pool.enqueue(request(9));
  auto got = collect(pool, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key.tx, 9);
}

TEST(TileWorker, AbandonLetsTheWorkersGoWithoutWaitingForTheirReads) {
  // Leaving a picture whose reads take long: abandon returns while a read is still at the gate,
  // the pool starts anew at once, and the abandoned read ends later on its own thread with its
  // block freed there (the sanitizer build reports a leak otherwise) and nothing of it delivered.
  ReaderScript s;
  TileBlockPool blocks(4);
  {
    TileWorker pool;
    pool.setReaderFactory(factory_for(&s));
    pool.setBlockPool(&blocks);
    pool.start(L"a.tif", 2);
    s.setGate(false);
    pool.enqueue(request(0));
    pool.enqueue(request(1));
    pool.enqueue(request(2));
    ASSERT_TRUE(s.waitReading(2));
    pool.abandon();
    EXPECT_FALSE(pool.running());
    EXPECT_FALSE(pool.hasResults());
    EXPECT_EQ(pool.queuedRequests(), 0u);

    pool.start(L"b.tif", 1);
    pool.enqueue(request(9));
    {
      std::unique_lock<std::mutex> l(s.m);
      ASSERT_TRUE(s.cv.wait_for(l, 60s, [&] { return s.reading == 3; }));
    }
    s.setGate(true);
    auto got = collect(pool, 1, &blocks);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key.tx, 9);
    EXPECT_FALSE(pool.hasResults());
  }
  // The abandoned workers end by themselves; the script outlives them.
  std::unique_lock<std::mutex> l(s.m);
  EXPECT_TRUE(s.cv.wait_for(l, 60s, [&] { return s.gone == s.opened; }));
  EXPECT_EQ(s.opened, 3);
  // Only the two reads in progress ran; the queued third was dropped.
  EXPECT_EQ(s.readOrder.size(), 3u);
}

TEST(TileWorker, ReadsGoIntoThePoolsBlocksAndDroppedResultsGoBack) {
  ReaderScript s;
  TileBlockPool blocks(8);
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  pool.setBlockPool(&blocks);
  pool.start(L"a.tif", 1);
  pool.enqueue(request(0));
  auto got = collect(pool, 1, &blocks);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(blocks.idle(), 1u);
  // The next read goes into the block given back; a failed one gives its block back at once.
  pool.enqueue(request(1));
  ASSERT_EQ(collect(pool, 1, &blocks).size(), 1u);
  s.fail = true;
  pool.enqueue(request(2));
  ASSERT_EQ(collect(pool, 1, &blocks).size(), 1u);
  EXPECT_EQ(blocks.idle(), 1u);
  {
    std::lock_guard<std::mutex> l(s.m);
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks.begin()->second, 3);
  }
  // Results never taken go back when the pool stops.
  s.fail = false;
  pool.enqueue(request(3));
  pool.enqueue(request(4));
  auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard<std::mutex> l(s.m);
      if (s.readOrder.size() == 5) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // The last read's hand-over, which the pool does not show: a moment for it, not a wait, since
  // stop() gives back the block of a read it meets still in progress as well.
  std::this_thread::sleep_for(20ms);
  pool.stop();
  EXPECT_EQ(blocks.idle(), 2u);
}

// The threads of this process (Toolhelp counts them as the system sees them; /proc natively).
int thread_count() {
#ifdef _WIN32
  const DWORD self = GetCurrentProcessId();
  const win::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snap) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int n = 0;
  for (BOOL more = Thread32First(snap.get(), &entry); more; more = Thread32Next(snap.get(), &entry))
    n += entry.th32OwnerProcessID == self;
  return n;
#else
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir)) n += e->d_name[0] != '.';
  closedir(dir);
  return n;
#endif
}

TEST(TileWorker, StopWithoutStartAndDestructionWhileIdleAreHarmless) {
  const int threadsBefore = thread_count();
  ASSERT_GT(threadsBefore, 0);
  TileWorker idle;
  idle.stop();
  EXPECT_FALSE(idle.running());
  EXPECT_FALSE(idle.hasResults());
  EXPECT_EQ(idle.queuedRequests(), 0u);

  ReaderScript s;
  auto pool = std::make_unique<TileWorker>();
  pool->setReaderFactory(factory_for(&s));
  pool->start(L"a.tif", 5);
  EXPECT_TRUE(pool->running());
  pool->enqueue(request(0));
  pool.reset();  // destructor stops and joins
  // Every worker is gone, none of them in the middle of a read.
  EXPECT_EQ(thread_count(), threadsBefore);
  std::lock_guard<std::mutex> l(s.m);
  EXPECT_EQ(s.reading, 0);
}

}  // namespace
