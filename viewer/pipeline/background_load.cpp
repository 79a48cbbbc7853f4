#include "viewer/pipeline/background_load.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "decoder/talvo_decoder.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/decode_path.h"
#include "viewer/app/file_list.h"
#include "viewer/app/later_features.h"
#include "viewer/app/loading_overlay.h"
#include "viewer/app/main_window.h"
#include "viewer/app/main_wnd_proc.h"
#include "viewer/app/memlog.h"
#include "viewer/app/minimap.h"
#include "viewer/app/view_actions.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/load_view.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/pixel_math.h"
#include "viewer/pipeline/raw_upgrade.h"
#include "viewer/pipeline/road_rules.h"
#include "viewer/pipeline/source_cache.h"

namespace {

// One load's cancel value. The decoder reads it with atomic loads while it runs; the worker
// holds it as long as it lives, so a cancel set after the UI thread let the worker go still
// reaches the decode.
struct LoadTicket {
  int cancel = 0;
  bool cancelled() const { return __atomic_load_n(&cancel, __ATOMIC_SEQ_CST) != 0; }
  void set() { __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST); }
};

struct BackgroundLoad {
  DecodeResult result;  // published, not yet taken; empty otherwise
  std::mutex mutex;     // guards result and generation
  std::thread worker;
  std::atomic<bool> done{false};
  std::shared_ptr<LoadTicket> ticket;  // the current load's; UI thread
  int listIndex = -1;
  uint32_t generation = 0;
  UINT_PTR pollTimer = 0;

  BackgroundLoad() { tv_decode_result_init(&result); }
};

BackgroundLoad g_bg;
std::atomic<int> g_workers_alive{0};

// The slots of decodes allowed to run at once.
std::mutex g_slot_mutex;
std::condition_variable g_slot_freed;
int g_decodes_running = 0;

bool acquire_decode_slot(const LoadTicket& ticket) {
  std::unique_lock<std::mutex> lock(g_slot_mutex);
  // The cancel value has no wake-up of its own; a short wait bounds how long a cancelled worker
  // lingers.
  while (g_decodes_running >= kMaxLiveDecodes) {
    if (ticket.cancelled()) return false;
    g_slot_freed.wait_for(lock, std::chrono::milliseconds(5));
  }
  if (ticket.cancelled()) return false;
  ++g_decodes_running;
  return true;
}

void release_decode_slot() {
  {
    std::lock_guard<std::mutex> lock(g_slot_mutex);
    --g_decodes_running;
  }
  g_slot_freed.notify_all();
}

double ms_since(const LARGE_INTEGER& t0) {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
}

bool load_is_current(uint32_t generation, const LoadTicket& ticket) {
  if (ticket.cancelled()) return false;
  std::lock_guard<std::mutex> lock(g_bg.mutex);
  return g_bg.generation == generation;
}

void post(HWND window, UINT message, WPARAM w) {
  if (window) PostMessageW(window, message, w, 0);
}

struct WorkerArgs {
  std::wstring path;
  int listIndex;
  uint32_t generation;
  HWND window;
  std::shared_ptr<LoadTicket> ticket;
};

// The file's pixels from the on-disk cache, copied into a buffer of the result's own so the
// mapping is let go at once. False when the cache has no entry or no buffer can be had.
bool read_from_cache(const WorkerArgs& a, DecodeResult* r) {
  if (!is_cacheable(a.path.c_str())) return false;
  ImageCache::Hit hit = image_cache().lookup(a.path.c_str());
  if (!hit.found) return false;
  const bool preview = hit.width != hit.fullWidth || hit.height != hit.fullHeight;
  void* handle = nullptr;
  const uint64_t row = uint64_t(hit.width) * 4;
  memlog_write("bg_thread: CACHE HIT, copying pixels");
  uint8_t* pixels = alloc_pixel_buffer(row * uint64_t(hit.height), &handle);
  if (pixels) {
    for (int y = 0; y < hit.height; ++y)
      std::memcpy(pixels + row * uint64_t(y), hit.pixels + uint64_t(hit.rowBytes) * uint64_t(y), size_t(row));
  }
  image_cache().release(hit);
  if (!pixels) return false;
  r->pixels = pixels;
  r->allocation = handle;
  r->byteSize = row * uint64_t(hit.height);
  r->width = hit.width;
  r->height = hit.height;
  r->valid = 1;
  r->preview = preview ? 1 : 0;
  r->fullWidth = preview ? hit.fullWidth : hit.width;
  r->fullHeight = preview ? hit.fullHeight : hit.height;
  std::wcsncpy(r->path, a.path.c_str(), 259);
  r->path[259] = 0;
  std::strcpy(r->decoderName, "cache");
  if (preview) downscale_to_preview(r);
  return true;
}

void bg_thread(WorkerArgs a) {
  memlog_write("bg_thread: START");
  post(a.window, WM_LOAD_START, a.generation);
  DecodeResult r;
  tv_decode_result_init(&r);
  if (!load_is_current(a.generation, *a.ticket)) {
    post(a.window, WM_LOAD_END, a.generation);
    --g_workers_alive;
    return;
  }
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  const bool cached = read_from_cache(a, &r);
  int ok = cached ? 1 : 0;
  if (!cached) {
    if (!acquire_decode_slot(*a.ticket)) {
      post(a.window, WM_LOAD_END, a.generation);
      --g_workers_alive;
      return;
    }
    ok = decode_file_function()(a.path.c_str(), &r, &a.ticket->cancel);
    release_decode_slot();
  }
  r.decodeMs = ms_since(t0);
  if (!load_is_current(a.generation, *a.ticket)) {
    memlog_write("bg_thread: CANCELLED");
    tv_decode_result_free(&r);
    post(a.window, WM_LOAD_END, a.generation);
    --g_workers_alive;
    return;
  }
  if (!cached) memlog_write(ok ? "bg_thread: decoded OK" : "bg_thread: all decoders FAILED");
  if (!cached && ok && r.preview) downscale_to_preview(&r);
  memlog_write("bg_thread: before store result");
  bool published = false;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    if (g_bg.generation == a.generation && !a.ticket->cancelled()) {
      tv_decode_result_free(&g_bg.result);
      tv_decode_result_move(&g_bg.result, &r);
      g_bg.done.store(true);
      published = true;
    }
  }
  if (!published) tv_decode_result_free(&r);
  post(a.window, WM_LOAD_END, a.generation);
  if (published) post(a.window, WM_BG_DECODE_DONE, 0);
  memlog_write(cached ? "bg_thread: END (from cache)" : "bg_thread: END");
  --g_workers_alive;
}

void stop_poll_timer() {
  if (g_bg.pollTimer) KillTimer(nullptr, g_bg.pollTimer);
  g_bg.pollTimer = 0;
}

void on_bg_load_done();

void take_published() {
  if (!g_bg.done.exchange(false)) return;
  stop_poll_timer();
  if (g_bg.worker.joinable()) g_bg.worker.join();
  on_bg_load_done();
}

void CALLBACK bg_done_poll(HWND, UINT, UINT_PTR, DWORD) { take_published(); }

void record_result(const DecodeResult& r, bool preview) {
  const char* method = r.rawPreview ? "raw" : preview ? "vips-tiled" : r.decoderName[0] ? r.decoderName : "unknown";
  DecodePathRecord& rec = decode_path_record();
  rec.tiled = preview;
  if (preview && g_large_image && g_large_image->imageWidth() >= 1) {
    rec.origWidth = g_large_image->imageWidth();
    rec.origHeight = g_large_image->imageHeight();
  } else if (r.valid) {
    rec.origWidth = r.fullWidth;
    rec.origHeight = r.fullHeight;
  }
  rec.bitsPerSample = r.bitsPerSample;
  rec.channels = r.channels;
  std::snprintf(rec.colourModel, sizeof rec.colourModel, "%.15s", r.colorModel);
  const int w = view_width(), h = view_height();
  decode_path_end(method, r.decodeMs, 0, w, h, w >= 1 && h >= 1);
}

// The full image behind a shown preview, decoded again on a thread of its own that is let go,
// so the controller cuts tiles from memory instead of the file.
void start_source_cache_fill(const DecodeResult& r) {
  if (r.fullWidth < 1 || r.fullHeight < 1) return;
  if (uint64_t(r.fullWidth) * uint64_t(r.fullHeight) * 4 > kSourceCacheLimit) return;
  try {
    std::thread([p = std::wstring(r.path)] { source_cache_fill(p.c_str()); }).detach();
  } catch (...) {
    // No thread: the controller reads its tiles from the file.
  }
}

// A preview's full image is written from the source cache when it holds it; otherwise the shown
// pixels are, standing for the full size.
void queue_cache_write(const DecodeResult& r) {
  const bool preview = r.preview != 0;
  if (preview && source_cache().writeToImageCache(r.path, r.fullWidth, r.fullHeight)) return;
  image_cache().writeAsync(r.path, r.pixels, r.width, r.height, r.width * 4, preview ? r.fullWidth : r.width,
                           preview ? r.fullHeight : r.height);
}

void on_bg_load_done() {
  memlog_write("on_bg_load_done: BEGIN");
  if (g_file_list.index() != g_bg.listIndex) {
    memlog_write("on_bg_load_done: STALE, skip");
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    tv_decode_result_free(&g_bg.result);
    return;
  }
  DecodeResult r;
  tv_decode_result_init(&r);
  uint32_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    tv_decode_result_move(&r, &g_bg.result);
    generation = g_bg.generation;
  }
  bool shown = false;
  const bool preview = r.preview != 0;
  if (r.valid && r.pixels) {
    if (preview) {
      shown = g_large_image &&
              g_large_image->openWithPreview(r.path, r.fullWidth, r.fullHeight, r.pixels, r.width, r.height);
    } else if (!road::exceeds_bitmap(r.width, r.height)) {
      ui_image_set_pixels(g_main.image_view, g_main.window, r.pixels, r.width, r.height, 0);
      shown = view_width() > 0;
    }
    if (shown && preview) start_source_cache_fill(r);
    if (shown && !r.rawPreview && is_cacheable(r.path)) queue_cache_write(r);
    if (r.rotation != 0) ui_image_set_rotation(g_main.image_view, r.rotation);
    memlog_write("on_bg_load_done: after pixels upload/reset");
  }
  // The decoder's small image when it made one, else the image itself (null clears the minimap).
  if (!preview) {
    update_minimap_thumbnail(shown ? r.pixels : nullptr, r.width, r.height, r.width * 4, r.smallPixels, r.smallWidth,
                             r.smallHeight);
  }
  stop_repaint_timer();
  ui_image_set_loading(g_main.image_view, 0);
  if (!shown) {
    // Whatever an earlier load left in the view is not this file: the hint says so.
    ui_image_clear(g_main.image_view);
    show_open_failed_hint();
  } else {
    if (preview && g_large_image && g_large_image->imageWidth() >= 1)
      apply_preview_zoom();
    else
      fit_image();
    borderless_fit_zoom();
    if (g_large_image && !g_large_image->previewPixels())
      g_large_image->generatePreviewAsync(r.path, road::kSmallPreviewEdge);
  }
  ui_window_invalidate(g_main.window);
  if (shown && r.rawPreview) start_raw_enhance(r.path, g_file_list.index(), generation);
  memlog_write("on_bg_load_done: END");
  record_result(r, preview && shown);
  tv_decode_result_free(&r);
  update_title();
  update_zoom_label();
  update_index_label();
  update_file_info_label();
  refresh_info_if_visible();
}

}  // namespace

void start_bg_load(const wchar_t* path, int list_index) {
  const uint32_t generation = next_load_generation();
  auto ticket = std::make_shared<LoadTicket>();
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    g_bg.generation = generation;
  }
  g_bg.ticket = ticket;
  g_bg.listIndex = list_index;
  g_bg.done.store(false);
  if (g_bg.worker.joinable()) g_bg.worker.detach();
  ++g_workers_alive;
  WorkerArgs args{path ? path : L"", list_index, generation, g_main.hwnd, ticket};
  g_bg.worker = std::thread(bg_thread, std::move(args));
  stop_poll_timer();
  g_bg.pollTimer = SetTimer(nullptr, 0, 16, bg_done_poll);
}

void cancel_bg_load() {
  cancel_raw_enhance();
  if (g_bg.ticket) g_bg.ticket->set();
  g_bg.ticket.reset();
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    g_bg.generation = 0;
    tv_decode_result_free(&g_bg.result);
  }
  if (g_bg.worker.joinable()) g_bg.worker.detach();
  stop_poll_timer();
  stop_repaint_timer();
  g_bg.done.store(false);
}

bool bg_load_done() { return g_bg.done.load(); }

void on_bg_decode_message() { take_published(); }

void downscale_to_preview(DecodeResult* r) {
  if (!r || !r->pixels || r->width < 1 || r->height < 1) return;
  if (std::max(r->width, r->height) <= road::kPreviewEdge) return;
  int pw = 0, ph = 0;
  pixmath::preview_size(r->width, r->height, road::kPreviewEdge, &pw, &ph);
  void* handle = nullptr;
  uint8_t* small = alloc_pixel_buffer(uint64_t(pw) * uint64_t(ph) * 4, &handle);
  if (!small) return;
  pixmath::downscale_nearest(r->pixels, r->width, r->height, small, pw, ph,
                             pixmath::preview_scale(r->width, r->height, road::kPreviewEdge));
  source_cache_store(r->path, r->pixels, r->allocation, r->width, r->height);
  if (r->fullWidth <= 0) r->fullWidth = r->width;
  if (r->fullHeight <= 0) r->fullHeight = r->height;
  r->pixels = small;
  r->allocation = handle;
  r->byteSize = uint64_t(pw) * uint64_t(ph) * 4;
  r->width = pw;
  r->height = ph;
  r->preview = 1;
}

int bg_workers_alive() { return g_workers_alive.load(); }

int bg_decodes_running() {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  return g_decodes_running;
}

uint32_t bg_current_generation() {
  std::lock_guard<std::mutex> lock(g_bg.mutex);
  return g_bg.generation;
}
