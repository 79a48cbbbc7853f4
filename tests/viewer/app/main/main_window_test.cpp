// The main window built in this process by the same start-up steps the program runs (the
// window, the built-in markup with its handlers, icons, named widgets and language), then driven
// through the view actions, the main window procedure and the toolkit's automation interface.
// Screenshots go to TALVO_TEST_PNG_DIR when it is set.
#include <gtest/gtest.h>
#include <vips/vips.h>
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/support/shell_drop.h"
#include "tests/viewer/app/main_window_fixture.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/gated_tile_reader.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/language_switch.h"
#include "viewer/app/main/loading_overlay.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/main/view_math.h"
#include "viewer/app/main/window_placement.h"
#include "viewer/app/shell/drag_out.h"
#include "viewer/app/shell/print_wallpaper.h"
#include "viewer/app/shell/save_as.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/decode_hooks.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/raw_upgrade.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/tile_worker.h"

namespace {

using testsupport::PumpFor;
using viewertest::dump;
using viewertest::json_text;

std::string dump_tree() { return viewertest::dump_window(g_main.window); }

std::string label_text(uint64_t label) {
  const std::string d = dump(label);
  const size_t at = d.find("\"text\": \"");
  if (at == std::string::npos) return "<none>";
  return d.substr(at + 9, d.find('"', at + 9) - at - 9);
}

void screenshot(const wchar_t* name) { viewertest::screenshot(g_main.window, name); }

void show_pixels(int width, int height) {
  const std::vector<uint8_t> pixels = testsupport::GradientBgra(width, height);
  ui_image_set_pixels(g_main.image_view, g_main.window, pixels.data(), width, height, 0);
  show_image_view(true);
  ui_window_relayout(g_main.window);
}

class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bool maximized = true;
    viewertest::MainWindowOptions options;
    options.language = L"zh-CN";
    options.maximized = &maximized;
    ASSERT_TRUE(viewertest::build_main_window(options));
    EXPECT_FALSE(maximized);  // no settings file: the default
  }

  void SetUp() override {
    select_language(find_language(L"zh-CN"));
    apply_language();
    ui_image_clear(g_main.image_view);
    forget_shown_image();  // the view is empty: no road's picture is on screen
    ui_image_set_rotation(g_main.image_view, 0);
    show_image_view(false);
    g_file_list.clear();
  }

  void TearDown() override {
    hide_loading_overlay();
    // A load's minimap picture may still be in the making; it must not outlive the test's files.
    testsupport::PumpUntil([] { return !g_large_image || !g_large_image->previewBuildRunning(); });
  }

  viewertest::LogFolder log_;
};

TEST_F(MainWindowTest, EveryNamedWidgetHasOneHandle) {
  const uint64_t named[] = {g_main.image_view, g_main.image_panel, g_main.image_stack, g_main.hint_panel,
                            g_main.hint_label, g_main.toolbar,     g_main.zoom_label,  g_main.file_index,
                            g_main.img_meta,   g_main.titlebar,    g_main.btn_nav_prev, g_main.btn_nav_next,
                            g_main.minimap,    g_main.pin_button,  g_main.delete_dialog};
  for (uint64_t handle : named) EXPECT_NE(handle, 0u);
  // The same widget always gives the same handle.
  EXPECT_EQ(find_widget_handle("image_view"), g_main.image_view);
  EXPECT_EQ(find_widget_handle("zoom_label"), g_main.zoom_label);
  EXPECT_EQ(find_widget_handle("no_such_widget"), 0u);
  // A handle shares ownership of its widget: the table's pointer is the markup's widget.
  ui::HandleTable& table = ui::GetContext()->handles;
  EXPECT_EQ(table.LookupRaw(g_main.image_view), main_markup().FindById("image_view"));
  EXPECT_GE(table.Lookup(g_main.image_view).use_count(), 3);  // parent, table, this copy
}

TEST_F(MainWindowTest, TheTreeCarriesTheMarkupAndTheLanguage) {
  const std::string tree = dump_tree();
  for (const char* id : {"\"titlebar\"", "\"image_panel\"", "\"image_stack\"", "\"image_view\"", "\"hint_panel\"",
                         "\"btn_open_hint\"", "\"minimap\"", "\"nav_overlay\"", "\"toolbar\"", "\"btn_rotate\"",
                         "\"zoom_label\"", "\"file_index\""}) {
    EXPECT_NE(tree.find(id), std::string::npos) << id;
  }
  EXPECT_NE(dump(g_main.hint_label).find(json_text(tr("hint"))), std::string::npos);
  EXPECT_NE(label_text(g_main.hint_label), "hint");
  EXPECT_TRUE(ui_debug_widget_is_visible(g_main.hint_panel));
  EXPECT_FALSE(ui_widget_get_visible(g_main.image_view));
  EXPECT_FALSE(ui_widget_get_visible(g_main.toolbar));
  EXPECT_EQ(ui_widget_get_opacity(g_main.btn_nav_prev), 0.0f);
  screenshot(L"main_window_zh-CN.png");

  select_language(find_language(L"en-US"));
  apply_language();
  EXPECT_EQ(label_text(g_main.hint_label), "Drop an image here, or open one to start viewing");
  EXPECT_NE(dump_tree().find("\"Open Image\""), std::string::npos);
  wchar_t title[128];
  GetWindowTextW(g_main.hwnd, title, 128);
  EXPECT_STREQ(title, L"Talvo View");
  screenshot(L"main_window_en-US.png");
}

TEST_F(MainWindowTest, ShowImageViewSwitchesOnlyOnChange) {
  show_image_view(true);
  EXPECT_TRUE(ui_widget_get_visible(g_main.image_view));
  EXPECT_TRUE(ui_widget_get_visible(g_main.toolbar));
  EXPECT_FALSE(ui_widget_get_visible(g_main.hint_panel));
  // A call with the current state changes nothing, not even a widget set by hand since.
  ui_widget_set_visible(g_main.hint_panel, 1);
  show_image_view(true);
  EXPECT_TRUE(ui_widget_get_visible(g_main.hint_panel));
  show_image_view(false);
  EXPECT_FALSE(ui_widget_get_visible(g_main.image_view));
  EXPECT_FALSE(ui_widget_get_visible(g_main.toolbar));
}

TEST_F(MainWindowTest, ZoomActionsStepAndLabel) {
  show_pixels(400, 300);
  fit_image();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 1.0f);  // fits: never enlarged
  update_zoom_label();
  EXPECT_EQ(label_text(g_main.zoom_label), "100%");
  struct Step {
    void (*action)();
    float zoom;
    const char* label;
  } steps[] = {
      {zoom_in, 1.2f, "120%"},  {zoom_out, 1.0f, "100%"}, {zoom_out, 1 / 1.2f, "83%"},
      {zoom_in, 1.0f, "100%"},  {zoom_actual_size, 1.0f, "100%"},
  };
  for (const Step& s : steps) {
    s.action();
    EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), s.zoom);
    EXPECT_EQ(label_text(g_main.zoom_label), s.label);
  }
  ui_image_set_zoom(g_main.image_view, 60);
  zoom_in();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), 64.0f);
  EXPECT_EQ(label_text(g_main.zoom_label), "6400%");
  // Zooming out stops where the picture would become smaller than the minimap-sized box.
  const float floor = g_large_image->minZoom();
  EXPECT_GT(floor, 0.05f);
  ui_image_set_zoom(g_main.image_view, 0.05f);
  zoom_out();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), floor);
  zoom_out();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(g_main.image_view), floor);
}

// The fit shows the whole picture, whatever its shape: inside the view's pixels and clear of the
// window's frame line (one pixel on each side of a window that is not maximised), filling the
// view on one axis unless it is shown at 1:1, centred, with no minimap, and the zoom limits keep
// it where it is. Long strips included: their fit lies above the least zoom's box.
TEST_F(MainWindowTest, FitShowsTheWholePictureWhateverItsShape) {
  // A bitmap is at most 16384 pixels a side; wider strips come as tiles (the controller's tests).
  const int sizes[][2] = {{4000, 600}, {1, 4000},  {300, 3000}, {4000, 1}, {16384, 100},
                          {500, 3000}, {4000, 40}, {2, 3000},   {1200, 800}, {200, 100}};
  show_pixels(4000, 600);
  const UiRect v = ui_widget_get_rect(g_main.image_view);
  const UiRect panel = ui_widget_get_rect(g_main.image_panel);
  EXPECT_EQ(v.right - v.left, panel.right - panel.left);
  const double s = GetDpiForWindow(g_main.hwnd) / 96.0;
  ASSERT_FALSE(IsZoomed(g_main.hwnd));
  RECT client{};
  ASSERT_TRUE(GetClientRect(g_main.hwnd, &client));
  // The view in device pixels, less the frame line's pixel where it reaches the client's edge.
  const double left = std::max(v.left * s, 1.0), right = std::min(v.right * s, client.right - 1.0);
  const double top = std::max(v.top * s, 1.0), bottom = std::min(v.bottom * s, client.bottom - 1.0);
  ASSERT_GT(right - left, 100);
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    show_pixels(w, h);
    ASSERT_EQ(ui_image_width(g_main.image_view), w);
    zoom_fit();
    const float z = ui_image_get_zoom(g_main.image_view);
    float px = 1, py = 1;
    ui_image_get_pan(g_main.image_view, &px, &py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    const double cx = (v.left + v.right) / 2.0 * s, cy = (v.top + v.bottom) / 2.0 * s;
    const double dw = double(z) * w * s, dh = double(z) * h * s;
    EXPECT_GE(cx - dw / 2, left - 1e-3);
    EXPECT_LE(cx + dw / 2, right + 1e-3);
    EXPECT_GE(cy - dh / 2, top - 1e-3);
    EXPECT_LE(cy + dh / 2, bottom + 1e-3);
    EXPECT_TRUE(z == 1.0f || dw > right - left - 1.01 || dh > bottom - top - 1.01) << dw << " x " << dh;
    EXPECT_LE(z, 1.0f);
    EXPECT_FALSE(minimap_needed());
    EXPECT_FLOAT_EQ(clamp_zoom(z), z);
    // Zooming out from the fit never enlarges the picture.
    zoom_out();
    EXPECT_LE(ui_image_get_zoom(g_main.image_view), z);
  }
  show_pixels(4000, 600);
  zoom_fit();
  screenshot(L"main_window_fit.png");
}

TEST_F(MainWindowTest, WithoutAnImageTheActionsDoNothing) {
  ui_image_set_zoom(g_main.image_view, 2.0f);
  for (void (*action)() : {zoom_in, zoom_out, zoom_fit, zoom_actual_size, rotate_cw, rotate_ccw}) action();
  EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 0);
  update_zoom_label();
  EXPECT_EQ(label_text(g_main.zoom_label), "100%");
}

TEST_F(MainWindowTest, RotateFourTimesReturnsToZero) {
  show_pixels(400, 300);
  int seen[4];
  for (int i = 0; i < 4; ++i) {
    rotate_cw();
    seen[i] = ui_image_get_rotation(g_main.image_view);
  }
  EXPECT_EQ(seen[0], 90);
  EXPECT_EQ(seen[1], 180);
  EXPECT_EQ(seen[2], 270);
  EXPECT_EQ(seen[3], 0);
  rotate_ccw();
  EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 270);
  EXPECT_EQ(ui_image_width(g_main.image_view), 300);  // the shown size turns with it
}

TEST_F(MainWindowTest, LabelsDescribeTheFileAndItsPlace) {
  update_index_label();
  EXPECT_EQ(label_text(g_main.file_index), "0 / 0");
  update_file_info_label();
  EXPECT_EQ(label_text(g_main.img_meta), "");

  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(40, 30), 40, 30);
  std::vector<uint8_t> big(1536, 0);
  for (const wchar_t* name : {L"a1.png", L"a2.png", L"a3.png", L"a4.png", L"a5.png"}) dir.Write(name, png);
  dir.Write(L"a3.png", big);  // its size is what the label reports
  ASSERT_TRUE(g_file_list.open((dir.Path() + L"\\a3.png").c_str()));
  show_pixels(400, 300);
  update_index_label();
  update_file_info_label();
  update_title();
  EXPECT_EQ(label_text(g_main.file_index), "3 / 5");
  EXPECT_EQ(label_text(g_main.img_meta), "400 x 300 (2KB)");
  wchar_t title[128];
  GetWindowTextW(g_main.hwnd, title, 128);
  EXPECT_STREQ(title, L"a3.png - Talvo View");
  g_file_list.clear();
}

TEST_F(MainWindowTest, NavigationArrowsShowNearTheEdgesWithTwoOrMoreFiles) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8);
  dir.Write(L"a.png", png);
  show_pixels(400, 300);
  const UiRect r = ui_widget_get_rect(g_main.image_view);
  const float w = r.right - r.left, y = (r.top + r.bottom) / 2;
  ASSERT_TRUE(g_file_list.open((dir.Path() + L"\\a.png").c_str()));
  update_nav_arrows(g_main.image_view, r.left + 0.1f * w, y, nullptr);
  EXPECT_EQ(ui_widget_get_opacity(g_main.btn_nav_prev), 0.0f);  // a single file: never
  dir.Write(L"b.png", png);
  ASSERT_TRUE(g_file_list.open((dir.Path() + L"\\a.png").c_str()));
  struct Case {
    float at;
    float prev, next;
  } cases[] = {{0.10f, 1, 0}, {0.50f, 0, 0}, {0.90f, 0, 1}, {0.17f, 1, 0}, {0.83f, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(update_nav_arrows(g_main.image_view, r.left + c.at * w, y, nullptr), 0);
    EXPECT_EQ(ui_widget_get_opacity(g_main.btn_nav_prev), c.prev) << c.at;
    EXPECT_EQ(ui_widget_get_opacity(g_main.btn_nav_next), c.next) << c.at;
  }
  g_file_list.clear();
}

TEST_F(MainWindowTest, LoadingOverlayShowsOnlyForTheNewestSlowLoad) {
  // A load that ends within 300 ms never shows the overlay.
  SendMessageW(g_main.hwnd, WM_LOAD_START, 7, 0);
  SendMessageW(g_main.hwnd, WM_LOAD_END, 7, 0);
  PumpFor(600);  // past the reveal's 300 ms, which may not show it
  EXPECT_FALSE(loading_overlay_shown());
  EXPECT_EQ(loading_overlay_generation(), 0u);

  // Two loads in a row: the reveal of the first is ignored, that of the second shows it.
  SendMessageW(g_main.hwnd, WM_LOAD_START, 5, 0);
  SendMessageW(g_main.hwnd, WM_LOAD_START, 6, 0);
  SendMessageW(g_main.hwnd, WM_LOAD_REVEAL, 5, 0);
  EXPECT_FALSE(loading_overlay_shown());
  SendMessageW(g_main.hwnd, WM_LOAD_REVEAL, 6, 0);
  EXPECT_TRUE(loading_overlay_shown());
  // The reveal threads' own messages change nothing more (a while for them to arrive).
  PumpFor(400);
  EXPECT_TRUE(loading_overlay_shown());
  EXPECT_TRUE(loading_overlay_visible());
  screenshot(L"main_window_loading.png");
  SendMessageW(g_main.hwnd, WM_LOAD_END, 5, 0);  // an older end: ignored
  EXPECT_TRUE(loading_overlay_shown());
  SendMessageW(g_main.hwnd, WM_LOAD_END, 6, 0);
  EXPECT_FALSE(loading_overlay_shown());
  EXPECT_FALSE(loading_overlay_visible());
  EXPECT_FALSE(loading_spinner_running());

  const auto lines = log_.Lines();
  std::vector<std::string> messages;
  for (const auto& line : lines) messages.push_back(viewertest::message_of(line));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "loading: START scheduled"), 3);
  EXPECT_GE(std::count(messages.begin(), messages.end(), "loading: REVEAL \xE2\x86\x92 show"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "loading: END \xE2\x86\x92 hide"), 2);

  // A slow load: the reveal thread shows the overlay by itself, later.
  SendMessageW(g_main.hwnd, WM_LOAD_START, 9, 0);
  EXPECT_FALSE(loading_overlay_shown());
  testsupport::PumpUntil(loading_overlay_shown);
  EXPECT_TRUE(loading_overlay_shown());
  SendMessageW(g_main.hwnd, WM_LOAD_END, 9, 0);
  EXPECT_FALSE(loading_overlay_shown());
}

TEST_F(MainWindowTest, SpinnerTicksEvery80MsWhileShown) {
  hide_loading_overlay();  // without a show: nothing to join
  show_loading_overlay();
  show_loading_overlay();  // a second show starts no second thread
  EXPECT_EQ(loading_overlay_phase(), 0);
  testsupport::PumpUntil([] { return loading_overlay_phase() >= 2; });
  const int ticks = loading_overlay_phase();
  EXPECT_GE(ticks, 2);  // the first tick comes at once, then one every 80 ms
  // The overlay stays centred in the image stack.
  const UiRect stack = ui_widget_get_rect(g_main.image_stack);
  ui_window_relayout(g_main.window);
  screenshot(L"main_window_spinner.png");
  hide_loading_overlay();
  EXPECT_FALSE(loading_spinner_running());
  // Ticks still queued after the hide are dropped (a while for them to arrive).
  const int after = loading_overlay_phase();
  PumpFor(200);
  EXPECT_EQ(loading_overlay_phase(), after);
  // Show, hide and show at once: a new thread starting from phase 0.
  show_loading_overlay();
  hide_loading_overlay();
  show_loading_overlay();
  EXPECT_EQ(loading_overlay_phase(), 0);
  EXPECT_TRUE(loading_spinner_running());
  hide_loading_overlay();
  EXPECT_GT(stack.right - stack.left, 72);
}

TEST_F(MainWindowTest, LoadGenerationsCountUp) {
  const uint32_t a = next_load_generation();
  const uint32_t b = next_load_generation();
  EXPECT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
}

TEST_F(MainWindowTest, ADroppedImageOpensAfterTheDropReturns) {
  testsupport::TempDir dir;
  const std::wstring png = dir.Write(L"dropped.png", testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48));
  const std::wstring text = dir.Write(L"notes.txt", {'h', 'i'});
  on_window_drop(g_main.window, text.c_str(), nullptr);
  PumpFor(50);  // a while for an open that may not come
  EXPECT_EQ(g_file_list.count(), 0);
  on_window_drop(g_main.window, png.c_str(), nullptr);
  on_window_drop(g_main.window, text.c_str(), nullptr);  // the last supported file counts
  EXPECT_EQ(g_file_list.count(), 0);                      // not yet: after the drop returns
  testsupport::PumpUntil([] { return g_file_list.count() == 1; });
  ASSERT_EQ(g_file_list.count(), 1);
  EXPECT_STREQ(g_file_list.currentName(), L"dropped.png");
  g_file_list.clear();
}

// A drop of several files as the shell hands it to the window: the last supported file opens,
// once, after the drop returns, and the others stay in the file list.
TEST_F(MainWindowTest, ADropOfSeveralFilesOpensTheLastSupportedOneOnce) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48);
  const std::vector<std::wstring> dropped = {dir.Write(L"a.png", png), dir.Write(L"b.png", png),
                                             dir.Write(L"c.png", png), dir.Write(L"notes.txt", {'h', 'i'})};
  SendMessageW(g_main.hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeShellDrop(dropped)), 0);
  EXPECT_EQ(g_file_list.count(), 0);  // not yet: after the drop returns
  testsupport::PumpUntil([] { return g_file_list.count() == 3; });
  ASSERT_EQ(g_file_list.count(), 3);
  EXPECT_STREQ(g_file_list.currentName(), L"c.png");
  EXPECT_EQ(ui_image_width(g_main.image_view), 64);
  int loads = 0;
  for (const std::string& line : log_.Lines()) loads += viewertest::message_of(line) == "load_current: BEGIN";
  EXPECT_EQ(loads, 1);
  // A later drop arms its own timer again.
  SendMessageW(g_main.hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeShellDrop({dropped[0]})), 0);
  testsupport::PumpUntil([] {
    const wchar_t* name = g_file_list.currentName();
    return name && std::wcscmp(name, L"a.png") == 0;
  });
  EXPECT_STREQ(g_file_list.currentName(), L"a.png");
  loads = 0;
  for (const std::string& line : log_.Lines()) loads += viewertest::message_of(line) == "load_current: BEGIN";
  EXPECT_EQ(loads, 2);
  g_file_list.clear();
}

namespace {

// The whole decode of the background road, held at a gate until the test opens it.
HANDLE g_decode_gate = nullptr;
int gated_decode(const wchar_t* path, DecodeResult* r, const int* cancel) {
  WaitForSingleObject(g_decode_gate, 30000);
  return tv_decode_file(path, r, cancel);
}

}  // namespace

// While a file of the background road loads, the view still holds the previous image: the size
// label names the new file's own size in pixels (when the road probed it) and in bytes, never the
// previous image's pixels beside the new file's bytes.
TEST_F(MainWindowTest, TheSizeLabelNeverPairsTwoFilesWhileOneLoads) {
  testsupport::TempDir dir;
  const std::wstring small = dir.Write(L"small.png", testsupport::EncodePngWic(testsupport::GradientBgra(400, 300), 400, 300));
  // Trailing zeros make the JPEG long enough for the background road (over 10 MiB).
  std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(1600, 1200), 1600, 1200);
  jpeg.resize(12 * 1048576, 0);
  const std::wstring big = dir.Write(L"big.jpg", jpeg);
  const std::wstring raw = dir.Write(L"shot.dng", testsupport::MakeDng());
  // The same picture taken upright by a camera held sideways: the view turns it a quarter.
  std::vector<uint8_t> turnedJpeg = testsupport::InsertAfterSoi(
      testsupport::EncodeJpegWic(testsupport::GradientBgra(1600, 1200), 1600, 1200),
      testsupport::MakeExifApp1("TalvoCam", "Model Seven", 6));
  turnedJpeg.resize(12 * 1048576, 0);
  const std::wstring turned = dir.Write(L"turned.jpg", turnedJpeg);
  win::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_decode_gate = gate.get();
  set_decode_file_function(&gated_decode);
  struct Restore {
    ~Restore() {
      set_decode_file_function(nullptr);
      g_decode_gate = nullptr;
    }
  } restore;

  SetEvent(gate.get());
  open_path(small.c_str());  // the synchronous road
  ASSERT_EQ(ui_image_width(g_main.image_view), 400);
  const std::string smallLabel = label_text(g_main.img_meta);
  EXPECT_EQ(smallLabel.rfind("400 x 300 (", 0), 0u) << smallLabel;

  // A JPEG's size is probed before the decode; a camera RAW's is not, so its bytes stand alone.
  const std::string rawBytes = format_file_size(testsupport::MakeDng().size());
  const struct {
    const std::wstring* path;
    std::string loading, shown;
    int finalWidth, turn;
  } cases[] = {
      {&big, "1600 x 1200 (12.0MB)", "1600 x 1200 (12.0MB)", 1600, 0},
      // Its embedded 64 x 48 preview shows first; the label names the image's own size then too.
      {&raw, rawBytes, "256 x 192 (" + rawBytes + ")", 256, 0},
      // The previous image keeps its own turn while the next file decodes; the new one comes
      // with its turn.
      {&turned, "1200 x 1600 (12.0MB)", "1200 x 1600 (12.0MB)", 1200, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(*c.path));
    open_path(small.c_str());
    ASSERT_EQ(label_text(g_main.img_meta), smallLabel);
    ResetEvent(gate.get());
    open_path(c.path->c_str());
    ASSERT_EQ(ui_image_width(g_main.image_view), 400);  // the previous image is still shown
    EXPECT_EQ(label_text(g_main.img_meta), c.loading);
    PumpFor(100);  // the window lays out and paints meanwhile, which may change no label
    EXPECT_EQ(label_text(g_main.img_meta), c.loading);
    EXPECT_EQ(ui_image_get_rotation(g_main.image_view), 0);
    SetEvent(gate.get());
    ASSERT_TRUE(testsupport::PumpUntil([] { return ui_image_width(g_main.image_view) != 400; }, 30000));
    EXPECT_EQ(ui_image_get_rotation(g_main.image_view), c.turn);
    EXPECT_EQ(label_text(g_main.img_meta), c.shown);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ui_image_width(g_main.image_view) == c.finalWidth; }, 30000));
    ASSERT_TRUE(testsupport::PumpUntil([] { return bg_workers_alive() == 0 && raw_enhance_threads_alive() == 0; }, 30000));
    EXPECT_EQ(label_text(g_main.img_meta), c.shown);
  }
  g_file_list.clear();
}

TEST_F(MainWindowTest, DeleteConfirmedMovesTheFileToTheRecycleBin) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(16, 16), 16, 16);
  const std::wstring only = dir.Write(L"only.png", png);
  ASSERT_TRUE(g_file_list.open(only.c_str()));
  show_pixels(16, 16);
  confirm_delete();
  EXPECT_EQ(ui_debug_dialog_cancel(g_main.window), 0);
  EXPECT_NE(GetFileAttributesW(only.c_str()), INVALID_FILE_ATTRIBUTES);
  confirm_delete();
  screenshot(L"main_window_delete_dialog.png");
  EXPECT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
  EXPECT_EQ(GetFileAttributesW(only.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_file_list.count(), 0);
  EXPECT_FALSE(ui_widget_get_visible(g_main.image_view));  // the empty state
  EXPECT_EQ(ui_image_width(g_main.image_view), 0);
}

TEST_F(MainWindowTest, TheDeleteDialogsButtonsFollowTheLanguage) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(16, 16), 16, 16);
  ASSERT_TRUE(g_file_list.open(dir.Write(L"one.png", png).c_str()));
  show_pixels(16, 16);
  auto* dialog = dynamic_cast<ui::DialogWidget*>(ui::GetContext()->handles.LookupRaw(g_main.delete_dialog));
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const wchar_t* code;
    const wchar_t* ok;
    const wchar_t* cancel;
  };
  for (const Case& c : {Case{L"en-US", L"OK", L"Cancel"}, Case{L"zh-CN", L"\u786E\u5B9A", L"\u53D6\u6D88"}}) {
    select_language(find_language(c.code));
    apply_language();
    confirm_delete();
    EXPECT_EQ(dialog->okText, c.ok) << c.code;
    EXPECT_EQ(dialog->cancelText, c.cancel) << c.code;
    if (std::wstring(c.code) == L"en-US") screenshot(L"main_window_delete_dialog_en-US.png");
    EXPECT_EQ(ui_debug_dialog_cancel(g_main.window), 0);
  }
  g_file_list.clear();
}

std::wstring window_title() {
  wchar_t title[292] = L"";
  GetWindowTextW(g_main.hwnd, title, 292);
  return title;
}

// Deleting a folder's only image leaves the window exactly as a start without a file shows it:
// the same tree (hint and open button laid out at the window's present size, no toolbar, an
// empty folder's labels) and the application title. The start with a file hides the hint before
// anything is laid out; here the hint was last laid out at another window size, which a missing
// layout leaves behind just as visibly.
TEST_F(MainWindowTest, DeletingTheOnlyImageShowsTheEmptyStateOfAStart) {
  // What a user sees of the empty state, and the labels the toolbar would show.
  const auto shown = [] {
    return dump(g_main.titlebar) + dump(g_main.hint_panel) + label_text(g_main.file_index) + "|" +
           label_text(g_main.img_meta) + "|" + label_text(g_main.zoom_label) + "|" +
           std::to_string(ui_widget_get_visible(g_main.image_view)) +
           std::to_string(ui_widget_get_visible(g_main.toolbar)) + std::to_string(ui_widget_get_visible(g_main.hint_panel));
  };
  ui_window_set_size(g_main.window, 720, 540);
  show_empty_state();
  ui_debug_pump();
  const std::string start = shown();
  const std::wstring start_title = window_title();
  EXPECT_EQ(start_title, std::wstring(tr("app_title")));

  testsupport::TempDir dir;
  const std::wstring only =
      dir.Write(L"only.png", testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48));
  ui_label_set_text(g_main.hint_label, tr("open_failed"));  // left by an earlier failed open
  open_path(only.c_str());
  ASSERT_EQ(ui_image_width(g_main.image_view), 64);
  ASSERT_TRUE(ui_widget_get_visible(g_main.toolbar));
  ui_window_set_size(g_main.window, 600, 420);
  ui_debug_pump();
  EXPECT_EQ(window_title(), L"only.png - " + std::wstring(tr("app_title")));

  confirm_delete();
  ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
  ui_debug_pump();
  EXPECT_EQ(GetFileAttributesW(only.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_large_image->imageWidth(), 0);
  EXPECT_EQ(ui_image_width(g_main.image_view), 0);
  EXPECT_EQ(window_title(), start_title);
  EXPECT_EQ(label_text(g_main.hint_label), json_text(tr("hint")));
  const std::string deleted = dump_tree();
  ui_window_relayout(g_main.window);
  EXPECT_EQ(dump_tree(), deleted) << "the empty state was shown without a layout";

  // The open button sits in the middle of the picture area and takes a press.
  ui::Widget* button = main_markup().FindById("btn_open_hint");
  ASSERT_NE(button, nullptr);
  const UiRect area = ui_widget_get_rect(g_main.image_stack);
  const D2D1_RECT_F b = button->rect;
  EXPECT_FLOAT_EQ(b.right - b.left, 200);
  EXPECT_FLOAT_EQ(b.bottom - b.top, 44);
  EXPECT_NEAR((b.left + b.right) / 2, (area.left + area.right) / 2, 1);
  const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  ui_debug_mouse_down(g_main.window, cx, cy);
  EXPECT_TRUE(button->pressed);
  ui_debug_mouse_up(g_main.window, 2, cy);  // released outside: no open dialog
  EXPECT_FALSE(button->pressed);
  screenshot(L"main_window_deleted_last.png");

  ui_window_set_size(g_main.window, 720, 540);
  ui_debug_pump();
  EXPECT_EQ(shown(), start);
}

// With files left, a deletion shows the one that moved into the current place, or the first one
// after the last; stepping goes on over what is left.
TEST_F(MainWindowTest, DeletingWithFilesLeftShowsTheNextOne) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> png = testsupport::EncodePngWic(testsupport::GradientBgra(32, 24), 32, 24);
  for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) dir.Write(name, png);
  open_path((dir.Path() + L"\\b.png").c_str());
  struct Step {
    const wchar_t* shown;
    const char* index;
  } after_delete[] = {{L"c.png", "2 / 2"}, {L"a.png", "1 / 1"}};
  for (const Step& step : after_delete) {
    confirm_delete();
    ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
    ui_debug_pump();
    EXPECT_STREQ(g_file_list.currentName(), step.shown);
    EXPECT_EQ(label_text(g_main.file_index), step.index);
    EXPECT_EQ(window_title(), std::wstring(step.shown) + L" - " + tr("app_title"));
    EXPECT_TRUE(ui_widget_get_visible(g_main.image_view));
    EXPECT_FALSE(ui_widget_get_visible(g_main.hint_panel));
    EXPECT_EQ(ui_image_width(g_main.image_view), 32);
  }
  show_next();
  EXPECT_STREQ(g_file_list.currentName(), L"a.png");
  g_file_list.clear();
}

namespace {

// The shell's dialog that a thread shows, or null.
HWND find_thread_dialog(DWORD thread) {
  struct Search {
    DWORD thread;
    HWND found;
  } search{thread, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[32];
        if (GetWindowThreadProcessId(hwnd, nullptr) == s->thread && GetClassNameW(hwnd, cls, 32) &&
            wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Answers "No" to every dialog the shell shows on `thread` while it lives. Where the shell cannot
// recycle a file (Wine, for one held open by a reader that was never stopped) it asks before it
// would delete the file for good, and a test's thread blocked in that dialog never reaches its
// verdict; declined, the delete fails and the test says so.
class DeclineShellDialogs {
 public:
  explicit DeclineShellDialogs(DWORD thread) : thread_(thread), watcher_([this] { Watch(); }) {}
  ~DeclineShellDialogs() {
    stop_ = true;
    watcher_.join();
  }
  DeclineShellDialogs(const DeclineShellDialogs&) = delete;
  DeclineShellDialogs& operator=(const DeclineShellDialogs&) = delete;
  int declined() const { return declined_.load(); }

 private:
  void Watch() {
    while (!stop_.load()) {
      if (HWND dialog = find_thread_dialog(thread_)) {
        PostMessageW(dialog, WM_COMMAND, IDNO, 0);
        ++declined_;
        // Until it has closed: one answer for each dialog.
        while (!stop_.load() && IsWindow(dialog) && IsWindowVisible(dialog)) Sleep(10);
      }
      Sleep(10);
    }
  }

  DWORD thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> declined_{0};
  std::thread watcher_;  // last: it starts once the rest is made
};

}  // namespace

// A shown image whose file the view still reads (a GIF playing its frames, a picture shown in
// tiles whose workers are reading some with the file open) is deleted like any other: the file
// goes and the next one shows. A view holding the file open made the shell refuse the move.
TEST_F(MainWindowTest, DeletingAnImageStillPlayingOrReadInTilesShowsTheNextOne) {
  testsupport::GatedTileReaderInstalled gated(g_large_image);
  const DeclineShellDialogs decline(GetCurrentThreadId());
  const std::vector<uint8_t> gif = testsupport::WriteGif(
      {8, 6, {{0, 0, 0}, {255, 0, 0}},
       {testsupport::SolidGifFrame(0, 0, 8, 6, 1), testsupport::SolidGifFrame(0, 0, 8, 6, 0)}});
  auto* view = dynamic_cast<ui::ImageViewWidget*>(ui::GetContext()->handles.LookupRaw(g_main.image_view));
  ASSERT_NE(view, nullptr);
  struct Case {
    const wchar_t* name;
    const char* method;
  } cases[] = {{L"a_playing.gif", "gif"}, {L"a_tiled.tif", "tiled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    testsupport::TempDir dir;
    const std::wstring shown = dir.Path() + L"\\" + c.name;
    if (std::string(c.method) == "gif") {
      ASSERT_FALSE(dir.Write(c.name, gif).empty());
    } else {
      ASSERT_TRUE(testsupport::WritePatternTiff(shown, 16800, 6000, true)) << vips_error_buffer();
    }
    dir.Write(L"b_next.png", testsupport::EncodePngWic(testsupport::GradientBgra(32, 24), 32, 24));
    open_path(shown.c_str());
    ASSERT_TRUE(
        testsupport::PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
    ASSERT_STREQ(decode_path_record().method, c.method);
    if (std::string(c.method) == "gif") {
      ASSERT_TRUE(view->IsAnimated());
    } else {
      ASSERT_TRUE(g_large_image->isActive());
      // At 1:1 the workers read tiles from the file, and hold there until they are stopped.
      zoom_actual_size();
      ASSERT_TRUE(testsupport::PumpUntil(
          [] { return testsupport::GatedTileReader::atGate.load() == LargeImageController::kWorkerThreads; }));
    }

    confirm_delete();
    ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
    ASSERT_TRUE(testsupport::PumpUntil([] { return !delete_pending(); }, 60000));
    ASSERT_EQ(decline.declined(), 0) << "the shell could not recycle the file";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return g_file_list.count() == 1; }));
    EXPECT_EQ(GetFileAttributesW(shown.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_file_list.count(), 1);
    EXPECT_STREQ(g_file_list.currentName(), L"b_next.png");
    EXPECT_EQ(ui_image_width(g_main.image_view), 32);
    EXPECT_FALSE(view->IsAnimated());
    g_large_image->close();
    g_file_list.clear();
  }
  EXPECT_EQ(testsupport::GatedTileReader::stopped.load(), LargeImageController::kWorkerThreads);
}

namespace {

// A folder of a small PNG, shown, and the big picture `big` after it.
void show_small_before_big(testsupport::TempDir& dir, const std::wstring& big, testsupport::PatternLayout layout) {
  const std::wstring small =
      dir.Write(L"a_small.png", testsupport::EncodePngWic(testsupport::GradientBgra(32, 24), 32, 24));
  ASSERT_TRUE(testsupport::WritePatternTiff(big, 16800, 600, layout)) << vips_error_buffer();
  open_path(small.c_str());
  ASSERT_EQ(ui_image_width(g_main.image_view), 32);
}

// Holds a large picture's first read, or the whole decode behind its first frame, with the file
// open (as a read in progress has it) until the product stops it, or 45 s pass; counts the holds
// reached and those the product stopped, and notes when the last stop came.
std::atomic<int> g_reads_held{0};
std::atomic<int> g_reads_stopped{0};
std::atomic<ULONGLONG> g_read_stopped_at{0};
void hold_until_stopped(const wchar_t* path, const int* cancel) {
  const win::UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ++g_reads_held;
  const ULONGLONG end = GetTickCount64() + 45000;
  while (__atomic_load_n(cancel, __ATOMIC_SEQ_CST) == 0 && GetTickCount64() < end) Sleep(1);
  if (__atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0) {
    g_read_stopped_at = GetTickCount64();
    ++g_reads_stopped;
  }
}
int decode_holding_the_file(const wchar_t* path, DecodeResult* r, const int* cancel) {
  // The folder's other picture decodes as usual.
  if (!wcsstr(path, L"b_big")) return tv_decode_file(path, r, cancel);
  hold_until_stopped(path, cancel);
  return 0;
}

}  // namespace

// Delete pressed while a big picture opens: its first read, or the whole decode behind its first
// frame, has the file open. Delete stops it, waits for it to let go while the window answers, and
// recycles the file; the folder's other picture shows.
TEST_F(MainWindowTest, DeletingABigPictureWhileItOpensRecyclesIt) {
  const DeclineShellDialogs decline(GetCurrentThreadId());
  struct Restore {
    ~Restore() {
      set_first_read_open_hook(nullptr);
      set_decode_file_function(nullptr);
    }
  } restore;
  struct Case {
    const char* what;
    testsupport::PatternLayout layout;
    bool inWholeDecode;
  } cases[] = {{"first read", testsupport::PatternLayout::TilesLzw, false},
               {"whole decode", testsupport::PatternLayout::Strips, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::wstring big = dir.Path() + L"\\b_big.tif";
    ASSERT_NO_FATAL_FAILURE(show_small_before_big(dir, big, c.layout));
    g_reads_held = 0;
    g_reads_stopped = 0;
    if (c.inWholeDecode) {
      set_decode_file_function(&decode_holding_the_file);
    } else {
      set_first_read_open_hook(&hold_until_stopped);
    }
    show_next();
    ASSERT_TRUE(testsupport::PumpUntil([] { return g_reads_held.load() == 1; }));
    ASSERT_STREQ(g_file_list.currentName(), L"b_big.tif");

    confirm_delete();
    const ULONGLONG asked = GetTickCount64();
    ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
    // The delete waits for the read to let go, on a timer: the window answers meanwhile.
    EXPECT_TRUE(delete_pending());
    ASSERT_TRUE(testsupport::PumpUntil([] { return !delete_pending(); }, 60000));
    // Ended by the stop, which came at once, not by the delete's longest wait (after which the
    // shell finds the file still open).
    ASSERT_EQ(g_reads_stopped.load(), 1) << "the delete did not stop the read";
    EXPECT_LT(g_read_stopped_at.load() - asked, kDeleteLongestWaitMs / 2) << "the stop came late";
    ASSERT_EQ(decline.declined(), 0) << "the shell could not recycle the file";
    EXPECT_EQ(GetFileAttributesW(big.c_str()), INVALID_FILE_ATTRIBUTES) << "the file stayed";
    ASSERT_EQ(g_file_list.count(), 1);
    EXPECT_STREQ(g_file_list.currentName(), L"a_small.png");
    ASSERT_TRUE(testsupport::PumpUntil([] { return ui_image_width(g_main.image_view) == 32; }));
    EXPECT_FALSE(g_large_image->isActive());
    set_first_read_open_hook(nullptr);
    set_decode_file_function(nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([] { return first_reads_running() == 0; }));
    g_file_list.clear();
  }
}

namespace {

// Reading threads of one kind on one file, held at their first step until the test lets them on
// (or 45 s pass); counts those held.
struct StartGate {
  static inline std::atomic<int> kind{-1};
  static inline std::atomic<int> held{0};
  static inline std::atomic<bool> go{false};
  static inline std::atomic<int> opened{0};  // first reads that opened the file
  static void Hold(FileReader reader, const std::wstring& path, const int*) {
    if (static_cast<int>(reader) != kind.load() || path.find(L"b_big") == std::wstring::npos) return;
    ++held;
    const ULONGLONG end = GetTickCount64() + 45000;
    while (!go.load() && GetTickCount64() < end) Sleep(1);
  }
  static void CountOpen(const wchar_t* path, const int*) {
    if (kind.load() == static_cast<int>(FileReader::FirstRead) && wcsstr(path, L"b_big")) ++opened;
  }
};

}  // namespace

// Each thread that reads the shown file is held from before it starts: Delete pressed between a
// thread's start and its first step waits for it, and the thread, stopped meanwhile, lets go
// without opening the file (the information window's reader, which has no stop, reads and lets
// go). Then the file is recycled.
TEST_F(MainWindowTest, DeleteWaitsForAReaderThatHasNotTakenItsFirstStep) {
  const DeclineShellDialogs decline(GetCurrentThreadId());
  std::atomic<int> readersMade{0};
  g_large_image->setReaderFactory([&readersMade](const std::wstring& path) {
    ++readersMade;
    return tile_open_region_reader(path);
  });
  set_file_reader_start_hook(&StartGate::Hold);
  set_first_read_open_hook(&StartGate::CountOpen);
  struct Restore {
    ~Restore() {
      StartGate::go = true;
      set_file_reader_start_hook(nullptr);
      set_first_read_open_hook(nullptr);
      g_large_image->setReaderFactory(nullptr);
      if (info_window_visible()) show_info_window();
    }
  } restore;
  struct Case {
    const char* what;
    FileReader reader;
    int threads;
  } cases[] = {{"first read", FileReader::FirstRead, 1},
               {"tile workers", FileReader::TileWorker, LargeImageController::kWorkerThreads},
               {"information window", FileReader::Info, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::wstring big = dir.Path() + L"\\b_big.tif";
    ASSERT_NO_FATAL_FAILURE(show_small_before_big(dir, big, testsupport::PatternLayout::TilesLzw));
    StartGate::kind = static_cast<int>(c.reader);
    StartGate::held = 0;
    StartGate::go = false;
    StartGate::opened = 0;
    if (c.reader == FileReader::Info) {
      // The file listed as current, with its information shown: the window reads it.
      ASSERT_TRUE(g_file_list.open(big.c_str()));
      show_info_window();
    } else {
      show_next();
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return StartGate::held.load() == c.threads; }));
    ASSERT_STREQ(g_file_list.currentName(), L"b_big.tif");
    const int readersBefore = readersMade.load();

    confirm_delete();
    ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
    EXPECT_TRUE(delete_pending()) << "the delete did not wait for a thread that had not started reading";
    EXPECT_NE(GetFileAttributesW(big.c_str()), INVALID_FILE_ATTRIBUTES);
    StartGate::go = true;
    ASSERT_TRUE(testsupport::PumpUntil([] { return !delete_pending(); }, 60000));
    ASSERT_EQ(decline.declined(), 0) << "the shell could not recycle the file";
    EXPECT_EQ(GetFileAttributesW(big.c_str()), INVALID_FILE_ATTRIBUTES) << "the file stayed";
    EXPECT_EQ(StartGate::opened.load(), 0) << "the stopped first read opened the file";
    EXPECT_EQ(readersMade.load(), readersBefore) << "a let-go tile worker made its reader";
    ASSERT_EQ(g_file_list.count(), 1);
    EXPECT_STREQ(g_file_list.currentName(), L"a_small.png");
    if (info_window_visible()) show_info_window();
    ASSERT_TRUE(testsupport::PumpUntil([] { return first_reads_running() == 0; }));
    g_large_image->close();
    g_file_list.clear();
  }
}

namespace {

// The minimap's builder held at its first step on one file, the first time only, until the
// product stops it.
std::atomic<int> g_builds_held{0};
void hold_first_build_until_stopped(FileReader reader, const std::wstring& path, const int* stop) {
  if (reader != FileReader::Minimap || path.find(L"b_shown") == std::wstring::npos || g_builds_held.load() > 0)
    return;
  ++g_builds_held;
  const ULONGLONG end = GetTickCount64() + 45000;
  while (__atomic_load_n(stop, __ATOMIC_SEQ_CST) == 0 && GetTickCount64() < end) Sleep(1);
}

}  // namespace

// The minimap's builder serves ordinary pictures too. A delete the shell refuses (another program
// has the file open) while the builder makes the minimap's picture of a GIF shown after a large
// picture: the build stopped for the delete starts again on the shown file, not on the
// large picture.
TEST_F(MainWindowTest, AMinimapBuildStoppedForARefusedDeleteIsMadeAgainOfTheShownFile) {
  const DeclineShellDialogs decline(GetCurrentThreadId());
  set_file_reader_start_hook(&hold_first_build_until_stopped);
  struct Restore {
    ~Restore() { set_file_reader_start_hook(nullptr); }
  } restore;
  g_builds_held = 0;
  testsupport::TempDir dir;
  const std::wstring big = dir.Path() + L"\\a_big.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(big, 16800, 600, testsupport::PatternLayout::TilesLzw))
      << vips_error_buffer();
  // A still GIF, whose road has the builder make its minimap picture: all blue.
  const std::wstring shown = dir.Write(L"b_shown.gif", testsupport::WriteGif(testsupport::SolidFramesGif(48, 40, {3})));
  open_path(big.c_str());
  ASSERT_TRUE(
      testsupport::PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
  ASSERT_TRUE(g_large_image->isActive());
  show_next();
  ASSERT_STREQ(g_file_list.currentName(), L"b_shown.gif");
  ASSERT_TRUE(testsupport::PumpUntil([] { return g_builds_held.load() == 1; }))
      << "the shown picture's minimap was not built";
  ASSERT_EQ(ui_image_width(g_main.image_view), 48);

  {
    // Another program has the file open: the shell cannot move it.
    const win::UniqueHandle other(CreateFileW(shown.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other);
    confirm_delete();
    ASSERT_EQ(ui_debug_dialog_confirm(g_main.window), 0);
    ASSERT_TRUE(testsupport::PumpUntil([] { return !delete_pending(); }, 60000));
  }
  EXPECT_NE(GetFileAttributesW(shown.c_str()), INVALID_FILE_ATTRIBUTES) << "the shell moved the file";
  ASSERT_STREQ(g_file_list.currentName(), L"b_shown.gif");
  ASSERT_TRUE(testsupport::PumpUntil(
      [] { return g_large_image->previewPixels() && !g_large_image->previewBuildRunning(); }, 60000))
      << "the minimap's picture was not made again";
  ASSERT_EQ(g_large_image->previewWidth(), 48);
  ASSERT_EQ(g_large_image->previewHeight(), 40);
  const uint8_t* px = g_large_image->previewPixels();
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
  ui_image_clear(g_main.image_view);
  g_file_list.clear();
}

// Where the shell cannot recycle (Wine cannot, for a file that is gone by the time it looks; on
// Windows, a drive without a recycle bin), it asks before it would delete for good instead of
// taking the missing confirmation as a yes; declining reports a failure.
TEST(RecycleFile, WhenTheShellCannotRecycleItAsksFirst) {
  testsupport::TempDir dir;
  const std::wstring file = dir.Path() + L"\\gone.png";
  struct Job {
    std::wstring path;
    bool result = true;
    win::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  } job{file};
  DWORD worker_id = 0;
  const win::UniqueHandle worker(CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        j->result = recycle_file(j->path.c_str());
        SetEvent(j->done.get());
        return 0;
      },
      &job, 0, &worker_id));
  ASSERT_TRUE(worker);
  HWND dialog = nullptr;
  testsupport::PollUntil(
      [&] {
        dialog = find_thread_dialog(worker_id);
        return dialog || WaitForSingleObject(job.done.get(), 0) == WAIT_OBJECT_0;
      },
      60000);
  EXPECT_NE(dialog, nullptr) << "the shell did not ask";
  if (dialog) PostMessageW(dialog, WM_COMMAND, IDNO, 0);
  WaitForSingleObject(worker.get(), 60000);
  EXPECT_FALSE(job.result);
}

TEST(UpdateGate, DueAfterTheIntervalIn64BitSeconds) {
  EXPECT_TRUE(update_check_due(1700000000, 0, 3600));
  EXPECT_TRUE(update_check_due(1700003600, 1700000000, 3600));
  EXPECT_FALSE(update_check_due(1700003599, 1700000000, 3600));
  EXPECT_FALSE(update_check_due(1700000000, 6000000000LL, 3600));  // a check beyond 2^32 s
  EXPECT_TRUE(update_check_due(6000003600LL, 6000000000LL, 3600));
}

TEST(WindowPlacementTest, WorkspaceRectanglesMoveByTheWorkAreaOffset) {
  // A taskbar 48 pixels wide on the left: the work area starts at x = 48.
  const RECT r = workspace_to_screen(RECT{100, 50, 1124, 818}, POINT{48, 0}, POINT{0, 0});
  EXPECT_EQ(r.left, 148);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 1172);
  // A taskbar at the top of a second monitor right of the first.
  const RECT s = workspace_to_screen(RECT{10, 10, 20, 20}, POINT{1920, 40}, POINT{1920, 0});
  EXPECT_EQ(s.left, 10);
  EXPECT_EQ(s.top, 50);
}

}  // namespace

// ---- Save As from the main window ----

namespace ui {
class UiWindowTestAccess {
 public:
  static const std::wstring& ToastText(const UiWindowImpl& w) { return w.toast.Text(); }
  static int ToastIcon(const UiWindowImpl& w) { return w.toast.Icon(); }
};
}  // namespace ui

namespace {

const std::wstring& toast_text() { return ui::UiWindowTestAccess::ToastText(*ui::GetContext()->GetWindow(g_main.window)); }

int g_confirm_calls = 0;
bool g_confirm_answer = false;
bool counting_confirm(const wchar_t*) {
  ++g_confirm_calls;
  return g_confirm_answer;
}

// Dispatches messages one at a time until the toast's text starts with `prefix`, at most 60 s.
// (A whole ui_debug_pump would run a toast's timer ticks through its end before returning.)
bool wait_for_toast(const std::wstring& prefix) {
  return testsupport::PumpUntil([&] { return toast_text().rfind(prefix, 0) == 0; }, 60000);
}

TEST_F(MainWindowTest, SaveAsConvertsTheShownTurnAndReportsWithAToast) {
  testsupport::TempDir dir;
  const std::wstring src =
      dir.Write(L"photo.png", testsupport::EncodePngWic(testsupport::GradientBgra(48, 32), 48, 32));
  show_pixels(48, 32);
  ui_image_set_rotation(g_main.image_view, 90);
  save_as_set_confirm(&counting_confirm);
  // Typed .png with the WebP filter (index 3 for a PNG source: own, JPEG, WebP): written as .webp.
  ASSERT_TRUE(save_as_start(src.c_str(), (dir.Path() + L"\\out.png").c_str(), 3));
  EXPECT_EQ(toast_text(), L"正在转换...");
  ASSERT_TRUE(wait_for_toast(L"已保存：")) << std::string(toast_text().begin(), toast_text().end());
  EXPECT_EQ(toast_text(), L"已保存：out.webp");
  const std::wstring shot = testsupport::RequestedScreenshotPath(L"main_window_save_toast.png");
  if (!shot.empty()) {
    // The toast slid in by its own timer's ticks, then drawn (a whole pump would run it out).
    for (int i = 0; i < 15; ++i) SendMessageW(g_main.hwnd, WM_TIMER, 0xCA15, 0);
    ui_window_invalidate(g_main.window);
    UpdateWindow(g_main.hwnd);
    ui_debug_screenshot(g_main.window, shot.c_str());
  }
  EXPECT_EQ(ui::UiWindowTestAccess::ToastIcon(*ui::GetContext()->GetWindow(g_main.window)), 1);
  int w = 0, h = 0;
  EXPECT_NE(tv_probe((dir.Path() + L"\\out.webp").c_str(), &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(GetFileAttributesW((dir.Path() + L"\\out.png").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_confirm_calls, 0);  // out.webp did not exist yet

  // Now out.webp exists and the dialog asked only about out.png: declining keeps it.
  const std::string before = viewertest::read_file(dir.Path() + L"\\out.webp");
  EXPECT_FALSE(save_as_start(src.c_str(), (dir.Path() + L"\\out.png").c_str(), 3));
  EXPECT_EQ(g_confirm_calls, 1);
  EXPECT_EQ(viewertest::read_file(dir.Path() + L"\\out.webp"), before);
  // A failure is reported with its reason.
  ui_image_clear(g_main.image_view);
  ASSERT_TRUE(save_as_start((dir.Path() + L"\\gone.png").c_str(), (dir.Path() + L"\\x.jpg").c_str(), 1));
  ASSERT_TRUE(wait_for_toast(L"保存失败：")) << std::string(toast_text().begin(), toast_text().end());
  EXPECT_EQ(toast_text().rfind(L"保存失败：无法读取源文件：", 0), 0u);
  save_as_set_confirm(nullptr);
  g_confirm_calls = 0;
}

}  // namespace

// ---- Print and wallpaper from the main window ----

namespace {

std::wstring desktop_wallpaper() {
  wchar_t value[MAX_PATH] = L"";
  DWORD bytes = sizeof(value) - sizeof(wchar_t);
  win::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    RegQueryValueExW(key.get(), L"Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
  }
  return value;
}

TEST_F(MainWindowTest, TheWallpaperIsTheFileItselfOrABmpOfTheTurnedView) {
  EXPECT_EQ(set_wallpaper(), WallpaperAnswer::Failed);  // no current file
  testsupport::TempDir dir;
  const std::wstring png =
      dir.Write(L"wall.PNG", testsupport::EncodePngWic(testsupport::GradientBgra(40, 24), 40, 24));
  ASSERT_TRUE(g_file_list.open(png.c_str()));
  show_pixels(40, 24);
  const std::wstring before = desktop_wallpaper();
  // The file itself, handed to the system on a thread of its own (the system may read a large
  // file whole first): held there, the window goes on.
  static std::atomic<DWORD> applier{0};
  static win::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ResetEvent(release.get());
  applier = 0;
  set_wallpaper_apply_hook([] {
    applier = GetCurrentThreadId();
    WaitForSingleObject(release.get(), 30000);
  });
  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  const bool held = testsupport::PumpUntil([] { return applier.load() != 0; }, 30000);
  EXPECT_NE(applier.load(), GetCurrentThreadId());
  EXPECT_NE(desktop_wallpaper(), png);
  SetEvent(release.get());
  set_wallpaper_apply_hook(nullptr);
  ASSERT_TRUE(held);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return desktop_wallpaper() == png; }, 30000));
  // Turned: the shown bitmap as a BMP, turned too, written and put in place on a thread of its
  // own.
  ui_image_set_rotation(g_main.image_view, 90);
  ASSERT_EQ(set_wallpaper(), WallpaperAnswer::Pending);
  const std::wstring bmp = wallpaper_bmp_path();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return desktop_wallpaper() == bmp; }, 30000));
  int w = 0, h = 0;
  ASSERT_NE(tv_probe(bmp.c_str(), &w, &h), 0);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 40);
  // Without pixels to write, nothing changes.
  ui_image_clear(g_main.image_view);
  EXPECT_EQ(set_wallpaper(), WallpaperAnswer::Failed);
  SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(before.c_str()), SPIF_UPDATEINIFILE);
  DeleteFileW(bmp.c_str());
}

// Wine registers no "print" verb for PNG files, so the shell's answer is a refusal here; the
// PNG it was given is checked all the same. Each print writes a file of its own: a name already
// taken (another print's file, still waiting for its printer) is never written over.
TEST_F(MainWindowTest, PrintWritesTheTurnedViewAsAPngOfItsOwnInTheTemporaryFolder) {
  EXPECT_FALSE(print_image());  // nothing shown
  show_pixels(30, 20);
  ui_image_set_rotation(g_main.image_view, 270);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  auto name_at = [&](DWORD tick) { return std::wstring(temp) + L"TalvoView_print_" + std::to_wstring(tick) + L".png"; };
  // The names of the next half second are taken.
  const DWORD tick = GetTickCount();
  std::vector<std::wstring> taken;
  for (DWORD t = tick; t < tick + 500; ++t) {
    if (GetFileAttributesW(name_at(t).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    win::UniqueHandle file(CreateFileW(name_at(t).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "keep", 4, &written, nullptr));
    taken.push_back(name_at(t));
  }
  const bool printed = print_image();
  // The page is written on the print's own thread; one print at a time, so the next waits for it.
  EXPECT_TRUE(testsupport::PumpUntil([] { return !print_image_running(); }, 30000));
  std::wstring found;
  for (DWORD t = tick; t <= GetTickCount() + 1000 && found.empty(); ++t) {
    const std::wstring name = name_at(t);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) found = name;
  }
  for (const std::wstring& name : taken) {
    EXPECT_EQ(viewertest::read_file(name), "keep");
    DeleteFileW(name.c_str());
  }
  ASSERT_FALSE(found.empty());
  int w = 0, h = 0;
  ASSERT_NE(tv_probe(found.c_str(), &w, &h), 0);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 30);
  std::printf("print_image answered %d\n", printed ? 1 : 0);
  DeleteFileW(found.c_str());
}

}  // namespace

// ---- Drag-out from the main window ----

namespace {

// A drop target that takes a copy of a file list and remembers the file.
class RecordingTarget : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++entered;
    allowed = *effect;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      wchar_t path[MAX_PATH] = L"";
      DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, path, MAX_PATH);
      dropped = path;
      ReleaseStgMedium(&medium);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::atomic<int> entered{0};  // read by the thread that moves the mouse
  DWORD allowed = 0;
  std::wstring dropped;
};

// Wine's drag loop looks for targets when the mouse moves: small moves to and fro until the drag
// has entered the target `entered` times in all.
void move_until_entered(const RecordingTarget& target, int entered) {
  int moves = 0;
  testsupport::PollUntil(
      [&] {
        if (target.entered.load() >= entered) return true;
        INPUT move{};
        move.type = INPUT_MOUSE;
        move.mi.dx = (moves++ % 2) ? 2 : -2;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &move, sizeof(move));
        return false;
      },
      60000, 60);
}

void mouse_button(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof(input));
  // On a loaded machine the button's state can lag behind the input: wait until it shows.
  testsupport::PumpUntil([down] { return ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) == down; });
}

TEST_F(MainWindowTest, LeavingTheWindowWithTheButtonHeldDragsTheFileOut) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  testsupport::TempDir dir;
  const std::wstring png =
      dir.Write(L"drag.png", testsupport::EncodePngWic(testsupport::GradientBgra(64, 48), 64, 48));
  // Without a file nothing starts.
  EXPECT_FALSE(start_file_drag());
  ASSERT_TRUE(g_file_list.open(png.c_str()));
  show_pixels(64, 48);
  ui_image_set_pan(g_main.image_view, 30, 20);

  RECT main{};
  GetWindowRect(g_main.hwnd, &main);
  // A window of its own class: a static control is transparent to the hit test that finds targets.
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"TalvoDropTargetTest";
  RegisterClassW(&cls);
  const HWND target_window = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                             main.right + 10, main.top, 120, 120, nullptr, nullptr, cls.hInstance,
                                             nullptr);
  ASSERT_NE(target_window, nullptr);
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(target_window, &target), S_OK);
  const POINT over_target{main.right + 60, main.top + 60};
  testsupport::PumpUntil([&] { return WindowFromPoint(over_target) == target_window; });

  // The button up: the cursor outside changes nothing.
  SetCursorPos(main.right + 60, main.top + 60);
  EXPECT_FALSE(drag_out_check());
  // Held inside the window: no drag either.
  SetCursorPos((main.left + main.right) / 2, (main.top + main.bottom) / 2);
  mouse_button(true);
  PumpFor(50);  // the press is handled meanwhile: it may start no drag
  EXPECT_FALSE(drag_out_check());
  // Held and outside: the drag runs until the button comes up over the target.
  SetCursorPos(main.right + 60, main.top + 60);
  // Released once the drag has found the target.
  std::thread release([&target] {
    move_until_entered(target, 1);
    mouse_button(false);
  });
  EXPECT_TRUE(drag_out_check());
  release.join();
  EXPECT_EQ(target.dropped, png);
  EXPECT_EQ(target.allowed, DWORD(DROPEFFECT_COPY));  // the copy effect only
  float pan_x = -1, pan_y = -1;
  ui_image_get_pan(g_main.image_view, &pan_x, &pan_y);
  EXPECT_EQ(pan_x, 0.0f);
  EXPECT_EQ(pan_y, 0.0f);

  // Escape cancels: nothing is dropped, and the pan still returns to (0, 0).
  target.dropped.clear();
  ui_image_set_pan(g_main.image_view, 25, 5);
  SetCursorPos(main.right + 60, main.top + 60);
  mouse_button(true);
  testsupport::PumpOnce();  // the press's messages, as before the first drag
  std::atomic<bool> drag_ended{false};
  std::thread escape([&target, &drag_ended, entered = target.entered.load()] {
    move_until_entered(target, entered + 1);
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_ESCAPE;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    // The button comes up only after the drag has ended: over the target, a release the Escape
    // did not cancel first drops there.
    testsupport::PollUntil([&drag_ended] { return drag_ended.load(); }, 60000);
    mouse_button(false);
  });
  EXPECT_TRUE(drag_out_check());
  drag_ended = true;
  escape.join();
  EXPECT_TRUE(target.dropped.empty());
  ui_image_get_pan(g_main.image_view, &pan_x, &pan_y);
  EXPECT_EQ(pan_x, 0.0f);
  testsupport::PumpOnce();  // the release's messages, before the target goes

  RevokeDragDrop(target_window);
  DestroyWindow(target_window);
  OleUninitialize();
}

}  // namespace

// ---- Save As through the system's save dialog ----

namespace {

struct DialogSeen {
  std::wstring title;
  std::wstring proposed;
  std::vector<std::wstring> filters;
  bool found = false;
};

// Waits for the save dialog of the UI thread, reads it, then types `name` and confirms (with the
// first filter: choosing another through its combo box does not reach Wine's dialog).
void drive_save_dialog(DWORD ui_thread, const std::wstring& name, DialogSeen* seen) {
  HWND dialog = nullptr;
  testsupport::PollUntil([&] { return (dialog = find_thread_dialog(ui_thread)) != nullptr; }, 60000);
  if (!dialog) return;
  seen->found = true;
  wchar_t text[MAX_PATH] = L"";
  GetWindowTextW(dialog, text, MAX_PATH);
  seen->title = text;
  const int kFileName = 0x47c, kFileNameEdit = 0x480, kFilter = 0x470;
  HWND name_box = GetDlgItem(dialog, kFileName);
  if (!name_box) name_box = GetDlgItem(dialog, kFileNameEdit);
  GetWindowTextW(name_box, text, MAX_PATH);
  seen->proposed = text;
  const HWND filter = GetDlgItem(dialog, kFilter);
  const int count = int(SendMessageW(filter, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    SendMessageW(filter, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    seen->filters.push_back(text);
  }
  SetWindowTextW(name_box, name.c_str());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST_F(MainWindowTest, SaveAsOffersTheFormatsInTheSystemDialog) {
  testsupport::TempDir dir;
  const std::wstring src =
      dir.Write(L"holiday.jpeg", testsupport::EncodeJpegWic(testsupport::GradientBgra(40, 30), 40, 30));
  show_pixels(40, 30);
  DialogSeen seen;
  std::thread driver(drive_save_dialog, GetCurrentThreadId(), dir.Path() + L"\\copy.png", &seen);
  save_image_as(src.c_str());
  driver.join();
  if (!seen.found) GTEST_SKIP() << "no save dialog appeared";
  EXPECT_EQ(seen.title, L"另存为");
  EXPECT_EQ(seen.proposed, L"holiday");
  EXPECT_EQ(seen.filters, (std::vector<std::wstring>{L"保持原格式 (*.jpg)", L"PNG 图片 (*.png)", L"WebP 图片 (*.webp)"}));
  // The own-format filter wins over the typed extension, and the file is copied unchanged.
  ASSERT_TRUE(wait_for_toast(L"已保存："));
  EXPECT_EQ(toast_text(), L"已保存：copy.jpg");
  EXPECT_EQ(viewertest::read_file(dir.Path() + L"\\copy.jpg"), viewertest::read_file(src));
  EXPECT_EQ(GetFileAttributesW((dir.Path() + L"\\copy.png").c_str()), INVALID_FILE_ATTRIBUTES);
  // Cancelled: nothing happens.
  std::thread cancel([] {
    // The dialog is on the test's UI thread: find it by its title.
    HWND d = nullptr;
    if (testsupport::PollUntil([&d] { return (d = FindWindowW(L"#32770", L"另存为")) != nullptr; }, 60000))
      PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
  });
  save_image_as(src.c_str());
  cancel.join();
  EXPECT_EQ(GetFileAttributesW((dir.Path() + L"\\holiday.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
