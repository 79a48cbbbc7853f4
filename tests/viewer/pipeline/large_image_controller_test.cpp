// The large-image controller in a real toolkit window under Xvfb: a generated pyramid TIFF opened,
// zoomed to full resolution and panned with tiles streamed by the workers; previews opened as a
// tile pyramid that starts on the preview's level and goes finer when zoomed in; closing releases
// everything; a stand-in reader shows that tiles of a closed
// image never reach the next one. Screenshots land in TALVO_TEST_PNG_DIR when it is set.
#include <windows.h>

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/mouse_input.h"
#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "toolkit/api/ui_api_debug.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_lifecycle.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/pixel_buffer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr int kW = 18000;
constexpr int kH = 9000;

// Shared by every test: the generated files.
struct Files {
  testsupport::TempDir dir;
  std::wstring pyramid;
  std::wstring small;
};
Files* g_files = nullptr;

class LargeImageTest : public pipetest::FlatWindowTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(vips_init("talvo-test"), 0);
    g_files = new Files;
    g_files->pyramid = g_files->dir.Path() + L"\\pyramid.tif";
    g_files->small = g_files->dir.Path() + L"\\small.tif";
  }
  // Each file is written when a test first needs it (each test runs in a process of its own).
  static const std::wstring& pyramidFile() {
    static bool made = testsupport::WritePatternTiff(g_files->pyramid, kW, kH, true);
    EXPECT_TRUE(made) << vips_error_buffer();
    return g_files->pyramid;
  }
  static const std::wstring& smallFile() {
    static bool made = testsupport::WritePatternTiff(g_files->small, 4000, 3000, false);
    EXPECT_TRUE(made) << vips_error_buffer();
    return g_files->small;
  }
  static void TearDownTestSuite() {
    delete g_files;
    g_files = nullptr;
  }

  void SetUp() override {
    FlatWindowTest::SetUp();
    view = ui_image_view();
    UiWindowDesc desc = Desc(L"large", 900, 700);
    desc.x = 10;
    desc.y = 10;
    ASSERT_NE(OpenWindow(desc, view), 0u);
    ui_window_relayout(window);
    // The controller takes the view's size when it is made.
    PumpUntil([&] {
      const UiRect r = ui_widget_get_rect(view);
      return r.right - r.left > 0 && r.bottom - r.top > 0;
    });
    controller = std::make_unique<LargeImageController>(view, window);
  }
  void TearDown() override {
    controller.reset();
    EXPECT_EQ(g_large_image, nullptr);
    FlatWindowTest::TearDown();
  }

  // The tile flow has settled: no switch pending, nothing in flight, no timer left.
  bool settled() const {
    return !controller->debounceRunning() && controller->targetLevel() < 0 && controller->inflightCount() == 0 &&
           !controller->tilePollRunning();
  }

  struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
  };
  // The window's frame; saved for looking at when TALVO_TEST_PNG_DIR is set. UpdateWindow paints
  // it before it returns; what is queued meanwhile runs before the frame is read.
  Shot screenshot(const wchar_t* name) {
    ui_window_invalidate(window);
    UpdateWindow(ui_window_hwnd(window));
    testsupport::PumpOnce();
    std::wstring path = testsupport::RequestedScreenshotPath(std::wstring(name) + L".png");
    if (path.empty()) path = g_files->dir.Path() + L"\\" + name + L".png";
    Shot s;
    if (ui_debug_screenshot(window, path.c_str()) != 0) return s;
    auto pic = testsupport::ReadPngBgra(path, &s.width, &s.height);
    s.bgra = std::move(pic);
    return s;
  }
  // Share of the centre region's pixels whose blue is near 0 or 255 (the checkerboard resolved).
  static double sharpShare(const Shot& s) {
    if (s.width < 100 || s.height < 100) return 0;
    int sharp = 0, all = 0;
    for (int y = s.height / 3; y < 2 * s.height / 3; ++y) {
      for (int x = s.width / 3; x < 2 * s.width / 3; ++x) {
        const uint8_t b = s.bgra[(static_cast<size_t>(y) * s.width + x) * 4];
        sharp += (b < 30 || b > 225) ? 1 : 0;
        ++all;
      }
    }
    return static_cast<double>(sharp) / all;
  }

  uint64_t view = 0;
  std::unique_ptr<LargeImageController> controller;
};

TEST_F(LargeImageTest, SmallFileIsLeftToTheOrdinaryRoads) {
  using Outcome = LargeImageController::OpenOutcome;
  Outcome outcome = Outcome::Shown;
  ASSERT_TRUE(pipetest::OpenLarge(*controller, smallFile(), &outcome));
  EXPECT_EQ(outcome, Outcome::Small);
  EXPECT_FALSE(controller->isActive());
  EXPECT_FALSE(controller->opening());
  EXPECT_EQ(controller->imageWidth(), 0);
  ASSERT_TRUE(pipetest::OpenLarge(*controller, g_files->dir.Path() + L"\\missing.tif", &outcome));
  EXPECT_EQ(outcome, Outcome::Failed);
  EXPECT_FALSE(controller->isActive());
}

TEST_F(LargeImageTest, PyramidTiffStreamsSharpTilesOnZoomAndPanAndClosesClean) {
  LargeImageController::OpenOutcome outcome{};
  ASSERT_TRUE(pipetest::OpenLarge(*controller, pyramidFile(), &outcome));
  ASSERT_EQ(outcome, LargeImageController::OpenOutcome::Shown);
  ASSERT_TRUE(controller->isActive());
  EXPECT_EQ(controller->imageWidth(), kW);
  EXPECT_EQ(controller->levels().size(), 7u);
  // The view is about 880 DIPs wide: the smallest level both of whose sides reach that is 2250 x 1125.
  EXPECT_EQ(controller->currentLevel(), 3);
  EXPECT_EQ(ui_image_is_tiled(view), 1);
  EXPECT_EQ(ui_image_width(view), 2250);
  // Its grid is shown over a layer read at the next level, 1125 x 562, which still covers the
  // fitted view either way round; at that size it serves without tiles.
  EXPECT_EQ(controller->previewWidth(), 1125);
  EXPECT_EQ(controller->layerWidth(), 1125);
  EXPECT_EQ(controller->tileCacheBytes(), 0u);
  Shot first = screenshot(L"large_01_preview");
  ASSERT_GT(first.width, 0);

  // Zoom to 8 on the 2250-pixel level: full resolution at 1:1, so level 0 after the debounce.
  ui_image_set_zoom(view, 8.0f);
  EXPECT_EQ(controller->desiredLevel(8.0f), 0);
  EXPECT_TRUE(controller->debounceRunning());
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(controller->currentLevel(), 0);
  EXPECT_EQ(ui_image_is_tiled(view), 1);
  EXPECT_NEAR(ui_image_get_zoom(view), 1.0f, 1e-3);
  Shot sharp = screenshot(L"large_02_level0");
  EXPECT_GT(sharpShare(sharp), 0.8) << "the checkerboard's cells should be resolved at 1:1";

  // Pan far to the right and down: new tiles arrive and the minimap rectangle follows.
  LargeImageController::ViewportInfo before, after;
  ASSERT_TRUE(controller->viewportInImage(&before));
  ui_image_set_pan(view, -5000.0f, -2000.0f);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  ASSERT_TRUE(controller->viewportInImage(&after));
  EXPECT_NEAR(after.x0 - before.x0, 5000, 2);
  EXPECT_NEAR(after.y0 - before.y0, 2000, 2);
  EXPECT_GT(sharpShare(screenshot(L"large_03_panned")), 0.8);

  // The minimap centres the view on a corner.
  controller->centerOn(0, 0);
  ASSERT_TRUE(controller->viewportInImage(&after));
  EXPECT_FLOAT_EQ(after.x0, 0);
  EXPECT_FLOAT_EQ(after.y0, 0);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_GT(sharpShare(screenshot(L"large_04_corner")), 0.8);

  // Fitting the whole image goes back to a small level (the fit zoom, about 0.05 on level 0, is
  // 0.8 on the 1125-pixel level).
  ui_image_fit(view);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(controller->currentLevel(), 4);
  // The whole picture is on screen: the centre third shows image, not background.
  Shot fit = screenshot(L"large_05_fit");
  ASSERT_GT(fit.width, 0);
  const uint8_t* centre = &fit.bgra[(static_cast<size_t>(fit.height / 2) * fit.width + fit.width / 2) * 4];
  EXPECT_FALSE(centre[0] > 250 && centre[1] > 250 && centre[2] > 250);
  EXPECT_LE(controller->tileCacheBytes(), LargeImageController::kTileCacheBudget);

  char stats[512];
  controller->logTileStats(stats, sizeof stats);
  EXPECT_EQ(std::strncmp(stats, "TILESTATS: lvl=", 15), 0) << stats;

  controller->close();
  EXPECT_FALSE(controller->isActive());
  EXPECT_EQ(controller->tileCacheBytes(), 0u);
  EXPECT_EQ(controller->inflightCount(), 0u);
  EXPECT_FALSE(controller->tilePollRunning());
  EXPECT_FALSE(controller->debounceRunning());
  EXPECT_EQ(controller->previewPixels(), nullptr);
  EXPECT_EQ(controller->path(), pyramidFile());  // kept until the next open
}

// At 1:1 on level 0 the view is moved to the picture's top-left corner, then the window grows:
// the pan comes back within its bounds (no empty band on the left or top), the controller follows
// the new pan, and the tiles of the larger view arrive.
TEST_F(LargeImageTest, AGrowingWindowKeepsTheCornerInPlaceAndGetsTheNewTiles) {
  ASSERT_TRUE(pipetest::OpenLarge(*controller, pyramidFile(), nullptr));
  ASSERT_TRUE(controller->isActive());
  ui_image_set_zoom(view, 8.0f);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  ASSERT_EQ(controller->currentLevel(), 0);
  controller->centerOn(0, 0);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  LargeImageController::ViewportInfo before;
  ASSERT_TRUE(controller->viewportInImage(&before));
  ASSERT_FLOAT_EQ(before.x0, 0);
  ASSERT_FLOAT_EQ(before.y0, 0);

  const HWND hwnd = reinterpret_cast<HWND>(ui_window_hwnd(window));
  SetWindowPos(hwnd, nullptr, 0, 0, 1260, 780, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([&] {
    const UiRect grownView = ui_widget_get_rect(view);
    return grownView.right - grownView.left > 1100;
  });
  const UiRect r = ui_widget_get_rect(view);
  ASSERT_GT(r.right - r.left, 1100);
  LargeImageController::ViewportInfo grown;
  ASSERT_TRUE(controller->viewportInImage(&grown));
  EXPECT_NEAR(grown.x0, 0, 0.5);
  EXPECT_NEAR(grown.y0, 0, 0.5);
  EXPECT_NEAR(grown.x1 - grown.x0, (r.right - r.left) / grown.zoom, 1);
  float px = 0, py = 0;
  ui_image_get_pan(view, &px, &py);
  const float z = ui_image_get_zoom(view);
  EXPECT_NEAR(px, (ui_image_width(view) * z - (r.right - r.left)) / 2, 0.5);
  EXPECT_NEAR(py, (ui_image_height(view) * z - (r.bottom - r.top)) / 2, 0.5);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_TRUE(controller->visibleTilesSharp());
  EXPECT_GT(sharpShare(screenshot(L"large_grown_corner")), 0.8);
}

TEST_F(LargeImageTest, OpenWithPreviewStartsOnTheLevelThatCoversThePreview) {
  struct Case {
    int w, h, pw, ph, level, tilesX, tilesY;
    bool exact;  // the preview is the level's own size
    int firstLayerW, firstLayerH;  // what the first frame's low-resolution layer holds
  };
  // In a view of about 900 x 700 a 2048-pixel preview is halved for the first frame and still
  // covers the fitted picture either way round; a 1200-pixel one cannot be.
  const Case cases[] = {
      {6000, 4000, 2048, 1365, 1, 6, 4, false, 1024, 682},
      {4000, 3000, 2048, 1536, 0, 8, 6, false, 1024, 768},
      {4096, 2048, 2048, 1024, 1, 4, 2, true, 1024, 512},
      {8000, 4000, 1200, 600, 2, 4, 2, false, 1200, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<uint8_t> preview(static_cast<size_t>(c.pw) * c.ph * 4, 0x80);
    ASSERT_TRUE(controller->openWithPreview(L"C:\\nowhere\\x.tif", c.w, c.h, preview.data(), c.pw, c.ph));
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(controller->previewLevel(), c.level);
    EXPECT_EQ(controller->currentLevel(), c.level);
    EXPECT_EQ(ui_image_is_tiled(view), 1);
    const auto& l = controller->levels()[c.level];
    EXPECT_EQ(ui_image_width(view), l.width);
    // The level's tiles follow once the first frame is out; the preview shows through until then.
    EXPECT_TRUE(controller->previewTilesPending());
    EXPECT_EQ(controller->tileCacheBytes(), 0u);
    EXPECT_EQ(controller->layerWidth(), c.firstLayerW);
    EXPECT_EQ(controller->layerHeight(), c.firstLayerH);
    ASSERT_TRUE(PumpUntil([&] { return !controller->previewTilesPending(); }, 60000));
    // With the tiles the whole preview becomes the layer under them.
    EXPECT_EQ(controller->layerWidth(), c.pw);
    EXPECT_EQ(controller->layerHeight(), c.ph);
    // Tiles cut from a preview of the level's size are the level's own and are cached; stretched
    // ones are only shown, so the workers are asked for the real ones.
    EXPECT_EQ(controller->tileCacheBytes(), c.exact ? static_cast<uint64_t>(l.width) * l.height * 4 : 0u);
    EXPECT_EQ(controller->previewWidth(), c.pw);
    // Never coarser than the preview's level, whatever the zoom; one full-image pixel per DIP
    // wants level 0, also within 16384 pixels.
    EXPECT_EQ(controller->desiredLevel(0.05f), c.level);
    EXPECT_EQ(controller->desiredLevel(float(c.w) / float(l.width)), 0);
  }
  EXPECT_FALSE(controller->openWithPreview(L"x", 0, 10, nullptr, 0, 0));
  EXPECT_FALSE(controller->isActive());
  screenshot(L"large_06_with_preview");
}

TEST_F(LargeImageTest, OpenWithPreviewTakesAMappedPreviewOverUncopied) {
  const int pw = 1500, ph = 1000;
  OwnedPixels preview;
  preview.pixels = alloc_pixel_buffer(uint64_t(pw) * ph * 4, &preview.mapping);
  ASSERT_NE(preview.pixels, nullptr);
  preview.width = pw;
  preview.height = ph;
  const uint8_t* pixels = preview.pixels;
  ASSERT_TRUE(controller->openWithPreview(L"C:\\nowhere\\x.tif", 6000, 4000, std::move(preview)));
  EXPECT_EQ(preview.pixels, nullptr);
  EXPECT_EQ(preview.mapping, nullptr);
  EXPECT_EQ(controller->previewPixels(), pixels);
  EXPECT_EQ(controller->previewWidth(), pw);
  // A quarter-size read is the pyramid's level of that size: its tiles are the level's own.
  ASSERT_TRUE(PumpUntil([&] { return !controller->previewTilesPending(); }, 60000));
  const auto& l = controller->levels()[controller->currentLevel()];
  ASSERT_EQ(l.width, pw);
  EXPECT_EQ(controller->tileCacheBytes(), static_cast<uint64_t>(pw) * ph * 4);
  // Closing gives the mapping back.
  controller->close();
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(pixels, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

// A stand-in reader: solid tiles, each read held until the test lets it go.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  int waiting = 0;
  int reads = 0;
};

class GatedReader : public TileRegionReader {
 public:
  explicit GatedReader(Gate* g) : g_(g) {}
  bool readRegion(int, int, int, int, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    std::unique_lock<std::mutex> l(g_->m);
    ++g_->waiting;
    g_->cv.notify_all();
    g_->cv.wait(l, [&] { return g_->open; });
    --g_->waiting;
    ++g_->reads;
    *gotW = outW;
    *gotH = outH;
    const size_t bytes = static_cast<size_t>(outW) * outH * 4;
    if (bytes > capacity) return false;
    std::memset(dst, 0xff, bytes);
    return true;
  }

 private:
  Gate* g_;
};

// A stand-in reader that notes every read's source rectangle and output size.
struct ReadLog {
  std::mutex m;
  std::vector<std::array<int, 4>> reads;  // source width, height; output width, height
  size_t count() {
    std::lock_guard<std::mutex> l(m);
    return reads.size();
  }
};

class LoggingReader : public TileRegionReader {
 public:
  explicit LoggingReader(ReadLog* log) : log_(log) {}
  bool readRegion(int, int, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    {
      std::lock_guard<std::mutex> l(log_->m);
      log_->reads.push_back({w, h, outW, outH});
    }
    *gotW = outW;
    *gotH = outH;
    const size_t bytes = static_cast<size_t>(outW) * outH * 4;
    if (bytes > capacity) return false;
    std::memset(dst, 0xc0, bytes);
    return true;
  }

 private:
  ReadLog* log_;
};

TEST_F(LargeImageTest, AnImageOpenedFromAPreviewGoesToFullResolutionWhenZoomedIn) {
  ReadLog log;
  controller->setReaderFactory([&log](const std::wstring&) { return std::make_unique<LoggingReader>(&log); });
  std::vector<uint8_t> preview(static_cast<size_t>(2048) * 1365 * 4, 0x80);
  ASSERT_TRUE(controller->openWithPreview(L"C:\\nowhere\\photo.jpg", 6000, 4000, preview.data(), 2048, 1365));
  ASSERT_EQ(controller->currentLevel(), 1);
  // The whole image is on its way into memory: no tile is read meanwhile.
  controller->holdTileReads(true);

  // One image pixel per DIP: level 0 at once, the preview as the layer under its grid.
  ui_image_set_zoom(view, 2.0f);
  ASSERT_TRUE(PumpUntil([&] { return settled() && controller->currentLevel() == 0; }, 60000));
  EXPECT_EQ(ui_image_width(view), 6000);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
  EXPECT_EQ(controller->layerWidth(), 2048);
  PumpFor(100);  // a while for a read that may not come
  EXPECT_EQ(log.count(), 0u);

  // Let go, the tiles under the view come at full resolution: each read's output is its source.
  controller->holdTileReads(false);
  ASSERT_TRUE(PumpUntil([&] { return settled() && controller->tileCacheBytes() > 0; }, 60000));
  ASSERT_GT(log.count(), 0u);
  for (const auto& r : log.reads) {
    EXPECT_EQ(r[0], r[2]);
    EXPECT_EQ(r[1], r[3]);
  }
  char stats[512];
  controller->logTileStats(stats, sizeof stats);
  EXPECT_NE(std::strstr(stats, "TILESTATS: lvl=0/5 "), nullptr) << stats;

  // Fitted again: back on the preview's level, never a coarser one.
  ui_image_fit(view);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(controller->currentLevel(), 1);
  screenshot(L"large_07_preview_fitted_again");
}

TEST_F(LargeImageTest, TilesOfAClosedImageNeverReachTheNextOne) {
  Gate gate;
  controller->setReaderFactory([&gate](const std::wstring&) { return std::make_unique<GatedReader>(&gate); });
  // No preview, longer side above 16384: the last level, tiled, nothing cached.
  ASSERT_TRUE(controller->openWithPreview(L"first.tif", 20000, 20000, nullptr, 0, 0));
  EXPECT_EQ(controller->currentLevel(), 6);
  EXPECT_EQ(controller->previewLevel(), -1);
  {
    std::lock_guard<std::mutex> l(gate.m);
    gate.open = false;
  }
  // Zoom in on the 312-pixel level: level 2 (5000 pixels) is wanted; its tiles go to the workers.
  ui_image_set_zoom(view, 12.0f);
  ASSERT_TRUE(PumpUntil([&] { return controller->targetLevel() >= 0 || controller->inflightCount() > 0; }, 60000));
  EXPECT_EQ(controller->currentLevel(), 2);
  EXPECT_GT(controller->pendingCount(), 0u);
  {
    std::unique_lock<std::mutex> l(gate.m);
    ASSERT_TRUE(gate.cv.wait_for(l, 60s, [&] { return gate.waiting == LargeImageController::kWorkerThreads; }));
  }
  // Close while five reads are held: close waits for them and throws their results away.
  std::thread opener([&] {
    // Not a wait for anything: the reads are let go a little after close() has begun (were it
    // late on a busy machine, close would meet the reads just ended, and the checks hold alike).
    std::this_thread::sleep_for(50ms);
    std::lock_guard<std::mutex> l(gate.m);
    gate.open = true;
    gate.cv.notify_all();
  });
  controller->close();
  opener.join();
  EXPECT_EQ(controller->tileCacheBytes(), 0u);
  EXPECT_EQ(controller->inflightCount(), 0u);
  EXPECT_EQ(controller->pendingCount(), 0u);

  ASSERT_TRUE(controller->openWithPreview(L"second.tif", 20000, 20000, nullptr, 0, 0));
  PumpFor(100);  // a while for a closed image's tile, which may not come
  EXPECT_EQ(controller->tileCacheBytes(), 0u);
  // The next viewport change of the new image asks for its own tiles and gets them.
  ui_image_set_zoom(view, controller->clampZoom(1.0f));
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_GT(controller->tileCacheBytes(), 0u);
  EXPECT_EQ(controller->currentLevel(), 6);
}

// One tile's read held until the test lets it go; every other read passes at once. Tiles are white,
// so they tell apart from the grey preview standing in for them.
struct HeldTile {
  std::mutex m;
  std::condition_variable cv;
  int x = -1, y = -1;  // the held read's source corner, full-image pixels
  bool waiting = false;
  bool release = false;
};

class HoldingReader : public TileRegionReader {
 public:
  explicit HoldingReader(HeldTile* h) : h_(h) {}
  bool readRegion(int x, int y, int, int, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    if (x == h_->x && y == h_->y) {
      std::unique_lock<std::mutex> l(h_->m);
      h_->waiting = true;
      h_->cv.notify_all();
      h_->cv.wait(l, [&] { return h_->release; });
      h_->waiting = false;
    }
    *gotW = outW;
    *gotH = outH;
    const size_t bytes = static_cast<size_t>(outW) * outH * 4;
    if (bytes > capacity) return false;
    std::memset(dst, 0xff, bytes);
    return true;
  }

 private:
  HeldTile* h_;
};

// A stretched tile of the preview only stands in for its level's tile: when the real one arrives
// while the view is elsewhere (it is only cached then), coming back shows it, and until then the
// view does not count as sharp there.
TEST_F(LargeImageTest, AStandInGivesWayToItsTileThatArrivedWhileTheViewWasAway) {
  HeldTile held;
  // Level 1 (3000 x 2000) covers the 2048 x 1365 preview; tile (0, 1) is read from (0, 1024).
  held.x = 0;
  held.y = 1024;
  controller->setReaderFactory([&held](const std::wstring&) { return std::make_unique<HoldingReader>(&held); });
  auto letGo = [&] {
    std::lock_guard<std::mutex> l(held.m);
    held.release = true;
    held.cv.notify_all();
  };
  struct LetGo {
    std::function<void()> f;
    ~LetGo() { f(); }
  } letGoOnExit{letGo};

  // An opaque grey preview.
  std::vector<uint8_t> preview(static_cast<size_t>(2048) * 1365 * 4, 0x80);
  for (size_t i = 3; i < preview.size(); i += 4) preview[i] = 0xff;
  ASSERT_TRUE(controller->openWithPreview(L"C:\\nowhere\\photo.jpg", 6000, 4000, preview.data(), 2048, 1365));
  ASSERT_EQ(controller->currentLevel(), 1);
  ASSERT_TRUE(PumpUntil([&] { return !controller->previewTilesPending(); }, 60000));
  // The stretched stand-ins are in the view, not in the cache.
  EXPECT_EQ(ui_image_has_tile(view, 0, 1), 1);
  EXPECT_EQ(controller->tileCacheBytes(), 0u);

  // 1:1 on the preview's level, then the picture dragged by the mouse as far right as it goes
  // (strokes within the window, each from its centre).
  const HWND hwnd = ui_window_hwnd(window);
  const UiRect r = ui_widget_get_rect(view);
  const int cx = int((r.left + r.right) / 2), cy = int((r.top + r.bottom) / 2);
  auto drag = [&](int dx) {
    while (dx != 0) {
      const int step = std::max(-300, std::min(300, dx));
      testsupport::SendDown(hwnd, cx, cy);
      for (int i = 1; i <= 6; ++i) testsupport::SendMove(hwnd, cx + step * i / 6, cy, true);
      testsupport::SendUp(hwnd, cx + step, cy);
      dx -= step;
    }
  };
  ui_image_set_zoom(view, 1.0f);
  drag(3000);
  ASSERT_TRUE(PumpUntil([&] { return !controller->debounceRunning() && controller->inflightCount() == 1; }, 60000));
  ASSERT_EQ(controller->currentLevel(), 1);
  {
    std::unique_lock<std::mutex> l(held.m);
    ASSERT_TRUE(held.cv.wait_for(l, 60s, [&] { return held.waiting; }));
  }
  float px = 0, py = 0;
  ui_image_get_pan(view, &px, &py);
  const float leftEdgePan = px;
  ASSERT_GT(leftEdgePan, 1000.0f);  // the picture's left edge at the view's left
  EXPECT_FALSE(controller->visibleTilesSharp());

  // Dragged as far left as it goes while the tile is read: columns 0 and 1 leave the kept area.
  drag(-6000);
  ASSERT_TRUE(PumpUntil([&] { return !controller->debounceRunning() && controller->inflightCount() == 1; }, 60000));
  ui_image_get_pan(view, &px, &py);
  ASSERT_LT(px, -1000.0f);
  EXPECT_EQ(ui_image_has_tile(view, 1, 1), 0) << "the real tiles left behind are dropped from the view";

  // The tile arrives away from the view: it is only cached.
  letGo();
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  const uint64_t withTile = controller->tileCacheBytes();

  // Dragged back: the real tile takes its stand-in's place, read no second time.
  drag(6000);
  ui_image_get_pan(view, &px, &py);
  ASSERT_FLOAT_EQ(px, leftEdgePan);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_EQ(controller->tileCacheBytes(), withTile);
  EXPECT_TRUE(controller->visibleTilesSharp());
  // Tile (0, 1) on screen: its level pixels x 0..512, y 512..1024, the picture's left edge at the
  // view's left and its centre at the view's centre.
  const float top = (r.top + r.bottom) / 2 - 1000.0f + py;
  const int sx = int(r.left) + 256;
  const int sy = int(std::max(r.top + 10, top + 512) + std::min(r.bottom - 10, top + 1024)) / 2;
  Shot s = screenshot(L"large_08_stand_in_replaced");
  ASSERT_GT(s.width, sx);
  ASSERT_GT(s.height, sy);
  const uint8_t* at = &s.bgra[(static_cast<size_t>(sy) * s.width + sx) * 4];
  EXPECT_EQ(at[0], 0xff) << "the grey stand-in is still shown at " << sx << "," << sy;
  EXPECT_EQ(at[1], 0xff);
  EXPECT_EQ(at[2], 0xff);
}

// A gated reader that notes where each read starts, before it waits at the gate.
struct ReadQueue {
  Gate gate;
  std::vector<std::array<int, 2>> starts;  // source x, y in full-image pixels; guarded by gate.m
};

class NotingGatedReader : public TileRegionReader {
 public:
  explicit NotingGatedReader(ReadQueue* q) : q_(q) {}
  bool readRegion(int x, int y, int, int, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    std::unique_lock<std::mutex> l(q_->gate.m);
    q_->starts.push_back({x, y});
    ++q_->gate.waiting;
    q_->gate.cv.notify_all();
    q_->gate.cv.wait(l, [&] { return q_->gate.open; });
    --q_->gate.waiting;
    *gotW = outW;
    *gotH = outH;
    const size_t bytes = static_cast<size_t>(outW) * outH * 4;
    if (bytes > capacity) return false;
    std::memset(dst, 0xff, bytes);
    return true;
  }

 private:
  ReadQueue* q_;
};

class LargeImageOrderTest : public LargeImageTest {
 protected:
  void SetUp() override {
    LargeImageTest::SetUp();
    controller->setReaderFactory([this](const std::wstring&) { return std::make_unique<NotingGatedReader>(&q); });
    // No preview, longer side above 16384: tiled on the last level (312 pixels).
    ASSERT_TRUE(controller->openWithPreview(L"order.tif", 20000, 20000, nullptr, 0, 0));
    setGate(false);
  }
  void TearDown() override {
    setGate(true);
    LargeImageTest::TearDown();
  }
  void setGate(bool open) {
    std::lock_guard<std::mutex> l(q.gate.m);
    q.gate.open = open;
    q.gate.cv.notify_all();
  }
  bool waitBlocked(int n) {
    std::unique_lock<std::mutex> l(q.gate.m);
    return q.gate.cv.wait_for(l, 60s, [&] { return q.gate.waiting == n; });
  }
  // Zoomed in on the centre to one image pixel per DIP: level 0 after the switch.
  void zoomToFullResolution() {
    ui_image_set_zoom(view, controller->clampZoom(20000.0f / 312.0f));
    ASSERT_TRUE(PumpUntil([&] { return controller->currentLevel() == 0 && !controller->debounceRunning(); }, 60000));
  }
  std::vector<std::array<int, 2>> starts() {
    std::lock_guard<std::mutex> l(q.gate.m);
    return q.starts;
  }

  ReadQueue q;
};

TEST_F(LargeImageOrderTest, TheTilesUnderTheViewAreReadFirst) {
  zoomToFullResolution();
  ASSERT_TRUE(waitBlocked(LargeImageController::kWorkerThreads));
  // The view (about 880 x 660 at 1:1, centred on the image) covers tiles 18 to 20 both ways; the
  // request area reaches far beyond, yet the five reads taken first are all under the view.
  const auto first = starts();
  ASSERT_EQ(first.size(), size_t(LargeImageController::kWorkerThreads));
  const float zoom = ui_image_get_zoom(view);
  EXPECT_NEAR(zoom, 1.0f, 0.01f);
  for (const auto& s : first) {
    EXPECT_GE(s[0], 18 * 512) << s[0] << "," << s[1];
    EXPECT_LT(s[0], 21 * 512) << s[0] << "," << s[1];
    EXPECT_GE(s[1], 18 * 512) << s[0] << "," << s[1];
    EXPECT_LT(s[1], 21 * 512) << s[0] << "," << s[1];
  }
  EXPECT_GT(controller->inflightCount(), size_t(2 * LargeImageController::kWorkerThreads));
  setGate(true);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  EXPECT_TRUE(controller->visibleTilesSharp());
}

TEST_F(LargeImageOrderTest, APanDropsTheRequestsQueuedForTheAreaItLeft) {
  zoomToFullResolution();
  ASSERT_TRUE(waitBlocked(LargeImageController::kWorkerThreads));
  const size_t queuedAtCentre = controller->inflightCount();
  ASSERT_GT(queuedAtCentre, size_t(2 * LargeImageController::kWorkerThreads));
  // The minimap moves the view to the top left corner; after the debounce only its tiles wait,
  // besides the five reads in progress.
  controller->centerOn(2000, 2000);
  ASSERT_TRUE(PumpUntil([&] { return !controller->debounceRunning(); }, 60000));
  setGate(true);
  ASSERT_TRUE(PumpUntil([&] { return settled(); }, 60000));
  const auto all = starts();
  ASSERT_GT(all.size(), size_t(LargeImageController::kWorkerThreads));
  for (size_t i = LargeImageController::kWorkerThreads; i < all.size(); ++i) {
    EXPECT_LT(all[i][0], 5000) << "read " << i << " at " << all[i][0] << "," << all[i][1];
    EXPECT_LT(all[i][1], 5000) << "read " << i << " at " << all[i][0] << "," << all[i][1];
  }
  EXPECT_TRUE(controller->visibleTilesSharp());
}

TEST_F(LargeImageTest, ZoomWrittenBelowTheMinimumIsCorrectedWithThePan) {
  std::vector<uint8_t> preview(static_cast<size_t>(312) * 312 * 4, 0x40);
  ASSERT_TRUE(controller->openWithPreview(L"x.tif", 20000, 20000, preview.data(), 312, 312));
  const float m = controller->minZoom();
  ASSERT_GT(m, 0.05f);
  ui_image_set_pan(view, 10.0f, 0.0f);
  ui_image_set_zoom(view, m / 2);
  EXPECT_NEAR(ui_image_get_zoom(view), m, 1e-5);
  EXPECT_EQ(controller->clampZoom(1000.0f), controller->clampZoom(2000.0f));
}

// A strip far longer than the view: its fit lies below 5 % and below the least zoom's box, and
// the controller keeps it there instead of enlarging the picture past the view.
TEST_F(LargeImageTest, AStripFarLongerThanTheViewKeepsItsFit) {
  std::vector<uint8_t> preview(static_cast<size_t>(2048) * 15 * 4, 0x40);
  ASSERT_TRUE(controller->openWithPreview(L"x.tif", 40000, 300, preview.data(), 2048, 15));
  const UiRect r = ui_widget_get_rect(view);
  const float fit = controller->fitZoom();
  ASSERT_GT(fit, 0.0f);
  const float shownWidth = fit * float(ui_image_width(view));
  EXPECT_LE(shownWidth, r.right - r.left);
  EXPECT_GT(shownWidth, r.right - r.left - 4);  // fills the width but for the frame line
  EXPECT_LT(shownWidth / 40000, 0.05f);
  EXPECT_LE(controller->minZoom(), fit);
  ui_image_set_zoom(view, fit);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
  ui_image_set_zoom(view, fit / 2);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), controller->minZoom());
}

TEST_F(LargeImageTest, PreviewBuilderMakesTheMinimapPicture) {
  controller->generatePreviewAsync(smallFile().c_str(), 192);
  ASSERT_TRUE(PumpUntil([&] { return controller->previewPixels() != nullptr; }, 60000));
  EXPECT_EQ(controller->previewWidth(), 192);
  EXPECT_EQ(controller->previewHeight(), 144);
  // With a picture set, a new request does nothing.
  controller->generatePreviewAsync(smallFile().c_str(), 100);
  EXPECT_FALSE(controller->previewBuildRunning());
  EXPECT_EQ(controller->previewWidth(), 192);
  // A second build while the first runs cancels and joins the first.
  controller->close();
  EXPECT_EQ(controller->previewPixels(), nullptr);
  controller->generatePreviewAsync(smallFile().c_str(), 192);
  controller->generatePreviewAsync(smallFile().c_str(), 100);
  ASSERT_TRUE(PumpUntil([&] { return controller->previewPixels() != nullptr; }, 60000));
  EXPECT_EQ(controller->previewWidth(), 100);
  EXPECT_EQ(controller->previewHeight(), 75);
  EXPECT_FALSE(controller->previewBuildRunning());
}

}  // namespace
