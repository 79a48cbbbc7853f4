// The large-image controller reached through the load road in a real window: images with one
// side beyond any bitmap shown tiled, a panorama from a pyramid file opened whole at a fit below
// 5 %, a background result too large for the view shown as a preview whose sharp tiles are then
// cut from the in-memory full image, big photos (real JPEG and PNG files, upright and turned, from
// the background road and from a cached preview) zoomed to actual size and compared with the
// file's own pixels on screen, the minimap over a zoomed image, and the wheel over a panorama;
// pictures without reduced pages: a tiled one read where its tiles lie, ones in strips decoded
// once (in memory, or into a temporary file that goes when the picture is left, even mid-decode),
// as is one in strips with reduced pages.
#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/gif_writer.h"
#include "tests/support/mouse_input.h"
#include "tests/support/tiff_writer.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/gated_tile_reader.h"
#include "tests/viewer/pipeline/pattern_tiff.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/pipeline/disc_pixel_buffer.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/tile_region_reader.h"
#include "viewer/pipeline/tile_worker.h"

namespace {

using pipetest::PipelineWindow;
using pipetest::PumpUntil;

std::vector<uint8_t> tiff_of(int w, int h) {
  static const bool started = vips_init("pipeline-test") == 0;
  EXPECT_TRUE(started);
  const auto bgra = testsupport::GradientBgra(w, h);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
    rgb[j] = bgra[i + 2];
    rgb[j + 1] = bgra[i + 1];
    rgb[j + 2] = bgra[i];
  }
  vips::VImage img = vips::VImage::new_from_memory(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR).copy();
  size_t size = 0;
  void* buffer = nullptr;
  img.write_to_buffer(".tif", &buffer, &size);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return out;
}

class LargeImageRoadTest : public PipelineWindow {
 protected:
  void Open(const std::wstring& path) {
    open_path(path.c_str());
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
  }
  const DecodePathRecord& Record() { return decode_path_record(); }
  // Moves the shown picture's file away, zooms in 16 times and waits for the tile flow to rest:
  // the view shows a finer level, every visible tile sharp, which only the picture's decoded copy
  // (in memory or on disc) can have given.
  void ZoomInWithTheFileMovedAway(const std::wstring& path) {
    const std::wstring moved = dir.Path() + L"\\moved.tif";
    ASSERT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "error " << GetLastError();
    const int coarsest = g_large_image->currentLevel();
    ui_image_set_zoom(view, ui_image_get_zoom(view) * 16);
    ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
    EXPECT_LT(g_large_image->currentLevel(), coarsest);
    EXPECT_TRUE(g_large_image->visibleTilesSharp());
  }
  // The tile flow has come to rest: no debounce, no switch, nothing in flight.
  static bool Settled() {
    return !g_large_image->debounceRunning() && g_large_image->targetLevel() < 0 &&
           g_large_image->inflightCount() == 0 && !g_large_image->tilePollRunning();
  }
};

TEST_F(LargeImageRoadTest, OneSideBeyondAnyBitmapIsShownTiled) {
  struct Case {
    const wchar_t* name;
    int w, h;
    bool png;
  };
  const Case cases[] = {{L"wide.png", 20000, 200, true}, {L"wide.tif", 20000, 200, false},
                        {L"tall.tif", 200, 20000, false}, {L"strip.png", 17000, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.png ? " png" : " tiff"));
    const auto bytes = c.png ? testsupport::EncodePngWic(testsupport::GradientBgra(c.w, c.h), c.w, c.h)
                             : tiff_of(c.w, c.h);
    ASSERT_FALSE(bytes.empty());
    Open(dir.Write(c.name, bytes));
    EXPECT_STREQ(Record().method, "tiled");
    EXPECT_TRUE(Record().ok);
    EXPECT_TRUE(Record().tiled);
    EXPECT_FALSE(HintShown());
    ASSERT_TRUE(g_large_image->isActive());
    EXPECT_EQ(g_large_image->imageWidth(), c.w);
    EXPECT_EQ(g_large_image->imageHeight(), c.h);
    const int coarsest = g_large_image->currentLevel();
    EXPECT_GT(coarsest, 0);
    EXPECT_GE(ui_image_width(view), 1);

    // Zoomed in, the view switches to a finer level, whose tiles come once the picture's one
    // whole decode is in memory.
    ui_image_set_zoom(view, ui_image_get_zoom(view) * 16);
    ASSERT_TRUE(PumpUntil([] { return !g_large_image->opening() && Settled(); }, 30000));
    EXPECT_LT(g_large_image->currentLevel(), coarsest);
    EXPECT_EQ(ui_image_is_tiled(view), 1);
    EXPECT_GT(g_large_image->tileCacheBytes(), 0u);
  }
  KeepScreenshot(L"large_road_tall_tiff.png");
}

// A panorama many times wider than the view, read from a pyramid file with no preview, opens
// whole: its fit lies below 5 %, the least zoom the main window's image view starts with, which
// would show only the picture's middle. One case opens on level 0, one on a coarser level.
TEST_F(LargeImageRoadTest, APanoramaFromAPyramidOpensWholeAtItsFit) {
  struct Case {
    const wchar_t* name;
    int w, h;
  };
  const Case cases[] = {{L"pano0.tif", 100000, 2000}, {L"pano1.tif", 40000, 1400}};
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const std::wstring path = dir.Path() + L"\\" + c.name;
    ASSERT_TRUE(testsupport::WritePatternTiff(path, c.w, c.h, true));
    ui_image_set_zoom_range(view, 0.05f, 64.0f);  // as the main window's markup sets it
    Open(path);
    EXPECT_STREQ(Record().method, "tiled");
    ASSERT_TRUE(g_large_image->isActive());
    EXPECT_EQ(g_large_image->previewLevel(), -1);
    ASSERT_LT(g_large_image->fitZoom(), 0.05f);
    // The pattern's red follows x: dark at the picture's left end, bright at its right.
    uint32_t left = 0, right = 0;
    ASSERT_TRUE(PaintedAtTheViewsEnds(&left, &right));
    EXPECT_LT(left >> 16 & 0xFF, 40u) << std::hex << left;
    EXPECT_GT(right >> 16 & 0xFF, 215u) << std::hex << right;
    ExpectShownWholeAtTheLeastZoom();
    if (c.w == 100000) KeepScreenshot(L"large_road_panorama.png");
    g_large_image->close();
    DeleteFileW(path.c_str());
  }
}

// The wheel over the panorama, through the window's own input path, the tile flow resting between
// notches as between a user's. Every notch leaves the strip in the view (a picture larger than the
// view covers it, a smaller one lies wholly inside); at the least zoom, the fit, more notches change
// nothing. After the window shrinks the least zoom is the new fit, so the wheel alone shows the
// whole strip again; after it grows the strip is still in the view.
class PanoramaWheelTest : public LargeImageRoadTest {
 protected:
  UiRect Box() const { return ui_widget_get_rect(view); }
  void Notch(float x, float y, int delta) {
    testsupport::SendWheel(g_main.hwnd, int(x), int(y), delta);
    ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  }
  // The strip as the view places it: within the pan bounds, so covering the view or inside it.
  void ExpectInView() {
    const float zoom = ui_image_get_zoom(view);
    float panX = 0, panY = 0;
    ui_image_get_pan(view, &panX, &panY);
    float keptX = panX, keptY = panY;
    g_large_image->clampPan(zoom, &keptX, &keptY);
    EXPECT_NEAR(panX, keptX, 1e-3f) << "zoom " << zoom;
    EXPECT_NEAR(panY, keptY, 1e-3f) << "zoom " << zoom;
    EXPECT_GE(zoom, g_large_image->minZoom() * (1 - 1e-5f));
  }
  // Whole in the view at its fit, which the wheel cannot go below.
  void ExpectWholeAtTheFit() {
    const float fit = g_large_image->fitZoom();
    EXPECT_NEAR(ui_image_get_zoom(view), fit, fit * 1e-4f);
    const UiRect b = Box();
    EXPECT_LE(float(ui_image_width(view)) * ui_image_get_zoom(view), b.right - b.left + 1e-2f);
    ExpectInView();
  }
  // On the view's middle column, the strip's middle row is painted otherwise than the view's
  // background beside the strip: the strip shows. False as well when nothing could be read.
  bool StripPainted() {
    int w = 0, h = 0;
    const std::vector<uint32_t> painted = Painted(&w, &h);
    const UiRect b = Box();
    float panX = 0, panY = 0;
    ui_image_get_pan(view, &panX, &panY);
    const int x = int((b.left + b.right) / 2);
    const int strip = int((b.top + b.bottom) / 2 + panY);
    const int beside = strip - b.top > b.bottom - strip ? int(b.top) + 2 : int(b.bottom) - 3;
    if (painted.empty() || x >= w || strip < 0 || strip >= h || beside < 0 || beside >= h) return false;
    return painted[size_t(strip) * w + x] != painted[size_t(beside) * w + x];
  }
};

TEST_F(PanoramaWheelTest, TheWheelKeepsThePanoramaInTheViewAndReachesItsFitAtAnyWindowSize) {
  const std::wstring path = dir.Path() + L"\\wheel.tif";
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 100000, 2000, true));
  ui_image_set_zoom_range(view, 0.05f, 64.0f);  // as the main window's markup sets it
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  UiRect b = Box();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(testing::Message() << "in " << i);
    Notch(b.left + 100, (b.top + b.bottom) / 2, 120);
    ExpectInView();
  }
  EXPECT_LT(g_large_image->currentLevel(), int(g_large_image->levels().size()) - 1);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(testing::Message() << "out " << i);
    Notch(b.left + 200, b.top + 64, -120);
    ExpectInView();
  }
  ExpectWholeAtTheFit();
  const float zoom = ui_image_get_zoom(view);
  float panX = 0, panY = 0;
  ui_image_get_pan(view, &panX, &panY);
  for (int i = 0; i < 4; ++i) Notch(b.left + 200, b.top + 64, -120);
  EXPECT_EQ(ui_image_get_zoom(view), zoom);
  float afterX = 1, afterY = 1;
  ui_image_get_pan(view, &afterX, &afterY);
  EXPECT_EQ(afterX, panX);
  EXPECT_EQ(afterY, panY);
  EXPECT_TRUE(StripPainted()) << "an empty view";
  KeepScreenshot(L"wheel_panorama_least.png");

  // Opened afresh, then the window shrinks: the wheel alone reaches the smaller window's fit.
  g_large_image->close();
  Open(path);
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  // Zooms count pixels of the level shown, which the shrink may change: compared as shown widths.
  const float before = ui_image_get_zoom(view) * float(ui_image_width(view));
  RECT outer{};
  GetWindowRect(g_main.hwnd, &outer);
  SetWindowPos(g_main.hwnd, nullptr, 0, 0, (outer.right - outer.left) * 2 / 3, (outer.bottom - outer.top) * 2 / 3,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  b = Box();
  ASSERT_LT(g_large_image->fitZoom() * float(ui_image_width(view)), before * 0.8f);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(testing::Message() << "out after the shrink " << i);
    Notch(b.left + 20, b.top + 20, -120);
    ExpectInView();
  }
  ExpectWholeAtTheFit();
  EXPECT_TRUE(StripPainted()) << "an empty view";
  KeepScreenshot(L"wheel_panorama_shrunk.png");

  // Grown again, past where it started: the zoom rises to the new least, the strip in the view.
  SetWindowPos(g_main.hwnd, nullptr, 0, 0, (outer.right - outer.left) * 4 / 3, (outer.bottom - outer.top) * 4 / 3,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  ExpectInView();
  b = Box();
  for (int i = 0; i < 3; ++i) Notch(b.right - 20, b.bottom - 20, -120);
  ExpectWholeAtTheFit();
  EXPECT_TRUE(StripPainted()) << "an empty view";
  g_large_image->close();
  DeleteFileW(path.c_str());
}

// A picture shown whole (not tiled) far wider than the view has its fit, below 5 %, as its least
// zoom. After the window shrinks the least is the smaller window's fit: the wheel alone brings the
// whole picture back, and stops there.
TEST_F(PanoramaWheelTest, AWholePictureReachesTheFitOfAShrunkWindowByTheWheel) {
  const int w = 16000, h = 8;
  const std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xC0);
  ui_image_set_pixels(view, window, pixels.data(), w, h, 0);
  fit_image();
  ASSERT_FALSE(g_large_image->isActive());
  const float fit = g_large_image->fitZoom();
  ASSERT_LT(fit, 0.05f);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);

  RECT outer{};
  GetWindowRect(g_main.hwnd, &outer);
  SetWindowPos(g_main.hwnd, nullptr, 0, 0, (outer.right - outer.left) * 2 / 3, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([fit] { return g_large_image->fitZoom() < fit * 0.8f; });
  testsupport::PumpFor(50);  // a while for a zoom change, which may not come
  const float smaller = g_large_image->fitZoom();
  ASSERT_LT(smaller, fit * 0.8f);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit) << "a shrink alone changes no zoom";
  const UiRect b = Box();
  for (int i = 0; i < 6; ++i) testsupport::SendWheel(g_main.hwnd, int(b.left + 30), int(b.top + 30), -120);
  EXPECT_NEAR(ui_image_get_zoom(view), smaller, smaller * 1e-4f);
  EXPECT_LE(float(w) * ui_image_get_zoom(view), b.right - b.left);
  float panX = 1, panY = 1;
  ui_image_get_pan(view, &panX, &panY);
  const float shownW = float(w) * ui_image_get_zoom(view), shownH = float(h) * ui_image_get_zoom(view);
  EXPECT_LE(std::fabs(panX), (b.right - b.left - shownW) / 2 + 1e-3f);
  EXPECT_LE(std::fabs(panY), (b.bottom - b.top - shownH) / 2 + 1e-3f);
}

// A large picture at 100 %, dragged to its bottom right corner through the window's own input
// path, then turned by the rotate command: the pan is kept for the turned size (the picture still
// covers the view), the controller hears of the turn, and the tiles of what now lies under the
// view are read and shown. A pyramid and a plain (one deflated image) TIFF; then a picture shown
// whole, not tiled.
TEST_F(LargeImageRoadTest, ATurnAtTheCornerKeepsTheViewCoveredAndItsTilesCome) {
  struct Case {
    const wchar_t* name;
    int w, h;
    bool pyramid;
  };
  const Case cases[] = {{L"corner_pyramid.tif", 40000, 10000, true}, {L"corner_plain.tif", 20000, 4000, false}};
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.pyramid ? " pyramid" : " plain"));
    const std::wstring path = dir.Path() + L"\\" + c.name;
    ASSERT_TRUE(testsupport::WritePatternTiff(path, c.w, c.h, c.pyramid));
    Open(path);
    ASSERT_TRUE(g_large_image->isActive());
    ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));

    zoom_actual_size();
    ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 0; }, 30000));
    ASSERT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
    const UiRect b = ui_widget_get_rect(view);
    const int cx = int((b.left + b.right) / 2), cy = int((b.top + b.bottom) / 2);
    testsupport::SendDown(g_main.hwnd, cx, cy);
    testsupport::SendMove(g_main.hwnd, cx - 30000, cy - 30000, true);
    testsupport::SendUp(g_main.hwnd, cx - 30000, cy - 30000);
    ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->visibleTilesSharp(); }, 30000));
    const float vw = b.right - b.left, vh = b.bottom - b.top;
    float panX = 0, panY = 0;
    ui_image_get_pan(view, &panX, &panY);
    ASSERT_NEAR(panX, -(float(c.w) - vw) / 2, 1e-2f) << "at the right edge";
    ASSERT_NEAR(panY, -(float(c.h) - vh) / 2, 1e-2f) << "at the bottom";

    rotate_cw();
    ASSERT_EQ(ui_image_get_rotation(view), 90);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
    ui_image_get_pan(view, &panX, &panY);
    // The turned picture (h x w) covers the view: its box reaches past every side of it.
    const float shownW = float(ui_image_width(view)), shownH = float(ui_image_height(view));
    ASSERT_EQ(shownW, float(c.h));
    EXPECT_LE(b.left + vw / 2 + panX - shownW / 2, b.left + 1e-2f);
    EXPECT_GE(b.left + vw / 2 + panX + shownW / 2, b.right - 1e-2f);
    EXPECT_LE(b.top + vh / 2 + panY - shownH / 2, b.top + 1e-2f);
    EXPECT_GE(b.top + vh / 2 + panY + shownH / 2, b.bottom - 1e-2f);
    float keptX = panX, keptY = panY;
    g_large_image->clampPan(1.0f, &keptX, &keptY);
    EXPECT_EQ(keptX, panX);
    EXPECT_EQ(keptY, panY);
    // The controller heard of the turn; after its rest the view's tiles are all there.
    EXPECT_TRUE(g_large_image->debounceRunning());
    ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->visibleTilesSharp(); }, 30000))
        << "level " << g_large_image->currentLevel() << ", in flight " << g_large_image->inflightCount();
    EXPECT_EQ(g_large_image->currentLevel(), 0);
    char stats[512];
    g_large_image->logTileStats(stats, sizeof stats);
    char want[64];
    std::snprintf(want, sizeof want, "pan=(%.0f,%.0f)", double(panX), double(panY));
    EXPECT_NE(std::strstr(stats, want), nullptr) << stats;

    // On screen, near each corner of the view and at its middle, the picture's own pattern: red
    // follows the picture's x, green its y. Turned clockwise, the view's point (u, v) of the turned
    // picture is the picture's (v, h - u).
    int sw = 0, sh = 0;
    const std::vector<uint32_t> painted = Painted(&sw, &sh);
    ASSERT_FALSE(painted.empty());
    for (const auto& [x, y] : {std::pair{b.left + 8, b.top + 8}, {b.right - 9, b.top + 8}, {b.left + 8, b.bottom - 9},
                               {b.right - 9, b.bottom - 9}, {b.left + vw / 2, b.top + vh / 2}}) {
      const int px = int(x), py = int(y);
      ASSERT_TRUE(px >= 0 && py >= 0 && px < sw && py < sh);
      const float u = x - (b.left + vw / 2 + panX - shownW / 2), v = y - (b.top + vh / 2 + panY - shownH / 2);
      const int red = int(255.0f * v / float(c.w)), green = int(255.0f * (float(c.h) - u) / float(c.h));
      const uint32_t got = painted[size_t(py) * sw + px];
      EXPECT_NEAR(int(got >> 16 & 0xFF), red, 24) << "at " << px << "," << py << ": " << std::hex << got;
      EXPECT_NEAR(int(got >> 8 & 0xFF), green, 24) << "at " << px << "," << py << ": " << std::hex << got;
    }
    if (c.pyramid) KeepScreenshot(L"large_road_turned_at_the_corner.png");
    g_large_image->close();
    ui_image_set_rotation(view, 0);
    DeleteFileW(path.c_str());
  }

  // A bitmap of 3000 x 1000 at 100 % at its bottom right corner, turned: 1000 x 3000, covering the
  // view still.
  const int w = 3000, h = 1000;
  const std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xC0);
  ui_image_set_pixels(view, window, pixels.data(), w, h, 0);
  ASSERT_FALSE(g_large_image->isActive());
  ui_image_set_zoom(view, 1);
  const UiRect b = ui_widget_get_rect(view);
  const float vw = b.right - b.left, vh = b.bottom - b.top;
  const int cx = int((b.left + b.right) / 2), cy = int((b.top + b.bottom) / 2);
  testsupport::SendDown(g_main.hwnd, cx, cy);
  testsupport::SendMove(g_main.hwnd, cx - 5000, cy - 5000, true);
  testsupport::SendUp(g_main.hwnd, cx - 5000, cy - 5000);
  float panX = 0, panY = 0;
  ui_image_get_pan(view, &panX, &panY);
  ASSERT_FLOAT_EQ(panX, -(w - vw) / 2);
  ASSERT_FLOAT_EQ(panY, -(h - vh) / 2);
  rotate_cw();
  ui_image_get_pan(view, &panX, &panY);
  EXPECT_FLOAT_EQ(panX, -(h - vw) / 2);
  EXPECT_FLOAT_EQ(panY, -(h - vh) / 2) << "the bottom edge stays where it was";
  ui_image_set_rotation(view, 0);
}

// The tile workers read a tiled image's file for as long as it is shown. Before a delete the
// controller lets go of it, so that the file can be moved, while the view keeps what it shows and
// asks for no tile; when the file stays, reading goes on and the view becomes sharp again.
TEST_F(LargeImageRoadTest, ATiledImageLetsGoOfItsFileAndReadsOnWhenItStays) {
  const std::wstring path = dir.Path() + L"\\held.tif";
  const std::wstring moved = dir.Path() + L"\\moved.tif";
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 18000, 3000, true));
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());
  ui_image_set_zoom(view, ui_image_get_zoom(view) * 8);
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  ASSERT_TRUE(g_large_image->visibleTilesSharp());
  const int width = ui_image_width(view);

  g_large_image->releaseFile();
  // The workers are let go, not waited for: their readers close the file as they end.
  ASSERT_TRUE(PumpUntil([&] { return file_hold_count(path) == 0; }, 60000));
  EXPECT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "error " << GetLastError();
  EXPECT_TRUE(MoveFileExW(moved.c_str(), path.c_str(), 0)) << "error " << GetLastError();
  // Panning meanwhile reads nothing; the picture stays shown.
  ui_image_set_pan(view, 400, 0);
  PumpUntil([] { return !g_large_image->debounceRunning(); }, 30000);
  EXPECT_EQ(g_large_image->inflightCount(), 0u);
  EXPECT_EQ(ui_image_width(view), width);
  EXPECT_TRUE(g_large_image->fileReleased());

  g_large_image->resumeFile();
  EXPECT_FALSE(g_large_image->fileReleased());
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->visibleTilesSharp(); }, 30000));
  g_large_image->close();
}

// A tile reader that has read from its file lets go of it once the in-memory image serves the
// reads, so a photo shown from memory can be moved while it is shown; a read the memory no longer
// serves goes to the file again.
TEST_F(LargeImageRoadTest, ATileReaderLetsGoOfItsFileWhileTheMemoryImageServesIt) {
  const std::wstring path = dir.Path() + L"\\served.tif";
  const std::wstring moved = dir.Path() + L"\\moved.tif";
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 512, 256, true));
  source_cache().clear();
  source_cache_serve_tiles();
  std::vector<uint8_t> tile(64 * 64 * 4);
  int w = 0, h = 0;

  std::unique_ptr<TileRegionReader> reader = tile_open_region_reader(path);
  ASSERT_TRUE(reader->readRegion(0, 0, 64, 64, 64, 64, tile.data(), tile.size(), &w, &h));
  const std::vector<uint8_t> fromFile = tile;
  EXPECT_FALSE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "the reader holds the file open";

  void* handle = nullptr;
  uint8_t* held = alloc_pixel_buffer(uint64_t(512) * 256 * 4, &handle);
  ASSERT_NE(held, nullptr);
  std::memset(held, 0x40, size_t(512) * 256 * 4);
  source_cache_store(path.c_str(), held, handle, 512, 256);
  ASSERT_TRUE(reader->readRegion(0, 0, 64, 64, 64, 64, tile.data(), tile.size(), &w, &h));
  EXPECT_EQ(tile[0], 0x40);
  EXPECT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "error " << GetLastError();
  EXPECT_TRUE(MoveFileExW(moved.c_str(), path.c_str(), 0)) << "error " << GetLastError();

  source_cache().clear();
  ASSERT_TRUE(reader->readRegion(0, 0, 64, 64, 64, 64, tile.data(), tile.size(), &w, &h));
  EXPECT_EQ(tile, fromFile);
  reader.reset();
}

// An image the controller is asked to open but finds small enough to hold whole (the decoder
// reports a smaller size than the loader's probe did) is handed back for the ordinary roads: the
// controller stays closed and the view keeps what it showed.
TEST_F(LargeImageRoadTest, ControllerHandsAHoldableImageBack) {
  const std::wstring path = dir.Write(L"mid.tif", tiff_of(5000, 1100));
  LargeImageController::OpenOutcome outcome = LargeImageController::OpenOutcome::Shown;
  ASSERT_TRUE(pipetest::OpenLarge(*g_large_image, path, &outcome));
  EXPECT_EQ(outcome, LargeImageController::OpenOutcome::Small);
  EXPECT_FALSE(g_large_image->isActive());
  EXPECT_FALSE(g_large_image->opening());
  EXPECT_EQ(ui_image_is_tiled(view), 0);
}

// A picture too large for one bitmap and without reduced pages (a TIFF in strips, whose every
// full-resolution read needs the whole image decoded) is read on a thread: the load returns at
// once, the first frame (a reduced read) shows while the whole decode still runs, and that one
// decode in memory serves every tile: with the file moved away, a zoom's tiles still come, in the
// decoded picture's colour.
TEST_F(LargeImageRoadTest, AHugePictureWithoutReducedPagesIsDecodedOnceOffTheWindowsThread) {
  pipetest::StandInDecoder decoder;
  decoder.width = 20000;
  decoder.height = 300;
  decoder.Install();
  const std::wstring path = dir.Write(L"strip7.tif", tiff_of(20000, 300));
  open_path(path.c_str());
  // The decode waits for the test, so none of it ran on this thread.
  EXPECT_STREQ(Record().method, "bg-pending");
  EXPECT_TRUE(g_large_image->opening());
  EXPECT_FALSE(g_large_image->isActive());
  EXPECT_NE(tiled_first_frame_pending(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }, 30000));
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
  EXPECT_STREQ(Record().method, "tiled");
  ASSERT_TRUE(g_large_image->isActive());
  EXPECT_EQ(tiled_first_frame_pending(), 0u);
  EXPECT_TRUE(g_large_image->opening()) << "the whole decode is held";
  // The first frame is the file's own pixels (a gradient); the held decode's stand-in is one colour.
  const uint32_t first = PaintedAtTheViewsCentre();
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, pipetest::ColourOf(7));

  decoder.Release(L"strip7.tif");
  ASSERT_TRUE(PumpUntil([] { return !g_large_image->opening(); }, 30000));
  EXPECT_TRUE(source_cache().has(path.c_str()));
  EXPECT_EQ(source_cache().width(), 20000);

  ASSERT_NO_FATAL_FAILURE(ZoomInWithTheFileMovedAway(path));
  EXPECT_EQ(PaintedAtTheViewsCentre(), pipetest::ColourOf(7));
  EXPECT_EQ(decoder.Count(decoder.started), 1u);
  KeepScreenshot(L"large_road_strip_zoomed.png");
}

// A picture without reduced pages too large for the memory's budget (here a budget of 1 MiB) is
// decoded once, top-down, into one temporary file, from which every tile is cut as from the
// in-memory copy: with the file moved away, a zoom's tiles still come and match the file's own
// pixels. Stepping past several such pictures keeps at most one such file; leaving the picture
// deletes it.
TEST_F(LargeImageRoadTest, APictureTooLargeForMemoryIsDecodedOnceIntoOneTemporaryFile) {
  set_whole_decode_budget(1048576);
  struct Restore {
    ~Restore() { set_whole_decode_budget(0); }
  } restore;
  const int alive = disc_pixel_buffers_alive();
  const std::vector<uint8_t> bytes = tiff_of(20000, 300);
  std::vector<std::wstring> paths;
  int mostAlive = 0;
  for (int k = 1; k <= 3; ++k) {
    paths.push_back(dir.Write((L"disc" + std::to_wstring(k) + L".tif").c_str(), bytes));
    open_path(paths.back().c_str());
    ASSERT_TRUE(PumpUntil(
        [&] {
          mostAlive = std::max(mostAlive, disc_pixel_buffers_alive() - alive);
          return k < 3 || !g_large_image->opening();
        },
        30000));
  }
  ASSERT_TRUE(PumpUntil(
      [&] {
        mostAlive = std::max(mostAlive, disc_pixel_buffers_alive() - alive);
        return first_reads_running() == 0 && disc_pixel_buffers_alive() == alive + 1;
      },
      30000));
  EXPECT_LE(mostAlive, 1);
  EXPECT_STREQ(Record().method, "tiled");
  const std::wstring& path = paths.back();
  ASSERT_TRUE(source_cache().has(path.c_str()));
  EXPECT_TRUE(source_cache().heldOnDisc());
  EXPECT_EQ(source_cache().width(), 20000);
  EXPECT_FALSE(source_cache().has(paths[0].c_str()));

  // The tiles are the file's own pixels, cut from the temporary file.
  std::unique_ptr<ImageDecoder> file = openImageDecoder(path.c_str());
  ASSERT_NE(file, nullptr);
  const int x = 12345, y = 100, side = 64;
  std::unique_ptr<uint8_t, decltype(&std::free)> fromFile(file->decodeRegion(x, y, side, side, side, side, nullptr,
                                                                               nullptr, 0), &std::free);
  std::unique_ptr<uint8_t, decltype(&std::free)> fromDisc(source_cache().extractRegion(x, y, side, side, side, side),
                                                          &std::free);
  ASSERT_NE(fromFile.get(), nullptr);
  ASSERT_NE(fromDisc.get(), nullptr);
  EXPECT_EQ(std::memcmp(fromFile.get(), fromDisc.get(), size_t(side) * side * 4), 0);
  file.reset();
  ASSERT_NO_FATAL_FAILURE(ZoomInWithTheFileMovedAway(path));

  // Leaving the picture deletes its file.
  const std::wstring gif = dir.Write(L"next.gif", testsupport::WriteGif(testsupport::SolidFramesGif(40, 30, {0, 1})));
  open_path(gif.c_str());
  EXPECT_FALSE(source_cache().heldOnDisc());
  ASSERT_TRUE(PumpUntil([&] { return disc_pixel_buffers_alive() == alive; }, 30000));
}

// A tiled picture without reduced pages (one page of LZW tiles) needs nothing decoded whole, even
// where any whole decode would have to go to disc: its open ends with its first frame, no tile
// read waits, nothing is held in memory or on disc, and its tiles at full resolution come from the
// file where they lie.
TEST_F(LargeImageRoadTest, ATiledPictureWithoutReducedPagesIsNeverDecodedWhole) {
  set_whole_decode_budget(1048576);
  struct Restore {
    ~Restore() { set_whole_decode_budget(0); }
  } restore;
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  const int alive = disc_pixel_buffers_alive();
  const std::wstring path = dir.Path() + L"\\tiles.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 20000, 3000, testsupport::PatternLayout::TilesLzw))
      << vips_error_buffer();
  Open(path);
  EXPECT_STREQ(Record().method, "tiled");
  ASSERT_TRUE(g_large_image->isActive());
  EXPECT_FALSE(g_large_image->tileReadsHeld());
  ASSERT_TRUE(PumpUntil([] { return !g_large_image->opening() && first_reads_running() == 0; }, 60000));
  EXPECT_FALSE(source_cache().has(path.c_str()));
  EXPECT_EQ(disc_pixel_buffers_alive(), alive);

  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 0; }, 60000));
  EXPECT_TRUE(g_large_image->visibleTilesSharp());
  EXPECT_FALSE(source_cache().has(path.c_str()));
  EXPECT_EQ(disc_pixel_buffers_alive(), alive);
  KeepScreenshot(L"large_road_tiled_one_page_1to1.png");
}

// A picture in strips with reduced pages (as scanners and map tools write them) is decoded whole
// once, as one without them is, in memory or (past a small budget) into one temporary file: read
// at random by the tile workers, its full-size page would be decoded whole once more for each of
// them. Its tiles at actual size come out of that one decode, with the file moved away.
TEST_F(LargeImageRoadTest, APictureInStripsWithReducedPagesIsDecodedWholeOnce) {
  struct Restore {
    ~Restore() { set_whole_decode_budget(0); }
  } restore;
  const int alive = disc_pixel_buffers_alive();
  testsupport::TiffLayout layout;
  layout.width = 17000;
  layout.height = 400;
  layout.pages = 3;
  layout.reducedPages = true;
  layout.rowsPerStrip = 64;
  layout.lzw = false;
  const std::vector<uint8_t> bytes = testsupport::WriteTiff(layout);
  for (const bool onDisc : {false, true}) {
    SCOPED_TRACE(onDisc ? "on disc" : "in memory");
    set_whole_decode_budget(onDisc ? 1048576 : 0);
    const std::wstring path = dir.Write(onDisc ? L"pages_disc.tif" : L"pages_memory.tif", bytes);
    Open(path);
    EXPECT_STREQ(Record().method, "tiled");
    ASSERT_TRUE(g_large_image->isActive());
    ASSERT_TRUE(PumpUntil([] { return !g_large_image->opening() && first_reads_running() == 0; }, 60000));
    ASSERT_TRUE(source_cache().has(path.c_str()));
    EXPECT_EQ(source_cache().heldOnDisc(), onDisc);
    EXPECT_EQ(disc_pixel_buffers_alive(), alive + (onDisc ? 1 : 0));

    const std::wstring moved = dir.Path() + (onDisc ? L"\\moved_disc.tif" : L"\\moved_memory.tif");
    ASSERT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "error " << GetLastError();
    zoom_actual_size();
    ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 0; }, 60000));
    EXPECT_TRUE(g_large_image->visibleTilesSharp());
    EXPECT_GT(g_large_image->tileCacheBytes(), 0u);
  }
  KeepScreenshot(L"large_road_strip_pages_1to1.png");
  const std::wstring gif = dir.Write(L"next.gif", testsupport::WriteGif(testsupport::SolidFramesGif(40, 30, {0, 1})));
  open_path(gif.c_str());
  ASSERT_TRUE(PumpUntil([&] { return disc_pixel_buffers_alive() == alive; }, 60000));
}

// Notes the scale of every tile read that reaches the file: full-image pixels per output pixel.
struct FileReads {
  static inline std::mutex m;
  static inline std::vector<double> scales;
  static size_t Count() {
    std::lock_guard<std::mutex> l(m);
    return scales.size();
  }
  static double Coarsest() {
    std::lock_guard<std::mutex> l(m);
    double most = 0;
    for (double s : scales) most = std::max(most, s);
    return most;
  }
};

class NotingFileReader : public TileRegionReader {
 public:
  explicit NotingFileReader(std::unique_ptr<TileRegionReader> inner) : inner_(std::move(inner)) {}
  void setCancel(const int* cancel) override { inner_->setCancel(cancel); }
  bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    {
      std::lock_guard<std::mutex> l(FileReads::m);
      FileReads::scales.push_back(double(w) / outW);
    }
    return inner_->readRegion(x, y, w, h, outW, outH, dst, capacity, gotW, gotH);
  }

 private:
  std::unique_ptr<TileRegionReader> inner_;
};

// Such a picture has only its full-size page, so a coarse tile read from the file covers many
// megapixels of it (at 1:16, 67 for one tile). The one pass of its first frame keeps a reduced
// copy at 1:8 instead: every level down to the copy's is cut from memory, and only the finer ones
// go to the file, at 1:4 at most (a few megapixels a tile).
TEST_F(LargeImageRoadTest, ATiledPictureWithoutReducedPagesCutsItsCoarseLevelsFromItsReducedCopy) {
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  const std::wstring path = dir.Path() + L"\\tiles.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 20000, 3000, testsupport::PatternLayout::TilesLzw))
      << vips_error_buffer();
  {
    std::lock_guard<std::mutex> l(FileReads::m);
    FileReads::scales.clear();
  }
  g_large_image->setReaderFactory(
      [](const std::wstring& p) { return std::make_unique<NotingFileReader>(tile_open_region_reader(p)); });
  struct Restore {
    ~Restore() { g_large_image->setReaderFactory(nullptr); }
  } restore;
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());
  ASSERT_GT(g_large_image->layerWidth(), 0);
  ASSERT_LT(g_large_image->layerWidth(), 2500) << "the first frame's layer serves level 3 itself";
  const std::vector<PyramidLevel>& levels = g_large_image->levels();
  // A hair under 1:1: exactly 1:1 can round past the level's width to the next finer one. The level
  // shown holds on while the picture is at least 0.4 of its width, so a coarser one shows only below
  // that.
  const auto zoomTo = [&](int level) {
    const int shownLevel = g_large_image->currentLevel();
    double shown = 0.999 * levels[level].width;
    if (level > shownLevel) shown = std::min(shown, 0.399 * levels[shownLevel].width);
    ui_image_set_zoom(view, float(shown / ui_image_width(view)));
    return PumpUntil([&] { return Settled() && g_large_image->currentLevel() == level; }, 60000);
  };

  // Level 3 (2500 x 375, the copy's own), sharper than the first frame's layer: all of it from
  // memory.
  ASSERT_TRUE(zoomTo(3)) << "shows level " << g_large_image->currentLevel();
  EXPECT_TRUE(g_large_image->visibleTilesSharp());
  EXPECT_GT(g_large_image->tileCacheBytes(), 0u);
  EXPECT_EQ(FileReads::Count(), 0u) << "a tile was read from the file";
  KeepScreenshot(L"large_road_tiled_level_3_from_copy.png");

  // Level 2 (5000 x 750) is sharper than the copy: from the file, at 1:4.
  ASSERT_TRUE(zoomTo(2)) << "shows level " << g_large_image->currentLevel();
  EXPECT_TRUE(g_large_image->visibleTilesSharp());
  EXPECT_GT(FileReads::Count(), 0u);
  EXPECT_LE(FileReads::Coarsest(), 4.01);

  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 0; }, 60000));
  EXPECT_TRUE(g_large_image->visibleTilesSharp());
}

// A tile read still under way is stopped when its tile is no longer wanted: leaving the picture
// ends it at once (its worker closes the file), and so does a level switch for the old level's
// reads. Each read here waits at a gate, with the file open, until it is stopped.
TEST_F(LargeImageRoadTest, TileReadsUnderWayAreStoppedWhenTheirTilesAreNoLongerWanted) {
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  const std::wstring path = dir.Path() + L"\\tiles.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 20000, 3000, testsupport::PatternLayout::TilesLzw))
      << vips_error_buffer();
  const std::wstring next = dir.Write(L"next.png", testsupport::EncodePngWic(testsupport::GradientBgra(32, 24), 32, 24));
  testsupport::GatedTileReaderInstalled gated(g_large_image);
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());

  // At 1:1 the level-0 tiles are read from the file; a zoom back out to level 2 stops them.
  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return testsupport::GatedTileReader::atGate.load() == LargeImageController::kWorkerThreads; }));
  ASSERT_EQ(g_large_image->currentLevel(), 0);
  ui_image_set_zoom(view, ui_image_get_zoom(view) / 4);
  ASSERT_TRUE(PumpUntil([] { return g_large_image->currentLevel() == 2; }));
  ASSERT_TRUE(PumpUntil([] { return testsupport::GatedTileReader::stopped.load() >= LargeImageController::kWorkerThreads; }))
      << "the level-0 reads went on after the switch";

  // Back at 1:1 with reads under way, a step to the next file stops them and lets go of the file.
  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return testsupport::GatedTileReader::atGate.load() == LargeImageController::kWorkerThreads; }));
  const int stoppedBefore = testsupport::GatedTileReader::stopped.load();
  open_path(next.c_str());
  ASSERT_TRUE(PumpUntil([&] { return file_hold_count(path) == 0; })) << "the tile reads still hold the file";
  EXPECT_EQ(testsupport::GatedTileReader::stopped.load() - stoppedBefore, LargeImageController::kWorkerThreads);
  EXPECT_EQ(testsupport::GatedTileReader::atGate.load(), 0);
  EXPECT_TRUE(MoveFileExW(path.c_str(), (dir.Path() + L"\\moved.tif").c_str(), 0)) << "error " << GetLastError();
}

// One tile's full-size reads, each held at a gate of its own until the test lets it go, whether
// the worker has stopped it or not, as a read deep in a decode notices its stop only at its next
// band. The tile is the first one read at full size; every other read passes.
struct OneTileGates {
  static inline std::mutex m;
  static inline int x = -1, y = -1;  // the tile's corner in the picture
  static inline int begun = 0;       // its reads begun
  static inline int letGo = 0;       // its reads let go, in the order they began
  static void Reset() {
    std::lock_guard<std::mutex> l(m);
    x = y = -1;
    begun = letGo = 0;
  }
  static int Begun() {
    std::lock_guard<std::mutex> l(m);
    return begun;
  }
  static void LetGo(int reads) {
    std::lock_guard<std::mutex> l(m);
    letGo = reads;
  }
};

class OneTileHeldReader : public TileRegionReader {
 public:
  explicit OneTileHeldReader(std::unique_ptr<TileRegionReader> inner) : inner_(std::move(inner)) {}
  void setCancel(const int* cancel) override { inner_->setCancel(cancel); }
  bool readRegion(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, size_t capacity, int* gotW,
                  int* gotH) override {
    int mine = -1;
    if (w == outW && h == outH) {
      std::lock_guard<std::mutex> l(OneTileGates::m);
      if (OneTileGates::x < 0) {
        OneTileGates::x = x;
        OneTileGates::y = y;
      }
      if (OneTileGates::x == x && OneTileGates::y == y) mine = OneTileGates::begun++;
    }
    const ULONGLONG end = GetTickCount64() + 45000;
    while (mine >= 0 && GetTickCount64() < end) {
      {
        std::lock_guard<std::mutex> l(OneTileGates::m);
        if (OneTileGates::letGo > mine) break;
      }
      Sleep(1);
    }
    return inner_->readRegion(x, y, w, h, outW, outH, dst, capacity, gotW, gotH);
  }

 private:
  std::unique_ptr<TileRegionReader> inner_;
};

// A read stopped at a level switch may end after its tile was asked for again (zoomed to another
// level and straight back). Its end, a failure, must not settle the newer request: the tile is
// read again and shown with no pan or zoom to wake the view.
TEST_F(LargeImageRoadTest, AReadStoppedAtALevelSwitchLeavesTheTileAskedForAgainToItsOwnRead) {
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  const std::wstring path = dir.Path() + L"\\tiles.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 20000, 3000, testsupport::PatternLayout::TilesLzw))
      << vips_error_buffer();
  OneTileGates::Reset();
  g_large_image->setReaderFactory(
      [](const std::wstring& p) { return std::make_unique<OneTileHeldReader>(tile_open_region_reader(p)); });
  struct Restore {
    ~Restore() {
      OneTileGates::LetGo(1000);
      g_large_image->setReaderFactory(nullptr);
    }
  } restore;
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());

  // At 1:1 the tile's first read is held; away to level 2, it is stopped (but has not ended).
  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return OneTileGates::Begun() == 1; }));
  ui_image_set_zoom(view, ui_image_get_zoom(view) / 4);
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 2; }, 60000));

  // Straight back: the tile is asked for again, and that read is held too.
  zoom_actual_size();
  ASSERT_TRUE(PumpUntil([] { return OneTileGates::Begun() == 2; })) << "the tile was not asked for again";
  ASSERT_EQ(g_large_image->currentLevel(), 0);
  // The stopped read ends first, and its failure is taken while the new read is still held.
  OneTileGates::LetGo(1);
  ASSERT_TRUE(PumpUntil(
      [] { return g_large_image->tileReadsInProgress() == 1 && !g_large_image->tileResultsWaiting(); }, 60000));
  EXPECT_EQ(g_large_image->inflightCount(), 1u) << "the stopped read's end settled the tile asked for again";

  OneTileGates::LetGo(2);
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 60000));
  EXPECT_TRUE(g_large_image->visibleTilesSharp());
  int tx = 0, ty = 0;
  {
    std::lock_guard<std::mutex> l(OneTileGates::m);
    tx = OneTileGates::x / kTileSize;
    ty = OneTileGates::y / kTileSize;
  }
  EXPECT_TRUE(ui_image_has_tile(view, tx, ty)) << "tile " << tx << "," << ty << " never came";
  g_large_image->close();
}

// What a decode to disc's hook saw while the watch is installed (from its making to its end): the
// pass began writing (its first row is in), its file, and whether its last row was still unwritten
// when the pass ended. A watcher thread reads the buffer while the pass writes; the pass's end
// stops it before the buffer can go, and so does the watch's end, should the test end first (the
// pass, still going, keeps its buffer until it tells its end, which the watch then no longer hears).
class DiscPassWatch {
 public:
  explicit DiscPassWatch(int width) : width_(width) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = this;
    set_disc_pass_hook(&Hook);
  }
  ~DiscPassWatch() {
    set_disc_pass_hook(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = nullptr;
    stopWatcher();
  }
  DiscPassWatch(const DiscPassWatch&) = delete;
  DiscPassWatch& operator=(const DiscPassWatch&) = delete;

  std::wstring file() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
  }
  std::atomic<bool> writing{false}, ended{false}, lastRowUntouched{false};

 private:
  // On the first read's thread; the lock keeps the watch from ending meanwhile.
  static void Hook(const DiscPass& pass) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) current_->seen(pass);
  }
  void seen(const DiscPass& pass) {
    stopWatcher();
    if (!pass.ended) {
      file_ = pass.file;
      const uint8_t* firstAlpha = pass.pixels + 3;
      stop_.store(false);
      watcher_ = std::thread([this, firstAlpha] {
        while (!stop_.load() && __atomic_load_n(firstAlpha, __ATOMIC_RELAXED) == 0) Sleep(0);
        if (!stop_.load()) writing.store(true);
      });
      return;
    }
    const uint8_t* last = pass.pixels + pass.bytes - uint64_t(width_) * 4;
    lastRowUntouched.store(std::all_of(last, pass.pixels + pass.bytes, [](uint8_t v) { return v == 0; }));
    ended.store(true);
  }
  void stopWatcher() {
    stop_.store(true);
    if (watcher_.joinable()) watcher_.join();
  }

  static inline std::mutex mutex_;  // guards current_ and file_
  static inline DiscPassWatch* current_ = nullptr;
  const int width_;
  std::wstring file_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;  // reads the pass's buffer; joined before the buffer can go
};

// Leaving such a picture while its decode to disc writes stops the decode there (its last rows are
// never written, nothing is held) and deletes its temporary file.
TEST_F(LargeImageRoadTest, LeavingAPictureWhileItsDecodeToDiscWritesStopsItAndDeletesItsFile) {
  set_whole_decode_budget(1048576);
  struct Restore {
    ~Restore() { set_whole_decode_budget(0); }
  } restore;
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  const int alive = disc_pixel_buffers_alive();
  const int w = 20000, h = 4000;
  DiscPassWatch watch(w);
  const std::wstring path = dir.Path() + L"\\strips.tif";
  ASSERT_TRUE(testsupport::WritePatternTiff(path, w, h, false)) << vips_error_buffer();
  open_path(path.c_str());
  ASSERT_TRUE(PumpUntil([&] { return watch.writing.load() || watch.ended.load(); }, 120000));
  ASSERT_TRUE(watch.writing.load()) << "the pass ended before it was seen writing";
  const std::wstring file = watch.file();
  ASSERT_FALSE(file.empty());
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(disc_pixel_buffers_alive(), alive + 1);

  const std::wstring gif = dir.Write(L"next.gif", testsupport::WriteGif(testsupport::SolidFramesGif(40, 30, {0, 1})));
  open_path(gif.c_str());
  ASSERT_TRUE(PumpUntil([] { return first_reads_running() == 0; }, 60000));
  EXPECT_TRUE(watch.ended.load());
  EXPECT_TRUE(watch.lastRowUntouched.load()) << "the decode ran to its end";
  EXPECT_EQ(disc_pixel_buffers_alive(), alive);
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(source_cache().has(path.c_str()));
  EXPECT_FALSE(source_cache().heldOnDisc());
  EXPECT_STREQ(Record().method, "gif");
}

// Stepping on while such a picture's first read runs acts at once: the read is abandoned (its
// reduced read or its decode sees the cancel and ends), nothing of it is kept or shown, and
// stepping past several of them decodes one at a time, so no more than one is ever in memory.
TEST_F(LargeImageRoadTest, SteppingOnAbandonsTheFirstReadAndDecodesOneAtATime) {
  pipetest::StandInDecoder decoder;
  decoder.width = 20000;
  decoder.height = 300;
  decoder.Install();
  const std::vector<uint8_t> bytes = tiff_of(20000, 300);
  std::vector<std::wstring> paths;
  for (int k = 1; k <= 5; ++k) {
    paths.push_back(dir.Write((L"strip" + std::to_wstring(k) + L".tif").c_str(), bytes));
    open_path(paths.back().c_str());
    EXPECT_TRUE(g_large_image->opening());
    EXPECT_STREQ(Record().method, "bg-pending");
    // Every other one is left once its first frame is read and its whole decode has begun (held
    // by the stand-in), the others while their first frame is still being read.
    if (k % 2 == 1)
      ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) >= size_t(k / 2 + 1); }, 30000));
  }
  // A GIF: the toolkit's player shows it, so the held decoder stand-in is not asked for it.
  const std::wstring gif = dir.Write(L"moving9.gif", testsupport::WriteGif(testsupport::SolidFramesGif(40, 30, {0, 1})));
  open_path(gif.c_str());
  EXPECT_STREQ(Record().method, "gif");
  EXPECT_EQ(ui_image_raw_width(view), 40);

  ASSERT_TRUE(PumpUntil([] { return first_reads_running() == 0; }, 30000));
  EXPECT_EQ(decoder.maxRunning, 1);
  EXPECT_EQ(decoder.Count(decoder.sawCancel), decoder.Count(decoder.started));
  EXPECT_FALSE(g_large_image->isActive());
  EXPECT_FALSE(g_large_image->opening());
  for (const std::wstring& p : paths) EXPECT_FALSE(source_cache().has(p.c_str()));
  EXPECT_EQ(ui_image_raw_width(view), 40);
  EXPECT_STREQ(Record().method, "gif");
}

// A decoder stand-in for a big photo: the full image as the decoder gives it, marked a preview
// because it is longer than the view's limit. The file itself is unreadable, so any tile that
// arrives was cut from memory.
constexpr int kPhotoW = 6000, kPhotoH = 3000;

int decode_big_photo(const wchar_t* path, DecodeResult* r, const int*) {
  tv_decode_result_init(r);
  wcsncpy(r->path, path, 259);
  void* handle = nullptr;
  const uint64_t bytes = uint64_t(kPhotoW) * kPhotoH * 4;
  uint8_t* px = alloc_pixel_buffer(bytes, &handle);
  if (!px) return 0;
  for (int y = 0; y < kPhotoH; ++y)
    for (int x = 0; x < kPhotoW; ++x) {
      uint8_t* p = px + (uint64_t(y) * kPhotoW + x) * 4;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 0x80;
      p[3] = 0xFF;
    }
  r->pixels = px;
  r->allocation = handle;
  r->byteSize = bytes;
  r->width = r->fullWidth = kPhotoW;
  r->height = r->fullHeight = kPhotoH;
  r->preview = 1;
  r->valid = 1;
  std::strcpy(r->decoderName, "stand-in");
  return 1;
}

TEST_F(LargeImageRoadTest, BackgroundResultIsShownAsAPreviewThenSharpTilesComeFromMemory) {
  set_decode_file_function(&decode_big_photo);
  std::vector<uint8_t> junk(10485760 + 16, 0);  // long enough for the background road
  const std::wstring path = dir.Write(L"photo.jpg", junk);
  Open(path);
  EXPECT_TRUE(Record().ok);
  EXPECT_TRUE(Record().tiled);
  ASSERT_TRUE(g_large_image->isActive());
  EXPECT_EQ(g_large_image->imageWidth(), kPhotoW);
  // 6000 x 3000 reduced to 2048 x 1024: the smallest level covering it is 3000 x 1500.
  EXPECT_EQ(g_large_image->previewLevel(), 1);
  EXPECT_EQ(g_large_image->currentLevel(), 1);
  EXPECT_EQ(g_large_image->previewWidth(), 2048);
  EXPECT_TRUE(source_cache().has(path.c_str()));

  // Stretched preview tiles are shown but never cached: every cached tile is one of the level's
  // own, and the file cannot give them, so they were cut from memory.
  ui_image_set_zoom(view, ui_image_get_zoom(view) * 4);
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->tileCacheBytes() > 0; }, 30000));
  EXPECT_EQ(g_large_image->currentLevel(), 1);
  KeepScreenshot(L"large_road_preview_sharp.png");

  // One pixel of the image per DIP: the full-resolution level, its tiles cut from memory too.
  const uint64_t before = g_large_image->tileCacheBytes();
  ui_image_set_zoom(view, float(kPhotoW) / float(ui_image_width(view)));
  ASSERT_TRUE(PumpUntil([] { return Settled() && g_large_image->currentLevel() == 0; }, 30000));
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
  EXPECT_GT(g_large_image->tileCacheBytes(), before);
}

// The worker readies the preview's buffer while it decodes when the load road probed the size;
// the preview is the same whether the probe knew the size, knew none, or was wrong (a stand-in
// result of another size than the file's).
TEST_F(LargeImageRoadTest, PreviewOfAWholeDecodeIsTheSameWhateverTheProbeSaid) {
  set_decode_file_function(&decode_big_photo);
  auto padded_tiff = [](int w, int h) {
    vips::VImage img = vips::VImage::black(w, h, vips::VImage::option()->set("bands", 3));
    void* buffer = nullptr;
    size_t size = 0;
    img.write_to_buffer(".tif", &buffer, &size, vips::VImage::option()->set("compression", "deflate"));
    std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    g_free(buffer);
    out.resize(std::max<size_t>(out.size(), 10485760 + 16), 0);  // long enough for the background road
    return out;
  };
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    bool readied;
  };
  const Case cases[] = {
      {L"unprobed.jpg", std::vector<uint8_t>(10485760 + 16, 0), false},
      {L"probed.tif", padded_tiff(kPhotoW, kPhotoH), true},
      {L"otherwise.tif", padded_tiff(5000, 2500), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring path = dir.Write(c.name, c.bytes);
    viewertest::LogFolder log;
    Open(path);
    int readied = 0;
    for (const auto& line : log.Lines())
      readied += viewertest::message_of(line) == "bg_thread: preview made in the buffer readied while decoding";
    EXPECT_EQ(readied, c.readied ? 1 : 0);
    if (c.readied) KeepScreenshot(L"large_road_first_frame.png");
    EXPECT_TRUE(Record().ok);
    ASSERT_TRUE(g_large_image->isActive());
    ASSERT_EQ(g_large_image->previewWidth(), 2048);
    ASSERT_EQ(g_large_image->previewHeight(), 1024);
    EXPECT_TRUE(source_cache().has(path.c_str()));
    // Nearest neighbour of the stand-in's pattern (blue = x, green = y, both modulo 256).
    const uint8_t* preview = g_large_image->previewPixels();
    const double scale = 2048.0 / kPhotoW;
    for (const auto& [x, y] : {std::pair{0, 0}, {1000, 500}, {2047, 1023}, {1500, 77}}) {
      const uint8_t* p = preview + (size_t(y) * 2048 + x) * 4;
      EXPECT_EQ(p[0], uint8_t(int(x / scale))) << x << "," << y;
      EXPECT_EQ(p[1], uint8_t(int(y / scale))) << x << "," << y;
      EXPECT_EQ(p[3], 0xFF);
    }
  }
}

// Quadrants of four colours, so a turned or mirrored picture shows.
std::vector<uint8_t> quadrants_bgra(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  const uint8_t colours[4][3] = {{0, 0, 220}, {0, 200, 0}, {210, 0, 0}, {0, 210, 210}};  // B, G, R
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = 255;
    }
  return px;
}

bool close_colour(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 24) return false;
  return true;
}

// A JPEG larger than the preview reaches the screen from a reduced read; the same worker then
// decodes the whole image into the source cache and tells the decode record what the source is.
// Trailing zeros make the file long enough for the background road without slowing the decode.
// The whole decode behind a preview, held at a gate until the test opens it.
HANDLE g_whole_decode_gate = nullptr;
int gated_whole_decode(const wchar_t* path, DecodeResult* r, const int* cancel) {
  WaitForSingleObject(g_whole_decode_gate, 30000);
  return tv_decode_file(path, r, cancel);
}

TEST_F(LargeImageRoadTest, LargeJpegIsShownFromAReducedReadAndItsWholeImageFollows) {
  constexpr int w = 3000, h = 2000;
  auto bytes = testsupport::EncodeJpegWic(quadrants_bgra(w, h), w, h);
  bytes.resize(10485760 + 16, 0);
  const std::wstring path = dir.Write(L"big.jpg", bytes);
  install_main_wnd_proc(g_main.hwnd);  // the whole image's arrival is a message to the window
  win::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_whole_decode_gate = gate.get();
  set_decode_file_function(&gated_whole_decode);
  Open(path);
  EXPECT_STREQ(Record().method, "vips-tiled");
  EXPECT_TRUE(Record().ok);
  ASSERT_TRUE(g_large_image->isActive());
  EXPECT_EQ(g_large_image->imageWidth(), w);
  EXPECT_EQ(g_large_image->imageHeight(), h);
  EXPECT_EQ(g_large_image->previewWidth(), 2048);
  EXPECT_EQ(g_large_image->previewHeight(), 1365);
  // The preview is upright as stored: red top left, yellow bottom right.
  const uint8_t* preview = g_large_image->previewPixels();
  ASSERT_NE(preview, nullptr);
  auto at = [&](int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, preview + (size_t(y) * 2048 + x) * 4, 4);
    return v & 0xFFFFFFu;
  };
  EXPECT_TRUE(close_colour(at(100, 100), 0xDC0000u)) << std::hex << at(100, 100);
  EXPECT_TRUE(close_colour(at(1900, 1250), 0xD2D200u)) << std::hex << at(1900, 1250);
  // Until the whole image is in memory the tiles wait for it instead of decoding the file: the
  // rest after a zoom, which would ask for the view's tiles, asks for none.
  EXPECT_TRUE(g_large_image->tileReadsHeld());
  ui_image_set_zoom(view, ui_image_get_zoom(view) * 2);
  ASSERT_TRUE(g_large_image->debounceRunning());
  ASSERT_TRUE(PumpUntil([] { return !g_large_image->debounceRunning(); }, 60000));
  EXPECT_EQ(g_large_image->inflightCount(), 0u);
  SetEvent(gate.get());

  ASSERT_TRUE(PumpUntil([] { return bg_workers_alive() == 0; }, 30000));
  ASSERT_TRUE(PumpUntil([&] { return Record().channels == 3; }, 30000));
  EXPECT_FALSE(g_large_image->tileReadsHeld());
  // Then the level's own tiles come, cut from memory.
  EXPECT_TRUE(PumpUntil([] { return g_large_image->tileCacheBytes() > 0 && g_large_image->inflightCount() == 0; },
                        30000));
  EXPECT_EQ(Record().bitsPerSample, 8);
  EXPECT_STREQ(Record().colourModel, "RGB");
  EXPECT_TRUE(source_cache().has(path.c_str()));
  EXPECT_EQ(source_cache().width(), w);
  EXPECT_EQ(source_cache().height(), h);
  KeepScreenshot(L"large_road_jpeg_preview.png");
}

// Stepping on before the whole image behind a preview is decoded stops that decode: only the
// newer file's image reaches the source cache.
TEST_F(LargeImageRoadTest, SteppingOnStopsTheWholeDecodeBehindAPreview) {
  constexpr int w = 6000, h = 4000;
  auto bytes = testsupport::EncodeJpegWic(quadrants_bgra(w, h), w, h);
  bytes.resize(std::max<size_t>(bytes.size(), 10485760 + 16), 0);
  const std::wstring first = dir.Write(L"a.jpg", bytes);
  const std::wstring second = dir.Write(L"b.jpg", bytes);
  Open(first);
  ASSERT_TRUE(g_large_image->isActive());
  g_file_list.next();
  load_current();
  ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 30000));
  ASSERT_TRUE(PumpUntil([] { return bg_workers_alive() == 0; }, 30000));
  EXPECT_LE(bg_decodes_running(), 0);
  EXPECT_FALSE(source_cache().has(first.c_str()));
  EXPECT_TRUE(source_cache().has(second.c_str()));
}

// ---- Big photos at actual size ----

std::string utf8_of(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Noise in every pixel: nothing for a codec to squeeze, so a 4200 x 2800 file passes 10 MiB, and
// a picture enlarged from a coarser level matches none of it.
std::vector<uint8_t> noise_rgb(int w, int h, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (auto& v : rgb) {
    seed = seed * 1664525u + 1013904223u;
    v = uint8_t(seed >> 24);
  }
  return rgb;
}

// A JPEG (with an EXIF orientation other than 1 when asked) or a PNG of noise, written by libvips.
std::vector<uint8_t> big_photo_bytes(int w, int h, bool jpeg, uint16_t orientation) {
  static const bool started = vips_init("pipeline-test") == 0;
  EXPECT_TRUE(started);
  std::vector<uint8_t> rgb = noise_rgb(w, h, jpeg ? 7u : 11u);
  vips::VImage img = vips::VImage::new_from_memory(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  size_t size = 0;
  if (jpeg)
    img.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", 92)->set("strip", true));
  else
    img.write_to_buffer(".png", &buffer, &size, vips::VImage::option()->set("compression", 1));
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  if (jpeg && orientation != 1)
    out = testsupport::InsertAfterSoi(out, testsupport::MakeExifApp1("Cam", "One", orientation));
  return out;
}

// The file's own pixels (RGB, as stored), read by libvips as the viewer's decoder reads them,
// turned clockwise by `rotation` as the view shows them.
std::vector<uint8_t> file_pixels_as_shown(const std::wstring& path, int rotation, int* w, int* h) {
  vips::VImage img = vips::VImage::new_from_file(utf8_of(path).c_str());
  if (rotation == 90) img = img.rot90();
  if (rotation == 180) img = img.rot180();
  if (rotation == 270) img = img.rot270();
  img = img.extract_band(0, vips::VImage::option()->set("n", 3));
  *w = img.width();
  *h = img.height();
  size_t size = 0;
  void* mem = img.write_to_memory(&size);
  std::vector<uint8_t> out(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + size);
  g_free(mem);
  return out;
}

std::string label_text(uint64_t label) {
  char* dump = ui_debug_dump_widget(label);
  const std::string d = dump ? dump : "";
  ui_debug_free(dump);
  const size_t at = d.find("\"text\": \"");
  return at == std::string::npos ? "<none>" : d.substr(at + 9, d.find('"', at + 9) - at - 9);
}

class BigPhotoTest : public LargeImageRoadTest {
 protected:
  void SetUp() override {
    LargeImageRoadTest::SetUp();
    // The whole image's arrival in memory is a message to the window.
    install_main_wnd_proc(g_main.hwnd);
    // The zoom label the view actions write; outside the window's tree, so the view keeps its room.
    g_main.zoom_label = ui_label(L"");
    g_main.img_meta = ui_label(L"");
    const std::wstring folder = dir.Path() + L"\\cache";
    CreateDirectoryW(folder.c_str(), nullptr);
    image_cache().setFolder(folder);
    image_cache().scan();
  }
  void TearDown() override {
    image_cache().waitForWrites(60000);
    LargeImageRoadTest::TearDown();
  }

  // Actual size, then the tiles: at rest on level 0, nothing held back, whatever came from memory.
  void ZoomToActualSizeAndWait(const std::wstring& path) {
    zoom_actual_size();
    EXPECT_EQ(label_text(g_main.zoom_label), "100%");
    ASSERT_TRUE(PumpUntil(
        [&] {
          return Settled() && g_large_image->currentLevel() == 0 && !g_large_image->tileReadsHeld() &&
                 source_cache().has(path.c_str());
        },
        60000))
        << "level " << g_large_image->currentLevel() << ", held " << g_large_image->tileReadsHeld();
  }

  // The screen against the file: patches of 12 x 12 pixels of the picture as shown, each at the
  // best shift of up to a pixel either way (the rounding of the picture's corner), with their
  // share of pixels within 8 per channel. Patches lie at `points` (pixels of the picture as
  // shown, from its centre); upright, the last one lies across a tile's corner.
  void ExpectScreenShowsTheFile(const std::wstring& path, int rotation, const wchar_t* shotName) {
    int w = 0, h = 0;
    const std::vector<uint8_t> file = file_pixels_as_shown(path, rotation, &w, &h);
    ASSERT_EQ(w, ui_image_width(view));
    ASSERT_EQ(h, ui_image_height(view));
    const std::wstring shotPath = dir.Path() + L"\\" + shotName;
    ui_window_invalidate(window);
    UpdateWindow(g_main.hwnd);
    ASSERT_EQ(ui_debug_screenshot(window, shotPath.c_str()), 0);
    int sw = 0, sh = 0;
    const std::vector<uint8_t> shot = testsupport::ReadPngBgra(shotPath, &sw, &sh);
    ASSERT_FALSE(shot.empty());
    KeepScreenshot(shotName);
    const UiRect r = ui_widget_get_rect(view);
    float px = 0, py = 0;
    ui_image_get_pan(view, &px, &py);
    const float zoom = ui_image_get_zoom(view);
    ASSERT_FLOAT_EQ(zoom, 1.0f);
    // Where the picture's top left corner lands on screen.
    const int left = int(std::lround((r.left + r.right) / 2 + px - w / 2.0f));
    const int top = int(std::lround((r.top + r.bottom) / 2 + py - h / 2.0f));
    constexpr int kPatch = 12;
    const std::pair<int, int> points[] = {{-6, -6}, {-150, -110}, {130, 90}, {-120, 100}, {140, -120}, {-58, 130}};
    for (const auto& [ox, oy] : points) {
      const int u0 = w / 2 + ox, v0 = h / 2 + oy;
      double best = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int good = 0;
          for (int v = v0; v < v0 + kPatch; ++v)
            for (int u = u0; u < u0 + kPatch; ++u) {
              const int sx = left + u + dx, sy = top + v + dy;
              if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
              const uint8_t* s = &shot[(size_t(sy) * sw + sx) * 4];
              const uint8_t* f = &file[(size_t(v) * w + u) * 3];
              good += std::abs(s[2] - f[0]) <= 8 && std::abs(s[1] - f[1]) <= 8 && std::abs(s[0] - f[2]) <= 8;
            }
          best = std::max(best, double(good) / (kPatch * kPatch));
        }
      EXPECT_GE(best, 0.85) << "patch at " << ox << "," << oy << " from the centre";
    }
  }

  // The whole picture fits the view, touching it on one side.
  void ExpectFitted() {
    const UiRect r = ui_widget_get_rect(view);
    const float z = ui_image_get_zoom(view);
    const float pw = ui_image_width(view) * z, ph = ui_image_height(view) * z;
    const float vw = r.right - r.left, vh = r.bottom - r.top;
    EXPECT_LE(pw, vw + 1);
    EXPECT_LE(ph, vh + 1);
    EXPECT_GE(std::max(pw / vw, ph / vh), 0.99f);
  }
};

// The zoom keys step by 1.2 of what the user sees and stop only at the picture's 100 %, although
// the view's own zoom is relative to the level it shows and starts over at each level switch.
TEST_F(BigPhotoTest, ZoomStepsOfATiledImageStopOnlyAtOneHundredPercent) {
  // Wide enough to be tiled, tall enough that its fitted size is above the smallest zoom.
  const std::wstring path = dir.Path() + L"\\steps.tif";
  ASSERT_EQ(vips_init("pipeline-test"), 0);
  ASSERT_TRUE(testsupport::WritePatternTiff(path, 18000, 3000, true));
  Open(path);
  ASSERT_TRUE(g_large_image->isActive());
  ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
  // The zoom relative to the full image: the view's zoom times its level's share of the width.
  const auto shown = [&] {
    return ui_image_get_zoom(view) * float(ui_image_width(view)) / float(g_large_image->imageWidth());
  };
  float before = shown();
  ASSERT_LT(before, 0.2f);
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    zoom_in();
    const float after = shown();
    if (std::fabs(after - 1.0f) < 1e-4f)
      reached = true;
    else
      EXPECT_NEAR(after / before, 1.2f, 0.005f) << "step " << i << " from " << before;
    ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
    EXPECT_NEAR(shown(), after, after * 1e-3f) << "a level switch keeps the picture's size";
    before = shown();
  }
  ASSERT_TRUE(reached);
  EXPECT_EQ(label_text(g_main.zoom_label), "100%");
  EXPECT_EQ(g_large_image->currentLevel(), 0);
  zoom_in();
  EXPECT_EQ(label_text(g_main.zoom_label), "120%");
  zoom_out();
  EXPECT_EQ(label_text(g_main.zoom_label), "100%");
  zoom_out();
  EXPECT_NEAR(shown(), 1.0f / 1.2f, 1e-3f);
}

// A camera-sized JPEG and PNG over 10 MiB take the background road and open from a preview; at
// actual size the screen shows the file's own pixels from level 0, upright and turned a quarter
// (by the JPEG's EXIF orientation, or by the rotate command), and the label reads 100%.
TEST_F(BigPhotoTest, BackgroundRoadReachesFullResolutionAtActualSize) {
  constexpr int w = 4200, h = 2800;
  struct Case {
    const wchar_t* name;
    bool jpeg;
    uint16_t orientation;
    bool rotateCommand;
    int rotation;  // the view's turn
  };
  const Case cases[] = {
      {L"upright.jpg", true, 1, false, 0},
      {L"exif6.jpg", true, 6, false, 90},
      {L"upright.png", false, 1, false, 0},
      {L"turned.png", false, 1, true, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8_of(c.name));
    const std::vector<uint8_t> bytes = big_photo_bytes(w, h, c.jpeg, c.orientation);
    ASSERT_GT(bytes.size(), 10485760u);
    const std::wstring path = dir.Write(c.name, bytes);
    Open(path);
    EXPECT_STREQ(Record().method, "vips-tiled");
    ASSERT_TRUE(Record().ok);
    ASSERT_EQ(g_large_image->imageWidth(), w);
    // The status bar names the size as the picture stands when it opens.
    const std::string size = c.orientation == 6 ? "2800 x 4200 (" : "4200 x 2800 (";
    EXPECT_EQ(label_text(g_main.img_meta).rfind(size, 0), 0u) << label_text(g_main.img_meta);
    // The 2048 x 1365 preview is the first frame, on the 2100 x 1400 level, fitted to the view.
    EXPECT_EQ(g_large_image->previewLevel(), 1);
    EXPECT_EQ(g_large_image->currentLevel(), 1);
    if (c.rotateCommand) rotate_cw();
    EXPECT_EQ(ui_image_get_rotation(view), c.rotation);
    if (!c.rotateCommand) ExpectFitted();

    ZoomToActualSizeAndWait(path);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
    EXPECT_EQ(label_text(g_main.zoom_label), "100%");
    char stats[512];
    g_large_image->logTileStats(stats, sizeof stats);
    EXPECT_NE(std::strstr(stats, "TILESTATS: lvl=0/"), nullptr) << stats;
    ExpectScreenShowsTheFile(path, c.rotation, (std::wstring(c.name) + L"_1to1.png").c_str());

    // The minimap's rectangle: the view's size around the centre of the picture as shown.
    TileViewportInfo info;
    ASSERT_TRUE(g_large_image->viewportInImage(&info));
    const UiRect r = ui_widget_get_rect(view);
    const bool sideways = c.rotation == 90;
    EXPECT_EQ(info.fullWidth, sideways ? h : w);
    EXPECT_NEAR(info.x1 - info.x0, r.right - r.left, 1.0);
    EXPECT_NEAR(info.y1 - info.y0, r.bottom - r.top, 1.0);
    EXPECT_NEAR((info.x0 + info.x1) / 2, info.fullWidth / 2.0, 1.0);
    EXPECT_NEAR((info.y0 + info.y1) / 2, info.fullHeight / 2.0, 1.0);

    // Fitted again, the view goes back to the preview's level, never coarser.
    zoom_fit();
    ASSERT_TRUE(PumpUntil([] { return Settled(); }, 30000));
    EXPECT_EQ(g_large_image->currentLevel(), 1);
  }
}

// A cached preview entry stands for a larger image that is nowhere in memory: the road decodes it
// into the source cache behind the preview, the tiles wait for that, and actual size is sharp.
TEST_F(BigPhotoTest, CachedPreviewEntryReachesFullResolutionAtActualSize) {
  constexpr int w = 4200, h = 2800;
  const std::wstring path = dir.Write(L"cached.png", big_photo_bytes(w, h, false, 1));
  // The entry a viewer leaves when it could not hold the whole image: a grey 2048 x 1365 preview.
  std::vector<uint8_t> grey(size_t(2048) * 1365 * 4, 0x80);
  image_cache().writeAsync(path.c_str(), grey.data(), 2048, 1365, 2048 * 4, w, h);
  ASSERT_TRUE(image_cache().waitForWrites(60000));
  Open(path);
  EXPECT_STREQ(Record().method, "cache");
  EXPECT_TRUE(Record().tiled);
  EXPECT_EQ(g_large_image->previewLevel(), 1);
  // Each tile worker reading the file would decode the whole image itself.
  EXPECT_TRUE(g_large_image->tileReadsHeld() || source_cache().has(path.c_str()));
  ExpectFitted();

  rotate_cw();
  ZoomToActualSizeAndWait(path);
  EXPECT_EQ(label_text(g_main.zoom_label), "100%");
  ExpectScreenShowsTheFile(path, 90, L"cached_1to1.png");
}

TEST_F(LargeImageRoadTest, MinimapShowsTheWholePictureAndTheViewOverAZoomedImage) {
  const uint64_t box = ui_custom();
  ui_widget_add_child(root, box);
  g_main.image_panel = root;  // so the road shows the view as the main window's does
  minimap_set_hidden(false);
  minimap_attach(box, root);
  Open(dir.Write(L"photo.png", testsupport::EncodePngWic(testsupport::GradientBgra(400, 300), 400, 300)));
  ASSERT_EQ(ui_image_raw_width(view), 400);
  EXPECT_FALSE(minimap_visible());  // the whole picture fits
  ASSERT_NE(g_large_image->previewPixels(), nullptr);
  EXPECT_LE(std::max(g_large_image->previewWidth(), g_large_image->previewHeight()), 192);

  ui_image_set_zoom(view, 4);
  ui_window_relayout(window);
  EXPECT_TRUE(minimap_visible());
  TileViewportInfo info;
  ASSERT_TRUE(minimap_view_rect(&info));
  EXPECT_GT(info.x0, 0);
  EXPECT_LT(info.x1, 400);

  // The box's frame holds the blue view rectangle.
  const std::wstring shot = dir.Path() + L"\\minimap.png";
  ui_window_invalidate(window);
  UpdateWindow(g_main.hwnd);
  ASSERT_EQ(ui_debug_screenshot(window, shot.c_str()), 0);
  int w = 0, h = 0;
  const auto px = testsupport::ReadPngBgra(shot, &w, &h);
  ASSERT_FALSE(px.empty());
  const UiRect r = ui_widget_get_rect(box);
  int blue = 0;
  for (int y = int(r.top); y < int(r.bottom) && y < h; ++y)
    for (int x = int(r.left); x < int(r.right) && x < w; ++x) {
      const uint8_t* p = &px[(size_t(y) * w + x) * 4];
      blue += p[0] > 200 && p[1] > 120 && p[1] < 190 && p[2] < 90;
    }
  EXPECT_GT(blue, 20);
  KeepScreenshot(L"large_road_minimap.png");

  minimap_set_hidden(true);
  EXPECT_FALSE(minimap_visible());
  minimap_set_hidden(false);
}

}  // namespace
