// The whole picture behind the main image view, for the actions that hand it to others (copy
// image, print, wallpaper), read on the action's own thread so that the window keeps answering
// and the next image does not wait, whatever the picture's size.
// The picture is the one on screen, as the road that showed it recorded it (shown_image.h): after
// a step the current file is already the next one while the view still shows the last. Where its
// pixels come from is decided on the UI thread when the action is asked for:
// - the source cache, when it holds that file's pixels at the shown size (a bitmap road keeps its
//   decoded pixels there, and so does the decode behind a preview): the action takes a hold of
//   them at once, so they stay while it runs, without a copy, even after the user has moved on;
// - the image cache's entry of the file, when the view shows the entry itself (the cache road);
// - otherwise the file decoded whole on the action's thread (the source cache is asked once more
//   there, for the decode behind a preview); a picture too large to read whole may be read
//   reduced instead, where a smaller one serves (use_picture_covering);
// - a picture only the view's bitmap holds (an animated GIF's frame), or one no road recorded, is
//   read back on the UI thread (shown_bitmap_pixels).
//
// whole_picture_source, shown_file_path and shown_bitmap_pixels: UI thread. use_whole_picture and
// use_picture_covering: any thread; they touch only the caches and the decoder, never the
// toolkit, and hold no lock while `use` runs.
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

// The shown picture: its file, its whole (unturned) size, the view's turn and where its pixels are.
struct WholePictureSource {
  std::wstring path;
  int width = 0;
  int height = 0;
  int rotation = 0;     // degrees clockwise: 0, 90, 180 or 270
  PixelHold held;       // the pixels themselves, when the source cache held them
  bool inImageCache = false;  // the image cache's entry of the file is the picture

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

// True when the shown picture can be read off the UI thread: `out` then says where. False for a
// picture only the view's bitmap holds, or none.
bool whole_picture_source(WholePictureSource* out);
// The file of the picture on screen; the current file of the list while no road has shown one.
// False when there is neither.
bool shown_file_path(std::wstring* out);
// The toolkit's copy of the view's bitmap (ui_image_get_pixels); empty without one.
PictureBlock shown_bitmap_pixels();
// Hands the whole picture's pixels, unturned (width x height, packed), to `use` once, and answers
// whether it could: from the hold, the image cache's entry, the source cache or the decoded file,
// in that order. Nothing is read for a picture over the limit.
bool use_whole_picture(const WholePictureSource& source,
                       const std::function<void(const uint8_t* pixels, int width, int height)>& use,
                       SourceCache& cache = source_cache());
// The same, but a picture too large to read whole is read reduced from its file (keeping its
// shape, never enlarged) to the least size that covers coverWidth x coverHeight (unturned), where
// that fits the limit; `use` then receives the reduced size.
bool use_picture_covering(const WholePictureSource& source, int coverWidth, int coverHeight,
                          const std::function<void(const uint8_t* pixels, int width, int height)>& use);

// Any thread: waits while the next image's first frame is on its way (a background load not yet
// shown), so that a job handing the picture on lets it go first. Called between the bands of a
// job's long work, which runs on a thread of its own: the calling thread waits at most limitMs in
// all, over every call, so a job is never held longer than that whatever its number of bands.
void yield_to_loads(unsigned limitMs = 2000);

// Tests: a function every use_whole_picture calls on its thread with the pixels in hand, just
// before `use` (to hold a read open); null for none.
void set_whole_picture_read_hook(void (*hook)());
