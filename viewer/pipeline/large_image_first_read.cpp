#include "viewer/pipeline/large_image_first_read.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "decoder/image_decoder.h"
#include "decoder/talvo_decoder.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/disc_pixel_buffer.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/pixel_math.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/source_region.h"
#include "viewer/pipeline/tile_view_math.h"

namespace {

constexpr int kSmallSide = 4096;             // left to the ordinary roads
constexpr uint64_t kWholeBytes = 536870912;  // at most this and kLevelZeroOnlySide a side: the ordinary roads
constexpr uint64_t kMostWholeBytes = uint64_t{1} << 32;  // the decoder's largest buffer
// The reduced copy of a picture without reduced pages: 1:8 (level 3) or coarser, so that no tile
// read from the file covers more than 1:4, and at most this many pixels (96 MiB): of 1.25
// gigapixels the copy is 1:8. Finer copies cost the first frame dearly: a 1:4 pass over 400
// megapixels took half as long again as a 1:8 one, which costs no more than the frame's own.
constexpr int kReducedCopyFirstLevel = 3;
constexpr uint64_t kReducedCopyPixels = uint64_t{24} << 20;

// One whole decode at a time; an abandoned one lets go within a strip.
std::mutex g_whole_gate;
std::atomic<int> g_running{0};
std::atomic<uint64_t> g_fixed_budget{0};  // tests' budget in place of the free memory's share
std::atomic<void (*)()> g_first_read_hook{nullptr};
std::atomic<void (*)(const DiscPass&)> g_disc_pass_hook{nullptr};
std::atomic<void (*)(const wchar_t*, const int*)> g_file_open_hook{nullptr};

void tell_disc_pass(const uint8_t* pixels, uint64_t bytes, void* handle, bool ended) {
  void (*hook)(const DiscPass&) = g_disc_pass_hook.load();
  if (!hook) return;
  DiscPass pass;
  pass.pixels = pixels;
  pass.bytes = bytes;
  pass.file = disc_pixel_buffer_file(handle);
  pass.ended = ended;
  hook(pass);
}

void publish(FirstReadJob& job, FirstReadJob::Stage stage) {
  job.stage.store(stage);
  if (job.notifyWindow) PostMessageW(static_cast<HWND>(job.notifyWindow), WM_LARGE_FIRST_READ, 0, 0);
}

OwnedPixels reduced_read(ImageDecoder& decoder, const FirstReadJob& job, const PyramidLevel& level, int flags = 0) {
  OwnedPixels out;
  out.pixels =
      decoder.decodeRegion(0, 0, job.fullWidth, job.fullHeight, level.width, level.height, nullptr, nullptr, flags);
  if (out.pixels) {
    out.width = level.width;
    out.height = level.height;
  }
  return out;
}

// The finest level (from kReducedCopyFirstLevel on) whose pixels fit the reduced copy's budget; -1
// when none.
int reduced_copy_level(const std::vector<PyramidLevel>& levels) {
  for (size_t l = kReducedCopyFirstLevel; l < levels.size(); ++l) {
    if (uint64_t(levels[l].width) * uint64_t(levels[l].height) <= kReducedCopyPixels) return int(l);
  }
  return -1;
}

// Reads the picture once at `copyLevel` into the job's reduced copy, and cuts the first frame at
// its read level from that; leaves both empty when the read fails.
void read_with_copy(ImageDecoder& decoder, FirstReadJob& job, int copyLevel) {
  // Box averaged: the smooth kernel over a copy of 20 megapixels made the first frame wait half as
  // long again; box means are what the coarse levels are cut with anyway.
  OwnedPixels copy = reduced_read(decoder, job, job.levels[copyLevel], ImageDecoder::kBoxScale);
  if (!copy.usable() || job.cancelled()) return;
  const PyramidLevel& read = job.levels[job.readLevel];
  job.layer.pixels = extract_region_bgra(copy.pixels, copy.width, copy.height, 0, 0, copy.width, copy.height,
                                         read.width, read.height);
  if (!job.layer.pixels) return;
  job.layer.width = read.width;
  job.layer.height = read.height;
  job.reduced.width = copy.width;
  job.reduced.height = copy.height;
  job.reduced.fullWidth = job.fullWidth;
  job.reduced.fullHeight = job.fullHeight;
  job.reduced.pixels = std::shared_ptr<const uint8_t>(copy.release(), [](const uint8_t* p) {
    std::free(const_cast<uint8_t*>(p));
  });
}

// Waits for the gate unless the job is abandoned meanwhile.
std::unique_lock<std::mutex> pass_gate(const FirstReadJob& job) {
  std::unique_lock<std::mutex> gate(g_whole_gate, std::defer_lock);
  while (!gate.try_lock()) {
    if (job.cancelled()) return gate;
    Sleep(5);
  }
  return gate;
}

// The whole picture decoded once into the source cache, which may hold up to `budget` bytes for it;
// true when it is held there.
bool decode_whole(FirstReadJob& job, uint64_t budget) {
  std::unique_lock<std::mutex> gate = pass_gate(job);
  if (!gate.owns_lock()) return false;
  DecodeResult r;
  tv_decode_result_init(&r);
  const int ok = decode_file_function()(job.path.c_str(), &r, &job.cancel);
  bool held = false;
  if (ok && !job.cancelled() && r.pixels && r.width == job.fullWidth && r.height == job.fullHeight) {
    auto* pixels = static_cast<uint8_t*>(r.pixels);
    // The cache owns the buffer from here on, or frees it when a newer load emptied it meanwhile.
    held = source_cache().storeSince(job.sourceEpoch, job.path.c_str(), pixels, r.allocation, r.width, r.height,
                                     budget);
    r.pixels = nullptr;
    r.allocation = nullptr;
  }
  tv_decode_result_free(&r);
  char line[128];
  std::snprintf(line, sizeof line, "large_open: whole decode %s (%dx%d)", held ? "held" : "not held", job.fullWidth,
                job.fullHeight);
  memlog_write(line);
  return held;
}

// The whole picture decoded once, top-down, into a temporary file of its own that the
// source cache keeps mapped; true when it is held there. For a picture too large to hold in
// memory: read at random, libvips would decode it whole into a temporary file of its own for every
// decoder object, one for each tile worker.
bool decode_whole_to_disc(FirstReadJob& job) {
  std::unique_lock<std::mutex> gate = pass_gate(job);
  if (!gate.owns_lock()) return false;
  VipsDecoder decoder;
  bool held = false;
  const char* failure = "not held";
  if (!decoder.openSequential(job.path.c_str()) || decoder.width() != job.fullWidth ||
      decoder.height() != job.fullHeight) {
    failure = "not held, no top-down pass";
  } else {
    decoder.setCancel(&job.cancel);
    const uint64_t bytes = uint64_t(job.fullWidth) * uint64_t(job.fullHeight) * 4;
    void* handle = nullptr;
    uint8_t* pixels = alloc_disc_pixel_buffer(bytes, &handle);
    if (!pixels) {
      failure = "not held, no room in the temporary folder";
    } else {
      tell_disc_pass(pixels, bytes, handle, false);
      const bool decoded = decoder.decodeFullInto(pixels, bytes);
      tell_disc_pass(pixels, bytes, handle, true);
      if (decoded && !job.cancelled()) {
        // The cache owns the buffer from here on, or frees it (and its file) when a newer load
        // emptied it meanwhile.
        held = source_cache().storeDiscSince(job.sourceEpoch, job.path.c_str(), pixels, handle, job.fullWidth,
                                             job.fullHeight);
      } else {
        free_disc_pixel_buffer(pixels, handle);
      }
    }
  }
  decoder.close();
  char line[160];
  std::snprintf(line, sizeof line, "large_open: whole decode to disc %s (%dx%d)", held ? "held" : failure,
                job.fullWidth, job.fullHeight);
  memlog_write(line);
  return held;
}

void read_first(FirstReadJob& job) {
  // Stopped before its first step (a delete, a step to the next file): the file is never opened.
  if (job.cancelled()) return;
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(job.path.c_str());
  if (decoder) {
    if (void (*hook)(const wchar_t*, const int*) = g_file_open_hook.load()) hook(job.path.c_str(), &job.cancel);
  }
  if (!decoder || job.cancelled()) return;
  decoder->setCancel(&job.cancel);
  job.fullWidth = decoder->width();
  job.fullHeight = decoder->height();
  const int w = job.fullWidth, h = job.fullHeight;
  if (w < 1 || h < 1) return;
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
  if (std::max(w, h) <= kSmallSide || (bytes <= kWholeBytes && w <= kLevelZeroOnlySide && h <= kLevelZeroOnlySide)) {
    // Only when the decoder reports a smaller picture than the loader's probe did.
    job.outcome = LargeImageController::OpenOutcome::Small;
    return;
  }
  job.levels = build_pyramid_levels(w, h);
  job.firstLevel = tile_first_level(job.levels, w, h, job.viewWidth, job.viewHeight);
  job.outcome = LargeImageController::OpenOutcome::Shown;
  const PyramidLevel& first = job.levels[job.firstLevel];
  if (job.firstLevel == 0 && std::max(w, h) <= kLevelZeroOnlySide) {
    // Shown whole at level 0 and never tiled: the read is the picture.
    job.readLevel = 0;
    job.layer = reduced_read(*decoder, job, first);
    return;
  }
  // The first frame is read at the smallest level that still covers the fitted view (either way
  // round, for a turn): it serves every zoom up to its own pixels, past which the tiles come.
  const int coarser = static_cast<int>(job.levels.size()) - 1 - job.firstLevel;
  const int factor = pixmath::reduced_factor_either_way(first.width, first.height, job.viewPixelsWidth,
                                                        job.viewPixelsHeight, 1 << std::min(coarser, 16));
  job.readLevel = job.firstLevel;
  for (int f = factor; f > 1; f /= 2) ++job.readLevel;
  const PyramidLevel& readLevel = job.levels[job.readLevel];

  const ImageDecoder::Access access = decoder->access();
  const uint64_t budget = whole_decode_budget();
  // A pyramid's tiles come from its pages, a tiled picture's from its own tiles where they lie.
  const bool wholeNeeded = access == ImageDecoder::Access::ShrinksOnLoad || access == ImageDecoder::Access::Whole;
  const bool holdWhole = wholeNeeded && bytes <= budget;
  // The first frame first: a reduced read passes over the picture once but writes only the small
  // frame. The whole decode of a picture without reduced pages writes every pixel (1.6 GB for
  // 400 megapixels), which took three times as long as that read, so the first frame waited for it.
  const int copyLevel = access == ImageDecoder::Access::InPlace ? reduced_copy_level(job.levels) : -1;
  if (copyLevel >= 0 && copyLevel < job.readLevel) {
    // A picture without reduced pages has every coarse tile read from its full-size page: at 1:16
    // a tile covers 67 megapixels of the file. The one pass of the first frame keeps a reduced
    // copy instead, which the coarse levels are cut from in memory, and the frame is cut from it.
    read_with_copy(*decoder, job, copyLevel);
  }
  if (!job.layer.usable()) job.layer = reduced_read(*decoder, job, readLevel);
  decoder.reset();
  if (holdWhole && !job.cancelled()) {
    // Any full-resolution read of it needs it whole: decoded once, and every tile cut from that;
    // the tiles wait for it.
    job.wholeFollows = true;
    publish(job, FirstReadJob::Stage::FirstFrame);
    job.wholeHeld = decode_whole(job, budget);
  } else if (wholeNeeded && !job.cancelled()) {
    // Too large for memory: decoded once to disc, and the tiles cut from there.
    job.wholeFollows = true;
    publish(job, FirstReadJob::Stage::FirstFrame);
    job.wholeHeld = decode_whole_to_disc(job);
  }
}

}  // namespace

void set_first_read_hook(void (*hook)()) { g_first_read_hook.store(hook); }

void set_whole_decode_budget(uint64_t bytes) { g_fixed_budget.store(bytes); }

void set_disc_pass_hook(void (*hook)(const DiscPass&)) { g_disc_pass_hook.store(hook); }

void set_first_read_open_hook(void (*hook)(const wchar_t* path, const int* cancel)) { g_file_open_hook.store(hook); }

uint64_t whole_decode_budget() {
  if (const uint64_t fixed = g_fixed_budget.load()) return fixed;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  uint64_t budget = kMostWholeBytes;
  if (GlobalMemoryStatusEx(&status)) budget = std::min<uint64_t>(budget, status.ullAvailPhys / 2);
  return budget;
}

std::thread start_first_read(std::shared_ptr<FirstReadJob> job) {
  g_running.fetch_add(1);
  try {
    // Held from before the thread exists until the whole decode behind the frame has let go: a
    // delete in the moment between the thread's start and its first step waits for it.
    return std::thread([job, hold = FileHold(job->path)]() mutable {
      file_reader_started(FileReader::FirstRead, job->path, &job->cancel);
      if (void (*hook)() = g_first_read_hook.load()) hook();
      read_first(*job);
      hold.release();
      if (!job->cancelled()) publish(*job, FirstReadJob::Stage::Done);
      g_running.fetch_sub(1);
      job->ended.store(true);
    });
  } catch (...) {
    g_running.fetch_sub(1);
    return {};
  }
}

int first_reads_running() { return g_running.load(); }
