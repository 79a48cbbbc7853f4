#include "viewer/pipeline/source_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "decoder/image_decoder.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/source_region.h"
#include "viewer/pipeline/tile_region_reader.h"

void SourceCache::freeLocked() {
  free_pixel_buffer(pixels_, handle_);
  pixels_ = nullptr;
  handle_ = nullptr;
  width_ = height_ = 0;
  byteSize_ = 0;
  path_.clear();
}

void SourceCache::store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height) {
  if (!pixels || width < 1 || height < 1) return;
  storeSince(epoch(), path, pixels, handle, width, height);
}

bool SourceCache::storeSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width,
                             int height) {
  if (!pixels) return false;
  const uint64_t bytes = width < 1 || height < 1 ? 0 : uint64_t(width) * uint64_t(height) * 4;
  if (bytes > 0 && bytes <= kSourceCacheLimit) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (epoch == epoch_) {
      freeLocked();
      pixels_ = pixels;
      handle_ = handle;
      width_ = width;
      height_ = height;
      byteSize_ = bytes;
      path_ = path ? path : L"";
      return true;
    }
  }
  free_pixel_buffer(pixels, handle);
  return false;
}

uint64_t SourceCache::epoch() {
  std::lock_guard<std::mutex> lock(mutex_);
  return epoch_;
}

bool SourceCache::has(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return pixels_ && path && path_ == path;
}

int SourceCache::width() {
  std::lock_guard<std::mutex> lock(mutex_);
  return width_;
}

int SourceCache::height() {
  std::lock_guard<std::mutex> lock(mutex_);
  return height_;
}

uint8_t* SourceCache::extractRegion(int x, int y, int w, int h, int outW, int outH) {
  std::lock_guard<std::mutex> lock(mutex_);
  return extract_region_bgra(pixels_, width_, height_, x, y, w, h, outW, outH);
}

bool SourceCache::extractRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  return extract_region_bgra_into(pixels_, width_, height_, x, y, w, h, outW, outH, out);
}

uint8_t* SourceCache::copyOf(const wchar_t* path, int* width, int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pixels_ || !path || path_ != path) return nullptr;
  auto* copy = static_cast<uint8_t*>(std::malloc(size_t(byteSize_)));
  if (!copy) return nullptr;
  std::memcpy(copy, pixels_, size_t(byteSize_));
  *width = width_;
  *height = height_;
  return copy;
}

bool SourceCache::withHeld(const wchar_t* path, const std::function<void(const uint8_t*, int, int)>& use) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pixels_ || !path || path_ != path) return false;
  use(pixels_, width_, height_);
  return true;
}

bool SourceCache::writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight, ImageCache& cache) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pixels_ || !path || path_ != path) return false;
  cache.writeAsync(path, pixels_, width_, height_, width_ * 4, fullWidth, fullHeight);
  return true;
}

bool SourceCache::writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight) {
  return writeToImageCache(path, fullWidth, fullHeight, image_cache());
}

void SourceCache::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  freeLocked();
  ++epoch_;
}

void SourceCache::clearInBackground() {
  uint8_t* pixels = nullptr;
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pixels = pixels_;
    handle = handle_;
    pixels_ = nullptr;
    handle_ = nullptr;
    freeLocked();
    ++epoch_;
  }
  if (!pixels && !handle) return;
  try {
    std::thread([pixels, handle] { free_pixel_buffer(pixels, handle); }).detach();
  } catch (...) {
    free_pixel_buffer(pixels, handle);
  }
}

void SourceCache::forget(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pixels_ && path && path_ == path) freeLocked();
}

SourceCache& source_cache() {
  static SourceCache* cache = new SourceCache;
  return *cache;
}

void source_cache_fill(const wchar_t* path, SourceCache& cache, uint64_t epoch) {
  if (!path || cache.has(path)) return;
  if (cache.epoch() != epoch) {
    memlog_write("source_cache: fill no longer wanted");
    return;
  }
  memlog_write("source_cache: START full decode");
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(path);
  if (!decoder) {
    memlog_write("source_cache: open FAILED");
    return;
  }
  int width = decoder->width(), height = decoder->height();
  if (width < 1 || height < 1) return;
  int gotW = 0, gotH = 0;
  uint8_t* block = decoder->decodeRegion(0, 0, width, height, width, height, &gotW, &gotH, 0);
  decoder->close();
  decoder.reset();
  if (!block) {
    memlog_write("source_cache: decode FAILED");
    return;
  }
  if (gotW >= 1) width = gotW;
  if (gotH >= 1) height = gotH;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  void* handle = nullptr;
  if (uint8_t* buffer = alloc_pixel_buffer(bytes, &handle)) {
    std::memcpy(buffer, block, size_t(bytes));
    char line[128];
    if (cache.storeSince(epoch, path, buffer, handle, width, height))
      std::snprintf(line, sizeof line, "source_cache: stored %dx%d (%zuMB)", width, height, size_t(bytes / 1048576));
    else
      std::snprintf(line, sizeof line, "source_cache: %dx%d dropped, its image was left", width, height);
    memlog_write(line);
  }
  std::free(block);
}

void source_cache_fill(const wchar_t* path, uint64_t epoch) { source_cache_fill(path, source_cache(), epoch); }

uint64_t source_cache_epoch() { return source_cache().epoch(); }

void source_cache_store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height) {
  source_cache().store(path, pixels, handle, width, height);
}

void source_cache_clear() { source_cache().clearInBackground(); }

void source_cache_serve_tiles() {
  static const TileMemorySource source{
      [](const wchar_t* path) { return source_cache().has(path); },
      [](int x, int y, int w, int h, int outW, int outH, uint8_t* out) {
        return source_cache().extractRegionInto(x, y, w, h, outW, outH, out);
      }};
  tile_set_memory_source(&source);
}
