#include "viewer/app/shell/whole_picture.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "decoder/image_decoder.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/main_window.h"
#include "viewer/pipeline/large_image_controller.h"

namespace {

std::atomic<void (*)()> g_read_hook{nullptr};

void log_size(const char* what, int width, int height) {
  char line[96];
  std::snprintf(line, sizeof line, "whole_picture: %s %dx%d", what, width, height);
  memlog_write(line);
}

// Not (or not yet) in memory: read as the tiles are, from the file.
PictureBlock decode_whole_picture(const WholePictureSource& source) {
  int width = 0, height = 0;
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(source.path.c_str());
  if (!decoder) {
    memlog_write("whole_picture: open FAILED");
    return {};
  }
  width = decoder->width();
  height = decoder->height();
  if (width < 1 || height < 1 || uint64_t(width) * 4 * uint64_t(height) > kWholePictureLimit) return {};
  int gotW = 0, gotH = 0;
  uint8_t* block = decoder->decodeRegion(0, 0, width, height, width, height, &gotW, &gotH, 0);
  decoder->close();
  if (!block) {
    memlog_write("whole_picture: decode FAILED");
    return {};
  }
  if (gotW >= 1) width = gotW;
  if (gotH >= 1) height = gotH;
  log_size("decoded from the file", width, height);
  return PictureBlock(block, width, height, &std::free);
}

bool readable(const WholePictureSource& source) {
  if (void (*hook)() = g_read_hook.load()) hook();
  return !source.path.empty() && source.width >= 1 && source.height >= 1 && !source.tooLarge();
}

}  // namespace

bool whole_picture_from_file(WholePictureSource* out) {
  if (!out || !g_large_image || !g_large_image->isActive() || g_large_image->path().empty()) return false;
  out->path = g_large_image->path();
  out->width = g_large_image->imageWidth();
  out->height = g_large_image->imageHeight();
  out->rotation = g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0;
  return true;
}

PictureBlock shown_bitmap_pixels() {
  void* pixels = nullptr;
  int width = 0, height = 0;
  if (!g_main.image_view || !g_main.window ||
      !ui_image_get_pixels(g_main.image_view, g_main.window, &pixels, &width, &height) || !pixels) {
    return {};
  }
  return PictureBlock(static_cast<uint8_t*>(pixels), width, height, &ui_image_free_pixels);
}

PictureBlock read_whole_picture(const WholePictureSource& source, SourceCache& cache) {
  if (!readable(source)) return {};
  int width = 0, height = 0;
  if (uint8_t* held = cache.copyOf(source.path.c_str(), &width, &height)) {
    log_size("from the source cache", width, height);
    return PictureBlock(held, width, height, &std::free);
  }
  return decode_whole_picture(source);
}

bool use_whole_picture(const WholePictureSource& source,
                       const std::function<void(const uint8_t*, int, int)>& use, SourceCache& cache) {
  if (!readable(source)) return false;
  int width = 0, height = 0;
  if (cache.withHeld(source.path.c_str(), [&](const uint8_t* pixels, int w, int h) {
        width = w;
        height = h;
        use(pixels, w, h);
      })) {
    log_size("from the source cache", width, height);
    return true;
  }
  PictureBlock picture = decode_whole_picture(source);
  if (!picture) return false;
  use(picture.pixels(), picture.width(), picture.height());
  return true;
}

void set_whole_picture_read_hook(void (*hook)()) { g_read_hook.store(hook); }
