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
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "viewer/pipeline/file_holds.h"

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
  bool honourCancel = false;  // a read at the closed gate gives up once its worker stops it
  int stopped = 0;            // reads that gave up so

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
  void setCancel(const int* cancel) override { cancel_ = cancel; }
  bool readRegion(int x, int y, int, int, int, int, uint8_t* dst, size_t capacity, int* gotW, int* gotH) override {
    std::unique_lock<std::mutex> l(s_->m);
    ++s_->reading;
    s_->cv.notify_all();
    // The worker raises its flag without a word to this script: looked at every millisecond.
    while (!s_->cv.wait_for(l, 1ms, [&] { return s_->gateOpen || stopped(); })) {
    }
    --s_->reading;
    if (!s_->gateOpen && stopped()) {
      ++s_->stopped;
      s_->cv.notify_all();
      return false;
    }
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
  bool stopped() const { return s_->honourCancel && cancel_ && __atomic_load_n(cancel_, __ATOMIC_SEQ_CST) != 0; }

  ReaderScript* s_;
  const int* cancel_ = nullptr;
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
    pool.enqueue({{2, 1, 1}, 0, 0, 400, 200, 200, 100, 77});
    auto got = collect(pool, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, (TileKey{2, 1, 1}));
    EXPECT_EQ(got[0].serial, 77u) << "a result names the request it answers";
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
  // Each running worker makes its reader at its first step (one stopped before then makes none):
  // five of them, and none of a second pool.
  const auto until = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    {
      std::lock_guard<std::mutex> l(s.m);
      if (s.opened >= 5 || std::chrono::steady_clock::now() > until) break;
    }
    std::this_thread::sleep_for(1ms);
  }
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

// Workers held at their first step (the start hook) until the test lets them on.
std::atomic<int> g_workers_at_start{0};
std::atomic<bool> g_workers_go{false};
void hold_workers_at_start(FileReader reader, const std::wstring&, const int*) {
  if (reader != FileReader::TileWorker) return;
  ++g_workers_at_start;
  const auto until = std::chrono::steady_clock::now() + 45s;
  while (!g_workers_go.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
}

// Every worker holds the file from the moment start returns, before its thread has taken a step:
// a delete then always waits for it. Let go before its first step, a worker never makes its reader
// (which opens the file), and its hold goes as it ends.
TEST(TileWorker, WorkersHoldTheFileFromTheirStartAndOpenNothingOnceLetGo) {
  ReaderScript s;
  g_workers_at_start = 0;
  g_workers_go = false;
  set_file_reader_start_hook(&hold_workers_at_start);
  struct Restore {
    ~Restore() {
      g_workers_go = true;
      set_file_reader_start_hook(nullptr);
    }
  } restore;
  const std::wstring path = L"C:\\Pictures\\Held.tif";
  {
    TileWorker pool;
    pool.setReaderFactory(factory_for(&s));
    pool.start(path, 3);
    EXPECT_EQ(file_hold_count(L"c:/pictures/HELD.TIF"), 3);
    auto until = std::chrono::steady_clock::now() + 60s;
    while (g_workers_at_start.load() < 3 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(g_workers_at_start.load(), 3);
    pool.abandon();
    EXPECT_EQ(file_hold_count(path), 3) << "let go, the workers still hold the file until they end";
    g_workers_go = true;
    until = std::chrono::steady_clock::now() + 60s;
    while (file_hold_count(path) > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(file_hold_count(path), 0);
  }
  EXPECT_EQ(s.opened, 0) << "a worker let go before its first step made its reader";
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

TEST(TileWorker, ReadsOfTilesNoLongerWantedAreStoppedAndEndAsFailures) {
  // A level switch stops the reads of the old level's tiles (a coarse one may take seconds), and
  // only those: the new level's read goes on and delivers.
  ReaderScript s;
  s.honourCancel = true;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  s.setGate(false);
  pool.start(L"a.tif", 2);
  pool.enqueue({{4, 0, 0}, 0, 0, 8192, 8192, 512, 512});
  pool.enqueue({{2, 1, 0}, 2048, 0, 2048, 2048, 512, 512});
  ASSERT_TRUE(s.waitReading(2));
  EXPECT_EQ(pool.readsInProgress(), 2);
  EXPECT_EQ(pool.cancelReads([](const TileKey& k) { return k.level != 2; }), 1);
  auto stoppedOne = collect(pool, 1);
  ASSERT_EQ(stoppedOne.size(), 1u);
  EXPECT_EQ(stoppedOne[0].key, (TileKey{4, 0, 0}));
  EXPECT_TRUE(stoppedOne[0].failed);
  EXPECT_EQ(stoppedOne[0].pixels, nullptr);
  s.setGate(true);
  auto delivered = collect(pool, 1);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].key, (TileKey{2, 1, 0}));
  EXPECT_FALSE(delivered[0].failed);
  pool.stop();
  EXPECT_EQ(s.stopped, 1);
}

TEST(TileWorker, StopAndAbandonStopTheReadsInProgress) {
  // Leaving or deleting the picture: a read that would wait for ever at the closed gate is
  // stopped, so stop returns and abandoned workers end (and drop their readers, which close the
  // file) without the gate ever opening.
  for (const bool abandon : {false, true}) {
    SCOPED_TRACE(abandon ? "abandon" : "stop");
    ReaderScript s;
    s.honourCancel = true;
    s.setGate(false);
    {
      TileWorker pool;
      pool.setReaderFactory(factory_for(&s));
      pool.start(L"a.tif", 3);
      for (int i = 0; i < 5; ++i) pool.enqueue(request(i));
      ASSERT_TRUE(s.waitReading(3));
      if (abandon) {
        pool.abandon();
        std::unique_lock<std::mutex> l(s.m);
        EXPECT_TRUE(s.cv.wait_for(l, 60s, [&] { return s.gone == 3; })) << "the abandoned workers still read";
      } else {
        pool.stop();
        EXPECT_EQ(s.gone, 3);
      }
      EXPECT_FALSE(pool.hasResults());
    }
    EXPECT_EQ(s.stopped, 3);
    EXPECT_EQ(s.readOrder.size(), 0u);
  }
}

// A reduced copy whose pixel (x, y) tells its place: blue x, green y (each modulo 256), red x / 256.
TileReducedCopy patterned_copy(int width, int height, int fullWidth, int fullHeight) {
  auto* px = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = px + (size_t(y) * width + x) * 4;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x >> 8);
      p[3] = 255;
    }
  }
  TileReducedCopy copy;
  copy.pixels = std::shared_ptr<const uint8_t>(px, [](const uint8_t* p) { std::free(const_cast<uint8_t*>(p)); });
  copy.width = width;
  copy.height = height;
  copy.fullWidth = fullWidth;
  copy.fullHeight = fullHeight;
  return copy;
}

TEST(TileWorker, TilesNoSharperThanTheReducedCopyAreCutFromIt) {
  // A picture of 10001 x 5003 pixels whose level 3 (1250 x 625, halved three times) is held as
  // the copy. The controller's requests for that level's tiles (the tile's rectangle scaled by
  // full size / level size) cut the copy 1:1, a coarser level's are box-reduced from it, and only
  // a finer level's go to the reader, i.e. the file.
  const int fullW = 10001, fullH = 5003;
  const PyramidLevel l3{1250, 625, 3, 2};
  ReaderScript s;
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  pool.setReducedCopy(patterned_copy(l3.width, l3.height, fullW, fullH));
  pool.start(L"a.tif", 1);
  auto level_request = [&](int level, int levelW, int levelH, int tx, int ty) {
    const float sx = float(fullW) / levelW, sy = float(fullH) / levelH;
    const int x = tx * 512, y = ty * 512;
    const int tw = std::min(512, levelW - x), th = std::min(512, levelH - y);
    TileWorker::Request r;
    r.key = {level, tx, ty};
    r.x = int(x * sx);
    r.y = int(y * sy);
    r.width = std::min(int(std::ceil(tw * sx)), fullW - r.x);
    r.height = std::min(int(std::ceil(th * sy)), fullH - r.y);
    r.outWidth = tw;
    r.outHeight = th;
    return r;
  };
  struct Case {
    int level, levelW, levelH, tx, ty;
    bool fromCopy;
  } cases[] = {
      {3, 1250, 625, 0, 0, true},   // 1:1 from the copy's top left
      {3, 1250, 625, 2, 1, true},   // its bottom right tile: 226 x 113
      {4, 625, 312, 1, 0, true},    // 2:1 from the copy
      {2, 2500, 1250, 1, 1, false}  // sharper than the copy: read from the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const size_t readsBefore = s.readOrder.size();
    const TileWorker::Request r = level_request(c.level, c.levelW, c.levelH, c.tx, c.ty);
    pool.enqueue(r);
    TileWorker::Result got;
    auto until = std::chrono::steady_clock::now() + 60s;
    while (!pool.popResult(&got) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(got.key, r.key);
    ASSERT_FALSE(got.failed);
    EXPECT_EQ(got.width, r.outWidth);
    EXPECT_EQ(got.height, r.outHeight);
    EXPECT_EQ(s.readOrder.size() - readsBefore, c.fromCopy ? 0u : 1u);
    if (c.fromCopy) {
      const int f = 1 << (c.level - 3);
      // Each tile pixel is the copy's pixel (the mean of its f x f box) at the tile's own place.
      int wrong = 0;
      for (int y = 0; y < got.height; y += 7) {
        for (int x = 0; x < got.width; x += 7) {
          const uint8_t* p = got.pixels + (size_t(y) * got.width + x) * 4;
          const int cx = (c.tx * 512 + x) * f, cy = (c.ty * 512 + y) * f;
          const int wantX = cx + (f - 1) / 2, wantY = cy + (f - 1) / 2;  // the box's mean, truncated
          if (std::abs(int(p[0]) - (wantX & 0xFF)) > 1 || int(p[2]) != (wantX >> 8) ||
              std::abs(int(p[1]) - (wantY & 0xFF)) > 1)
            ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    std::free(got.pixels);
  }
  pool.stop();
}

TEST(TileWorker, TheReducedCopyGoesWithTheLastWorkerLetGo) {
  // A picture left: its copy (tens of megabytes) is freed once its let-go workers have ended, not
  // kept until the pool starts on another picture.
  ReaderScript s;
  s.honourCancel = true;
  s.setGate(false);
  std::atomic<bool> freed{false};
  TileWorker pool;
  pool.setReaderFactory(factory_for(&s));
  {
    TileReducedCopy copy;
    copy.pixels = std::shared_ptr<const uint8_t>(static_cast<uint8_t*>(std::calloc(64 * 32, 4)),
                                                 [&freed](const uint8_t* p) {
                                                   std::free(const_cast<uint8_t*>(p));
                                                   freed = true;
                                                 });
    copy.width = 64;
    copy.height = 32;
    copy.fullWidth = 1024;
    copy.fullHeight = 512;
    pool.setReducedCopy(copy);
  }
  pool.start(L"a.tif", 2);
  pool.setReducedCopy({});
  pool.enqueue(request(0));  // sharper than the copy: read, and held at the gate
  ASSERT_TRUE(s.waitReading(1));
  EXPECT_FALSE(freed.load());
  pool.abandon();
  std::unique_lock<std::mutex> l(s.m);
  ASSERT_TRUE(s.cv.wait_for(l, 60s, [&] { return s.gone == s.opened; }));
  l.unlock();
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!freed.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(freed.load()) << "the copy waits for the pool's next start";
}
