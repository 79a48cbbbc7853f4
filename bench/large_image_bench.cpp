// Benchmark of the tiled display: for generated pyramid TIFFs of 100, 400 and 1600 megapixels, a
// 400-megapixel plain (strip) TIFF and a 400-megapixel TIFF of one page in tiles (no reduced
// pages), the time from the open request to the first frame with the preview and until the open is
// at rest; zooms below 1:1, each from the fitted view at rest to one coarser level shown at 1:1 of
// the view (every level from the coarsest whose pixels the open's rest did not have down to level
// 1; the level next coarser than the fit's shows only below 0.8 of its 1:1, so it is shown there),
// until its visible tiles are sharp and until the flow rests; the time from a zoom to full
// resolution until every visible tile is sharp, a scripted pan across the whole image at full
// resolution (the median and spread of one step, and where a step's time goes), the process's
// peak memory and temporary files, where its memory is after the pan, and its private bytes
// before the open and 5 s after leaving the picture (does leaving give the memory back?). Each
// image runs in a child process of its own, so each peak is that image's alone.
//
//   bench_large_image.exe [--quick] [--huge] [--keep FOLDER] [--only NAME] [--steps]
//                                     generate, run the images, print the tables; --huge adds
//                                     1250-megapixel TIFFs in tiles and in strips (also runnable
//                                     alone with --only); --only runs one image of any list,
//                                     --quick or not; --steps also prints the parts of every
//                                     zoom and pan step on stderr
//   bench_large_image.exe --one PATH [--steps]           (child) one image, five lines of figures
//                                                       on stdout, its tables on stderr
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cwchar>

#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_util.h"
#include "shared/win/unique_handle.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_lifecycle.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/source_cache.h"

namespace {

using bench::utf8;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool settled(const LargeImageController& c) {
  return !c.debounceRunning() && c.targetLevel() < 0 && c.inflightCount() == 0 && !c.tilePollRunning();
}

// The controller whose first read reports to the bench's window, as the viewer's window hands
// the report on.
LargeImageController* g_controller = nullptr;

// One message at a time, asking after each: a tile poll that takes longer than its period keeps
// the queue busy, and emptying the queue first would see the visible tiles only when every tile
// was in.
template <class Done>
bool pump_until(Done done, double limitMs) {
  const double start = bench::now_ms();
  MSG msg;
  while (bench::now_ms() - start < limitMs) {
    if (done()) return true;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_LARGE_FIRST_READ && g_controller) g_controller->takeFirstRead();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    // Wakes for the next posted message or timer at once, else after a millisecond: a plain
    // sleep would add its own granularity to every figure.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return false;
}

double paint(uint64_t window) {
  const double t = bench::now_ms();
  ui_window_invalidate(window);
  UpdateWindow(ui_window_hwnd(window));
  return bench::now_ms() - t;
}

double committed_mib() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return static_cast<double>(pmc.PagefileUsage) / 1048576.0;
}

// The threads of this process: whether the threads a close let go have ended shows here, as no
// getter of the controller counts them.
int process_threads() {
  const DWORD self = GetCurrentProcessId();
  const win::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snap) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Thread32First(snap.get(), &entry); more; more = Thread32Next(snap.get(), &entry))
    n += entry.th32OwnerProcessID == self;
  return n;
}

// The bytes of the files in the temporary folder (not its subfolders), where libvips and the
// viewer keep decoded pictures that do not fit in memory.
double temp_files_mib() {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return 0;
  WIN32_FIND_DATAW found;
  const win::UniqueFind find(FindFirstFileW((std::wstring(dir, n) + L"*").c_str(), &found));
  if (!find) return 0;
  uint64_t bytes = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      bytes += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (FindNextFileW(find.get(), &found));
  return static_cast<double>(bytes) / 1048576.0;
}

// The process's committed memory sampled every 2 ms on a thread of its own (Wine reports the
// current figure as the peak, so the peak is watched rather than asked for), and the temporary
// folder's files every 50 ms, above what they were at the start.
class PeakWatch {
 public:
  PeakWatch() : tempBase_(temp_files_mib()), thread_([this] { run(); }) {}
  ~PeakWatch() {
    stop_.store(true);
    thread_.join();
  }
  double peak() {
    sample();
    return peak_.load();
  }
  double tempPeak() {
    sampleTemp();
    return tempPeak_.load();
  }

 private:
  static void raise(std::atomic<double>& peak, double now) {
    double seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  void sample() { raise(peak_, committed_mib()); }
  void sampleTemp() { raise(tempPeak_, temp_files_mib() - tempBase_); }
  void run() {
    for (int i = 0; !stop_.load(); ++i) {
      sample();
      if (i % 25 == 0) sampleTemp();
      Sleep(2);
    }
  }
  const double tempBase_;
  std::atomic<bool> stop_{false};
  std::atomic<double> peak_{0};
  std::atomic<double> tempPeak_{0};
  std::thread thread_;
};

double cpu_seconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return ((uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime) / 1e7;
}

// One move of the view (a zoom or a pan step): until its visible tiles are sharp on screen, until
// every tile it asked for is in, and where the time went.
struct Step {
  double sharp = 0;      // the move until every visible tile of the wanted level is in and painted
  double total = 0;      // the move until nothing is in flight any more, painted
  double debounce = 0;   // the move until the requests were queued
  double toWorker = 0;   // queued until a worker picked the first tile up
  double reads = 0;      // first tile picked up until the last one read
  double readEach = 0;   // one tile's read, on average
  double taken = 0;      // the last tile read until the UI thread took it
  double upload = 0;     // handing the move's tiles to the view and the cache, summed
  double settle = 0;     // the last tile taken until the flow was seen to rest
  double paint = 0;      // the last paint
  int tiles = 0;
  bool ok = false;
};

// Runs `move` and waits: first until the visible tiles are sharp (painted then), then until the
// flow rests (painted again).
template <class Move>
Step measure(LargeImageController& c, uint64_t window, Move move) {
  Step s;
  const double moved = bench::now_ms();
  move();
  if (!pump_until([&] { return c.visibleTilesSharp(); }, 600000)) return s;
  paint(window);
  s.sharp = bench::now_ms() - moved;
  if (!pump_until([&] { return settled(c); }, 600000)) return s;
  const double rest = bench::now_ms();
  s.paint = paint(window);
  s.total = bench::now_ms() - moved;
  const TileFlowTimes& f = c.flowTimes();
  if (f.requestedMs >= moved && f.taken > 0) {
    s.debounce = f.requestedMs - moved;
    s.toWorker = f.firstStartMs - f.requestedMs;
    s.reads = f.lastDoneMs - f.firstStartMs;
    s.readEach = f.readMsSum / f.taken;
    s.taken = f.lastTakenMs - f.lastDoneMs;
    s.upload = f.uploadMsSum;
    s.settle = rest - f.lastTakenMs;
    s.tiles = f.taken;
  }
  s.ok = true;
  return s;
}

void print_step(const char* what, size_t i, const Step& s, const TileFlowTimes& f) {
  std::fprintf(stderr,
               "  %s %2zu: sharp %6.1f, rest %6.1f ms = debounce %5.1f + to worker %5.1f + reads %6.1f (%2d tiles, "
               "%5.1f each, max %5.1f) + taken %5.1f + settle %5.1f + paint %5.1f; upload %5.1f in %d ticks\n",
               what, i, s.sharp, s.total, s.debounce, s.toWorker, s.reads, s.tiles, s.readEach, f.readMsMax, s.taken,
               s.settle, s.paint, s.upload, f.ticks);
}

// A zoom from the fitted view to one level below full resolution, shown at 1:1 of the view or as
// near to it as the controller shows that level.
struct LevelZoom {
  int level = 0;              // the level aimed at
  int shown = 0;              // the level the controller showed at rest (the same, unless it chose otherwise)
  int width = 0, height = 0;  // the aimed level's size
  double scale = 0;           // device pixels per pixel of the level shown: 1 at its 1:1
  Step step;
};

void print_level_table(const wchar_t* path, const std::vector<LevelZoom>& zooms) {
  std::fprintf(stderr, "  %ls: zooms below 1:1 from the fitted view at rest\n  %5s %13s %5s %9s %8s %6s\n", path,
               "level", "size", "scale", "sharp ms", "rest ms", "tiles");
  for (const LevelZoom& z : zooms) {
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", z.width, z.height);
    std::fprintf(stderr, "  %5d %13s %5.2f %9.0f %8.0f %6d", z.level, size, z.scale, z.step.sharp, z.step.total,
                 z.step.tiles);
    if (z.shown != z.level) std::fprintf(stderr, "  (showed level %d)", z.shown);
    std::fprintf(stderr, "\n");
  }
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t i = size_t(at);
  const double f = at - double(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

template <class Field>
std::vector<double> column(const std::vector<Step>& steps, Field f) {
  std::vector<double> out;
  for (const Step& s : steps) out.push_back(s.*f);
  return out;
}

void print_spread(const std::vector<double>& v) {
  std::printf("%.1f %.1f %.1f %.1f %.1f\n", percentile(v, 0.5), percentile(v, 0.25), percentile(v, 0.75),
              percentile(v, 0), percentile(v, 1));
}

// Zooms below 1:1 after the open: one for each level from the coarsest whose pixels the open's
// rest did not already have (in its layer, or on screen at the fit) down to level 1, each to that
// level at 1:1 of the view where the controller shows it there. Every zoom starts from the fitted
// view at rest, as the open left it, so each level's figure is its own: no zoom starts with another
// level's reads in flight, and as each zoom shows another level, none is served from tiles an
// earlier zoom cached. What does carry over is what any second look at a picture has: the
// workers' open readers and the system's file cache. Ends at the fitted view at rest again, where
// the zoom to full resolution starts.
template <class AtRest>
bool zoom_below_full(LargeImageController& c, uint64_t window, uint64_t view, AtRest atRest, bool perStep,
                     std::vector<LevelZoom>* out) {
  const HWND hwnd = reinterpret_cast<HWND>(ui_window_hwnd(window));
  const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  const double pixelsPerDip = dpi ? dpi / 96.0 : 1.0;
  const std::vector<PyramidLevel> levels = c.levels();
  const int fitLevel = c.currentLevel();
  const double fitPixels = double(ui_image_get_zoom(view)) * ui_image_width(view) * pixelsPerDip;
  const double had = std::max(double(c.layerWidth()), fitPixels);
  const auto toFit = [&] {
    c.fitView();
    return pump_until([&] { return atRest() && c.visibleTilesSharp(); }, 600000);
  };
  for (int level = int(levels.size()) - 1; level >= 1; --level) {
    // The picture's width on screen, device pixels. A hair under 1:1: the level choice compares
    // the shown width with the levels' in float, and the switch scales the zoom to the new level's
    // grid, so exactly 1:1 could round past the level's width and pick the next finer one.
    double shownPixels = 0.999 * levels[level].width;
    // The controller keeps the fit's level while the picture is at least 0.4 of that level's
    // width: the next coarser level shows only below that, at about 0.8 of its 1:1.
    if (level > fitLevel) shownPixels = std::min(shownPixels, 0.399 * levels[fitLevel].width * pixelsPerDip);
    if (shownPixels <= had + 0.5) continue;
    if (!out->empty() && !toFit()) return false;
    const float z = static_cast<float>(shownPixels / pixelsPerDip / ui_image_width(view));
    LevelZoom lz;
    lz.level = level;
    lz.width = levels[level].width;
    lz.height = levels[level].height;
    lz.step = measure(c, window, [&] { ui_image_set_zoom(view, z); });
    if (!lz.step.ok) return false;
    if (perStep) print_step("level", size_t(level), lz.step, c.flowTimes());
    lz.shown = c.currentLevel();
    lz.scale = ui_image_get_zoom(view) * pixelsPerDip;
    out->push_back(lz);
  }
  return out->empty() || toFit();
}

// The child: one image. Prints five lines:
//   open_ms open_rest_ms zoom_sharp_ms zoom_rest_ms pan_ms pan_steps base_mib peak_mib cache_mib end_mib cpu_s
//   temp_peak_mib before_open_mib left_mib
//   pan step until sharp: median p25 p75 min max
//   pan step until rest: median p25 p75 min max
//   parts of a pan step (medians): debounce toWorker reads readEach taken upload settle paint tiles
//   zooms below 1:1: count, then for each: level shown_level width height scale sharp_ms rest_ms tiles
int run_one(const wchar_t* path, bool perStep) {
  if (ui_init() != 0) return 2;
  PeakWatch watch;
  UiWindowDesc desc{};
  desc.title = L"bench";
  desc.width = 1280;
  desc.height = 800;
  desc.systemFrame = 1;
  desc.noLayered = 1;
  desc.x = 10;
  desc.y = 10;
  const uint64_t window = ui_window_create(&desc);
  const uint64_t view = ui_image_view();
  ui_window_set_root(window, view);
  ui_window_prepare_rt(window);
  ui_window_show_immediate(window);
  ui_window_relayout(window);
  pump();
  paint(window);
  const double base = watch.peak();
  // As the viewer does at its start: tiles of a picture held whole in memory are cut from there.
  source_cache_serve_tiles();
  LargeImageController controller(view, window);
  g_controller = &controller;
  const double beforeOpen = committed_mib();
  const int threadsBefore = process_threads();

  double t0 = bench::now_ms();
  bool opened = false, ended = false;
  if (!controller.open(path, [&](LargeImageController::OpenOutcome o) {
        opened = o == LargeImageController::OpenOutcome::Shown;
        ended = true;
      }))
    return 3;
  // The first read runs on a thread; the open ends when its frame is in the view.
  if (!pump_until([&] { return ended; }, 600000) || !opened) return 3;
  const double openCall = bench::now_ms() - t0;
  const double firstPaint = paint(window);  // the first frame with the preview
  const double openMs = bench::now_ms() - t0;
  // What the open leaves for after its first frame (the whole level as the layer) is done before
  // the zoom, as when a user looks at the picture before zooming in.
  const auto atRest = [&] {
    return !controller.previewTilesPending() && !controller.workersPending() && !controller.opening() &&
           settled(controller);
  };
  if (!pump_until(atRest, 600000)) return 6;
  paint(window);
  const double openRestMs = bench::now_ms() - t0;
  const double peakOpen = watch.peak();
  if (perStep)
    std::fprintf(stderr, "  open: %.1f ms = first read %.1f + paint %.1f; at rest after %.1f ms\n", openMs, openCall,
                 firstPaint, openRestMs);
  std::fprintf(stderr, "  %ls: at rest after the open on level %d, layer %dx%d\n", path, controller.currentLevel(),
               controller.layerWidth(), controller.layerHeight());

  std::vector<LevelZoom> coarse;
  if (!zoom_below_full(controller, window, view, atRest, perStep, &coarse)) return 7;
  print_level_table(path, coarse);
  const double peakCoarse = watch.peak();

  // Full resolution at the centre: the zoom that makes the shown level 1:1 of level 0.
  const float z = static_cast<float>(controller.levels()[controller.currentLevel()].width) ==
                          static_cast<float>(controller.imageWidth())
                      ? 1.0f
                      : static_cast<float>(controller.imageWidth()) / ui_image_width(view);
  const Step zoom = measure(controller, window, [&] { ui_image_set_zoom(view, z); });
  if (!zoom.ok) return 4;
  if (perStep) print_step("zoom", 0, zoom, controller.flowTimes());
  const double peakSharp = watch.peak();

  // A pan across the whole image at full resolution: rows a view apart, each swept left to right
  // in steps of one view, every step waiting until its tiles are in.
  const UiRect r = ui_widget_get_rect(view);
  const float vw = r.right - r.left;
  const int W = controller.imageWidth(), H = controller.imageHeight();
  std::vector<Step> steps;
  t0 = bench::now_ms();
  const int rows = 3;  // three bands across the whole width
  for (int row = 0; row < rows; ++row) {
    const float y = H * (row + 0.5f) / rows;
    for (float x = vw / 2; x < W; x += vw) {
      const Step s = measure(controller, window, [&] { controller.centerOn(x, y); });
      if (!s.ok) return 5;
      if (perStep) print_step("step", steps.size(), s, controller.flowTimes());
      steps.push_back(s);
    }
  }
  const double panMs = bench::now_ms() - t0;
  const double peakPan = watch.peak();
  // Where the peak was reached, on stderr so the parent's table stays as it is.
  std::fprintf(stderr,
               "  %ls: peak MiB after open %.1f, after the zooms below 1:1 %.1f, after the zoom %.1f, after the pan "
               "%.1f; committed now %.1f\n",
               path, peakOpen, peakCoarse, peakSharp, peakPan, committed_mib());
  const double cacheAtEnd = static_cast<double>(controller.tileCacheBytes()) / 1048576.0;
  const double cpuAtEnd = cpu_seconds();
  const double tempAtEnd = watch.tempPeak();

  // Where the memory is at the end of the pan, on stderr beside the peak: what the controller
  // holds goes at its close, the view's bitmaps when its tiles are cleared; the rest is the base.
  const double atEnd = committed_mib();
  const auto* shown = dynamic_cast<const ui::ImageViewWidget*>(ui::GetContext()->handles.LookupRaw(view));
  const size_t viewTiles = shown ? shown->tiles.size() : 0, spareTiles = shown ? shown->spareTiles.size() : 0;
  const size_t idle = controller.idleTileBlocks();
  const double idleMib = static_cast<double>(idle * TileBlockPool::kBlockBytes) / 1048576.0;
  const double layerMib = 4.0 * controller.previewWidth() * controller.previewHeight() / 1048576.0;
  controller.close();
  const double closedAt = bench::now_ms();
  g_controller = nullptr;
  const double afterClose = committed_mib();
  ui_image_clear_tiles(view);
  const double afterView = committed_mib();
  std::fprintf(stderr,
               "  %ls: memory after the pan %.1f MiB. The controller's close frees %.1f: tile cache %.1f, %zu idle "
               "blocks %.1f, its copy of the layer %.1f, so the workers' decoders and the rest %.1f. The view's "
               "%zu tiles and %zu spare bitmaps and its layer free %.1f. Left %.1f (base %.1f): freed heap the "
               "process keeps, such as the libvips buffers of the workers' readers (at most %.1f at once)\n",
               path, atEnd, atEnd - afterClose, cacheAtEnd, idle, idleMib, layerMib,
               atEnd - afterClose - cacheAtEnd - idleMib - layerMib, viewTiles, spareTiles, afterClose - afterView,
               afterView, base, static_cast<double>(vips_tracked_get_mem_highwater()) / 1048576.0);

  // Leaving the picture as the viewer does: besides the close, the whole image held in memory goes
  // (on a thread of its own) and the view is emptied. The reads the close let go end on their own
  // threads and free what they hold there, so the figure is watched until it stops falling; the
  // one reported is the one 5 s after the close, whatever happened by then.
  source_cache_clear();
  ui_image_clear(view);
  double left = committed_mib(), lowest = left, lastFall = 0;
  int threadsLeft = process_threads();
  double threadsBackMs = threadsLeft <= threadsBefore ? bench::now_ms() - closedAt : -1;
  while (bench::now_ms() - closedAt < 5000) {
    pump_until([] { return false; }, 20);
    left = committed_mib();
    if (left < lowest - 0.1) {
      lowest = left;
      lastFall = bench::now_ms() - closedAt;
    }
    threadsLeft = process_threads();
    if (threadsBackMs < 0 && threadsLeft <= threadsBefore) threadsBackMs = bench::now_ms() - closedAt;
  }
  std::fprintf(stderr,
               "  %ls: private bytes before the open %.1f MiB, 5 s after leaving the picture %.1f (last fell %.0f ms "
               "after the close); threads before the open %d, 5 s after %d (back to that count %s%.0f ms after), "
               "first reads still running %d\n",
               path, beforeOpen, left, lastFall, threadsBefore, threadsLeft, threadsBackMs < 0 ? "never: " : "",
               threadsBackMs, first_reads_running());

  std::printf("%.0f %.0f %.0f %.0f %.0f %zu %.1f %.1f %.1f %.1f %.2f %.1f %.1f %.1f\n", openMs, openRestMs, zoom.sharp,
              zoom.total, panMs, steps.size(), base, peakPan, cacheAtEnd, atEnd, cpuAtEnd, tempAtEnd,
              beforeOpen, left);
  print_spread(column(steps, &Step::sharp));
  print_spread(column(steps, &Step::total));
  for (double Step::*part : {&Step::debounce, &Step::toWorker, &Step::reads, &Step::readEach, &Step::taken,
                             &Step::upload, &Step::settle, &Step::paint})
    std::printf("%.1f ", percentile(column(steps, part), 0.5));
  std::vector<double> tiles;
  for (const Step& s : steps) tiles.push_back(s.tiles);
  std::printf("%.0f\n", percentile(tiles, 0.5));
  std::printf("%zu", coarse.size());
  for (const LevelZoom& c : coarse)
    std::printf("  %d %d %d %d %.3f %.0f %.0f %d", c.level, c.shown, c.width, c.height, c.scale, c.step.sharp,
                c.step.total, c.step.tiles);
  std::printf("\n");
  ui_shutdown();
  return 0;
}

struct Figures {
  double openMs = 0, openRestMs = 0, sharpMs = 0, restMs = 0, panMs = 0, base = 0, peak = 0, cache = 0, end = 0, cpu = 0,
         temp = 0, beforeOpen = 0, left = 0;
  int steps = 0;
  double sharp[5] = {};  // a pan step until sharp: median, p25, p75, min, max
  double rest[5] = {};   // the same until the flow rests
  double parts[9] = {};  // medians: debounce, to worker, reads, read each, taken, upload, settle, paint, tiles
  std::vector<LevelZoom> coarse;  // the zooms below 1:1, coarsest level first
  bool ok = false;
};

Figures run_child(const std::wstring& self, const std::wstring& path, bool perStep) {
  Figures f;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  win::UniqueHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &sa, 0)) return f;
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd.get();
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + self + L"\" --one \"" + path + L"\"" + (perStep ? L" --steps" : L"");
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return f;
  const win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // This process's copy of the write end goes, so the read below ends when the child's does.
  writeEnd.reset();
  std::string out;
  char buf[256];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  const char* p = out.c_str();
  int used = 0;
  f.ok = code == 0 &&
         std::sscanf(p, "%lf %lf %lf %lf %lf %d %lf %lf %lf %lf %lf %lf %lf %lf%n", &f.openMs, &f.openRestMs,
                     &f.sharpMs, &f.restMs, &f.panMs, &f.steps, &f.base, &f.peak, &f.cache, &f.end, &f.cpu, &f.temp,
                     &f.beforeOpen, &f.left, &used) == 14;
  p += used;
  for (double& v : f.sharp) f.ok = f.ok && std::sscanf(p, "%lf%n", &v, &used) == 1 && (p += used);
  for (double& v : f.rest) f.ok = f.ok && std::sscanf(p, "%lf%n", &v, &used) == 1 && (p += used);
  for (double& v : f.parts) f.ok = f.ok && std::sscanf(p, "%lf%n", &v, &used) == 1 && (p += used);
  int levels = 0;
  f.ok = f.ok && std::sscanf(p, "%d%n", &levels, &used) == 1 && levels >= 0 && levels <= 32 && (p += used);
  for (int i = 0; f.ok && i < levels; ++i) {
    LevelZoom z;
    f.ok = std::sscanf(p, "%d %d %d %d %lf %lf %lf %d%n", &z.level, &z.shown, &z.width, &z.height, &z.scale,
                       &z.step.sharp, &z.step.total, &z.step.tiles, &used) == 8;
    p += used;
    f.coarse.push_back(z);
  }
  if (!f.ok) std::fprintf(stderr, "child failed with %lu: %s\n", code, out.c_str());
  return f;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"--one") == 0)
    return run_one(argv[2], argc >= 4 && std::wcscmp(argv[3], L"--steps") == 0);
  bool quick = false, perStep = false, huge = false;
  std::wstring folder, only;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--quick") == 0) quick = true;
    if (std::wcscmp(argv[i], L"--keep") == 0 && i + 1 < argc) folder = argv[++i];
    if (std::wcscmp(argv[i], L"--only") == 0 && i + 1 < argc) only = argv[++i];
    if (std::wcscmp(argv[i], L"--steps") == 0) perStep = true;
    if (std::wcscmp(argv[i], L"--huge") == 0) huge = true;
  }
  if (vips_init("talvo-bench")) return 1;
  wchar_t tmp[MAX_PATH];
  if (folder.empty()) {
    GetTempPathW(MAX_PATH, tmp);
    folder = std::wstring(tmp) + L"talvo-large-bench";
  }
  CreateDirectoryW(folder.c_str(), nullptr);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);

  using testsupport::PatternLayout;
  struct Image {
    const wchar_t* name;
    int w, h;
    PatternLayout layout;
  };
  // One shape (4:1) for all, so the first level's size follows the view alone; 10000 x 10000
  // would be shown whole (a side of at most 16384 never tiles).
  std::vector<Image> images = {{L"pyr-100mp.tif", 20000, 5000, PatternLayout::Pyramid},
                               {L"pyr-400mp.tif", 40000, 10000, PatternLayout::Pyramid},
                               {L"pyr-1600mp.tif", 80000, 20000, PatternLayout::Pyramid},
                               {L"plain-400mp.tif", 40000, 10000, PatternLayout::Strips},
                               {L"tiled-400mp.tif", 40000, 10000, PatternLayout::TilesLzw}};
  // --only names any image, whether or not --quick would run it.
  if (quick && only.empty())
    images = {{L"pyr-100mp.tif", 20000, 5000, PatternLayout::Pyramid},
              {L"pyr-400mp.tif", 40000, 10000, PatternLayout::Pyramid}};
  // Larger than the memory's budget on most machines (5 GB of pixels): decoded to disc when in
  // strips. Written once into the kept folder, 1.3 GB each.
  const std::vector<Image> hugeImages = {{L"tiled-1250mp.tif", 50000, 25000, PatternLayout::TilesLzw},
                                         {L"strips-1250mp.tif", 50000, 25000, PatternLayout::StripsLzw}};
  for (const Image& im : hugeImages)
    if (huge || only == im.name) images.push_back(im);
  std::printf("tile cache limit %.0f MiB; peak = the highest committed memory sampled every 2 ms, end = at the end,\n"
              "pre = just before the open, left = 5 s after leaving the picture\n",
              LargeImageController::kTileCacheBudget / 1048576.0);
  std::vector<std::pair<std::wstring, Figures>> done;
  for (const auto& im : images) {
    if (!only.empty() && only != im.name) continue;
    const std::wstring path = folder + L"\\" + im.name;
    auto g0 = Clock::now();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // Written under another name first, so an interrupted run never leaves a file that looks done.
      const std::wstring part = path + L".part";
      if (!testsupport::WritePatternTiff(part, im.w, im.h, im.layout, true) ||
          !MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::printf("%-16ls generation failed: %s\n", im.name, vips_error_buffer());
        vips_error_clear();
        continue;
      }
    }
    const double gen = ms_since(g0) / 1000.0;
    // Twice per image, so the spread shows.
    for (int run = 0; run < 2; ++run) {
      Figures f = run_child(self, path, perStep);
      if (!f.ok) {
        std::printf("%-16ls run %d failed\n", im.name, run);
        continue;
      }
      if (done.empty())
        std::printf("%-17s %6s %8s %8s %9s %8s %6s %9s %8s %8s %8s %8s %7s %8s %8s %8s\n", "image", "gen s",
                    "open ms", "rest ms", "sharp ms", "rest ms", "steps", "pan ms", "baseMiB", "peakMiB", "endMiB",
                    "cacheMiB", "cpu s", "tempMiB", "preMiB", "leftMiB");
      std::printf("%-17ls %6.1f %8.0f %8.0f %9.0f %8.0f %6d %9.0f %8.1f %8.1f %8.1f %8.1f %7.1f %8.0f %8.1f %8.1f\n",
                  im.name, run ? 0.0 : gen, f.openMs, f.openRestMs, f.sharpMs, f.restMs, f.steps, f.panMs, f.base,
                  f.peak, f.end, f.cache, f.cpu, f.temp, f.beforeOpen, f.left);
      std::fflush(stdout);
      done.push_back({im.name, f});
    }
  }
  if (done.empty()) return 0;
  std::printf("\none pan step, ms: median [quartiles] (min..max), until its visible tiles are sharp and until\n"
              "nothing is in flight; the parts of the latter, medians over the steps\n");
  std::printf("%-16s %-30s %-30s| %8s %9s %7s %6s %6s %7s %7s %6s %5s\n", "image", "sharp", "rest", "debounce",
              "to worker", "reads", "each", "taken", "upload", "settle", "paint", "tiles");
  for (const auto& [name, f] : done) {
    char sharp[64], rest[64];
    std::snprintf(sharp, sizeof sharp, "%.0f [%.0f..%.0f] (%.0f..%.0f)", f.sharp[0], f.sharp[1], f.sharp[2],
                  f.sharp[3], f.sharp[4]);
    std::snprintf(rest, sizeof rest, "%.0f [%.0f..%.0f] (%.0f..%.0f)", f.rest[0], f.rest[1], f.rest[2], f.rest[3],
                  f.rest[4]);
    std::printf("%-16ls %-30s %-30s| %8.1f %9.1f %7.1f %6.1f %6.1f %7.1f %7.1f %6.1f %5.0f\n", name.c_str(), sharp,
                rest, f.parts[0], f.parts[1], f.parts[2], f.parts[3], f.parts[4], f.parts[5], f.parts[6], f.parts[7],
                f.parts[8]);
  }
  std::printf("\nzooms below 1:1, each from the fitted view at rest to one level shown at `scale` of its 1:1 (under 1\n"
              "where the fit's level holds on to the zoom), ms: until its visible tiles are sharp and until nothing\n"
              "is in flight, and the tiles read for it\n");
  std::printf("%-16s %5s %13s %5s %9s %8s %6s\n", "image", "level", "size", "scale", "sharp ms", "rest ms", "tiles");
  for (const auto& [name, f] : done) {
    for (const LevelZoom& z : f.coarse) {
      char size[32];
      std::snprintf(size, sizeof size, "%dx%d", z.width, z.height);
      std::printf("%-16ls %5d %13s %5.2f %9.0f %8.0f %6d", name.c_str(), z.level, size, z.scale, z.step.sharp,
                  z.step.total, z.step.tiles);
      if (z.shown != z.level) std::printf("  (showed level %d)", z.shown);
      std::printf("\n");
    }
  }
  return 0;
}
