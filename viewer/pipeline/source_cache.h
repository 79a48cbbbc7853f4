// The in-memory source cache: the full-resolution pixels of at most one image (normally the one
// whose preview is on screen) in page-file-backed memory, so the large-image controller cuts its
// tiles and small preview from them instead of decoding the file again. Filled by the background
// worker when it turns a large result into a preview or, once a preview is shown, with the whole
// image it decodes after it; otherwise afterwards by source_cache_fill on a thread of its own;
// emptied at the start of every load.
//
// Threads: any. One mutex guards everything and the held pixels are never used outside it.
// Lock order: this lock before the ImageCache's (writeToImageCache takes both).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class ImageCache;

// Width x height x 4 above this is never held.
inline constexpr uint64_t kSourceCacheLimit = 1ull << 30;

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
  // The same, unless the cache was emptied after `epoch` was read: then, as for any buffer it
  // does not keep, the buffer is freed and false returned, so a fill that outlived its image
  // holds no memory for it.
  bool storeSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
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
  // A malloc copy of the whole held image when it belongs to path, with its size; null otherwise
  // or when the copy cannot be had.
  uint8_t* copyOf(const wchar_t* path, int* width, int* height);
  // Calls `use` with the held image's pixels (width x height, packed) and size, under the lock,
  // when they belong to path, and answers whether it did. For a reader that makes its own copy
  // anyway: it saves the copy copyOf would make. `use` must not call the cache.
  bool withHeld(const wchar_t* path, const std::function<void(const uint8_t* pixels, int width, int height)>& use);
  // Queues the held image's cache write when it belongs to path; false otherwise.
  bool writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight, ImageCache& cache);
  bool writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight);
  void clear();
  // The same, but the memory is given back on a thread of its own (here when none can be had):
  // unmapping an image-sized view takes milliseconds the next load should not wait for.
  void clearInBackground();
  // Lets the held image go when it belongs to path (a worker whose load was superseded while it
  // stored).
  void forget(const wchar_t* path);

 private:
  void freeLocked();

  std::mutex mutex_;
  uint8_t* pixels_ = nullptr;  // view of the mapping; owned
  void* handle_ = nullptr;     // the mapping; owned
  int width_ = 0;
  int height_ = 0;
  uint64_t byteSize_ = 0;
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
// Empties the viewer's cache at the start of a load (clearInBackground).
void source_cache_clear();
