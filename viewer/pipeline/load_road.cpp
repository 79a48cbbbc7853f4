#include "viewer/pipeline/load_road.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "decoder/talvo_decoder.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/exif_rotation.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/load_view.h"
#include "viewer/pipeline/psd_road.h"
#include "viewer/pipeline/psd_tile_cache.h"
#include "viewer/pipeline/road_rules.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/window_link.h"

namespace {

UINT_PTR g_repaint_timer = 0;

void CALLBACK repaint_once(HWND, UINT, UINT_PTR, DWORD) {
  stop_repaint_timer();
  if (!bg_load_done()) ui_window_invalidate(image_target().window);
}

double counter_ms(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(to.QuadPart - from.QuadPart) * 1000.0 / double(f.QuadPart);
}

LARGE_INTEGER counter_now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

void log_line(const char* format, double a, double b = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b);
  memlog_write(line);
}

road::RoadFacts gather_facts(const wchar_t* path) {
  road::RoadFacts f;
  f.path = path;
  f.raw = is_raw_file(path);
  f.largePsd = is_large_psd(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    f.sizeKnown = true;
    f.fileSize = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  if (!road::is_gif(path) && !f.raw) f.probed = tv_probe(path, &f.width, &f.height) != 0;
  return f;
}

void lay_out_now() {
  window_link().show_image_view(true);
  window_link().relayout_main_window();
  if (ui::UiWindowImpl* w = ui::GetContext()->GetWindow(image_target().window)) w->LayoutRoot();
}

// The on-disk cache's entry for the current file, looked up once the roads before the cache's
// are ruled out; holds the mapping until the cache road has shown it or the load moved on.
struct CacheLookup {
  ImageCache::Hit hit;
  void release() { image_cache().release(hit); }
};

bool cache_may_serve(road::Road r) {
  return r == road::Road::SyncHeif || r == road::Road::SyncWebp || r == road::Road::Sync ||
         r == road::Road::Background;
}

// Picks the first road; a file the cache may hold is looked up first, so its entry decides.
road::Road first_road(const wchar_t* path, road::RoadFacts& facts, CacheLookup& cache) {
  road::Road r = road::next_road(facts);
  if (!cache_may_serve(r) || !is_cacheable(path)) return r;
  cache.hit = image_cache().lookup(path);
  if (!cache.hit.found) return r;
  facts.cached = true;
  facts.cachedBytes = uint64_t(cache.hit.width) * uint64_t(cache.hit.height) * 4;
  r = road::next_road(facts);
  if (r != road::Road::Cache) {
    // The worker copies an entry this large itself, off the UI thread.
    cache.release();
    memlog_write("load_current: big cache HIT, defer to bg");
  }
  return r;
}

bool road_gif(const wchar_t* path) {
  stop_repaint_timer();
  ui_image_load_file(image_target().image_view, image_target().window, path);
  ui_image_set_loading(image_target().image_view, 0);
  if (view_width() < 1 || view_height() < 1) {
    memlog_write("load_current: GIF failed");
    end_load_failed("gif");
    return true;
  }
  note_shown_image(path, view_width(), view_height(), ShownFrom::BitmapOnly);
  window_link().fit_image();
  refresh_load_labels();
  if (g_large_image) g_large_image->generatePreviewAsync(path, road::kSmallPreviewEdge);
  ui_window_invalidate(image_target().window);
  decode_path_end("gif", 0, 0, view_width(), view_height(), 1);
  return true;
}

// The cached pixels go to the view straight from the mapping (the toolkit copies them); a preview
// entry goes to the large-image controller, with the whole image decoded into the source cache
// behind it, and when that cannot show it the next road runs.
bool road_cache(const wchar_t* path, CacheLookup& cache) {
  const ImageCache::Hit& hit = cache.hit;
  if (!hit.found) return false;
  stop_repaint_timer();
  const bool preview = hit.width != hit.fullWidth || hit.height != hit.fullHeight;
  bool shown = false;
  if (preview) {
    shown = g_large_image &&
            g_large_image->openWithPreview(path, hit.fullWidth, hit.fullHeight, hit.pixels, hit.width, hit.height);
    if (shown) note_shown_image(path, hit.fullWidth, hit.fullHeight, ShownFrom::Tiles);
  } else {
    ui_image_set_pixels(image_target().image_view, image_target().window, hit.pixels, hit.width, hit.height, 0);
    shown = view_width() > 0;
    if (shown) note_shown_image(path, hit.width, hit.height, ShownFrom::ImageCache);
  }
  if (shown) window_link().update_minimap_thumbnail(hit.pixels, hit.width, hit.height, hit.rowBytes, nullptr, 0, 0);
  const int width = hit.width, height = hit.height, fullWidth = hit.fullWidth, fullHeight = hit.fullHeight;
  cache.release();
  if (!shown) {
    memlog_write("load_current: CACHE HIT not shown, fallback");
    return false;
  }
  ui_image_set_loading(image_target().image_view, 0);
  if (preview && g_large_image && g_large_image->imageWidth() >= 1) {
    apply_preview_zoom();
    // The entry stands for a larger image: zooming in cuts its finer levels from memory.
    fill_source_cache_behind_preview(path, fullWidth, fullHeight);
  } else {
    window_link().fit_image();
  }
  refresh_load_labels();
  ui_window_invalidate(image_target().window);
  memlog_write("load_current: CACHE HIT");
  DecodePathRecord& rec = decode_path_record();
  rec.cacheHit = true;
  rec.tiled = preview;
  rec.origWidth = fullWidth;
  rec.origHeight = fullHeight;
  decode_path_end("cache", 0, 0, width, height, 1);
  return true;
}

void run_roads(const wchar_t* path, road::RoadFacts& facts, road::Road r, CacheLookup& cache, int turn);

// The load whose picture the controller is opening: its first frame is on its way.
uint32_t g_tiled_generation = 0;

// A tiled load left before its first frame came ends its loading state here: its first read is
// abandoned and reports nothing.
void end_pending_tiled_load() {
  if (!g_tiled_generation) return;
  PostMessageW(image_target().hwnd, WM_LOAD_END, g_tiled_generation, 0);
  g_tiled_generation = 0;
}

void tiled_shown(uint32_t generation, const wchar_t* path, const road::RoadFacts& f) {
  note_shown_image(path, g_large_image->imageWidth(), g_large_image->imageHeight(), ShownFrom::Tiles);
  stop_repaint_timer();
  ui_image_set_loading(image_target().image_view, 0);
  refresh_load_labels();
  ui_window_invalidate(image_target().window);
  memlog_write("load_current: LARGE \xE2\x86\x92 controller.open (tile pyramid)");
  DecodePathRecord& rec = decode_path_record();
  rec.tiled = true;
  rec.origWidth = f.width;
  rec.origHeight = f.height;
  decode_path_end("tiled", 0, 0, f.width, f.height, 1);
  // Zoom commands given while the first read ran act on the picture now shown.
  window_link().replay_held_zoom(generation);
}

// The controller reads the picture's first frame on a thread; the window answers meanwhile and
// shows the loading state, and the load ends when the frame is shown (or goes on by the next
// road when the controller hands the file back).
bool road_tiled(const wchar_t* path, const road::RoadFacts& f, int turn) {
  if (!g_large_image) return false;
  const uint32_t generation = next_load_generation();
  const std::wstring file = path;
  auto done = [generation, file, f, turn](LargeImageController::OpenOutcome outcome) {
    PostMessageW(image_target().hwnd, WM_LOAD_END, generation, 0);
    if (g_tiled_generation == generation) g_tiled_generation = 0;
    if (outcome == LargeImageController::OpenOutcome::Shown) {
      tiled_shown(generation, file.c_str(), f);
      return;
    }
    memlog_write("load_current: controller.open failed, fallback");
    road::RoadFacts facts = f;
    facts.path = file.c_str();  // the loader's buffer is gone by now
    CacheLookup none;
    run_roads(file.c_str(), facts, road::next_road(facts, road::Road::Tiled), none, turn);
  };
  // The picture on screen keeps its turn until this one's first frame replaces it.
  const bool started = g_large_image->open(path, std::move(done), turn);
  if (!started) {
    memlog_write("load_current: controller.open failed, fallback");
    return false;
  }
  g_tiled_generation = generation;
  // As for the background road: the first frame comes from a thread.
  std::snprintf(decode_path_record().method, sizeof decode_path_record().method, "%s", "bg-pending");
  PostMessageW(image_target().hwnd, WM_LOAD_START, generation, 0);
  memlog_write("load_current: LARGE \xE2\x86\x92 first read on its way");
  return true;
}

// The end every synchronous road shares once its pixels are in the view.
void finish_sync(const wchar_t* path, const char* method, const char* format, const LARGE_INTEGER& t0,
                 const LARGE_INTEGER& t1) {
  ui_image_set_loading(image_target().image_view, 0);
  window_link().fit_image();
  refresh_load_labels();
  if (g_large_image) g_large_image->generatePreviewAsync(path, road::kSmallPreviewEdge);
  ui_window_invalidate(image_target().window);
  const LARGE_INTEGER t2 = counter_now();
  const double decodeMs = counter_ms(t0, t1), uiMs = counter_ms(t1, t2);
  log_line(format, decodeMs, uiMs);
  decode_path_end(method, decodeMs, uiMs, view_width(), view_height(), 1);
}

bool road_region(const wchar_t* path, bool webp) {
  stop_repaint_timer();
  const LARGE_INTEGER t0 = counter_now();
  bool ok = false;
  if (auto decoder = openImageDecoder(path)) {
    int w = decoder->width(), h = decoder->height();
    if (w > 0 && h > 0) {
      int gotW = 0, gotH = 0;
      uint8_t* block = decoder->decodeRegion(0, 0, w, h, w, h, webp ? &gotW : nullptr, webp ? &gotH : nullptr, 0);
      if (block) {
        if (webp && gotW >= 1) w = gotW;
        if (webp && gotH >= 1) h = gotH;
        ui_image_set_pixels(image_target().image_view, image_target().window, block, w, h, 0);
        ok = view_width() > 0;
        if (ok) note_shown_image(path, w, h, ShownFrom::Decode);
        // WebP files are quick enough to decode again.
        if (ok && !webp) image_cache().writeAsync(path, block, w, h, w * 4, w, h);
        if (ok)
          source_cache_keep_shown_heap(path, block, w, h);
        else
          free(block);
      }
    }
  }
  const LARGE_INTEGER t1 = counter_now();
  if (!ok) {
    memlog_write(webp ? "load_current: WEBP SYNC failed, fallback to bg" : "load_current: AVIF SYNC failed, fallback to bg");
    return false;
  }
  if (webp)
    finish_sync(path, "webp-sync", "load_current: WEBP SYNC decode=%.1fms ui=%.1fms", t0, t1);
  else
    finish_sync(path, "avif-sync", "load_current: AVIF SYNC decode=%.1fms ui=%.1fms", t0, t1);
  return true;
}

bool road_sync(const wchar_t* path) {
  stop_repaint_timer();
  const LARGE_INTEGER t0 = counter_now();
  DecodeResult r;
  tv_decode_result_init(&r);
  int cancel = 0;
  const int ok = decode_file_function()(path, &r, &cancel);
  const LARGE_INTEGER t1 = counter_now();
  // The decoder marks a long decode as a preview for the background road's preview display;
  // here the whole image is shown as it is, so the mark means nothing.
  bool shown = false;
  if (ok && r.pixels && r.width > 0 && r.height > 0) {
    ui_image_set_pixels(image_target().image_view, image_target().window, r.pixels, r.width, r.height, 0);
    shown = view_width() > 0;
    if (shown) note_shown_image(path, r.width, r.height, ShownFrom::Decode);
    if (shown && is_cacheable(path))
      image_cache().writeAsync(path, r.pixels, r.width, r.height, r.width * 4, r.width, r.height);
    if (shown) window_link().update_minimap_thumbnail(r.pixels, r.width, r.height, r.width * 4, nullptr, 0, 0);
    if (shown) {
      source_cache_keep_shown(path, static_cast<uint8_t*>(r.pixels), r.allocation, r.width, r.height);
      r.pixels = nullptr;
      r.allocation = nullptr;
    }
    DecodePathRecord& rec = decode_path_record();
    rec.origWidth = r.fullWidth;
    rec.origHeight = r.fullHeight;
    rec.bitsPerSample = r.bitsPerSample;
    rec.channels = r.channels;
    std::snprintf(rec.colourModel, sizeof rec.colourModel, "%.15s", r.colorModel);
  }
  tv_decode_result_free(&r);
  if (!shown) {
    log_line("load_current: SYNC failed (%.1fms), fallback to bg", counter_ms(t0, t1));
    return false;
  }
  finish_sync(path, "sync", "load_current: SYNC decode=%.1fms ui=%.1fms", t0, t1);
  return true;
}

void road_background(const wchar_t* path, const road::RoadFacts& facts) {
  std::snprintf(decode_path_record().method, sizeof decode_path_record().method, "%s", "bg-pending");
  start_bg_load(path, g_file_list.index(), facts.probed ? facts.width : 0, facts.probed ? facts.height : 0);
  window_link().update_title();
  window_link().update_index_label();
}

// While the worker decodes, the view still holds the previous file's image: the size label names
// the new file's probed size (turned by `turn`, as the view will show it) and bytes only.
void label_loading_file(const road::RoadFacts& facts, int turn) {
  int w = facts.probed ? facts.width : 0, h = facts.probed ? facts.height : 0;
  if (turn == 90 || turn == 270) std::swap(w, h);
  window_link().update_file_info_label_loading(w, h);
}

}  // namespace

void stop_repaint_timer() {
  if (g_repaint_timer) KillTimer(nullptr, g_repaint_timer);
  g_repaint_timer = 0;
}

void load_current() {
  if (g_file_list.index() < 0 || g_file_list.index() >= g_file_list.count()) return;
  memlog_write("load_current: BEGIN");
  cancel_bg_load();
  psd_cancel();
  memlog_write("load_current: after cancel_bg_load");
  if (g_large_image) g_large_image->close();
  end_pending_tiled_load();
  end_pending_psd_load();
  source_cache_clear();
  memlog_write("load_current: after controller.close");
  SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
  memlog_write("load_current: after trim");

  wchar_t path[260];
  std::swprintf(path, 260, L"%ls\\%ls", g_file_list.dir(), g_file_list.currentName());

  stop_repaint_timer();
  g_repaint_timer = SetTimer(nullptr, 0, 150, repaint_once);
  road::RoadFacts facts = gather_facts(path);
  CacheLookup cache;
  road::Road r = first_road(path, facts, cache);
  if (r == road::Road::Background) {
    // The worker needs neither the turn nor the layout: it starts first, so its decode runs
    // while the EXIF turn is read and the window lays itself out and paints (a swap-chain resize
    // and a whole frame, which under load can take longer than a small decode). Its result is
    // taken on this thread, after this function, with the turn: the previous file's image, still
    // shown meanwhile, keeps its own.
    decode_path_begin(path);
    road_background(path, facts);
    const int turn = exif_rotation(path);
    set_bg_load_turn(turn);
    label_loading_file(facts, turn);
    lay_out_now();
    return;
  }
  const int turn = exif_rotation(path);
  lay_out_now();
  decode_path_begin(path);
  run_roads(path, facts, r, cache, turn);
}

namespace {

// A road that shows its picture before it returns: the view takes the picture's turn first (the
// fit depends on it), and gets its previous turn back when the road shows nothing after all.
template <class Road>
bool shown_now(int turn, Road road) {
  const uint64_t view = image_target().image_view;
  const int before = ui_image_get_rotation(view);
  ui_image_set_rotation(view, turn);
  const bool done = road();
  if (!done) ui_image_set_rotation(view, before);
  return done;
}

// Tries the roads from `r` on, each falling through to the next, until one shows the file or
// takes it over. `turn` is the file's own (its EXIF orientation): a road whose picture comes later
// (tiled, PSD, background) hands it to the view with that picture, so until then the picture on
// screen stays exactly as it was, turn included.
void run_roads(const wchar_t* path, road::RoadFacts& facts, road::Road r, CacheLookup& cache, int turn) {
  for (;;) {
    bool done = true;
    switch (r) {
      case road::Road::None: return;
      case road::Road::Psd: road_psd(path, turn); return;
      case road::Road::Gif: done = shown_now(turn, [&] { return road_gif(path); }); break;
      case road::Road::Tiled:
        done = road_tiled(path, facts, turn);
        if (done) label_loading_file(facts, turn);
        break;
      case road::Road::Cache: done = shown_now(turn, [&] { return road_cache(path, cache); }); break;
      case road::Road::SyncHeif: done = shown_now(turn, [&] { return road_region(path, false); }); break;
      case road::Road::SyncWebp: done = shown_now(turn, [&] { return road_region(path, true); }); break;
      case road::Road::Sync: done = shown_now(turn, [&] { return road_sync(path); }); break;
      case road::Road::Background:
        road_background(path, facts);
        set_bg_load_turn(turn);
        label_loading_file(facts, turn);
        return;
      case road::Road::Failed:
        memlog_write("load_current: no road can show the file");
        ui_image_set_rotation(image_target().image_view, turn);
        end_load_failed("tiled");
        return;
    }
    if (done) return;
    r = road::next_road(facts, r);
  }
}

}  // namespace

void open_path(const wchar_t* path) {
  g_file_list.open(path);
  load_current();
}

void cancel_loads_for_exit() { cancel_bg_load(); }

uint32_t tiled_first_frame_pending() { return g_large_image && g_large_image->opening() ? g_tiled_generation : 0; }

void close_current_image() {
  forget_shown_image();
  cancel_bg_load();  // stops the repaint timer too
  psd_cancel();
  if (g_large_image) g_large_image->close();
  end_pending_tiled_load();
  end_pending_psd_load();
  source_cache_clear();
  ui_image_set_loading(image_target().image_view, 0);
  ui_image_clear(image_target().image_view);
}
