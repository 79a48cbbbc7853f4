// The on-disk image cache: decoded pixels of slow formats (camera RAW, HEIF/AVIF, AI/EPS and large
// JPEG, PNG, WebP, TIFF and PSD files) kept as ".tvcache" files in "TalvoView\cache" under the
// roaming application-data folder, so a second opening maps the pixels instead of decoding them.
// Files are named by a key of the source's path, last-write time and size; the index is evicted
// least recently used first when the folder's total passes the limit (2 GiB by default).
// The format and the index arithmetic live in image_cache_format.{h,cpp} (no Windows).
//
// Threads: one object for the viewer (image_cache()), scanned once at start-up before any other
// thread exists. Look-ups run on the UI thread and the background worker, each write on a thread
// of its own that is let go; one mutex guards the index, the total and the counters. Lock order:
// the SourceCache's lock before this one.
//
// Writes never leave a file that looks valid but is not: the pixels go to a temporary name that
// is renamed over the final one only when every byte reached the disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "shared/win/unique_handle.h"
#include "viewer/pipeline/image_cache_format.h"

// Last-write time (FILETIME as u64) and 64-bit size of a file; false when its attributes cannot
// be read.
bool file_stamp(const wchar_t* path, uint64_t* time, uint64_t* size);
// The key of a source: its full path, "/" as "\\", lower-cased, with its stamp.
uint64_t cache_key(const wchar_t* path, uint64_t time, uint64_t size);
// Whether the file's format and size make it worth caching.
bool is_cacheable(const wchar_t* path);

class ImageCache {
 public:
  using Entry = CacheEntry;

  // A look-up's answer. When found, pixels point into the mapped file just past its header and
  // the hit owns the file, the mapping and the view until it is released or destroyed.
  struct Hit {
    bool found = false;
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0, rowBytes = 0, fullWidth = 0, fullHeight = 0;
    // Declared in this order so that the view goes first, then the mapping, then the file.
    win::UniqueHandle file;
    win::UniqueHandle mapping;
    win::UniqueView view;
  };

  struct Info {
    bool found = false;
    int width = 0, height = 0;
    uint64_t fileBytes = 0;
    uint64_t lastAccess = 0;
  };

  ImageCache() = default;
  // Waits for the writes this object started (a test's cache; the viewer's is never destroyed).
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Uses this folder instead of the roaming one (tests, tools); call before scan.
  void setFolder(const std::wstring& folder);
  const std::wstring& folder() const { return folder_; }
  std::wstring cacheFilePath(uint64_t key) const;

  // Indexes the valid files of the folder. Once, before any other use.
  void scan();
  Hit lookup(const wchar_t* path);
  void release(Hit& hit);
  Info query(const wchar_t* path);
  // Copies the pixels (rows `stride` bytes apart) before it returns; the file is written on a
  // thread of its own.
  void writeAsync(const wchar_t* path, const uint8_t* pixels, int width, int height, int stride, int fullWidth,
                  int fullHeight);
  void evict();
  void clear();
  void stats(uint64_t* totalBytes, int* entryCount);
  void setMaxSize(uint64_t bytes);
  uint64_t maxSize();
  void dumpJson(const wchar_t* filePath);

  uint32_t hitCount();
  uint32_t missCount();
  // Waits until no write of this object runs; false when timeoutMs passed first.
  bool waitForWrites(unsigned timeoutMs);

  struct WriteJob;

 private:
  void writeFile(WriteJob& job);
  void removeEntryLocked(uint64_t key);

  CacheIndex index_;
  uint64_t limit_ = kCacheDefaultLimit;
  std::wstring folder_;
  bool scanned_ = false;
  uint32_t hits_ = 0;
  uint32_t misses_ = 0;
  std::mutex mutex_;
  std::atomic<int> writesRunning_{0};
};

// The viewer's cache. Never destroyed, so write threads still running at exit find it.
ImageCache& image_cache();

// Start-up: scan the viewer's cache, then set its limit (maxGB of section cache x 2^30).
void image_cache_prepare(uint64_t max_bytes);
