// Benchmark of the tiled display: for generated pyramid TIFFs of 100, 400 and 1600 megapixels and
// a 400-megapixel plain (strip) TIFF, the time from the open request to the first frame with the
// preview, the time from a zoom to full resolution until every visible tile is sharp, a scripted
// pan across the whole image at full resolution, and the process's peak memory. Each image runs
// in a child process of its own, so each peak is that image's alone.
//
//   bench_large_image.exe [--quick] [--keep FOLDER] [--only NAME]
//                                                        generate, run the images, print a table
//   bench_large_image.exe --one PATH                     (child) one image, one line of figures
#include <windows.h>
#include <psapi.h>

#include <vips/vips.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "shared/win/unique_handle.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_lifecycle.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "viewer/pipeline/large_image_controller.h"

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

bool pump_until_settled(const LargeImageController& c, double limitMs) {
  auto start = Clock::now();
  while (ms_since(start) < limitMs) {
    pump();
    if (settled(c)) return true;
    Sleep(1);
  }
  return false;
}

void paint(uint64_t window) {
  ui_window_invalidate(window);
  UpdateWindow(ui_window_hwnd(window));
}

double peak_mib() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return static_cast<double>(pmc.PeakPagefileUsage) / 1048576.0;
}

double now_mib() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return static_cast<double>(pmc.PagefileUsage) / 1048576.0;
}

// The child: one image. Prints "open_ms sharp_ms pan_ms pan_steps base_mib peak_mib cache_mib".
int run_one(const wchar_t* path) {
  if (ui_init() != 0) return 2;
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
  const double base = peak_mib();
  LargeImageController controller(view, window);

  auto t0 = Clock::now();
  bool small = false;
  if (!controller.open(path, &small) || small) return 3;
  paint(window);  // the first frame with the preview
  const double openMs = ms_since(t0);
  const double peakOpen = peak_mib();

  // Full resolution at the centre: the zoom that makes the shown level 1:1 of level 0.
  const float z = static_cast<float>(controller.levels()[controller.currentLevel()].width) ==
                          static_cast<float>(controller.imageWidth())
                      ? 1.0f
                      : static_cast<float>(controller.imageWidth()) / ui_image_width(view);
  t0 = Clock::now();
  ui_image_set_zoom(view, z);
  if (!pump_until_settled(controller, 600000)) return 4;
  paint(window);
  const double sharpMs = ms_since(t0);
  const double peakSharp = peak_mib();

  // A pan across the whole image at full resolution: rows a view apart, each swept left to right
  // in steps of one view, every step waiting until its tiles are in.
  const UiRect r = ui_widget_get_rect(view);
  const float vw = r.right - r.left, vh = r.bottom - r.top;
  const int W = controller.imageWidth(), H = controller.imageHeight();
  int steps = 0;
  t0 = Clock::now();
  const int rows = 3;  // three bands across the whole width
  for (int row = 0; row < rows; ++row) {
    const float y = H * (row + 0.5f) / rows;
    for (float x = vw / 2; x < W; x += vw) {
      controller.centerOn(x, y);
      if (!pump_until_settled(controller, 600000)) return 5;
      paint(window);
      ++steps;
    }
  }
  const double panMs = ms_since(t0);
  (void)vh;
  // Where the peak was reached, on stderr so the parent's table stays as it is.
  std::fprintf(stderr, "  %ls: peak MiB after open %.1f, after the zoom %.1f, after the pan %.1f; committed now %.1f\n",
               path, peakOpen, peakSharp, peak_mib(), now_mib());
  std::printf("%.0f %.0f %.0f %d %.1f %.1f %.1f\n", openMs, sharpMs, panMs, steps, base, peak_mib(),
              static_cast<double>(controller.tileCacheBytes()) / 1048576.0);
  controller.close();
  ui_shutdown();
  return 0;
}

struct Figures {
  double openMs = 0, sharpMs = 0, panMs = 0, base = 0, peak = 0, cache = 0;
  int steps = 0;
  bool ok = false;
};

Figures run_child(const std::wstring& self, const std::wstring& path) {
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
  std::wstring cmd = L"\"" + self + L"\" --one \"" + path + L"\"";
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
  if (code == 0 && std::sscanf(out.c_str(), "%lf %lf %lf %d %lf %lf %lf", &f.openMs, &f.sharpMs, &f.panMs, &f.steps,
                               &f.base, &f.peak, &f.cache) == 7)
    f.ok = true;
  else
    std::fprintf(stderr, "child failed with %lu: %s\n", code, out.c_str());
  return f;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"--one") == 0) return run_one(argv[2]);
  bool quick = false;
  std::wstring folder, only;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--quick") == 0) quick = true;
    if (std::wcscmp(argv[i], L"--keep") == 0 && i + 1 < argc) folder = argv[++i];
    if (std::wcscmp(argv[i], L"--only") == 0 && i + 1 < argc) only = argv[++i];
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

  struct Image {
    const wchar_t* name;
    int w, h;
    bool pyramid;
  };
  // One shape (4:1) for all, so the first level's size follows the view alone; 10000 x 10000
  // would be shown whole (a side of at most 16384 never tiles).
  std::vector<Image> images = {{L"pyr-100mp.tif", 20000, 5000, true},
                               {L"pyr-400mp.tif", 40000, 10000, true},
                               {L"pyr-1600mp.tif", 80000, 20000, true},
                               {L"plain-400mp.tif", 40000, 10000, false}};
  if (quick) images = {{L"pyr-100mp.tif", 20000, 5000, true}, {L"pyr-400mp.tif", 40000, 10000, true}};
  std::printf("tile cache limit %.0f MiB; peak = the process's peak committed memory\n",
              LargeImageController::kTileCacheBudget / 1048576.0);
  std::printf("%-16s %9s %9s %10s %6s %9s %9s %9s %8s\n", "image", "gen s", "open ms", "sharp ms", "steps", "pan ms",
              "base MiB", "peak MiB", "cacheMiB");
  for (const auto& im : images) {
    if (!only.empty() && only != im.name) continue;
    const std::wstring path = folder + L"\\" + im.name;
    auto g0 = Clock::now();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // Written under another name first, so an interrupted run never leaves a file that looks done.
      const std::wstring part = path + L".part";
      if (!testsupport::WritePatternTiff(part, im.w, im.h, im.pyramid, true) || !MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::printf("%-16ls generation failed: %s\n", im.name, vips_error_buffer());
        vips_error_clear();
        continue;
      }
    }
    const double gen = ms_since(g0) / 1000.0;
    // Twice per image, so the spread shows.
    for (int run = 0; run < 2; ++run) {
      Figures f = run_child(self, path);
      if (!f.ok) {
        std::printf("%-16ls run %d failed\n", im.name, run);
        continue;
      }
      std::printf("%-16ls %9.1f %9.0f %10.0f %6d %9.0f %9.1f %9.1f %8.1f\n", im.name, run ? 0.0 : gen, f.openMs,
                  f.sharpMs, f.steps, f.panMs, f.base, f.peak, f.cache);
      std::fflush(stdout);
    }
  }
  return 0;
}
