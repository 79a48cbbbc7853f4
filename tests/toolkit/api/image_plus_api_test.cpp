// The flat families of the image view over image sources and of the GDI image view, through
// bexa-ui.dll: loads with their callbacks, pixels, tiles, the source kinds, zoom, pan, rotation,
// crop and animation read back, and handles of the wrong kind doing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/gif_writer.h"
#include "tests/toolkit/api/api_test_window.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/window/image_view_gdi.h"
#include "toolkit/window/image_view_plus.h"

using apitest::Raw;
using apitest::TestWindow;

namespace {

// Builds a width×height buffer of four bytes per pixel, each pixel holding 200, 100, 50 and then
// the given alpha (255 unless passed); the size_t cast keeps width*height*4 out of int arithmetic,
// e.g. 800×200 gives 640000 bytes.
std::vector<uint8_t> Solid(int width, int height, uint8_t alpha = 255) {
  std::vector<uint8_t> px(size_t(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 200;
    px[i + 1] = 100;
    px[i + 2] = 50;
    px[i + 3] = alpha;
  }
  return px;
}

// Collects what the callbacks report, in order, so a test can compare a whole sequence of load
// outcomes or zoom values at once.
struct Events {
  std::vector<std::string> log;
  std::vector<std::wstring> failedPaths;
  std::vector<float> zooms;
};

void OnLoaded(uint64_t, void* user) { static_cast<Events*>(user)->log.push_back("loaded"); }
// Logs the failure and keeps its own copy of the path, so the test compares text rather than the
// pointer the view passed in.
void OnFailed(uint64_t, const wchar_t* path, void* user) {
  auto* e = static_cast<Events*>(user);
  e->log.push_back("failed");
  e->failedPaths.push_back(path);
}
// Keeps only the zoom; the two pan values are ignored because the tests check which zooms were
// reported.
void OnViewport(uint64_t, float zoom, float, float, void* user) { static_cast<Events*>(user)->zooms.push_back(zoom); }

// dynamic_cast yields null for any handle whose widget is not an ImageViewPlusWidget, which is how
// the tests tell a view of this kind from others.
ui::ImageViewPlusWidget* Plus(uint64_t h) { return dynamic_cast<ui::ImageViewPlusWidget*>(Raw(h)); }

}  // namespace

TEST(ImagePlusApi, LoadReportsThroughItsCallbacksAndAFailureKeepsTheSource) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  testsupport::TempDir dir;
  const std::wstring png = dir.Write(L"a.png", testsupport::EncodePngWic(Solid(30, 20), 30, 20));
  const std::wstring broken = dir.Write(L"b.png", {1, 2, 3, 4});
  const uint64_t view = ui_image_view_plus();
  ASSERT_NE(Plus(view), nullptr);
  EXPECT_TRUE(Raw(view)->expand);
  // With nothing loaded yet, the source type reads as an empty string.
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "");
  Events events;
  ui_image_view_plus_on_loaded(view, OnLoaded, &events);
  ui_image_view_plus_on_load_failed(view, OnFailed, &events);

  // The loaded callback has already run when load returns 1, so the log is checked straight after
  // the call with no message pumping.
  ASSERT_EQ(ui_image_view_plus_load(view, window.id(), png.c_str()), 1);
  EXPECT_EQ(events.log, (std::vector<std::string>{"loaded"}));
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "BitmapSource");
  EXPECT_EQ(ui_image_view_plus_is_vector(view), 0);
  EXPECT_EQ(ui_image_view_plus_width(view), 30);
  EXPECT_EQ(ui_image_view_plus_height(view), 20);

  // A four-byte file that is no PNG: load returns 0, the failed callback gets the exact path, and
  // the source loaded before stays in place.
  EXPECT_EQ(ui_image_view_plus_load(view, window.id(), broken.c_str()), 0);
  EXPECT_EQ(events.log, (std::vector<std::string>{"loaded", "failed"}));
  EXPECT_EQ(events.failedPaths, std::vector<std::wstring>{broken});
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "BitmapSource") << "the previous source stays";

  // Invalid handles or a null path: 0 without callbacks.
  EXPECT_EQ(ui_image_view_plus_load(view, window.id() + 100, png.c_str()), 0);
  EXPECT_EQ(ui_image_view_plus_load(view, window.id(), nullptr), 0);
  // ui_image_view makes a widget of the plain family, so a plus-family load on it is refused just
  // like an unknown window id.
  EXPECT_EQ(ui_image_view_plus_load(ui_image_view(), window.id(), png.c_str()), 0);
  EXPECT_EQ(events.log.size(), 2u);

  // A null callback is kept as one that calls nothing.
  ui_image_view_plus_on_loaded(view, nullptr, nullptr);
  ui_image_view_plus_on_load_failed(view, nullptr, nullptr);
  // Both callbacks were replaced by null ones, so a good and a bad load still return 1 and 0 but
  // add nothing to the log.
  EXPECT_EQ(ui_image_view_plus_load(view, window.id(), png.c_str()), 1);
  EXPECT_EQ(ui_image_view_plus_load(view, window.id(), broken.c_str()), 0);
  EXPECT_EQ(events.log.size(), 2u);
}

TEST(ImagePlusApi, SourcesOfEveryKindReplaceOneAnother) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  testsupport::TempDir dir;
  testsupport::GifImage gif;
  // A 4×4 GIF of two full-size frames filled with palette indices 1 and 2, each with delayCs 10,
  // so the file has two frames to animate.
  gif.screenWidth = gif.screenHeight = 4;
  gif.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  for (uint8_t index : {1, 2}) {
    testsupport::GifFrame f = testsupport::SolidGifFrame(0, 0, 4, 4, index);
    f.delayCs = 10;
    gif.frames.push_back(f);
  }
  const std::wstring gifPath = dir.Write(L"a.gif", testsupport::WriteGif(gif));
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"10\" viewBox=\"0 0 40 10\">"
      "<path d=\"M0 0h40v10H0z\"/></svg>";
  const std::wstring svgPath = dir.Write(L"a.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
  const uint64_t view = ui_image_view_plus();

  // A two-frame GIF gives an animated GifSource at frame 0 whose timer is already running after
  // load; stop clears the timer id to 0 and start sets a new one.
  ASSERT_EQ(ui_image_view_plus_load(view, window.id(), gifPath.c_str()), 1);
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "GifSource");
  EXPECT_EQ(ui_image_view_plus_is_animated(view), 1);
  EXPECT_EQ(ui_image_view_plus_frame_count(view), 2);
  EXPECT_EQ(ui_image_view_plus_current_frame(view), 0);
  EXPECT_NE(Plus(view)->animTimerId, 0u) << "an animated source starts playing";
  ui_image_view_plus_stop_animation(view);
  EXPECT_EQ(Plus(view)->animTimerId, 0u);
  ui_image_view_plus_start_animation(view);
  EXPECT_NE(Plus(view)->animTimerId, 0u);

  // Either SVG source kind is accepted; whichever loads reports a vector source with one frame and
  // no animation, and loading it stopped the GIF's timer.
  ASSERT_EQ(ui_image_view_plus_load(view, window.id(), svgPath.c_str()), 1);
  const std::string svgKind = ui_image_view_plus_source_type(view);
  EXPECT_TRUE(svgKind == "SvgSourceNative" || svgKind == "SvgSourceFallback") << svgKind;
  EXPECT_EQ(ui_image_view_plus_is_vector(view), 1);
  EXPECT_EQ(ui_image_view_plus_is_animated(view), 0);
  EXPECT_EQ(ui_image_view_plus_frame_count(view), 1);
  EXPECT_EQ(Plus(view)->animTimerId, 0u) << "the animation stopped with its source";

  const std::vector<uint8_t> px = Solid(6, 4);
  // Raw pixels replace any source with a BitmapSource of their size; a second call with null
  // pixels leaves that source and its 6-pixel width as they were.
  ui_image_view_plus_set_pixels(view, window.id(), px.data(), 6, 4, 0);
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "BitmapSource");
  EXPECT_EQ(ui_image_view_plus_raw_width(view), 6);
  ui_image_view_plus_set_pixels(view, window.id(), nullptr, 6, 4, 0);  // null pixels: nothing
  EXPECT_EQ(ui_image_view_plus_raw_width(view), 6);
  // Tiles go only into a tiled source.
  ui_image_view_plus_set_tile(view, 0, 0, px.data(), 6, 4, 0);
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "BitmapSource");

  // A tile size of 0 ends up as 512, as TileSize reads back, and width and height report the full
  // 3000×2000 before any tile has arrived.
  ui_image_view_plus_begin_tiled(view, window.id(), 3000, 2000, 0);
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "TiledSource");
  EXPECT_EQ(ui_image_view_plus_width(view), 3000);
  EXPECT_EQ(ui_image_view_plus_height(view), 2000);
  auto* tiled = dynamic_cast<ui::IImageSource::ITiledSource*>(Plus(view)->Source());
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(tiled->TileSize(), 512);
  // Tile (1,2) receives a 6×4 block, far smaller than a 512 tile; the test checks only that this
  // and clear_tiles complete.
  ui_image_view_plus_set_tile(view, 1, 2, px.data(), 6, 4, 0);
  ui_image_view_plus_clear_tiles(view);

  // clear drops the source: the type reads empty and both the rotated and the raw sizes read 0.
  ui_image_view_plus_clear(view);
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "");
  EXPECT_EQ(ui_image_view_plus_width(view), 0);
  EXPECT_EQ(ui_image_view_plus_raw_height(view), 0);
}

// Tiles arrive without a window: once the window that made the tiled source is gone, its renderer
// is gone too, and a late tile must be dropped rather than made on it.
TEST(ImagePlusApi, ATileAfterItsWindowIsGoneIsDropped) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  // A second window, non-layered and never activated, gets its render target prepared before the
  // tiled source is begun on it, so the first tile is made on that window's renderer.
  UiWindowDesc d{};
  d.width = 200;
  d.height = 100;
  d.noLayered = 1;
  d.noActivate = 1;
  const uint64_t other = ui_window_create(&d);
  ASSERT_NE(other, 0u);
  ui_window_prepare_rt(other);
  const uint64_t view = ui_image_view_plus();
  // 1024×1024 with 256-pixel tiles; tile (0,0) is set while the window lives and tile (1,0) only
  // after ui_window_destroy.
  ui_image_view_plus_begin_tiled(view, other, 1024, 1024, 256);
  const std::vector<uint8_t> px = Solid(256, 256);
  ui_image_view_plus_set_tile(view, 0, 0, px.data(), 256, 256, 0);
  ui_window_destroy(other);
  ui_image_view_plus_set_tile(view, 1, 0, px.data(), 256, 256, 0);
  // The late tile leaves the source a TiledSource; reaching this check means the call returned.
  EXPECT_STREQ(ui_image_view_plus_source_type(view), "TiledSource");
}

// The image is 100×50 throughout, which fixes the fit and rotation numbers below.
TEST(ImagePlusApi, ZoomPanRotationAndTheViewportCallback) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view_plus();
  const std::vector<uint8_t> px = Solid(100, 50);
  ui_image_view_plus_set_pixels(view, window.id(), px.data(), 100, 50, 0);
  Events events;
  ui_image_view_plus_on_viewport_changed(view, OnViewport, &events);

  // 100 is above the default upper zoom bound, so it is stored as 64 and reported once through the
  // viewport callback with that clamped value.
  ui_image_view_plus_set_zoom(view, 100);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 64);
  EXPECT_EQ(events.zooms, std::vector<float>{64});
  ui_image_view_plus_set_pan(view, 7, -3);  // stored, not reported
  float x = 0, y = 0;
  ui_image_view_plus_get_pan(view, &x, &y);
  EXPECT_FLOAT_EQ(x, 7);
  EXPECT_FLOAT_EQ(y, -3);
  ui_image_view_plus_get_pan(view, nullptr, nullptr);
  EXPECT_EQ(events.zooms.size(), 1u);
  // reset puts zoom back to 1 and, unlike set_pan, reports it, giving the second callback.
  ui_image_view_plus_reset(view);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 1);
  EXPECT_EQ(events.zooms.size(), 2u);

  // A fit needs a size: the view was never laid out.
  ui_image_view_plus_set_zoom(view, 3);
  ui_image_view_plus_fit(view);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 3);
  // A 400×400 rect would let the 100×50 image grow fourfold, but fit stops at 1.
  Raw(view)->rect = D2D1::RectF(0, 0, 400, 400);
  ui_image_view_plus_fit(view);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 1) << "a fit never enlarges";
  // In a 50×400 rect the width ratio 50/100 = 0.5 is smaller than the height ratio 400/50 = 8, so
  // fit takes 0.5.
  Raw(view)->rect = D2D1::RectF(0, 0, 50, 400);
  ui_image_view_plus_fit(view);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 0.5f);

  // After the range is narrowed to 0.5..2, a zoom of 0.1 is raised to the new lower bound.
  ui_image_view_plus_set_zoom_range(view, 0.5f, 2);
  ui_image_view_plus_set_zoom(view, 0.1f);
  EXPECT_FLOAT_EQ(ui_image_view_plus_get_zoom(view), 0.5f);

  // -90 reads back as 270; width and height then give the rotated 50×100, while raw width keeps
  // the source's 100.
  ui_image_view_plus_set_rotation(view, -90);
  EXPECT_EQ(ui_image_view_plus_get_rotation(view), 270);
  EXPECT_EQ(ui_image_view_plus_width(view), 50);
  EXPECT_EQ(ui_image_view_plus_height(view), 100);
  EXPECT_EQ(ui_image_view_plus_raw_width(view), 100);

  ui_image_view_plus_set_antialias(view, 1);
  EXPECT_EQ(ui_image_view_plus_get_antialias(view), 1);
  ui_image_view_plus_set_checkerboard(view, 0);
  // There is no checkerboard getter in this family, so the field is read directly.
  EXPECT_FALSE(Plus(view)->checkerboard);
  ui_image_view_plus_set_free_pan(view, 1);
  EXPECT_EQ(ui_image_view_plus_get_free_pan(view), 1);
  ui_image_view_plus_set_free_pan(view, 0);
  EXPECT_EQ(ui_image_view_plus_get_free_pan(view), 0);

  ui_image_view_plus_set_loading(view, 1);
  EXPECT_EQ(ui_image_view_plus_get_loading(view), 1);
  // Turning loading on while it is already on puts spinnerAngle back to 0, seen by planting 120
  // first.
  Plus(view)->spinnerAngle = 120;
  ui_image_view_plus_set_loading(view, 1);  // on again: the spinner starts over
  EXPECT_EQ(Plus(view)->spinnerAngle, 0);
  ui_image_view_plus_set_loading(view, 0);
  EXPECT_EQ(ui_image_view_plus_get_loading(view), 0);
}

// The crop rectangle is in the pixels of the 100×50 image and starts as the whole image once crop
// mode is on.
TEST(ImagePlusApi, CropRectangleInImagePixels) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view_plus();
  const std::vector<uint8_t> px = Solid(100, 50);
  ui_image_view_plus_set_pixels(view, window.id(), px.data(), 100, 50, 0);
  EXPECT_EQ(ui_image_view_plus_is_crop_mode(view), 0);
  ui_image_view_plus_set_crop_mode(view, 1);
  EXPECT_EQ(ui_image_view_plus_is_crop_mode(view), 1);
  float x = -1, y = -1, w = -1, h = -1;
  ui_image_view_plus_get_crop_rect(view, &x, &y, &w, &h);
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{0, 0, 100, 50}));
  ui_image_view_plus_set_crop_rect(view, 10, 5, 200, 20);  // trimmed to the image
  ui_image_view_plus_get_crop_rect(view, &x, &y, &w, &h);
  // A width of 200 from x 10 is cut to 100 − 10 = 90; y 5 plus height 20 stays within 50 and is
  // kept.
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{10, 5, 90, 20}));
  // Null out-pointers are accepted and nothing is written.
  ui_image_view_plus_get_crop_rect(view, nullptr, nullptr, nullptr, nullptr);
  ui_image_view_plus_set_crop_aspect(view, 2);
  EXPECT_FLOAT_EQ(Plus(view)->cropAspect, 2);
  // reset_crop sets the rectangle back to the whole image.
  ui_image_view_plus_reset_crop(view);
  ui_image_view_plus_get_crop_rect(view, &x, &y, &w, &h);
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{0, 0, 100, 50}));
  ui_image_view_plus_on_crop_changed(view, nullptr, nullptr);
  // A null crop callback is stored as a non-empty callable, so calling it directly is allowed.
  ASSERT_TRUE(Plus(view)->onCropChanged);
  Plus(view)->onCropChanged(1, 2, 3, 4);  // calls nothing
  ui_image_view_plus_set_crop_mode(view, 0);
  EXPECT_EQ(ui_image_view_plus_is_crop_mode(view), 0);
}

TEST(ImagePlusApi, OtherHandlesDoNothingAndQueriesGiveNeutralValues) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const std::vector<uint8_t> px = Solid(4, 4);
  // Handle 0, an id no widget here has, a label, a plain image view and a GDI view: every setter
  // is ignored, x keeps its 5 because neither getter writes to it, and each query gives its
  // neutral value, zoom 1 and all else 0 or empty.
  for (const uint64_t h : {uint64_t(0), uint64_t(999999), ui_label(L"x"), ui_image_view(), ui_image_view_gdi()}) {
    SCOPED_TRACE(h);
    ui_image_view_plus_set_pixels(h, window.id(), px.data(), 4, 4, 0);
    ui_image_view_plus_begin_tiled(h, window.id(), 10, 10, 0);
    ui_image_view_plus_set_tile(h, 0, 0, px.data(), 4, 4, 0);
    ui_image_view_plus_set_zoom(h, 3);
    ui_image_view_plus_set_rotation(h, 90);
    ui_image_view_plus_set_crop_mode(h, 1);
    ui_image_view_plus_clear(h);
    ui_image_view_plus_on_loaded(h, OnLoaded, nullptr);
    float x = 5;
    ui_image_view_plus_get_pan(h, &x, nullptr);
    ui_image_view_plus_get_crop_rect(h, &x, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(ui_image_view_plus_get_zoom(h), 1);
    EXPECT_EQ(ui_image_view_plus_get_rotation(h), 0);
    EXPECT_EQ(ui_image_view_plus_width(h), 0);
    EXPECT_EQ(ui_image_view_plus_raw_height(h), 0);
    EXPECT_EQ(ui_image_view_plus_is_animated(h), 0);
    EXPECT_EQ(ui_image_view_plus_frame_count(h), 0);
    EXPECT_EQ(ui_image_view_plus_is_vector(h), 0);
    EXPECT_EQ(ui_image_view_plus_is_crop_mode(h), 0);
    EXPECT_EQ(ui_image_view_plus_get_loading(h), 0);
    EXPECT_STREQ(ui_image_view_plus_source_type(h), "");
    EXPECT_EQ(ui_image_gdi_get_zoom(h), 1);
    EXPECT_EQ(ui_image_gdi_width(h), 0);
  }
  // The plus view as a handle of the other families.
  const uint64_t plus = ui_image_view_plus();
  // The plus view belongs to neither the plain nor the GDI family, so their set_pixels ignore it
  // and all three width queries read 0.
  ui_image_set_pixels(plus, window.id(), px.data(), 4, 4, 0);
  ui_image_gdi_set_pixels(plus, px.data(), 4, 4, 0);
  EXPECT_EQ(ui_image_width(plus), 0);
  EXPECT_EQ(ui_image_gdi_width(plus), 0);
  EXPECT_EQ(ui_image_view_plus_width(plus), 0);
}

TEST(ImageGdiApi, PixelsZoomFitAndClearThroughTheFlatFamily) {
  TestWindow window(true);
  ASSERT_NE(window.id(), 0u);
  const uint64_t view = ui_image_view_gdi();
  auto* v = dynamic_cast<ui::ImageViewGDIWidget*>(Raw(view));
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->expand);
  // The view is parented to the window before it becomes root and is shown; its child HWND is made
  // during that first immediate draw and is owned by the test window's HWND.
  ui_image_gdi_set_parent(view, window.id());
  ui_window_set_root(window.id(), view);
  ui_window_show_immediate(window.id());
  EXPECT_NE(v->ChildHwnd(), nullptr) << "the view's window is made at its first draw";
  EXPECT_EQ(GetWindow(v->ChildHwnd(), GW_OWNER), ui_window_hwnd(window.id()));

  const std::vector<uint8_t> px = Solid(800, 200);
  // Width and height report the buffer's 800×200.
  ui_image_gdi_set_pixels(view, px.data(), 800, 200, 0);
  EXPECT_EQ(ui_image_gdi_width(view), 800);
  EXPECT_EQ(ui_image_gdi_height(view), 200);
  // As in the plus view, a zoom of 100 is clamped to 64.
  ui_image_gdi_set_zoom(view, 100);
  EXPECT_FLOAT_EQ(ui_image_gdi_get_zoom(view), 64);
  ui_image_gdi_fit(view);  // 400 DIPs wide: half size
  EXPECT_FLOAT_EQ(ui_image_gdi_get_zoom(view), 0.5f);
  ui_image_gdi_set_pixels(view, nullptr, 8, 8, 0);  // cleared, nothing new
  EXPECT_EQ(ui_image_gdi_width(view), 0);
  ui_image_gdi_set_pixels(view, px.data(), 800, 200, 0);
  // clear empties the image, puts zoom back to 1 and hides the child window.
  ui_image_gdi_clear(view);
  EXPECT_EQ(ui_image_gdi_width(view), 0);
  EXPECT_FLOAT_EQ(ui_image_gdi_get_zoom(view), 1);
  EXPECT_FALSE(IsWindowVisible(v->ChildHwnd()));
  ui_image_gdi_set_file(view, nullptr);  // nothing
  // A null file starts no load.
  EXPECT_FALSE(v->IsLoading());
}
