// The Direct2D image view of the flat interface, through bexa-ui.dll: pixels and tiles fed in,
// zoom, pan and rotation read back, pixels copied out and freed on another thread, and handles of
// the wrong kind doing nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/damaged_files.h"
#include "tests/support/fixtures.h"
#include "tests/toolkit/api/api_test_window.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/window/image_view.h"

using apitest::At;
using apitest::Raw;
using apitest::TestWindow;

namespace {

// Premultiplied BGRA with a distinct value in every byte, so a copy that shifts rows or drops a
// column shows.
std::vector<uint8_t> Pattern(int width, int height, int stride) {
  // The buffer is stride * height bytes, all preset to 0xEE, so bytes past width * 4 in each row
  // are a known filler that a correct copy never carries over. The size_t cast keeps the product
  // from overflowing int for large images.
  std::vector<uint8_t> px(size_t(stride) * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Byte offset of pixel (x, y). For example stride 32 and x = 2, y = 1 gives 32 + 8 = 40.
      uint8_t* p = &px[size_t(y) * stride + size_t(x) * 4];
      // Blue mixes x and y and green and red each follow one axis, so a shifted row or dropped
      // column changes some byte. For x = 2, y = 1 the pixel is B 21, G 21, R 32; values wrap
      // through uint8_t for wide images. Alpha is always 255, so the premultiplied and straight
      // values are the same.
      p[0] = uint8_t(10 * x + y);
      p[1] = uint8_t(20 + y);
      p[2] = uint8_t(30 + x);
      p[3] = 255;
    }
  return px;
}

// Null when the handle's widget is not an ImageViewWidget, so the tests below that dereference it
// only do so on handles made by ui_image_view.
ui::ImageViewWidget* View(uint64_t h) { return dynamic_cast<ui::ImageViewWidget*>(Raw(h)); }

// One entry per viewport callback, appended to all four vectors together, so index i in each
// describes the i-th call.
struct Viewports {
  std::vector<uint64_t> views;
  std::vector<float> zoom, panX, panY;
};

// Matches the viewport callback signature; user is the Viewports passed at registration.
void OnViewport(uint64_t view, float zoom, float panX, float panY, void* user) {
  auto* v = static_cast<Viewports*>(user);
  v->views.push_back(view);
  v->zoom.push_back(zoom);
  v->panX.push_back(panX);
  v->panY.push_back(panY);
}

}  // namespace

// The window starts unprepared, so the first set_pixels runs with no render target. The test
// expects it to produce no bitmap and a width of 0 until PrepareRT has run.
TEST(ImageApiContent, PixelsNeedARenderTargetAndAreCopied) {
  TestWindow unprepared(false);
  ASSERT_NE(unprepared.id(), 0u);
  const uint64_t view = ui_image_view();
  // A newly made image view expands in its layout by default.
  EXPECT_TRUE(Raw(view)->expand);
  std::vector<uint8_t> px = Pattern(6, 4, 24);
  // Rows here are packed at 6 * 4 = 24 bytes, and 0 is passed as the stride for such rows
  // throughout these tests.
  ui_image_set_pixels(view, unprepared.id(), px.data(), 6, 4, 0);
  EXPECT_EQ(ui_image_width(view), 0);
  EXPECT_EQ(View(view)->GetBitmap(), nullptr);

  unprepared.impl()->PrepareRT();
  // With a render target ready, a null pixel pointer still leaves the view without an image.
  ui_image_set_pixels(view, unprepared.id(), nullptr, 6, 4, 0);
  EXPECT_EQ(ui_image_width(view), 0);
  ui_image_set_pixels(view, unprepared.id(), px.data(), 6, 4, 0);
  EXPECT_EQ(ui_image_width(view), 6);
  EXPECT_EQ(ui_image_height(view), 4);
  // At rotation 0 the raw width and the shown width are the same.
  EXPECT_EQ(ui_image_raw_width(view), 6);

  // The view holds its own copy: the caller's buffer may change or go.
  std::vector<uint8_t> original = px;
  // The caller's buffer is zeroed, emptied and its storage released before the read-back. A view
  // that kept a pointer instead of a copy would then return zeros or freed memory, and the memcmp
  // below would fail.
  std::fill(px.begin(), px.end(), 0);
  px.clear();
  px.shrink_to_fit();
  void* out = nullptr;
  int w = 0, h = 0;
  // On success get_pixels returns 1 and hands out a fresh buffer that the caller releases with
  // ui_image_free_pixels.
  ASSERT_EQ(ui_image_get_pixels(view, unprepared.id(), &out, &w, &h), 1);
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 4);
  // The copy comes back as packed rows of width * 4 bytes. Comparing the whole buffer works only
  // because this pattern's stride of 24 is already 6 * 4.
  EXPECT_EQ(std::memcmp(out, original.data(), original.size()), 0);
  ui_image_free_pixels(out);

  // Sizes below 1 make no bitmap: the view is left empty.
  ui_image_set_pixels(view, unprepared.id(), original.data(), 0, 4, 0);
  EXPECT_EQ(ui_image_width(view), 0);
  EXPECT_EQ(ui_image_raw_height(view), 0);
}

TEST(ImageApiContent, GetPixelsHonoursStrideAndFreesOnAnotherThread) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  // Each row has 20 bytes of pixels and 12 bytes of 0xEE padding.
  const int width = 5, height = 3, stride = 32;  // padded rows the copy must skip
  const std::vector<uint8_t> px = Pattern(width, height, stride);
  ui_image_set_pixels(view, window.id(), px.data(), width, height, stride);

  // The outputs are seeded with a non-null pointer and -1 sizes, so the asserts show that
  // get_pixels really wrote them.
  void* out = reinterpret_cast<void*>(1);
  int w = -1, h = -1;
  ASSERT_EQ(ui_image_get_pixels(view, window.id(), &out, &w, &h), 1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  const auto* got = static_cast<const uint8_t*>(out);
  // The output is packed at 20 bytes per row and the source at 32, so row y is compared at got +
  // 20y against px + 32y, over the 20 pixel bytes only.
  for (int y = 0; y < height; ++y)
    EXPECT_EQ(std::memcmp(got + size_t(y) * width * 4, px.data() + size_t(y) * stride, size_t(width) * 4), 0) << y;

  // The buffer is freed on a thread other than the one that received it, and null is passed as
  // well; the test expects both calls to return normally.
  std::thread worker([out] {
    ui_image_free_pixels(out);
    ui_image_free_pixels(nullptr);
  });
  worker.join();
}

TEST(ImageApiContent, GetPixelsFailsCleanly) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view(), label = ui_label(L"x");
  const std::vector<uint8_t> px = Pattern(4, 4, 16);
  // Every failure path must return 0 and also reset out to null and both sizes to 0, even when
  // they held other values on entry.
  auto expectFails = [&](uint64_t v, uint64_t win, const char* why) {
    SCOPED_TRACE(why);
    void* out = reinterpret_cast<void*>(1);
    int w = 7, h = 7;
    EXPECT_EQ(ui_image_get_pixels(v, win, &out, &w, &h), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  };
  // The view has had no pixels set yet.
  expectFails(view, window.id(), "no bitmap");
  ui_image_set_pixels(view, window.id(), px.data(), 4, 4, 16);
  // A window id of 0 fails even though the view now holds a bitmap.
  expectFails(view, 0, "no window");
  expectFails(label, window.id(), "not an image view");
  int w = 7;
  // A null out pointer fails but still zeroes the width; a null height pointer is tolerated.
  EXPECT_EQ(ui_image_get_pixels(view, window.id(), nullptr, &w, nullptr), 0);
  EXPECT_EQ(w, 0);
  // Entering tiled mode drops the bitmap, so a later pixel read has nothing to copy.
  ui_image_set_tiled(view, window.id(), 2000, 1000, 256);
  expectFails(view, window.id(), "tiled");
}

// Zoom, pan and the viewport callback need no window.
TEST(ImageApiView, ZoomIsClampedAndReportedToTheViewport) {
  const uint64_t view = ui_image_view();
  Viewports seen;
  ui_image_on_viewport_changed(view, OnViewport, &seen);
  // The default range caps zoom at 64.
  ui_image_set_zoom(view, 100);
  EXPECT_EQ(ui_image_get_zoom(view), 64.0f);
  // Narrowing the range reports nothing to the callback; only set_zoom, set_pan and reset are
  // counted, which is why four entries are expected below.
  ui_image_set_zoom_range(view, 0.5f, 4);
  ui_image_set_zoom(view, 0.1f);
  EXPECT_EQ(ui_image_get_zoom(view), 0.5f);
  ui_image_set_pan(view, -12.5f, 40);
  float x = 0, y = 0;
  ui_image_get_pan(view, &x, &y);
  EXPECT_EQ(x, -12.5f);
  EXPECT_EQ(y, 40.0f);
  // A null x pointer is accepted, and the call adds no viewport entry.
  ui_image_get_pan(view, nullptr, &y);
  ui_image_reset(view);

  // Entries in order: set_zoom(100) clamped to 64, set_zoom(0.1) clamped to 0.5, set_pan, and
  // reset back to zoom 1 with pan 0.
  ASSERT_EQ(seen.zoom.size(), 4u);
  EXPECT_EQ(seen.zoom[0], 64.0f);
  EXPECT_EQ(seen.zoom[1], 0.5f);
  EXPECT_EQ(seen.panX[2], -12.5f);
  EXPECT_EQ(seen.panY[2], 40.0f);
  EXPECT_EQ(seen.zoom[3], 1.0f);
  EXPECT_EQ(seen.panX[3], 0.0f);
  for (uint64_t v : seen.views) EXPECT_EQ(v, view);

  // Passing a null callback unregisters it, so the next zoom change adds no entry.
  ui_image_on_viewport_changed(view, nullptr, nullptr);
  ui_image_set_zoom(view, 2);
  EXPECT_EQ(seen.zoom.size(), 4u);
}

TEST(ImageApiView, RotationNormalisesAndSwapsTheShownSize) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  const std::vector<uint8_t> px = Pattern(8, 3, 32);
  ui_image_set_pixels(view, window.id(), px.data(), 8, 3, 32);
  // Rotation is stored modulo 360 as a value from 0 to 359; for example -450 becomes -90 and then
  // 270. At 90 and 270 the shown width becomes the 3-pixel height of this 8 x 3 image, while the
  // raw width stays 8.
  const struct {
    int in, stored, shownWidth;
  } cases[] = {{-90, 270, 3}, {90, 90, 3}, {180, 180, 8}, {720, 0, 8}, {-450, 270, 3}};
  for (const auto& c : cases) {
    ui_image_set_rotation(view, c.in);
    EXPECT_EQ(ui_image_get_rotation(view), c.stored) << c.in;
    EXPECT_EQ(ui_image_width(view), c.shownWidth) << c.in;
    EXPECT_EQ(ui_image_raw_width(view), 8) << c.in;
  }
}

TEST(ImageApiView, FitNeverEnlargesAndNeedsAnImage) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  // The view box is 400 x 400, and the expected fit zooms are worked out against it.
  ui_widget_set_rect(view, UiRect{0, 0, 400, 400});
  Viewports seen;
  ui_image_on_viewport_changed(view, OnViewport, &seen);
  ui_image_set_zoom(view, 3);
  // With no image, fit leaves the zoom at 3.
  ui_image_fit(view);  // no image: nothing
  EXPECT_EQ(ui_image_get_zoom(view), 3.0f);

  const struct {
    int w, h;
    float zoom;
  } cases[] = {{100, 50, 1.0f}, {800, 400, 0.5f}, {400, 1600, 0.25f}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> px = Pattern(c.w, c.h, c.w * 4);
    ui_image_set_pixels(view, window.id(), px.data(), c.w, c.h, 0);
    // The pan is moved off centre first, so the last reported pan of 0 shows that fit also
    // recentres.
    ui_image_set_pan(view, 5, 5);
    ui_image_fit(view);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), c.zoom) << c.w << "x" << c.h;
    EXPECT_EQ(seen.panX.back(), 0.0f);
    EXPECT_FLOAT_EQ(seen.zoom.back(), c.zoom);
  }
}

TEST(ImageApiView, FlagsRoundTrip) {
  const uint64_t view = ui_image_view();
  EXPECT_EQ(ui_image_get_antialias(view), 0);
  // A new view starts with antialiasing off and the checkerboard on.
  EXPECT_TRUE(View(view)->checkerboard);
  ui_image_set_antialias(view, 3);
  ui_image_set_checkerboard(view, 0);
  // Any nonzero antialias value reads back as 1.
  EXPECT_EQ(ui_image_get_antialias(view), 1);
  EXPECT_FALSE(View(view)->checkerboard);

  ui_image_set_loading(view, 1);
  EXPECT_EQ(ui_image_get_loading(view), 1);
  // The spinner angle is set directly, so the next call can show whether it is reset.
  View(view)->spinnerAngle = 123;
  ui_image_set_loading(view, 1);  // switching on again restarts the spinner
  EXPECT_EQ(View(view)->spinnerAngle, 0.0f);
  ui_image_set_loading(view, 0);
  EXPECT_EQ(ui_image_get_loading(view), 0);
}

TEST(ImageApiTiles, TilesOnlyInTiledModeAndPixelsLeaveIt) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  const std::vector<uint8_t> tile = Pattern(64, 64, 256);
  // Tiles sent before tiled mode is on are dropped.
  ui_image_set_tile(view, window.id(), 0, 0, tile.data(), 64, 64, 0);
  EXPECT_TRUE(View(view)->tiles.empty());

  // A tile size of 0 falls back to 512. Width and height report the full tiled image, while raw
  // width is 0 because there is no bitmap.
  ui_image_set_tiled(view, window.id(), 3000, 2000, 0);
  EXPECT_EQ(ui_image_is_tiled(view), 1);
  EXPECT_EQ(View(view)->tileSize, 512);
  EXPECT_EQ(ui_image_width(view), 3000);
  EXPECT_EQ(ui_image_height(view), 2000);
  EXPECT_EQ(ui_image_raw_width(view), 0);

  // Trace: (0,0) is added, (1,0) is added and then replaced by a 32 x 16 tile, (2,0) with null
  // data, (3,0) with width 0 and (4,0) with window 0 are all ignored. That leaves two tiles.
  ui_image_set_tile(view, window.id(), 0, 0, tile.data(), 64, 64, 0);
  ui_image_set_tile(view, window.id(), 1, 0, tile.data(), 64, 64, 0);
  ui_image_set_tile(view, window.id(), 1, 0, tile.data(), 32, 16, 256);  // replaces
  ui_image_set_tile(view, window.id(), 2, 0, nullptr, 64, 64, 0);
  ui_image_set_tile(view, window.id(), 3, 0, tile.data(), 0, 64, 0);
  ui_image_set_tile(view, 0, 4, 0, tile.data(), 64, 64, 0);
  ASSERT_EQ(View(view)->tiles.size(), 2u);
  // The extra parentheses keep the comma inside the braces from splitting the macro arguments. The
  // key exists, so operator[] here inserts nothing.
  EXPECT_EQ((View(view)->tiles[{1, 0}].width), 32);
  ui_image_set_tile_preview(view, window.id(), tile.data(), 64, 64, 0);
  EXPECT_NE(View(view)->tilePreview, nullptr);
  EXPECT_EQ(View(view)->tilePreviewWidth, 64);
  // Evicting a tile that is absent, such as (9,9), does nothing.
  ui_image_evict_tile(view, 0, 0);
  ui_image_evict_tile(view, 9, 9);
  EXPECT_EQ(View(view)->tiles.size(), 1u);

  // Rotation swaps the tiled size as well, so 3000 x 2000 shows a width of 2000.
  ui_image_set_rotation(view, 90);
  EXPECT_EQ(ui_image_width(view), 2000);
  ui_image_set_rotation(view, 0);

  const std::vector<uint8_t> px = Pattern(10, 10, 40);
  // Setting plain pixels leaves tiled mode and drops both the tiles and the preview.
  ui_image_set_pixels(view, window.id(), px.data(), 10, 10, 0);
  EXPECT_EQ(ui_image_is_tiled(view), 0);
  EXPECT_TRUE(View(view)->tiles.empty());
  EXPECT_EQ(View(view)->tilePreview, nullptr);
  EXPECT_EQ(ui_image_width(view), 10);

  // Entering tiled mode drops the bitmap set above.
  ui_image_set_tiled(view, window.id(), 1000, 1000, 128);
  EXPECT_EQ(View(view)->GetBitmap(), nullptr);
  ui_image_set_tile(view, window.id(), 0, 0, tile.data(), 64, 64, 0);
  // clear_tiles also leaves tiled mode and empties the view.
  ui_image_clear_tiles(view);
  EXPECT_EQ(ui_image_is_tiled(view), 0);
  EXPECT_TRUE(View(view)->tiles.empty());
  EXPECT_EQ(ui_image_width(view), 0);
}

TEST(ImageApiTiles, ClearDropsBitmapAndTiledMode) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  const std::vector<uint8_t> px = Pattern(10, 10, 40);
  ui_image_set_pixels(view, window.id(), px.data(), 10, 10, 0);
  // clear drops a plain bitmap; the second clear below also leaves tiled mode and drops its tiles.
  ui_image_clear(view);
  EXPECT_EQ(ui_image_width(view), 0);
  ui_image_set_tiled(view, window.id(), 1000, 1000, 128);
  ui_image_set_tile(view, window.id(), 0, 0, px.data(), 10, 10, 0);
  ui_image_clear(view);
  EXPECT_EQ(ui_image_is_tiled(view), 0);
  EXPECT_TRUE(View(view)->tiles.empty());
}

namespace {

// answer is what both callbacks return: nonzero tells the view the event was handled, 0 lets the
// view handle it itself. lastLeft starts at -1 so a call that never happened stands out.
struct MouseProbe {
  int downs = 0, moves = 0;
  int answer = 0;
  float lastX = 0, lastY = 0;
  int lastLeft = -1;
};

// Records the press and returns the probe's current answer.
int OnDown(uint64_t, float x, float y, int left, void* user) {
  auto* p = static_cast<MouseProbe*>(user);
  ++p->downs;
  p->lastX = x;
  p->lastY = y;
  p->lastLeft = left;
  return p->answer;
}

int OnMove(uint64_t, float, float, void* user) {
  auto* p = static_cast<MouseProbe*>(user);
  ++p->moves;
  return p->answer;
}

}  // namespace

TEST(ImageApiCallbacks, MouseCallbacksDecideWhetherTheViewPans) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  ui_widget_set_rect(view, UiRect{0, 0, 200, 200});
  const std::vector<uint8_t> px = Pattern(400, 400, 1600);
  ui_image_set_pixels(view, window.id(), px.data(), 400, 400, 0);
  MouseProbe probe;
  ui_image_on_mouse_down(view, OnDown, &probe);
  ui_image_on_mouse_move(view, OnMove, &probe);

  // A handled press gets its coordinates and left flag through to the callback and starts no drag.
  probe.answer = 1;
  View(view)->OnMouseDown(At(50, 60));
  EXPECT_EQ(probe.downs, 1);
  EXPECT_EQ(probe.lastX, 50.0f);
  EXPECT_EQ(probe.lastY, 60.0f);
  EXPECT_EQ(probe.lastLeft, 1);
  EXPECT_FALSE(View(view)->dragging);
  View(view)->OnMouseUp(At(50, 60));

  // An unhandled press lets the view start its own drag.
  probe.answer = 0;
  View(view)->OnMouseDown(At(50, 60));
  EXPECT_TRUE(View(view)->dragging);
  probe.answer = 1;
  // A move the callback handles ends the drag the view had started.
  View(view)->OnMouseMove(At(70, 60));
  EXPECT_EQ(probe.moves, 1);
  EXPECT_FALSE(View(view)->dragging);  // a consumed move ends the drag

  // Unregistering both callbacks means the next press is not counted, so the press count stays at
  // 2.
  ui_image_on_mouse_down(view, nullptr, nullptr);
  ui_image_on_mouse_move(view, nullptr, nullptr);
  View(view)->OnMouseUp(At(70, 60));
  View(view)->OnMouseDown(At(50, 60));
  EXPECT_EQ(probe.downs, 2);
  View(view)->OnMouseUp(At(50, 60));
}

TEST(ImageApiHandles, OtherWidgetsAndStaleHandlesDoNothing) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t label = ui_label(L"not a view");
  const uint64_t stale = ui_image_view();
  ui_widget_destroy(stale);
  const std::vector<uint8_t> px = Pattern(4, 4, 16);
  Viewports seen;
  // A zero handle, a handle to a widget of another kind, and a handle whose widget was destroyed
  // are each put through every setter.
  for (uint64_t h : {uint64_t(0), label, stale}) {
    SCOPED_TRACE(h);
    ui_image_on_viewport_changed(h, OnViewport, &seen);
    ui_image_set_zoom(h, 2);
    ui_image_set_pan(h, 1, 1);
    ui_image_fit(h);
    ui_image_reset(h);
    ui_image_set_pixels(h, window.id(), px.data(), 4, 4, 0);
    ui_image_set_tiled(h, window.id(), 100, 100, 0);
    ui_image_set_tile(h, window.id(), 0, 0, px.data(), 4, 4, 0);
    ui_image_load_file(h, window.id(), L"C:\\nothing.png");
    ui_image_clear(h);
    // Getters on such handles return the neutral values: zoom 1 and 0 for everything else.
    EXPECT_EQ(ui_image_get_zoom(h), 1.0f);
    EXPECT_EQ(ui_image_width(h), 0);
    EXPECT_EQ(ui_image_height(h), 0);
    EXPECT_EQ(ui_image_raw_width(h), 0);
    EXPECT_EQ(ui_image_get_rotation(h), 0);
    EXPECT_EQ(ui_image_is_tiled(h), 0);
    EXPECT_EQ(ui_image_get_loading(h), 0);
    EXPECT_EQ(ui_image_get_antialias(h), 0);
    float x = 9, y = 9;
    // get_pan leaves both outputs untouched rather than writing zeros.
    ui_image_get_pan(h, &x, &y);
    EXPECT_EQ(x, 9.0f);
    EXPECT_EQ(y, 9.0f);
  }
  // Registration on these handles never took effect, so no calls were recorded.
  EXPECT_TRUE(seen.zoom.empty());
  // None of the image calls touched the label, so its rect stays unset.
  EXPECT_EQ(Raw(label)->rect.right, 0.0f);
}

TEST(ImageApiContent, LoadFileLeavesTiledModeAndUndecodableFilesLeaveItEmpty) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  testsupport::TempDir dir;
  // Garbage bytes under a .png name, so the decoder gets the file and fails on it.
  const std::wstring bad = dir.Write(L"image_api_not_an_image.png", {'g', 'a', 'r', 'b', 'a', 'g', 'e'});
  ASSERT_FALSE(bad.empty());

  ui_image_set_tiled(view, window.id(), 1000, 1000, 256);
  // A null path changes nothing, so the view stays tiled.
  ui_image_load_file(view, window.id(), nullptr);  // null path: nothing
  EXPECT_EQ(ui_image_is_tiled(view), 1);
  // Loading a file leaves tiled mode even when decoding fails, and the view ends up empty.
  ui_image_load_file(view, window.id(), bad.c_str());
  EXPECT_EQ(ui_image_is_tiled(view), 0);
  EXPECT_EQ(ui_image_width(view), 0);
}

// Files cut short or with bytes flipped, which send the codecs to read far past their end, leave
// the view as any file it cannot read does, between loads of the files they were made from.
TEST(ImageApiContent, CutAndFlippedFilesLeaveTheViewEmpty) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  testsupport::TempDir dir;
  for (const testsupport::DamagedFile& f : testsupport::CutAndFlippedFiles()) {
    const std::wstring intact = dir.Write(L"intact_" + f.name, f.intact);
    // Each damaged file is loaded under its own name and again with .gif appended.
    for (const std::wstring& name : {f.name, f.name + L".gif"}) {
      SCOPED_TRACE(testing::PrintToString(name));
      // The intact file is reloaded first, so the view holds a 320-pixel image and a Refused case
      // really shows the damaged load emptying it.
      ui_image_load_file(view, window.id(), intact.c_str());
      ASSERT_EQ(ui_image_width(view), 320);
      ui_image_load_file(view, window.id(), dir.Write(name, f.bytes).c_str());
      if (f.outcome == testsupport::DamagedOutcome::Refused) {
        EXPECT_EQ(ui_image_width(view), 0);
        EXPECT_EQ(ui_image_height(view), 0);
      } else if (f.outcome == testsupport::DamagedOutcome::FirstPage) {
        EXPECT_EQ(ui_image_width(view), 320);
        EXPECT_EQ(ui_image_height(view), 200);
      }
    }
  }
}

namespace {

// Packed BGRA rows of width * 4 bytes, so 0 can be passed as the stride. The arguments come in
// blue, green, red order.
std::vector<uint8_t> Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(size_t(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = 255;
  }
  return px;
}

}  // namespace

TEST(ImageApiTiles, TilesFedThroughHandlesAreDrawnInTheirCells) {
  TestWindow window(true, 400, 300);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view();
  // Setting the view as the window's root makes it take the 400 x 300 client area, which the pixel
  // positions below assume.
  window.impl()->SetRoot(ui::GetContext()->handles.Lookup(view));
  // With the checkerboard off, nothing is drawn between the tiles and the cells show only tile or
  // preview colours.
  ui_image_set_checkerboard(view, 0);
  // A 300 x 100 image of three 100-pixel cells, centred at zoom 1: a red tile, a blue tile, and an
  // evicted one whose cell shows the green preview stretched under the tiles.
  ui_image_set_tiled(view, window.id(), 300, 100, 100);
  const std::vector<uint8_t> red = Solid(100, 100, 0, 0, 255), blue = Solid(100, 100, 255, 0, 0);
  const std::vector<uint8_t> green = Solid(30, 10, 0, 255, 0);
  // The 30 x 10 preview is stretched across the whole 300 x 100 image, under the tiles.
  ui_image_set_tile_preview(view, window.id(), green.data(), 30, 10, 0);
  ui_image_set_tile(view, window.id(), 0, 0, red.data(), 100, 100, 0);
  ui_image_set_tile(view, window.id(), 1, 0, blue.data(), 100, 100, 0);
  ui_image_set_tile(view, window.id(), 2, 0, red.data(), 100, 100, 0);
  // With tile (2,0) evicted, its cell shows only the stretched preview.
  ui_image_evict_tile(view, 2, 0);
  window.impl()->ShowImmediate();

  apitest::Frame frame;
  ASSERT_TRUE(apitest::Screenshot(window, L"image_api_tiles.png", frame));
  ASSERT_EQ(frame.width, 400u);
  ASSERT_EQ(frame.height, 300u);
  auto at = [&](int x, int y) {
    // Only the first three channels are compared; red reads as {0, 0, 255}, matching the blue,
    // green, red order in Solid.
    const std::array<int, 4> p = frame.At(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The image box spans x 50..350, y 100..200.
  EXPECT_EQ(at(100, 150), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(200, 150), (std::array<int, 3>{255, 0, 0}));
  // Stretching a tiny preview blends its colours, so green is checked with margins rather than
  // exact values.
  const std::array<int, 3> preview = at(300, 150);
  EXPECT_LT(preview[0], 30);
  EXPECT_GT(preview[1], 200);
  EXPECT_LT(preview[2], 30);
  // Row 40 is above the image box, where neither tile colour may appear.
  const std::array<int, 3> outside = at(200, 40);
  EXPECT_NE(outside, (std::array<int, 3>{0, 0, 255}));
  EXPECT_NE(outside, (std::array<int, 3>{255, 0, 0}));
}
