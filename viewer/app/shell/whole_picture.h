// The whole picture behind the main image view, for the actions that hand it to others (copy
// image, print, wallpaper). An ordinary image is the view's own bitmap, which those actions read
// back themselves on the UI thread. An image the large-image controller shows, from a preview or
// in tiles, has no bitmap of its whole picture: its pixels come from the source cache when that
// holds the file (the whole decode behind the preview), else from a decode of the file; either
// read takes a while, so it runs on the caller's worker thread.
//
// whole_picture_from_file and shown_bitmap_pixels: UI thread. read_whole_picture and
// use_whole_picture: any thread; they touch only the source cache (under its lock) and the
// decoder, never the toolkit.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "viewer/pipeline/source_cache.h"

// Above this many bytes of 4-byte pixels a picture is too large for one buffer and is never read
// whole (the most the source cache holds).
inline constexpr uint64_t kWholePictureLimit = kSourceCacheLimit;

// The picture of a shown image that the controller holds: its file, its whole (unturned) size and
// the view's turn.
struct WholePictureSource {
  std::wstring path;
  int width = 0;
  int height = 0;
  int rotation = 0;  // degrees clockwise: 0, 90, 180 or 270

  uint64_t pixelBytes() const { return uint64_t(width) * 4 * uint64_t(height); }
  bool tooLarge() const { return pixelBytes() > kWholePictureLimit; }
};

// A block of width x height BGRA pixels (premultiplied, rows top-down and packed), freed by its
// own deleter (the toolkit's or the C runtime's); moves, never copies.
class PictureBlock {
 public:
  using Deleter = void (*)(void*);
  PictureBlock() = default;
  PictureBlock(uint8_t* pixels, int width, int height, Deleter deleter)
      : pixels_(pixels), width_(width), height_(height), deleter_(deleter) {}
  ~PictureBlock() { reset(); }
  PictureBlock(PictureBlock&& o) noexcept { *this = std::move(o); }
  PictureBlock& operator=(PictureBlock&& o) noexcept {
    if (this != &o) {
      reset();
      pixels_ = o.pixels_;
      width_ = o.width_;
      height_ = o.height_;
      deleter_ = o.deleter_;
      o.pixels_ = nullptr;
      o.width_ = o.height_ = 0;
    }
    return *this;
  }
  PictureBlock(const PictureBlock&) = delete;
  PictureBlock& operator=(const PictureBlock&) = delete;

  const uint8_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  explicit operator bool() const { return pixels_ && width_ >= 1 && height_ >= 1; }
  void reset() {
    if (pixels_ && deleter_) deleter_(pixels_);
    pixels_ = nullptr;
    width_ = height_ = 0;
  }

 private:
  uint8_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  Deleter deleter_ = &std::free;
};

// True when the controller shows the current image (from a preview or in tiles): `out` then names
// its file, size and turn. False for an ordinary image (or none), whose bitmap is the picture.
bool whole_picture_from_file(WholePictureSource* out);
// The toolkit's copy of the view's bitmap (ui_image_get_pixels); empty without one.
PictureBlock shown_bitmap_pixels();
// The whole picture's pixels, unturned: a copy of what the source cache holds for the file, else
// the file decoded at full size. Empty when the picture is too large or cannot be read.
PictureBlock read_whole_picture(const WholePictureSource& source, SourceCache& cache = source_cache());

// The same pixels handed to `use` once (width x height, packed) for a caller that makes its own
// copy of them: the source cache's own under its lock (no copy of the picture is made, and the
// tiles wait while `use` runs), else the decoded file, freed after. False when it cannot be read
// (then `use` is not called).
bool use_whole_picture(const WholePictureSource& source,
                       const std::function<void(const uint8_t* pixels, int width, int height)>& use,
                       SourceCache& cache = source_cache());

// Tests: a function every read_whole_picture and use_whole_picture calls first, on its thread (to hold a read open);
// null for none.
void set_whole_picture_read_hook(void (*hook)());
