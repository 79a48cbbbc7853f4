// The pipeline tests' windows: a toolkit started through its flat interface with one window
// (FlatWindowTest), and on it a window standing in for the main window (image view, empty-state
// hint and its label, set into g_main); what the view shows, fixture files, and a stand-in decoder
// that the pipeline calls in place of tv_decode_file.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "decoder/talvo_decoder.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/pipeline_windows.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/source_cache.h"

namespace pipetest {

using testsupport::PumpUntil;

// The toolkit started through its flat interface for one test and shut down after it, with a
// window that has the system frame and is drawn at full opacity from its first frame.
class FlatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ui_init(), 0); }
  void TearDown() override {
    ui_shutdown();
    testsupport::DrainQuit();
  }

  static UiWindowDesc Desc(const wchar_t* title, int width, int height) {
    UiWindowDesc d{};
    d.title = title;
    d.width = width;
    d.height = height;
    d.systemFrame = 1;
    d.noLayered = 1;
    return d;
  }
  // Makes the window, gives it `root` and shows its first frame at once; 0 when it could not be made.
  uint64_t OpenWindow(const UiWindowDesc& d, uint64_t root) {
    window = ui_window_create(&d);
    if (window == 0) return 0;
    ui_window_set_root(window, root);
    ui_window_prepare_rt(window);
    ui_window_show_immediate(window);
    return window;
  }

  uint64_t window = 0;
};

// A colour per stand-in file (the number in its name), so the view tells which file it shows.
inline uint32_t ColourOf(int k) { return 0xFF000000u | uint32_t(200 - 10 * k) << 16 | 100u << 8 | uint32_t(20 * k); }

class PipelineWindow : public FlatWindowTest {
 protected:
  void SetUp() override {
    FlatWindowTest::SetUp();
    root = ui_vbox();
    hint = ui_vbox();
    label = ui_label(L"");
    view = ui_image_view();
    ui_widget_add_child(hint, label);
    ui_widget_add_child(root, hint);
    ui_widget_add_child(root, view);
    ui_widget_set_visible(hint, 0);
    UiWindowDesc d = Desc(L"pipeline", 640, 480);
    d.resizable = 1;
    ASSERT_NE(OpenWindow(d, root), 0u);
    g_main = MainWindowState{};
    g_main.window = window;
    g_main.hwnd = ui_window_hwnd(window);
    g_main.image_view = view;
    g_main.hint_panel = hint;
    g_main.hint_label = label;
    install_pipeline_windows();
    source_cache_serve_tiles();
    g_large_image = new LargeImageController(view, window);
  }

  void TearDown() override {
    cancel_loads_for_exit();
    if (g_large_image) g_large_image->close();  // abandons a first read on its way
    // Let-go workers end by themselves once cancelled; none may outlive the decoder stand-in.
    PumpUntil([] { return bg_workers_alive() == 0 && first_reads_running() == 0; }, 60000);
    set_decode_file_function(nullptr);
    delete g_large_image;
    g_large_image = nullptr;
    g_main = MainWindowState{};
    g_file_list.clear();
    FlatWindowTest::TearDown();
  }

  // The view's bitmap pixel at (x, y) as 0xAARRGGBB; 0 when it shows nothing.
  uint32_t ShownPixel(int x = 0, int y = 0) {
    void* px = nullptr;
    int w = 0, h = 0;
    if (!ui_image_get_pixels(view, window, &px, &w, &h)) return 0;
    uint32_t v = 0;
    if (x < w && y < h) std::memcpy(&v, static_cast<uint8_t*>(px) + (size_t(y) * w + x) * 4, 4);
    ui_image_free_pixels(px);
    return v;
  }

  bool HintShown() {
    if (!ui_debug_widget_is_visible(hint)) return false;
    char* dump = ui_debug_dump_widget(label);
    const bool has = dump && std::string(dump).find("open_failed") != std::string::npos;
    ui_debug_free(dump);
    return has;
  }

  // The window's client area as painted now, as 0xAARRGGBB pixels read back from a screenshot.
  std::vector<uint32_t> Painted(int* w, int* h) {
    ui_window_invalidate(window);
    UpdateWindow(g_main.hwnd);
    const std::wstring png = dir.Path() + L"\\painted.png";
    if (ui_debug_screenshot(window, png.c_str()) != 0) return {};
    const std::vector<uint8_t> bgra = testsupport::ReadPngBgra(png, w, h);
    std::vector<uint32_t> out(bgra.size() / 4);
    std::memcpy(out.data(), bgra.data(), out.size() * 4);
    return out;
  }

  // The painted colours 3 DIPs inside the view's left and right edges, on its middle row; false
  // when the screenshot could not be read.
  bool PaintedAtTheViewsEnds(uint32_t* left, uint32_t* right) {
    int w = 0, h = 0;
    const std::vector<uint32_t> painted = Painted(&w, &h);
    const UiRect box = ui_widget_get_rect(view);
    const int y = int((box.top + box.bottom) / 2), x0 = int(box.left) + 3, x1 = int(box.right) - 4;
    if (painted.empty() || x0 < 0 || x1 >= w || y < 0 || y >= h) return false;
    *left = painted[size_t(y) * w + x0];
    *right = painted[size_t(y) * w + x1];
    return true;
  }

  // The painted colour at the view's centre, as 0xAARRGGBB; 0 when the screenshot could not be read.
  uint32_t PaintedAtTheViewsCentre() {
    int w = 0, h = 0;
    const std::vector<uint32_t> painted = Painted(&w, &h);
    const UiRect box = ui_widget_get_rect(view);
    const int x = int((box.left + box.right) / 2), y = int((box.top + box.bottom) / 2);
    if (painted.empty() || x < 0 || x >= w || y < 0 || y >= h) return 0;
    return painted[size_t(y) * w + x];
  }

  // The open picture is shown whole at the fit the fit command gives, filling the view on its
  // limiting side, and that fit is the least zoom: the zoom-out command, and the view's own range
  // (which the mouse wheel zooms within), stop there.
  void ExpectShownWholeAtTheLeastZoom() {
    const float fit = g_large_image->fitZoom();
    ASSERT_GT(fit, 0.0f);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
    const UiRect box = ui_widget_get_rect(view);
    const float vw = box.right - box.left, vh = box.bottom - box.top;
    const float shownW = float(ui_image_width(view)) * fit, shownH = float(ui_image_height(view)) * fit;
    EXPECT_LE(shownW, vw);
    EXPECT_LE(shownH, vh);
    EXPECT_TRUE(shownW > vw - 4 || shownH > vh - 4) << shownW << " x " << shownH << " in " << vw << " x " << vh;
    float panX = 1, panY = 1;
    ui_image_get_pan(view, &panX, &panY);
    EXPECT_EQ(panX, 0.0f);
    EXPECT_EQ(panY, 0.0f);

    zoom_fit();
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
    zoom_out();
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
    zoom_in();
    EXPECT_NEAR(ui_image_get_zoom(view), fit * 1.2f, fit * 1e-4f);
    zoom_out();
    EXPECT_NEAR(ui_image_get_zoom(view), fit, fit * 1e-4f);
    ui_image_set_zoom(view, fit / 2);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
  }

  // Keeps a screenshot for people to look at when TALVO_TEST_PNG_DIR names a folder.
  void KeepScreenshot(const wchar_t* name) {
    const std::wstring path = testsupport::RequestedScreenshotPath(name);
    if (path.empty()) return;
    ui_window_invalidate(window);
    UpdateWindow(g_main.hwnd);
    ui_debug_screenshot(window, path.c_str());
  }

  uint64_t root = 0, hint = 0, label = 0, view = 0;
  testsupport::TempDir dir;
};

// A stand-in for tv_decode_file: each call waits until the test releases its file (or, when
// the call honours cancels, until the load's cancel value turns non-zero), then gives a solid
// image of the file's colour. It notes what it saw.
struct StandInDecoder {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::wstring, bool> released;
  std::vector<std::wstring> started;
  std::vector<std::wstring> sawCancel;  // files whose cancel value turned non-zero while decoding
  std::vector<std::wstring> finished;
  bool honourCancel = true;
  bool fail = false;
  int autoReleaseMs = -1;  // >= 0: every decode takes this long unless cancelled
  int running = 0;
  int maxRunning = 0;
  int width = 64, height = 48;

  static StandInDecoder*& Current() {
    static StandInDecoder* current = nullptr;
    return current;
  }
  void Install() {
    Current() = this;
    set_decode_file_function(&Decode);
  }
  void Release(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex);
    released[name] = true;
    changed.notify_all();
  }
  bool Saw(const std::vector<std::wstring>& list, const std::wstring& name) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& n : list)
      if (n == name) return true;
    return false;
  }
  size_t Count(const std::vector<std::wstring>& list) {
    std::lock_guard<std::mutex> lock(mutex);
    return list.size();
  }

  static std::wstring NameOf(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
  }

  static int Decode(const wchar_t* path, DecodeResult* r, const int* cancel);
};

inline int StandInDecoder::Decode(const wchar_t* path, DecodeResult* r, const int* cancel) {
  StandInDecoder& d = *Current();
  const std::wstring name = NameOf(path);
  tv_decode_result_init(r);
  wcsncpy(r->path, path, 259);
  std::unique_lock<std::mutex> lock(d.mutex);
  d.started.push_back(name);
  d.maxRunning = std::max(d.maxRunning, ++d.running);
  const auto begun = std::chrono::steady_clock::now();
  bool cancelled = false;
  for (;;) {
    cancelled = cancel && __atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0;
    if (d.released[name] || (cancelled && d.honourCancel)) break;
    if (d.autoReleaseMs >= 0 &&
        std::chrono::steady_clock::now() - begun >= std::chrono::milliseconds(d.autoReleaseMs))
      break;
    d.changed.wait_for(lock, std::chrono::milliseconds(1));
  }
  if (cancelled || (cancel && __atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0)) d.sawCancel.push_back(name);
  --d.running;
  d.finished.push_back(name);
  if (d.fail || (cancelled && d.honourCancel)) {
    std::strcpy(r->decoderName, cancelled ? "cancelled" : "failed:stand-in");
    return 0;
  }
  int k = 0;
  for (wchar_t c : name)
    if (c >= L'0' && c <= L'9') k = k * 10 + (c - L'0');
  const uint64_t bytes = uint64_t(d.width) * d.height * 4;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes), nullptr);
  auto* px = static_cast<uint32_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, bytes));
  for (uint64_t i = 0; i < bytes / 4; ++i) px[i] = ColourOf(k);
  r->pixels = reinterpret_cast<uint8_t*>(px);
  r->allocation = mapping;
  r->byteSize = bytes;
  r->width = r->fullWidth = d.width;
  r->height = r->fullHeight = d.height;
  r->valid = 1;
  std::strcpy(r->decoderName, "stand-in");
  return 1;
}

// Opens `path` in the controller and pumps until its first read has an outcome; false when the
// open could not start or no outcome came.
inline bool OpenLarge(LargeImageController& controller, const std::wstring& path,
                      LargeImageController::OpenOutcome* outcome) {
  bool ended = false;
  LargeImageController::OpenOutcome got = LargeImageController::OpenOutcome::Failed;
  if (!controller.open(path.c_str(), [&](LargeImageController::OpenOutcome o) {
        got = o;
        ended = true;
      }))
    return false;
  const bool came = PumpUntil([&] { return ended; }, 120000);
  if (outcome) *outcome = got;
  return came;
}

}  // namespace pipetest
