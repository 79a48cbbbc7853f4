#include "viewer/app/shell/whole_picture.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "decoder/image_decoder.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/shell/print_wallpaper_rules.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/shown_image.h"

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
  return PictureBlock(block, width, height, &std::free);
}

// Too large to read whole: the whole picture read from the file at outW x outH, on this thread.
PictureBlock decode_reduced_picture(const WholePictureSource& source, int outW, int outH) {
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(source.path.c_str());
  if (!decoder) {
    memlog_write("whole_picture: open FAILED");
    return {};
  }
  const int width = decoder->width(), height = decoder->height();
  if (width < 1 || height < 1) return {};
  int gotW = 0, gotH = 0;
  uint8_t* block = decoder->decodeRegion(0, 0, width, height, outW, outH, &gotW, &gotH, 0);
  decoder->close();
  if (!block) {
    memlog_write("whole_picture: reduced read FAILED");
    return {};
  }
  return PictureBlock(block, gotW >= 1 ? gotW : outW, gotH >= 1 ? gotH : outH, &std::free);
}

bool readable(const WholePictureSource& source) {
  return !source.path.empty() && source.width >= 1 && source.height >= 1 && !source.tooLarge();
}

using UseFn = std::function<void(const uint8_t*, int, int)>;

// Every road ends here, with the pixels in hand.
void hand_over(const char* from, const uint8_t* pixels, int width, int height, const UseFn& use) {
  log_size(from, width, height);
  if (void (*hook)() = g_read_hook.load()) hook();
  yield_to_loads();
  use(pixels, width, height);
}

// The image cache's entry of the file, when it holds the whole picture.
bool use_image_cache_entry(const WholePictureSource& source, const UseFn& use) {
  ImageCache::Hit hit = image_cache().lookup(source.path.c_str());
  const bool whole = hit.found && hit.width == hit.fullWidth && hit.height == hit.fullHeight &&
                     uint64_t(hit.rowBytes) == uint64_t(hit.width) * 4;
  if (whole) hand_over("from the image cache", hit.pixels, hit.width, hit.height, use);
  image_cache().release(hit);
  return whole;
}

int view_rotation() { return g_main.image_view ? ui_image_get_rotation(g_main.image_view) : 0; }

}  // namespace

bool whole_picture_source(WholePictureSource* out) {
  if (!out) return false;
  *out = WholePictureSource{};
  out->rotation = view_rotation();
  // The picture on screen, which is not the current file while the next one loads.
  const ShownImage& shown = shown_image();
  if (shown.file.empty() || shown.from == ShownFrom::BitmapOnly) return false;
  out->path = shown.pixelsFile;
  out->width = shown.width;
  out->height = shown.height;
  // Pixels of the same file and size are the shown ones: anything that replaces the picture for
  // the same file (the RAW upgrade) records its own size.
  PixelHold held = source_cache().hold(out->path.c_str());
  if (held && held->width() == out->width && held->height() == out->height) out->held = std::move(held);
  else out->inImageCache = shown.from == ShownFrom::ImageCache;
  return true;
}

bool shown_file_path(std::wstring* out) {
  if (!out) return false;
  out->clear();
  if (!shown_image().file.empty()) {
    *out = shown_image().file;
    return true;
  }
  wchar_t path[FileList::kDirUnits];
  if (!g_file_list.currentPath(path, FileList::kDirUnits) || !path[0]) return false;
  *out = path;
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

bool use_whole_picture(const WholePictureSource& source, const UseFn& use, SourceCache& cache) {
  if (!readable(source)) return false;
  if (const PixelHold& held = source.held) {
    hand_over("from the source cache", held->pixels(), held->width(), held->height(), use);
    return true;
  }
  if (source.inImageCache && use_image_cache_entry(source, use)) return true;
  // The decode behind a preview may have reached the source cache since the action was asked for.
  const PixelHold held = cache.hold(source.path.c_str());
  if (held && held->width() == source.width && held->height() == source.height) {
    hand_over("from the source cache", held->pixels(), held->width(), held->height(), use);
    return true;
  }
  PictureBlock picture = decode_whole_picture(source);
  if (!picture) return false;
  hand_over("decoded from the file", picture.pixels(), picture.width(), picture.height(), use);
  return true;
}

bool use_picture_covering(const WholePictureSource& source, int coverWidth, int coverHeight, const UseFn& use) {
  if (!source.tooLarge()) return use_whole_picture(source, use);
  int outW = 0, outH = 0;
  if (source.path.empty() ||
      !reduced_cover_size(source.width, source.height, coverWidth, coverHeight, kWholePictureLimit, &outW, &outH)) {
    return false;
  }
  PictureBlock picture = decode_reduced_picture(source, outW, outH);
  if (!picture) return false;
  hand_over("reduced from the file", picture.pixels(), picture.width(), picture.height(), use);
  return true;
}

void yield_to_loads(unsigned limitMs) {
  // Each job runs on a thread of its own: what this thread has waited so far is the job's. A
  // decode that merely goes on behind a shown preview, or one winding down after a cancel, is no
  // first frame and holds nobody.
  thread_local unsigned waited = 0;
  if (waited >= limitMs || !bg_first_frame_pending()) return;
  const ULONGLONG start = GetTickCount64();
  while (bg_first_frame_pending() && waited + (GetTickCount64() - start) < limitMs) Sleep(5);
  waited += unsigned(GetTickCount64() - start);
}

void set_whole_picture_read_hook(void (*hook)()) { g_read_hook.store(hook); }
