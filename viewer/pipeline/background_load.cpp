#include "viewer/pipeline/background_load.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decoder/image_decoder.h"
#include "decoder/talvo_decoder.h"
#include "shared/win/thread.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/load_view.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/pixel_math.h"
#include "viewer/pipeline/raw_upgrade.h"
#include "viewer/pipeline/road_rules.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/window_link.h"

namespace {

// One load's cancel value. The decoder reads it with atomic loads while it runs; the worker
// holds it as long as it lives, so a cancel set after the UI thread let the worker go still
// reaches the decode.
struct LoadTicket {
  int cancel = 0;
  // Set by the UI thread once it handed the published result over (and painted a preview).
  std::atomic<bool> handedOver{false};
  bool cancelled() const { return __atomic_load_n(&cancel, __ATOMIC_SEQ_CST) != 0; }
  void set() { __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST); }
};

// What the full decode that follows a published preview learns about the source, for the
// decode record once the whole image is in memory.
struct LateSourceInfo {
  uint32_t generation = 0;  // 0: nothing waiting
  bool decoded = false;     // false: the whole decode failed; the facts below stay unknown
  int bitsPerSample = 0;
  int channels = 0;
  char colourModel[16] = {};
};

struct BackgroundLoad {
  DecodeResult result;  // published, not yet taken; empty otherwise
  // The worker of the published result goes on to put the full image into the source cache and
  // the image cache itself: the hand-over neither joins it nor starts a fill of its own.
  bool fillFollows = false;
  bool wholeDecodeFollows = false;  // the preview was a reduced read: the whole image is decoded next
  LateSourceInfo late;
  std::mutex mutex;     // guards result, fillFollows, late and generation
  win::Thread worker;  // let go while it fills the caches, so not a std::thread
  std::atomic<bool> done{false};
  std::shared_ptr<LoadTicket> ticket;  // the current load's; UI thread
  int listIndex = -1;
  // The view's turn for the file being decoded (its EXIF orientation); the view takes it with the
  // result, as the previous file's image stays on screen until then. UI thread.
  int turn = 0;
  uint32_t generation = 0;
  UINT_PTR pollTimer = 0;

  BackgroundLoad() { tv_decode_result_init(&result); }
};

BackgroundLoad g_bg;
std::atomic<int> g_workers_alive{0};
// The generation of the current load while its first frame is on its way, else 0: the ticket's
// hand-over mark is the UI thread's, and jobs on threads of their own ask this instead.
std::atomic<uint32_t> g_first_frame_generation{0};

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
  int probedWidth = 0, probedHeight = 0;  // 0: not known before the decode
};

// The 2048-pixel preview buffer of a fullWidth x fullHeight image, made ready while the image is
// decoded: a helper thread commits its pages, which can cost more than filling them (see
// touch_pixel_buffer). Freed unless taken.
class ReadyPreview {
 public:
  ReadyPreview(int fullWidth, int fullHeight) : fullWidth_(fullWidth), fullHeight_(fullHeight) {
    if (fullWidth < 1 || fullHeight < 1 || std::max(fullWidth, fullHeight) <= road::kPreviewEdge) return;
    if (uint64_t(fullWidth) * uint64_t(fullHeight) * 4 > kSourceCacheLimit) return;
    int pw = 0, ph = 0;
    pixmath::preview_size(fullWidth, fullHeight, road::kPreviewEdge, &pw, &ph);
    bytes_ = uint64_t(pw) * uint64_t(ph) * 4;
    pixels_ = alloc_pixel_buffer(bytes_, &handle_);
    if (!pixels_) return;
    try {
      toucher_ = std::thread(touch_pixel_buffer, pixels_, bytes_);
    } catch (...) {
      // Without the helper the reduction commits the pages as it writes.
    }
  }
  ~ReadyPreview() {
    wait();
    free_pixel_buffer(pixels_, handle_);
  }
  ReadyPreview(const ReadyPreview&) = delete;
  ReadyPreview& operator=(const ReadyPreview&) = delete;

  bool allocated() const { return pixels_ != nullptr; }
  // The buffer, once its pages are committed, when the image is the size it was made for; null
  // otherwise.
  uint8_t* take(int fullWidth, int fullHeight, void** handle) {
    wait();
    if (!pixels_ || fullWidth != fullWidth_ || fullHeight != fullHeight_) return nullptr;
    uint8_t* p = pixels_;
    *handle = handle_;
    pixels_ = nullptr;
    handle_ = nullptr;
    return p;
  }

 private:
  void wait() {
    if (toucher_.joinable()) toucher_.join();
  }
  int fullWidth_, fullHeight_;
  uint64_t bytes_ = 0;
  uint8_t* pixels_ = nullptr;
  void* handle_ = nullptr;
  std::thread toucher_;
};

void downscale_into(DecodeResult* r, uint8_t* small, void* handle, bool committed);

// The file's pixels from the on-disk cache, copied into a buffer of the result's own so the
// mapping is let go at once. False when the cache has no entry or no buffer can be had.
bool read_from_cache(const WorkerArgs& a, DecodeResult* r) {
  if (!is_cacheable(a.path.c_str())) return false;
  ImageCache::Hit hit = image_cache().lookup(a.path.c_str());
  if (!hit.found) return false;
  // Releasing the hit empties it: the sizes are kept here.
  const int width = hit.width, height = hit.height, fullWidth = hit.fullWidth, fullHeight = hit.fullHeight;
  const bool preview = width != fullWidth || height != fullHeight;
  void* handle = nullptr;
  const uint64_t row = uint64_t(width) * 4;
  memlog_write("bg_thread: CACHE HIT, copying pixels");
  uint8_t* pixels = alloc_pixel_buffer(row * uint64_t(height), &handle);
  if (pixels) {
    for (int y = 0; y < height; ++y)
      std::memcpy(pixels + row * uint64_t(y), hit.pixels + uint64_t(hit.rowBytes) * uint64_t(y), size_t(row));
  }
  image_cache().release(hit);
  if (!pixels) return false;
  r->pixels = pixels;
  r->allocation = handle;
  r->byteSize = row * uint64_t(height);
  r->width = width;
  r->height = height;
  r->valid = 1;
  r->preview = preview ? 1 : 0;
  r->fullWidth = preview ? fullWidth : width;
  r->fullHeight = preview ? fullHeight : height;
  std::wcsncpy(r->path, a.path.c_str(), 259);
  r->path[259] = 0;
  std::strcpy(r->decoderName, "cache");
  if (preview) downscale_to_preview(r);
  return true;
}

// How much smaller than a width x height image the reduced read of a preview may be: the largest
// power of two that still covers the window's client area when the image is fitted to it, either
// way round (the EXIF turn is the view's, unknown here). 1 without a window.
int read_factor_for_window(HWND window, int width, int height) {
  RECT client{};
  if (!window || !GetClientRect(window, &client)) return 1;
  const int vw = client.right, vh = client.bottom;
  return pixmath::reduced_factor_either_way(width, height, vw, vh, 8);
}

// A JPEG larger than the preview is read at a reduced scale first (its decoder shrinks on load,
// by as much as the window allows), so the preview is on screen well before the whole image
// could be; the worker decodes the whole image after publishing it. Pixels as stored, like the
// whole decode's: the view applies the EXIF turn. False when the file is no such JPEG or the
// reduced read fails; the whole decode then runs as for any file.
bool decode_preview_first(const WorkerArgs& a, DecodeResult* r) {
  if (!road::is_jpeg(a.path.c_str())) return false;
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(a.path.c_str());
  if (!decoder || std::strcmp(decoder->name(), "vips:jpegload") != 0) return false;
  const int w = decoder->width(), h = decoder->height();
  if (w < 1 || h < 1 || std::max(w, h) <= road::kPreviewEdge) return false;
  if (uint64_t(w) * uint64_t(h) * 4 > kSourceCacheLimit) return false;
  int pw = 0, ph = 0, gotW = 0, gotH = 0;
  pixmath::preview_size(w, h, road::kPreviewEdge, &pw, &ph);
  // The decoder shrinks by powers of two as it decodes; what is left is mostly reading the
  // entropy-coded data. A read smaller than the preview, when it still covers the window, is
  // brought up to the preview's size: the preview's size decides the pyramid level the fitted
  // view shows, and the preview stays the layer under the finer levels' tiles.
  const int factor = read_factor_for_window(a.window, w, h);
  const bool smaller = factor >= 2 && std::max(w / factor, h / factor) < road::kPreviewEdge;
  const int readW = smaller ? w / factor : pw, readH = smaller ? h / factor : ph;
  ReadyPreview ready(w, h);
  if (!ready.allocated()) return false;
  uint8_t* block = decoder->decodeRegion(0, 0, w, h, readW, readH, &gotW, &gotH, 0);
  if (!block) return false;
  void* handle = nullptr;
  uint8_t* pixels = ready.take(w, h, &handle);
  const uint64_t bytes = uint64_t(pw) * uint64_t(ph) * 4;
  if (gotW < 1) gotW = readW;
  if (gotH < 1) gotH = readH;
  if (gotW == pw && gotH == ph)
    std::memcpy(pixels, block, size_t(bytes));
  else
    // Nearest neighbour: the preview stands in only until the whole image's tiles come.
    pixmath::downscale_nearest(block, gotW, gotH, pixels, pw, ph, std::max(double(pw) / gotW, double(ph) / gotH));
  std::free(block);
  r->pixels = pixels;
  r->allocation = handle;
  r->byteSize = bytes;
  r->width = pw;
  r->height = ph;
  r->fullWidth = w;
  r->fullHeight = h;
  r->valid = 1;
  r->preview = 1;
  r->bitsPerSample = decoder->bitsPerSample();
  std::wcsncpy(r->path, a.path.c_str(), 259);
  r->path[259] = 0;
  std::snprintf(r->decoderName, sizeof r->decoderName, "%s", decoder->name());
  return true;
}

// After a preview was published: the whole image goes to the source cache (decoded now when the
// preview was read at a reduced scale, already there when it was cut from the whole decode) and
// from there to the image cache, all on this thread, so the UI thread copies nothing. A newer
// load stops the decode through the shared cancel value and keeps its result out.
void fill_full_image(const WorkerArgs& a, bool decode, int fullWidth, int fullHeight) {
  // The whole decode takes every core libvips can have: it starts once the preview is on
  // screen, so it never delays that first frame (bounded, in case the hand-over never comes).
  for (int waited = 0; waited < 2000 && !a.ticket->handedOver.load() && !a.ticket->cancelled(); waited += 2) Sleep(2);
  if (decode) {
    if (!acquire_decode_slot(*a.ticket)) return;
    DecodeResult full;
    tv_decode_result_init(&full);
    memlog_write("bg_thread: full decode behind the preview");
    const int ok = decode_file_function()(a.path.c_str(), &full, &a.ticket->cancel);
    release_decode_slot();
    if (!load_is_current(a.generation, *a.ticket)) {
      tv_decode_result_free(&full);
      return;
    }
    const bool decoded = ok && full.pixels;
    {
      std::lock_guard<std::mutex> lock(g_bg.mutex);
      g_bg.late = LateSourceInfo{};
      g_bg.late.generation = a.generation;
      g_bg.late.decoded = decoded;
      g_bg.late.bitsPerSample = full.bitsPerSample;
      g_bg.late.channels = full.channels;
      std::snprintf(g_bg.late.colourModel, sizeof g_bg.late.colourModel, "%.15s", full.colorModel);
    }
    if (!decoded) {
      tv_decode_result_free(&full);
      // The view then reads its tiles from the file.
      post(a.window, WM_BG_FULL_READY, a.generation);
      return;
    }
    source_cache_store(a.path.c_str(), full.pixels, full.allocation, full.width, full.height);
    full.pixels = nullptr;
    full.allocation = nullptr;
    tv_decode_result_free(&full);
    // A newer load clears the cache only after it cancelled this one: seen cancelled now, the
    // image may have gone in after that clear.
    if (!load_is_current(a.generation, *a.ticket)) {
      source_cache().forget(a.path.c_str());
      return;
    }
    // Stored first: the view asks for its tiles when this arrives, and they come from memory.
    post(a.window, WM_BG_FULL_READY, a.generation);
  }
  if (!load_is_current(a.generation, *a.ticket) || !is_cacheable(a.path.c_str())) return;
  source_cache().writeToImageCache(a.path.c_str(), fullWidth, fullHeight);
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
  bool previewFirst = false;
  std::unique_ptr<ReadyPreview> ready;
  if (!cached) {
    if (!acquire_decode_slot(*a.ticket)) {
      post(a.window, WM_LOAD_END, a.generation);
      --g_workers_alive;
      return;
    }
    previewFirst = decode_preview_first(a, &r);
    ok = previewFirst ? 1 : 0;
    if (!previewFirst) {
      ready = std::make_unique<ReadyPreview>(a.probedWidth, a.probedHeight);
      ok = decode_file_function()(a.path.c_str(), &r, &a.ticket->cancel);
    }
    release_decode_slot();
  }
  r.decodeMs = ms_since(t0);
  if (ready && ok && r.preview && load_is_current(a.generation, *a.ticket)) {
    void* handle = nullptr;
    if (uint8_t* small = ready->take(r.width, r.height, &handle)) {
      downscale_into(&r, small, handle, true);
      memlog_write("bg_thread: preview made in the buffer readied while decoding");
    }
  }
  ready.reset();
  if (!load_is_current(a.generation, *a.ticket)) {
    memlog_write("bg_thread: CANCELLED");
    tv_decode_result_free(&r);
    post(a.window, WM_LOAD_END, a.generation);
    --g_workers_alive;
    return;
  }
  if (!cached) memlog_write(ok ? "bg_thread: decoded OK" : "bg_thread: all decoders FAILED");
  if (!cached && ok && r.preview && !previewFirst) downscale_to_preview(&r);
  // A preview whose full image is (or is about to be) in the source cache: this worker finishes
  // the caches after publishing.
  const bool fillFollows =
      !cached && ok && r.preview && !r.rawPreview && (previewFirst || source_cache().has(a.path.c_str()));
  const int fullWidth = r.fullWidth, fullHeight = r.fullHeight;
  memlog_write("bg_thread: before store result");
  bool published = false;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    if (g_bg.generation == a.generation && !a.ticket->cancelled()) {
      tv_decode_result_free(&g_bg.result);
      tv_decode_result_move(&g_bg.result, &r);
      g_bg.fillFollows = fillFollows;
      g_bg.wholeDecodeFollows = fillFollows && previewFirst;
      g_bg.done.store(true);
      published = true;
    }
  }
  if (!published) tv_decode_result_free(&r);
  post(a.window, WM_LOAD_END, a.generation);
  if (published) post(a.window, WM_BG_DECODE_DONE, 0);
  memlog_write(cached ? "bg_thread: END (from cache)" : "bg_thread: END");
  if (published && fillFollows) fill_full_image(a, previewFirst, fullWidth, fullHeight);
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
  bool fillFollows = false;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    fillFollows = g_bg.fillFollows;
  }
  // A worker that goes on filling the caches is let go; the UI thread never waits for a decode.
  if (g_bg.worker.joinable()) {
    if (fillFollows)
      g_bg.worker.detach();
    else
      g_bg.worker.join();
  }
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

// A preview's full image is written from the source cache when it holds it; otherwise the shown
// pixels are, standing for the full size.
void queue_cache_write(const DecodeResult& r) {
  const bool preview = r.preview != 0;
  if (preview && source_cache().writeToImageCache(r.path, r.fullWidth, r.fullHeight)) return;
  image_cache().writeAsync(r.path, r.pixels, r.width, r.height, r.width * 4, preview ? r.fullWidth : r.width,
                           preview ? r.fullHeight : r.height);
}

void on_bg_load_done() {
  const WindowLink& windows = window_link();
  const ImageTarget& target = image_target();
  memlog_write("on_bg_load_done: BEGIN");
  // Whatever happens here, the worker that may go on waits no longer.
  struct HandOverMark {
    std::shared_ptr<LoadTicket> ticket = g_bg.ticket;
    ~HandOverMark() {
      if (!ticket) return;
      ticket->handedOver.store(true);
      g_first_frame_generation.store(0);
    }
  } mark;
  if (g_file_list.index() != g_bg.listIndex) {
    memlog_write("on_bg_load_done: STALE, skip");
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    tv_decode_result_free(&g_bg.result);
    return;
  }
  DecodeResult r;
  tv_decode_result_init(&r);
  uint32_t generation = 0;
  bool fillFollows = false;
  bool wholeDecodeFollows = false;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    tv_decode_result_move(&r, &g_bg.result);
    wholeDecodeFollows = g_bg.wholeDecodeFollows;
    generation = g_bg.generation;
    fillFollows = g_bg.fillFollows;
  }
  bool shown = false;
  const bool preview = r.preview != 0;
  if (r.valid && r.pixels) {
    // The turn first: the fit of the new image depends on it.
    ui_image_set_rotation(target.image_view, r.rotation != 0 ? r.rotation : g_bg.turn);
    if (preview && fillFollows && g_large_image && r.allocation) {
      // Nothing here writes the preview anywhere else: the controller takes it over uncopied.
      OwnedPixels taken;
      taken.pixels = static_cast<uint8_t*>(r.pixels);
      taken.mapping = r.allocation;
      taken.width = r.width;
      taken.height = r.height;
      r.pixels = nullptr;
      r.allocation = nullptr;
      shown = g_large_image->openWithPreview(r.path, r.fullWidth, r.fullHeight, std::move(taken));
    } else if (preview) {
      shown = g_large_image &&
              g_large_image->openWithPreview(r.path, r.fullWidth, r.fullHeight, r.pixels, r.width, r.height);
    } else if (!road::exceeds_bitmap(r.width, r.height)) {
      ui_image_set_pixels(target.image_view, target.window, r.pixels, r.width, r.height, 0);
      shown = view_width() > 0;
    }
    if (shown && preview) note_shown_image(r.path, r.fullWidth, r.fullHeight, ShownFrom::Tiles);
    else if (shown) note_shown_image(r.path, r.width, r.height, ShownFrom::Decode);
    // The tiles wait for the whole image in memory rather than decode the file themselves while
    // it is being decoded (each tile worker would decode the whole level).
    if (shown && wholeDecodeFollows) g_large_image->holdTileReads(true);
    if (shown && preview && !fillFollows) fill_source_cache_behind_preview(r.path, r.fullWidth, r.fullHeight);
    if (shown && !r.rawPreview && !fillFollows && is_cacheable(r.path)) queue_cache_write(r);
    memlog_write("on_bg_load_done: after pixels upload/reset");
  }
  // The decoder's small image when it made one, else the image itself (null clears the minimap).
  if (!preview) {
    windows.update_minimap_thumbnail(shown ? r.pixels : nullptr, r.width, r.height, r.width * 4, r.smallPixels,
                                     r.smallWidth, r.smallHeight);
  }
  stop_repaint_timer();
  ui_image_set_loading(target.image_view, 0);
  if (!shown) {
    // Whatever an earlier load left in the view is not this file: the hint says so.
    ui_image_clear(target.image_view);
    forget_shown_image();
    windows.show_open_failed_hint();
  } else {
    if (preview && g_large_image && g_large_image->imageWidth() >= 1)
      apply_preview_zoom();
    else
      windows.fit_image();
    windows.borderless_fit_zoom();
    // Zoom commands the user gave while this frame was on its way act on it now, after the fit.
    windows.replay_held_zoom(generation);
    if (g_large_image && !g_large_image->previewPixels())
      g_large_image->generatePreviewAsync(r.path, road::kSmallPreviewEdge);
  }
  ui_window_invalidate(target.window);
  if (shown && r.rawPreview) start_raw_enhance(r.path, g_file_list.index(), generation);
  memlog_write("on_bg_load_done: END");
  record_result(r, preview && shown);
  const bool rawPreviewShown = shown && r.rawPreview;
  const int fullWidth = r.fullWidth, fullHeight = r.fullHeight;
  if (shown && !preview && r.pixels) {
    // The view's bitmap is this image whole: its pixels stay for whoever hands the picture on.
    source_cache_keep_shown(r.path, static_cast<uint8_t*>(r.pixels), r.allocation, r.width, r.height);
    r.pixels = nullptr;
    r.allocation = nullptr;
  }
  tv_decode_result_free(&r);
  windows.update_title();
  windows.update_zoom_label();
  windows.update_index_label();
  // A RAW's embedded preview stands in for the demosaiced image that follows: the label names the
  // image's size (upright, as the decoder gives it), not the preview's.
  if (rawPreviewShown) {
    windows.update_file_info_label_loading(fullWidth, fullHeight);
  } else {
    windows.update_file_info_label();
  }
  windows.refresh_info_if_visible();
  // The worker decodes the whole image next: the preview's frame is painted first.
  if (shown && fillFollows) UpdateWindow(target.hwnd);
}

}  // namespace

void start_bg_load(const wchar_t* path, int list_index, int probed_width, int probed_height) {
  const uint32_t generation = next_load_generation();
  auto ticket = std::make_shared<LoadTicket>();
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    g_bg.generation = generation;
  }
  g_bg.ticket = ticket;
  g_first_frame_generation.store(generation);
  g_bg.listIndex = list_index;
  // A road that fell through to this one has set the file's turn on the view already.
  g_bg.turn = ui_image_get_rotation(image_target().image_view);
  g_bg.done.store(false);
  if (g_bg.worker.joinable()) g_bg.worker.detach();
  ++g_workers_alive;
  WorkerArgs args{path ? path : L"", list_index, generation, image_target().hwnd, ticket, probed_width, probed_height};
  g_bg.worker = win::Thread([args = std::move(args)]() mutable { bg_thread(std::move(args)); });
  if (!g_bg.worker.joinable()) {
    // No thread: the load ends as a decode that failed.
    --g_workers_alive;
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    tv_decode_result_free(&g_bg.result);
    g_bg.fillFollows = g_bg.wholeDecodeFollows = false;
    g_bg.done.store(true);
  }
  stop_poll_timer();
  g_bg.pollTimer = SetTimer(nullptr, 0, 16, bg_done_poll);
}

void set_bg_load_turn(int degrees) { g_bg.turn = degrees; }

void cancel_bg_load() {
  cancel_raw_enhance();
  if (g_bg.ticket) g_bg.ticket->set();
  g_bg.ticket.reset();
  g_first_frame_generation.store(0);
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

void on_bg_full_image(uint32_t generation) {
  LateSourceInfo late;
  {
    std::lock_guard<std::mutex> lock(g_bg.mutex);
    if (g_bg.late.generation != generation || g_bg.generation != generation) return;
    late = g_bg.late;
    g_bg.late = LateSourceInfo{};
  }
  if (g_large_image) g_large_image->holdTileReads(false);
  if (!late.decoded) return;
  DecodePathRecord& rec = decode_path_record();
  rec.bitsPerSample = late.bitsPerSample;
  rec.channels = late.channels;
  std::snprintf(rec.colourModel, sizeof rec.colourModel, "%.15s", late.colourModel);
  window_link().refresh_info_if_visible();
}

void fill_source_cache_behind_preview(const wchar_t* path, int fullWidth, int fullHeight) {
  if (!path || fullWidth < 1 || fullHeight < 1) return;
  if (uint64_t(fullWidth) * uint64_t(fullHeight) * 4 > kSourceCacheLimit || source_cache().has(path)) return;
  const uint32_t serial = g_large_image ? g_large_image->openSerial() : 0;
  // Each tile worker reading the file would decode the whole image (or its level) itself.
  if (g_large_image) g_large_image->holdTileReads(true);
  const bool started =
      win::start_detached([p = std::wstring(path), window = image_target().hwnd, serial, epoch = source_cache_epoch()] {
        source_cache_fill(p.c_str(), epoch);
        post(window, WM_SOURCE_FILLED, serial);
      });
  // No thread: the tiles are read from the file.
  if (!started && g_large_image) g_large_image->holdTileReads(false);
}

void on_source_cache_filled(uint32_t serial) {
  // Filled or not, the tiles wait no longer: from memory when it holds the image, else the file.
  if (g_large_image && g_large_image->openSerial() == serial) g_large_image->holdTileReads(false);
}

void downscale_to_preview(DecodeResult* r) {
  if (!r || !r->pixels || r->width < 1 || r->height < 1) return;
  if (std::max(r->width, r->height) <= road::kPreviewEdge) return;
  int pw = 0, ph = 0;
  pixmath::preview_size(r->width, r->height, road::kPreviewEdge, &pw, &ph);
  void* handle = nullptr;
  uint8_t* small = alloc_pixel_buffer(uint64_t(pw) * uint64_t(ph) * 4, &handle);
  if (small) downscale_into(r, small, handle, false);
}

namespace {

// `small` is a buffer of the preview's size, its pages `committed` already or not; the result
// takes it over.
void downscale_into(DecodeResult* r, uint8_t* small, void* handle, bool committed) {
  int pw = 0, ph = 0;
  pixmath::preview_size(r->width, r->height, road::kPreviewEdge, &pw, &ph);
  // The first writes to a fresh mapping's pages can be most of the cost: in bands on a few
  // threads they are paid in parallel. Committed, one thread is quicker than starting more.
  const double scale = pixmath::preview_scale(r->width, r->height, road::kPreviewEdge);
  const int bands = committed ? 1 : int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
  auto band = [&](int b) {
    pixmath::downscale_nearest_rows(r->pixels, r->width, r->height, small, pw, ph, scale, ph * b / bands,
                                    ph * (b + 1) / bands);
  };
  std::vector<std::thread> helpers;
  for (int b = 1; b < bands; ++b) {
    try {
      helpers.emplace_back(band, b);
    } catch (...) {
      band(b);  // without the thread its band is made here
    }
  }
  band(0);
  for (auto& t : helpers) t.join();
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

}  // namespace

int bg_workers_alive() { return g_workers_alive.load(); }

int bg_decodes_running() {
  std::lock_guard<std::mutex> lock(g_slot_mutex);
  return g_decodes_running;
}

uint32_t bg_current_generation() {
  std::lock_guard<std::mutex> lock(g_bg.mutex);
  return g_bg.generation;
}

uint32_t bg_first_frame_pending() { return g_first_frame_generation.load(); }
