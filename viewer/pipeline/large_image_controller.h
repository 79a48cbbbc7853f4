// The one large-image controller of the viewer: shows very large images, and images whose
// whole-picture preview is already decoded, through the main image view's tiled mode. It keeps a
// pyramid of levels (tile_pyramid.h), a byte-limited tile cache (tile_cache.h) and a pool of five
// tile workers (tile_worker.h); it watches every zoom and pan of the main image view, chooses the
// level to show, waits for the user to rest (a debounce) and then requests the tiles around the
// view, and every 16 ms moves finished tiles into the view and the cache. It also owns the small
// picture the minimap draws, for every shown image, and answers the minimap's questions.
//
// Created at start-up for the main image view and kept until exit; g_large_image points at it
// while it lives (the timer procedures find it there). Every member runs on the UI thread; the
// workers and the preview builder are the only other threads, and they touch only the worker
// pool's queues and the preview result below.
//
// large_image_open.cpp: opening, closing, the preview builder. large_image_viewport.cpp: viewport,
// levels, debounce, tile requests and collection, minimap services, statistics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/tile_cache.h"
#include "viewer/pipeline/tile_pyramid.h"
#include "viewer/pipeline/tile_view_math.h"
#include "viewer/pipeline/tile_worker.h"

class ImageDecoder;
struct FirstReadJob;

// A block of width x height BGRA pixels: a malloc block, or a view of a page-file mapping from
// alloc_pixel_buffer (then `mapping` holds its handle); moves, never copies.
struct OwnedPixels {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  void* mapping = nullptr;

  OwnedPixels() = default;
  ~OwnedPixels() { reset(); }
  OwnedPixels(OwnedPixels&& o) noexcept
      : pixels(o.pixels), width(o.width), height(o.height), mapping(o.mapping) {
    o.pixels = nullptr;
    o.mapping = nullptr;
    o.width = o.height = 0;
  }
  OwnedPixels& operator=(OwnedPixels&& o) noexcept;
  OwnedPixels(const OwnedPixels&) = delete;
  OwnedPixels& operator=(const OwnedPixels&) = delete;

  void reset();
  // Hands a malloc block out (null for a mapped one, which stays); the object is empty afterwards.
  uint8_t* release();
  bool usable() const { return pixels && width >= 1 && height >= 1; }
  // A copy of `src` (width x height x 4 bytes, rows packed); empty when the allocation fails.
  static OwnedPixels copyOf(const uint8_t* src, int width, int height);
};

class LargeImageController {
 public:
  using ViewportInfo = TileViewportInfo;

  static constexpr uint64_t kTileCacheBudget = 268435456;  // 256 MiB
  static constexpr int kWorkerThreads = 5;
  // Idle tile blocks kept between an eviction and the next read.
  static constexpr size_t kIdleTileBlocks = 32;

  LargeImageController(uint64_t image_view, uint64_t window);
  ~LargeImageController();
  LargeImageController(const LargeImageController&) = delete;
  LargeImageController& operator=(const LargeImageController&) = delete;

  // ---- Opening and closing (large_image_open.cpp) ----
  enum class OpenOutcome { Shown, Small, Failed };
  // Shown: taken over and shown. Small: the caller shows the image by an ordinary road. Failed:
  // it cannot be opened. Runs on the UI thread.
  using OpenDone = std::function<void(OpenOutcome)>;
  // Opens a file through talvo-decoder: its first read runs on a thread of its own
  // (large_image_first_read.h), and a 16 ms poll shows its first frame and then calls `done` with
  // the outcome, unless the controller is closed or opens another file first. What the view showed
  // stays until then, its turn included: the view takes `turn` (degrees; -1 leaves the view's
  // turn as it is) with the first frame, before its fit. false (and `done` never called) only
  // when the read cannot be started.
  bool open(const wchar_t* path, OpenDone done, int turn = -1);
  // An open's first read is on its way (its first frame, or the whole decode behind it).
  bool opening() const { return opening_ != nullptr; }
  // The poll's body: takes what the first read published.
  void takeFirstRead();
  // Shows an image whose whole-picture preview is decoded as a tile pyramid at once, on the
  // smallest level covering the preview; the preview is copied. Zooming in switches to finer
  // levels up to the full resolution; the image never shows a level coarser than the preview's.
  // false only when a full size is below 1.
  bool openWithPreview(const wchar_t* path, int fullWidth, int fullHeight, const uint8_t* pixels, int previewWidth,
                       int previewHeight);
  // The same with the preview taken over (an empty one shows none).
  bool openWithPreview(const wchar_t* path, int fullWidth, int fullHeight, OwnedPixels preview);
  void close();
  // Takes `pixels` (malloc block) over as the minimap's picture.
  void setPreview(uint8_t* pixels, int width, int height);
  // Builds the minimap's picture of `path` on a thread, at most `longestEdge` on its longer side.
  void generatePreviewAsync(const wchar_t* path, int longestEdge);

  // ---- Getters ----
  int imageWidth() const { return fullWidth_; }
  int imageHeight() const { return fullHeight_; }
  // The full size as the view shows it: exchanged while the view turns by 90 or 270 degrees, so
  // it compares with the view's image size (ui_image_width and ui_image_height).
  int shownImageWidth() const;
  int shownImageHeight() const;
  int currentLevel() const { return currentLevel_; }
  int targetLevel() const { return targetLevel_; }
  bool isActive() const { return currentLevel_ >= 0 && fullWidth_ >= 1 && fullHeight_ >= 1; }
  // The level covering the preview the image was opened with, the coarsest it may show; -1 when it
  // was opened without one.
  int previewLevel() const { return previewLevel_; }
  // The number of the open image: it changes with every open, so word about an image that is no
  // longer shown (a late fill of the source cache) is told apart.
  uint32_t openSerial() const { return openSerial_; }
  const uint8_t* previewPixels() const { return preview_.pixels; }
  int previewWidth() const { return preview_.width; }
  int previewHeight() const { return preview_.height; }
  const std::vector<PyramidLevel>& levels() const { return levels_; }
  const std::wstring& path() const { return path_; }
  size_t inflightCount() const { return inflightTiles_.size(); }
  size_t pendingCount() const { return pendingTiles_.size(); }
  uint64_t tileCacheBytes() const { return tileCache_.usedBytes(); }
  // Tile blocks kept for the next reads, besides those the cache and the workers hold.
  size_t idleTileBlocks() { return blocks_.idle(); }
  bool tilePollRunning() const { return tilePollTimer_ != 0; }
  bool debounceRunning() const { return debounceTimer_ != 0; }
  bool previewBuildRunning() const { return previewThread_.joinable(); }
  // Tile reads under way in the workers, and whether finished ones wait to be taken (tests).
  int tileReadsInProgress() { return workers_.readsInProgress(); }
  bool tileResultsWaiting() { return workers_.hasResults(); }
  // The view shows the level its zoom wants, and every tile of it under the view is the level's
  // own (not a stand-in cut from the preview) and in the view.
  bool visibleTilesSharp() const;
  // The timing of the latest batch of tile requests, from its queueing to its last tile taken.
  const TileFlowTimes& flowTimes() const { return flow_; }

  // ---- Viewport, levels and tile flow (large_image_viewport.cpp) ----
  void onViewportChanged(float zoom, float panX, float panY);
  float minZoom() const;
  // The view zoom at which the whole picture shows in the view, clear of the window's frame line
  // and never past its full-size 1:1; 0 without a usable view or picture.
  float fitZoom() const;
  // The shown image, tiled or not, fitted whole (fitZoom) and centred, with the view's zoom range
  // lowered to reach the fit: every road's fit, and the fit command's, is this one.
  void fitView();
  // Passes a zoom through the controller's own limits.
  float clampZoom(float zoom) const;
  void clampPan(float zoom, float* panX, float* panY) const;
  int desiredLevel(float zoom) const;
  void visibleTileRange(int level, float zoom, float panX, float panY, int* firstColumn, int* firstRow,
                        int* endColumn, int* endRow) const;
  void beginLevelSwitch(int level);
  void applyLevelSwitch();
  void requestTargetTiles();
  void requestTiles(int level, std::set<TileKey>* pending);
  void collectTiles();
  void showCachedTiles();
  void installFullPreview();
  bool viewportInImage(ViewportInfo* info) const;
  void centerOn(float x, float y);
  void logTileStats(char* buffer, size_t size) const;

  void restartDebounce(unsigned milliseconds);
  void startTilePoll();
  void stopTilePoll();
  // The timer bodies (the timer procedures call them); public so tests can step the flow.
  void debounce();
  void takePreviewResult();
  // The preview opened with openWithPreview cut into its level's tiles (stretched to the level
  // first when smaller); a timer runs it once the first frame is painted.
  void uploadPreviewTiles();
  // Gives the view `preview_` as its low-resolution layer; `forFirstFrame` allows a copy reduced
  // to what the fitted view shows.
  void setLayer(bool forFirstFrame);
  bool previewTilesPending() const { return previewTilesTimer_ != 0; }
  // Starts the tile workers, unless a tile asked for has started them already or the picture is
  // gone; a timer runs it once a first frame read on its own thread is painted.
  void startWorkers();
  bool workersPending() const { return workersTimer_ != 0; }
  // The size of the low-resolution layer the view holds (the first frame's may be a reduced copy
  // of the preview); 0 x 0 without one.
  int layerWidth() const { return layerWidth_; }
  int layerHeight() const { return layerHeight_; }
  // While held, no tile is asked of the workers (the preview's tiles stand in): the whole image
  // is on its way into memory, where they read it. Letting go asks for the missing tiles at once.
  // close() lets go.
  void holdTileReads(bool hold);
  bool tileReadsHeld() const { return tileReadsHeld_; }

  // Lets go of the shown file, which the first read, the whole decode behind it, the tile
  // workers and the minimap's picture builder read, so that it can be deleted, renamed or
  // replaced. Nothing is waited for but the builder, which stops within a strip: each read is
  // stopped and ends on its own thread, and the file's holds (file_holds.h) tell when all have let
  // go. Tiles on their way are dropped, and no tile is asked for until resumeFile. What the view
  // shows stays. close() and the next open end it too.
  void releaseFile();
  // Reads on after releaseFile, when the file stayed: the missing tiles are asked for at once, and
  // the minimap's picture is built again when its build was stopped. false when the picture's
  // open was stopped before it ended: the caller opens the file anew.
  bool resumeFile();
  bool fileReleased() const { return fileReleased_; }

  // The worker pool's region readers; tests hand in a stand-in before opening.
  void setReaderFactory(TileReaderFactory factory);

 private:
  void buildLevels();
  void cancelPreview();
  // The builder's body; `hold` is the file's, taken before the thread started.
  void buildPreview(std::wstring path, int longestEdge, FileHold hold);
  // The first read's frame into the view; false when the controller no longer shows that open
  // (the outcome handed the file back to the loader, or `done` moved on).
  bool showFirstRead();
  void stopOpenPoll();
  // Joins the first reads' threads that have ended; all of them when `wait`.
  void reapFirstReads(bool wait);
  // Tiles of `pixels` (the level's size) to the view when `upload`, to the cache when `cache`.
  void cutIntoTiles(const uint8_t* pixels, int level, bool upload, bool cache);
  TileViewGeometry geometry() const;
  // Has the window link set the view's zoom range anew when the view's size changed.
  void followViewSize();
  // Device pixels per DIP of the main window (1 when unknown), and the view's size in them.
  double pixelsPerDip() const;
  void viewPixels(int* width, int* height) const;
  // The level whose tiles are never evicted: the preview's, else the smallest.
  int protectedLevel() const;
  // An image opened without a given preview (open) whose view layer has at least the pixels the
  // view shows of the picture at `zoom` (on that level's grid): the layer, a reduced read of the
  // whole image, is as sharp on screen as the level's tiles would be, so none are needed. (An
  // image opened from a preview keeps asking for its level's tiles, as the loader expects.)
  bool layerServes(int level, float zoom) const;
  // The tiles of `level` the controller keeps loaded: the view plus half a view and one tile on
  // every side (the request area).
  TileRange keptRange(int level) const;
  // Drops from the view the tiles of its level outside keptRange; the cache keeps them.
  void dropFarTiles();
  // A tile of the current level into the view, or out of it. A stand-in (a stretched piece of the
  // preview) is marked so, and the view's tile counts as that level's own only when it is not
  // one: the real tile, cached or not, still has to be shown there.
  void showTile(int column, int row, const uint8_t* pixels, int width, int height, int stride, bool standIn);
  void dropViewTile(int column, int row);
  bool viewHoldsOwnTile(int column, int row) const;
  void killDebounce();
  void invalidate() const;

  uint64_t view_ = 0;
  uint64_t window_ = 0;
  std::shared_ptr<FirstReadJob> opening_;  // shared with its thread until it is shown and done
  struct FirstRead {
    std::shared_ptr<FirstReadJob> job;
    std::thread thread;
  };
  std::vector<FirstRead> firstReads_;  // every first read's thread, the abandoned ones too
  OpenDone openDone_;
  int openTurn_ = -1;  // the view's turn for the first frame; -1 keeps the view's
  bool firstFrameTaken_ = false;
  uintptr_t openPollTimer_ = 0;
  // Declared before the cache and the workers, which give their blocks back to it.
  TileBlockPool blocks_{kIdleTileBlocks};
  TileCache tileCache_{kTileCacheBudget};
  TileWorker workers_;
  TileReaderFactory readerFactory_;
  std::wstring path_;  // kept after close until the next open
  int fullWidth_ = 0;
  int fullHeight_ = 0;
  std::vector<PyramidLevel> levels_;
  int currentLevel_ = -1;
  bool selfChange_ = false;
  uintptr_t tilePollTimer_ = 0;
  uintptr_t debounceTimer_ = 0;
  uintptr_t previewTilesTimer_ = 0;
  uintptr_t workersTimer_ = 0;
  int layerWidth_ = 0, layerHeight_ = 0;
  std::vector<uint8_t> layerScratch_;  // the first frame's reduced layer; kept for the next image
  bool tileReadsHeld_ = false;
  bool fileReleased_ = false;
  bool openInterrupted_ = false;     // releaseFile stopped the open's first read or whole decode
  bool previewInterrupted_ = false;  // releaseFile stopped the minimap picture's build
  int previewEdge_ = 0;              // the longest edge of the last build asked for
  std::wstring previewPath_;         // the file of the last build asked for
  OwnedPixels preview_;  // the minimap's picture and the tiled view's low-resolution layer
  float zoom_ = 1.0f;
  float panX_ = 0;
  float panY_ = 0;
  float rangeViewWidth_ = 0, rangeViewHeight_ = 0;  // the view's size (DIPs) its zoom range was set for
  int targetLevel_ = -1;
  std::set<TileKey> pendingTiles_;
  // The tiles asked of the workers, each with the serial of its latest request: only the result of
  // that request settles it (a read stopped by a level switch may end after the tile was asked for
  // again).
  std::map<TileKey, uint64_t> inflightTiles_;
  uint64_t tileRequestSerial_ = 0;
  std::set<TileKey> uploadedTiles_;
  std::set<TileKey> standIns_;  // the view's tiles of the current level that are stand-ins
  bool fullPreviewInstalled_ = false;
  TileFlowTimes flow_;

  std::thread previewThread_;
  std::mutex previewMutex_;
  OwnedPixels previewResult_;  // guarded by previewMutex_
  std::atomic<bool> previewDone_{false};
  std::atomic<bool> previewCancel_{false};
  int previewStop_ = 0;  // previewCancel_ as the builder's decoder watches it (atomic access)
  uintptr_t previewPollTimer_ = 0;

  int previewLevel_ = -1;
  uint32_t openSerial_ = 0;
};

// The viewport callback the constructor registers on the main image view.
void on_viewport_changed(uint64_t view, float zoom, float panX, float panY, void* user);

// Null until start-up creates the controller, and again after it is destroyed.
extern LargeImageController* g_large_image;
