// The in-memory source cache: the full-resolution pixels of at most one image (normally the one
// whose preview is on screen) in page-file-backed memory, so the large-image controller cuts its
// tiles and small preview from them instead of decoding the file again. Filled by the background
// worker when it turns a large result into a preview or, once a preview is shown, with the whole
// image it decodes after it; otherwise afterwards by source_cache_fill on a thread of its own;
// emptied at the start of every load. A road that shows an image whole as the view's bitmap keeps
// its decoded pixels here too, so whatever hands the shown picture to others (copy, print,
// wallpaper) reads it from memory on a thread of its own. A very large picture's whole decode too
// large for memory is held here in a mapped temporary file instead (storeDiscSince), cut the same
// way; the file goes with it.
//
// The pixels are shared: a reader takes a hold (hold) under the lock, which is only held that
// long, and works on the pixels outside it; the pixels go when the cache and every hold have let
// them go, on the thread that lets go last. So a long read never keeps a load waiting for the lock,
// and a clear while it runs frees nothing under it.
//
// Threads: any. One mutex guards which image is held. Lock order: this lock before the
// ImageCache's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ImageCache;

// Width x height x 4 above this is never held.
inline constexpr uint64_t kSourceCacheLimit = 1ull << 30;

// Width x height packed BGRA pixels, premultiplied, rows top-down; owns its buffer: a page-file
// backed one (its mapping handle), a mapped temporary file (disc_pixel_buffer.h) or a malloc
// block, freed when the last owner lets go.
class HeldPixels {
 public:
  enum class Kind { Mapped, Disc, Heap };
  HeldPixels(uint8_t* pixels, void* handle, Kind kind, int width, int height)
      : pixels_(pixels), handle_(handle), kind_(kind), width_(width), height_(height) {}
  ~HeldPixels();
  HeldPixels(const HeldPixels&) = delete;
  HeldPixels& operator=(const HeldPixels&) = delete;

  const uint8_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Kind kind() const { return kind_; }
  uint64_t byteSize() const { return uint64_t(width_) * uint64_t(height_) * 4; }

 private:
  uint8_t* pixels_;
  void* handle_;
  Kind kind_;
  int width_;
  int height_;
};

// A reader's hold of the held pixels; empty when the cache held nothing for the path.
using PixelHold = std::shared_ptr<const HeldPixels>;

class SourceCache {
 public:
  SourceCache() = default;
  ~SourceCache() { clear(); }
  SourceCache(const SourceCache&) = delete;
  SourceCache& operator=(const SourceCache&) = delete;

  // Takes over a page-file-backed buffer (alloc_pixel_buffer) of width x height pixels. An image
  // over the limit is freed at once and the held one kept; no pixels or a size below 1 does
  // nothing.
  void store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
  // The same for a malloc block.
  void storeHeap(const wchar_t* path, uint8_t* pixels, int width, int height);
  // The same, unless the cache was emptied after `epoch` was read: then, as for any buffer it
  // does not keep, the buffer is freed and false returned, so a fill that outlived its image
  // holds no memory for it. `limit` replaces the usual limit (the whole decode of a huge picture
  // without reduced pages, which its tiles are cut from).
  bool storeSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width, int height,
                  uint64_t limit = kSourceCacheLimit);
  // The same for a disc-backed buffer (alloc_disc_pixel_buffer), whatever its size: the whole
  // decode of a picture too large to hold in memory.
  bool storeDiscSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
  // The held image lives in a temporary file rather than in memory.
  bool heldOnDisc();
  // Counts the times the cache was emptied (clear, clearInBackground).
  uint64_t epoch();
  // True when an image is held for exactly this path (case and form included).
  bool has(const wchar_t* path);
  int width();
  int height();
  // The rectangle scaled to outW x outH (see extract_region_bgra); a malloc block or null.
  uint8_t* extractRegion(int x, int y, int w, int h, int outW, int outH);
  // The same into `out` (room for outW x outH x 4 bytes); false where that gives null.
  bool extractRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* out);
  // A hold of the held image when it belongs to path; empty otherwise. The pixels stay as they
  // are for as long as the hold lives, whatever the cache does meanwhile.
  PixelHold hold(const wchar_t* path);
  // Queues the held image's cache write when it belongs to path; false otherwise.
  bool writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight, ImageCache& cache);
  bool writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight);
  void clear();
  // The same, but the memory is given back on a thread of its own (here when none can be had):
  // unmapping an image-sized view takes milliseconds the next load should not wait for. A reader's
  // hold keeps it until the reader lets go.
  void clearInBackground();
  // Lets the held image go when it belongs to path (a worker whose load was superseded while it
  // stored).
  void forget(const wchar_t* path);

 private:
  bool keep(uint64_t epoch, const wchar_t* path, std::shared_ptr<HeldPixels> pixels);
  // The held image, when it belongs to path (any path when null).
  PixelHold current(const wchar_t* path);

  std::mutex mutex_;
  std::shared_ptr<HeldPixels> held_;  // shares the pixels with the readers' holds
  std::wstring path_;
  uint64_t epoch_ = 0;
};

// The viewer's cache. Never destroyed, so fill threads still running at exit find it.
SourceCache& source_cache();

// The body of a thread the hand-over starts and lets go: decodes the whole file and stores it,
// unless the cache already holds it or was emptied after `epoch` (read when the fill was asked
// for; the next load empties it).
void source_cache_fill(const wchar_t* path, SourceCache& cache, uint64_t epoch);
void source_cache_fill(const wchar_t* path, uint64_t epoch);
// The viewer's cache's epoch.
uint64_t source_cache_epoch();

// Points the tile readers at the viewer's cache, so tiles of a held image are cut from memory.
// Start-up, before any image opens.
void source_cache_serve_tiles();

// The calls the background worker makes on the viewer's cache.
void source_cache_store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
// A road that shows a decoded image whole keeps it: the buffer, a mapped view (a DecodeResult's or
// alloc_pixel_buffer's, with its mapping handle or none) or a malloc block, is the cache's now.
void source_cache_keep_shown(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
void source_cache_keep_shown_heap(const wchar_t* path, uint8_t* pixels, int width, int height);
// Empties the viewer's cache at the start of a load (clearInBackground).
void source_cache_clear();
