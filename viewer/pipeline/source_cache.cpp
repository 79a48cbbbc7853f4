/*
 * Holds at most one decoded image as a shared HeldPixels, together with its path and an epoch,
 * behind one mutex. Incoming buffers pass through adopt, which takes ownership or frees them, and
 * then keep, which installs them only if the epoch the caller read still matches. Each clear bumps
 * the epoch, so late fills are refused. Readers copy a PixelHold under the lock and work outside
 * it, so the buffer is freed by whichever owner lets go last, through the free function matching
 * its Kind. source_cache_fill decodes a whole file into a new page-file-backed buffer and stores
 * it under the same epoch rule.
 */
#include "viewer/pipeline/source_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decoder/image_decoder.h"
#include "shared/win/thread.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/disc_pixel_buffer.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/source_region.h"
#include "viewer/pipeline/tile_region_reader.h"

namespace {

// Each Kind is freed by the function paired with the allocator that made it.
void free_buffer(uint8_t* pixels, void* handle, HeldPixels::Kind kind) {
  switch (kind) {
    case HeldPixels::Kind::Heap: std::free(pixels); break;
    case HeldPixels::Kind::Disc: free_disc_pixel_buffer(pixels, handle); break;
    case HeldPixels::Kind::Mapped: free_pixel_buffer(pixels, handle); break;
  }
}

// The buffer owned from here on; null (the buffer freed) when it is not worth holding or no
// owner can be had.
std::shared_ptr<HeldPixels> adopt(uint8_t* pixels, void* handle, HeldPixels::Kind kind, int width, int height,
                                  uint64_t limit = kSourceCacheLimit) {
  if (!pixels) return nullptr;
  // Sides below 1 count as 0 bytes. The product is taken in 64 bits, so 40000x40000 gives
  // 6,400,000,000 without overflow, which is over the default 1 GiB limit.
  const uint64_t bytes = width < 1 || height < 1 ? 0 : uint64_t(width) * uint64_t(height) * 4;
  if (bytes == 0 || bytes > limit) {
    free_buffer(pixels, handle, kind);
    return nullptr;
  }
  // If the shared owner cannot be allocated, the buffer is freed here too. The caller never keeps
  // ownership after this call.
  try {
    return std::make_shared<HeldPixels>(pixels, handle, kind, width, height);
  } catch (...) {
    free_buffer(pixels, handle, kind);
    return nullptr;
  }
}

// Lets the last owner's pixels go on a thread of its own (here when none can be had).
void let_go_in_background(std::shared_ptr<HeldPixels> pixels) {
  if (!pixels) return;
  // The lambda takes the only reference this function holds. Resetting it there frees the buffer
  // on that thread, unless a reader still holds it.
  win::start_detached([p = std::move(pixels)]() mutable { p.reset(); });
}

}  // namespace

// Runs when the last shared owner lets go, on whatever thread that is.
HeldPixels::~HeldPixels() { free_buffer(pixels_, handle_, kind_); }

bool SourceCache::keep(uint64_t epoch, const wchar_t* path, std::shared_ptr<HeldPixels> pixels) {
  if (!pixels) return false;
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A different epoch means a clear ran since the caller read it. The new image is then dropped
    // and the held one stays.
    if (epoch == epoch_) {
      // After the swap, `pixels` holds the previous image, which the reset below releases.
      held_.swap(pixels);
      path_ = path ? path : L"";
      kept = true;
    }
  }
  // What is let go (the image held before, or the one not kept) is freed outside the lock.
  pixels.reset();
  return kept;
}

void SourceCache::store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height) {
  if (!pixels || width < 1 || height < 1) return;
  // The epoch is read right here, so only a clear between this read and keep refuses the image.
  storeSince(epoch(), path, pixels, handle, width, height);
}

void SourceCache::storeHeap(const wchar_t* path, uint8_t* pixels, int width, int height) {
  if (!pixels || width < 1 || height < 1) return;
  keep(epoch(), path, adopt(pixels, nullptr, HeldPixels::Kind::Heap, width, height));
}

bool SourceCache::storeSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width,
                             int height, uint64_t limit) {
  return keep(epoch, path, adopt(pixels, handle, HeldPixels::Kind::Mapped, width, height, limit));
}

bool SourceCache::storeDiscSince(uint64_t epoch, const wchar_t* path, uint8_t* pixels, void* handle, int width,
                                 int height) {
  // With no size limit, only a zero size makes adopt free a disc buffer.
  return keep(epoch, path, adopt(pixels, handle, HeldPixels::Kind::Disc, width, height, UINT64_MAX));
}

bool SourceCache::heldOnDisc() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_ && held_->kind() == HeldPixels::Kind::Disc;
}

uint64_t SourceCache::epoch() {
  std::lock_guard<std::mutex> lock(mutex_);
  return epoch_;
}

PixelHold SourceCache::current(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The path is compared as exact wstring equality; a null path matches any held image.
  if (!held_ || (path && path_ != path)) return nullptr;
  return held_;
}

bool SourceCache::has(const wchar_t* path) { return path && current(path) != nullptr; }

int SourceCache::width() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_ ? held_->width() : 0;
}

int SourceCache::height() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_ ? held_->height() : 0;
}

// The tile readers cut from their own hold, so a reader and a load never wait on each other.
uint8_t* SourceCache::extractRegion(int x, int y, int w, int h, int outW, int outH) {
  // The copied hold keeps the pixels alive through the cut, even if a clear runs meanwhile.
  const PixelHold held = current(nullptr);
  if (!held) return nullptr;
  return extract_region_bgra(held->pixels(), held->width(), held->height(), x, y, w, h, outW, outH);
}

bool SourceCache::extractRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* out) {
  const PixelHold held = current(nullptr);
  if (!held) return false;
  return extract_region_bgra_into(held->pixels(), held->width(), held->height(), x, y, w, h, outW, outH, out);
}

PixelHold SourceCache::hold(const wchar_t* path) { return path ? current(path) : nullptr; }

bool SourceCache::writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight, ImageCache& cache) {
  const PixelHold held = hold(path);
  if (!held) return false;
  // HeldPixels rows are packed, so the stride is width*4.
  cache.writeAsync(path, held->pixels(), held->width(), held->height(), held->width() * 4, fullWidth, fullHeight);
  return true;
}

bool SourceCache::writeToImageCache(const wchar_t* path, int fullWidth, int fullHeight) {
  return writeToImageCache(path, fullWidth, fullHeight, image_cache());
}

void SourceCache::clear() {
  std::shared_ptr<HeldPixels> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // `old` leaves scope after the lock is released, so a final free never runs under the mutex.
    old.swap(held_);
    path_.clear();
    // Makes every storeSince that carries an earlier epoch fail.
    ++epoch_;
  }
}

void SourceCache::clearInBackground() {
  std::shared_ptr<HeldPixels> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old.swap(held_);
    path_.clear();
    ++epoch_;
  }
  let_go_in_background(std::move(old));
}

void SourceCache::forget(const wchar_t* path) {
  std::shared_ptr<HeldPixels> old;
  // `old` is declared before the lock and so is destroyed after it. Unlike a clear, forget leaves
  // the epoch unchanged.
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_ && path && path_ == path) {
    old.swap(held_);
    path_.clear();
  }
}

SourceCache& source_cache() {
  static SourceCache* cache = new SourceCache;
  return *cache;
}

void source_cache_fill(const wchar_t* path, SourceCache& cache, uint64_t epoch) {
  if (!path || cache.has(path)) return;
  // Checked early to save the decode; storeSince checks again when the decode is done.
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
  // Asks for the whole picture at full size; the decoder reports the size it actually gave.
  uint8_t* block = decoder->decodeRegion(0, 0, width, height, width, height, &gotW, &gotH, 0);
  decoder->close();
  decoder.reset();
  if (!block) {
    memlog_write("source_cache: decode FAILED");
    return;
  }
  // A valid reported size replaces the probed one.
  if (gotW >= 1) width = gotW;
  if (gotH >= 1) height = gotH;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  void* handle = nullptr;
  // The image is copied into a page-file-backed buffer to be held as Mapped. If that allocation
  // fails, nothing is stored. The decoder's block is freed with std::free in either case.
  if (uint8_t* buffer = alloc_pixel_buffer(bytes, &handle)) {
    std::memcpy(buffer, block, size_t(bytes));
    char line[128];
    // On refusal, storeSince has already freed the buffer.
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

void source_cache_keep_shown(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height) {
  SourceCache& cache = source_cache();
  cache.storeSince(cache.epoch(), path, pixels, handle, width, height);
}

void source_cache_keep_shown_heap(const wchar_t* path, uint8_t* pixels, int width, int height) {
  // storeHeap returns without freeing when a size is bad, so the block is freed here.
  if (width < 1 || height < 1) {
    std::free(pixels);
    return;
  }
  source_cache().storeHeap(path, pixels, width, height);
}

void source_cache_clear() { source_cache().clearInBackground(); }

// The source is static, so the pointer given to the tile readers stays valid for the program's
// life. Both callbacks look up the viewer's cache on each call.
void source_cache_serve_tiles() {
  static const TileMemorySource source{
      [](const wchar_t* path) { return source_cache().has(path); },
      [](int x, int y, int w, int h, int outW, int outH, uint8_t* out) {
        return source_cache().extractRegionInto(x, y, w, h, outW, outH, out);
      }};
  tile_set_memory_source(&source);
}
