// The pool of tile worker threads of the tiled display. The UI thread (the large-image
// controller) queues requests, each a tile and the rectangle of the full image it covers; a free
// worker reads that rectangle scaled to the tile's size through its own region reader, into a
// block from the owner's TileBlockPool, and leaves the pixels in a result list that the UI thread
// empties on a timer.
//
// Threads: start, stop, abandon, enqueue, clearRequests, popResult and hasResults run on the UI
// thread; run() on the workers. The queue and the results live in a record the workers share with
// the pool (Crew), so a pool can let its workers go without waiting for them: each finishes its
// read on its own and ends, dropping what it read. The queue's and the results' locks are never
// held together, and no lock is held while a worker reads. No Windows: a worker's reader comes
// from the factory the owner sets (the controller sets tile_open_region_reader); without one every
// request fails.
//
// Every read can be stopped: each worker has a cancel flag its reader watches, raised by
// cancelReads for tiles no longer wanted (the owner's choice: another level's) and by stop and
// abandon for all, so a slow read (a coarse tile of a picture without reduced pages) never holds
// the pool or the file. A stopped read ends as a failed result; every result carries the serial of
// the request it answers, so the owner tells a late one from the answer to a newer request for the
// same tile. Requests no sharper than the picture's reduced copy, when the owner gives one
// (setReducedCopy), are cut from it in memory and never reach the reader.
//
// Each worker holds the file (file_holds.h) for its whole life: start takes the hold on the calling
// thread and moves it into the worker, which looks at its stop before it makes its reader, so a
// pool let go before a worker's first step never opens the file.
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

#include "viewer/pipeline/file_holds.h"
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
  // The flag that stops the read in progress (non-zero: give up soon, failing); set once by the
  // worker before its first read, and valid for the reader's life.
  virtual void setCancel(const int* cancel) { (void)cancel; }
};

// A reduced copy of the whole picture (a coarse level's pixels), shared read-only by the workers
// of one picture and freed with its last holder.
struct TileReducedCopy {
  std::shared_ptr<const uint8_t> pixels;  // width x height BGRA, rows packed
  int width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;  // the picture's size

  bool usable() const { return pixels && width >= 1 && height >= 1 && fullWidth >= 1 && fullHeight >= 1; }
};

// Cuts a request's full-image rectangle, scaled to outW x outH, from the copy into `dst` (room for
// outW x outH x 4 bytes), when the request is no sharper than the copy; false otherwise.
bool tile_cut_from_copy(const TileReducedCopy& copy, int x, int y, int w, int h, int outW, int outH, uint8_t* dst);

// Makes a worker's reader for a path; may return null (every request then fails).
using TileReaderFactory = std::function<std::unique_ptr<TileRegionReader>(const std::wstring& path)>;

class TileWorker {
 public:
  struct Request {
    TileKey key;
    int32_t x = 0, y = 0, width = 0, height = 0;  // source rectangle, full-image pixels
    int32_t outWidth = 0, outHeight = 0;          // the tile's size in level pixels
    uint64_t serial = 0;                          // the owner's number for this request
    double queuedMs = 0;                          // set by enqueue (tile_clock_ms)
  };
  struct Result {
    TileKey key;
    uint8_t* pixels = nullptr;  // malloc block; whoever takes the result owns it
    int32_t width = 0, height = 0;
    bool failed = false;
    uint64_t serial = 0;  // the request's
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
  // The reduced copy the next start's workers cut coarse tiles from; an empty one for none.
  void setReducedCopy(TileReducedCopy copy) { reduced_ = std::move(copy); }

  // Starts `count` threads reading `path`, each holding the file from here on; nothing while they
  // run.
  void start(const std::wstring& path, int count);
  // Stops the reads in progress, joins every worker, drops queued requests and frees finished
  // results.
  void stop();
  // The same without waiting: the workers are let go, a read in progress is stopped and ends on
  // its own thread, which frees its pixels. The threads are joined once they have ended (at a
  // later start or abandon, or by the destructor, which waits for them), so none outlives the pool.
  void abandon();
  void enqueue(const Request& request);
  // Drops every queued request; their keys go to `dropped` when given. Reads in progress go on.
  void clearRequests(std::vector<TileKey>* dropped = nullptr);
  // Stops the reads in progress of the tiles `unwanted` names: each ends soon as a failed result.
  // The number stopped.
  int cancelReads(const std::function<bool(const TileKey&)>& unwanted);
  // Reads in progress (tests).
  int readsInProgress();
  // The oldest finished result. Requests are queued in the order they are wanted (the tiles under
  // the view first), so the UI thread takes them in that order too.
  bool popResult(Result* out);
  bool hasResults();
  bool running() const { return crew_ && crew_->running.load(); }
  size_t queuedRequests();

 private:
  // What the pool and its workers share; the workers each hold it, so it outlives a pool that let
  // them go.
  struct Crew {
    std::atomic<bool> running{false};
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<Request> queue;  // guarded by queueMutex
    std::mutex resultMutex;
    std::deque<Result> results;  // guarded by resultMutex; holds the pixel blocks
    std::mutex blocksMutex;
    TileBlockPool* blocks = nullptr;  // guarded by blocksMutex; null once the pool let go
    std::atomic<int> alive{0};        // workers whose run() has not returned
    // One per worker, made before they start. `key` and `busy` are guarded by queueMutex;
    // `cancel` is read by the worker's reader while it reads (atomic access), and raised for good
    // when the pool ends the crew's work.
    struct Slot {
      TileKey key;
      bool busy = false;
      int cancel = 0;
    };
    std::unique_ptr<Slot[]> slots;
    int slotCount = 0;

    uint8_t* takeBlock(size_t bytes);
    // Raises the cancel flag of every busy slot `unwanted` names; under queueMutex.
    int cancelLocked(const std::function<bool(const TileKey&)>& unwanted);
    // Raises every slot's, busy or not; under queueMutex.
    void cancelAllLocked();
    void giveBlock(uint8_t* block);
  };

  // Each worker holds the reduced copy itself, so the copy goes as soon as the last let-go worker
  // ends, not when its crew is joined.
  static void run(std::shared_ptr<Crew> crew, int slot, TileReaderFactory factory, std::wstring path,
                  TileReducedCopy reduced, FileHold hold);
  // Ends the crew's work: no more reads are taken, queued requests and finished results go.
  void release(const std::shared_ptr<Crew>& crew);

  // Joins the let-go workers that have ended; all of them when `wait`.
  void reap(bool wait);

  std::vector<std::thread> threads_;
  std::shared_ptr<Crew> crew_;  // of the running workers; null while stopped
  struct Retired {
    std::shared_ptr<Crew> crew;
    std::vector<std::thread> threads;
  };
  std::vector<Retired> retired_;  // let-go workers, joined once their crew has ended
  TileReaderFactory factory_;
  TileBlockPool* blocks_ = nullptr;
  TileReducedCopy reduced_;
};

// The pool's default reader: the in-memory full image when one is registered for the path
// (tile_memory_source), else the file's own talvo-decoder decoder. Defined in tile_region_reader.cpp.
std::unique_ptr<TileRegionReader> tile_open_region_reader(const std::wstring& path);
