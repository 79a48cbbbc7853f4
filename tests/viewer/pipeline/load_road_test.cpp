// The load road on real files in a real window: each turn owned once (JPEG by the view, TIFF by
// the decoder) on the synchronous and the background road, a long synchronous decode shown
// whole, the GIF road's success and failure, and a failed decode, each failure showing the
// "open_failed" hint and recording a failed load, a large PSD's conversion that cannot start
// among them. Images no bitmap can hold: large_image_road_test.
#include <vips/vips8>

#include "shared/win/thread.h"
#include "tests/support/gif_writer.h"
#include "tests/support/psd_writer.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/psd_road.h"
#include "viewer/pipeline/psd_tile_cache.h"

namespace {

using pipetest::PipelineWindow;
using pipetest::PumpUntil;

constexpr size_t kBackgroundSize = 10485760;  // files this long go to the worker

std::vector<uint8_t> jpeg_turned(int w, int h, uint16_t orientation) {
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(w, h), w, h);
  return testsupport::InsertAfterSoi(jpeg, testsupport::MakeExifApp1("Cam", "One", orientation));
}

// Bytes after the end of the image: the decoders stop before them, the road sees a large file.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes) {
  bytes.resize(std::max(bytes.size(), kBackgroundSize), 0);
  return bytes;
}

std::vector<uint8_t> tiff_turned(int w, int h, int orientation) {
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
  img.set("orientation", orientation);
  size_t size = 0;
  void* buffer = nullptr;
  img.write_to_buffer(".tif", &buffer, &size);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return out;
}

class LoadRoadTest : public PipelineWindow {
 protected:
  // Opens the file and waits for its load to end on whatever road it takes.
  void Open(const std::wstring& path) {
    open_path(path.c_str());
    ASSERT_TRUE(PumpUntil([] { return std::strcmp(decode_path_record().method, "bg-pending") != 0; }, 60000));
  }
  const DecodePathRecord& Record() { return decode_path_record(); }
};

TEST_F(LoadRoadTest, EachTurnIsAppliedOnceOnEveryRoad) {
  const struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    const char* method;
    int rotation;   // the view's turn
    int rawWidth;   // the bitmap's own width
  } cases[] = {
      {L"turned6.jpg", jpeg_turned(60, 40, 6), "sync", 90, 60},
      {L"turned3.jpg", jpeg_turned(60, 40, 3), "sync", 180, 60},
      {L"upright.jpg", jpeg_turned(60, 40, 1), "sync", 0, 60},
      {L"turned8_big.jpg", padded(jpeg_turned(60, 40, 8)), "vips:jpegload", 270, 60},
      // The decoder turns TIFF pixels upright: the view must not turn them again.
      {L"turned6.tif", tiff_turned(60, 40, 6), "sync", 0, 40},
      {L"turned6_big.tif", padded(tiff_turned(60, 40, 6)), "vips:tiffload", 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    Open(dir.Write(c.name, c.bytes));
    EXPECT_STREQ(Record().method, c.method);
    EXPECT_TRUE(Record().ok);
    EXPECT_EQ(ui_image_get_rotation(view), c.rotation);
    EXPECT_EQ(ui_image_raw_width(view), c.rawWidth);
    EXPECT_FALSE(HintShown());
  }
  KeepScreenshot(L"turned_tiff_bg.png");
  Open(dir.Path() + L"\\turned6.jpg");
  testsupport::PumpFor(30);
  KeepScreenshot(L"turned_jpeg_sync.png");
}

TEST_F(LoadRoadTest, SynchronousRoadShowsALongDecodeWhole) {
  // The decoder marks decodes longer than 2048 pixels as previews; this road shows them as they are.
  const auto png = testsupport::EncodePngWic(testsupport::GradientBgra(3000, 100), 3000, 100);
  Open(dir.Write(L"wide.png", png));
  EXPECT_STREQ(Record().method, "sync");
  EXPECT_TRUE(Record().ok);
  EXPECT_FALSE(Record().tiled);
  EXPECT_EQ(ui_image_raw_width(view), 3000);
  EXPECT_EQ(Record().width, 3000);
}

TEST_F(LoadRoadTest, GifRoadRecordsWhatTheViewCouldLoad) {
  testsupport::GifImage gif;
  gif.screenWidth = 20;
  gif.screenHeight = 10;
  gif.palette = {{255, 0, 0}, {0, 0, 255}};
  gif.frames = {testsupport::SolidGifFrame(0, 0, 20, 10, 0), testsupport::SolidGifFrame(0, 0, 20, 10, 1)};
  gif.frames[0].delayCs = gif.frames[1].delayCs = 10;
  Open(dir.Write(L"moving.GIF", testsupport::WriteGif(gif)));
  EXPECT_STREQ(Record().method, "gif");
  EXPECT_TRUE(Record().ok);
  EXPECT_EQ(ui_image_width(view), 20);
  EXPECT_FALSE(HintShown());

  const std::vector<uint8_t> broken = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
  Open(dir.Write(L"broken.gif", broken));
  EXPECT_STREQ(Record().method, "gif");
  EXPECT_FALSE(Record().ok);
  EXPECT_EQ(ui_image_width(view), 0);
  EXPECT_TRUE(HintShown());
  KeepScreenshot(L"broken_gif.png");
}

TEST_F(LoadRoadTest, FailedBackgroundDecodeShowsTheHint) {
  Open(dir.Write(L"good.jpg", jpeg_turned(30, 20, 1)));
  ASSERT_EQ(ui_image_raw_width(view), 30);
  Open(dir.Write(L"junk.jpg", padded({1, 2, 3, 4})));
  EXPECT_FALSE(Record().ok);
  EXPECT_EQ(ui_image_width(view), 0);  // the earlier image is not left standing for this file
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(ui_image_get_loading(view), 0);
}

TEST_F(LoadRoadTest, ALargePsdWhoseConversionCannotStartEndsAsAFailedLoad) {
  install_main_wnd_proc(g_main.hwnd);  // the loading state starts and ends with messages to the window
  psd_set_cache_dir(dir.Path() + L"\\");
  Open(dir.Write(L"good.jpg", jpeg_turned(30, 20, 1)));
  testsupport::PsdDoc doc;
  doc.width = 16400;
  doc.height = 4;
  doc.psb = true;
  doc.samples.assign(size_t(doc.width) * doc.height * 3, 90);
  const std::wstring psb = dir.Write(L"wide.psb", testsupport::WritePsd(doc));
  ASSERT_TRUE(is_large_psd(psb.c_str()));

  win::set_thread_starts_refused(true);
  open_path(psb.c_str());
  win::set_thread_starts_refused(false);
  // Nothing is left waiting for a picture that cannot come: zoom commands are not held.
  EXPECT_EQ(psd_first_frame_pending(), 0u);
  EXPECT_EQ(psd_current_generation(), 0u);
  EXPECT_STREQ(Record().method, "psd-tiff-new");
  EXPECT_FALSE(Record().ok);
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(ui_image_width(view), 0);
  // The load's start and end were posted; once the window has handled both, it shows no loading.
  ASSERT_TRUE(PumpUntil(
      [] {
        MSG m;
        return !PeekMessageW(&m, g_main.hwnd, WM_LOAD_START, WM_LOAD_END, PM_NOREMOVE);
      },
      60000));
  EXPECT_EQ(loading_overlay_generation(), 0u);
  EXPECT_FALSE(loading_overlay_shown());
  EXPECT_EQ(ui_image_get_loading(view), 0);
  psd_set_cache_dir(L"");
}

TEST_F(LoadRoadTest, EmptyListLeavesEverythingAlone) {
  Open(dir.Write(L"a.jpg", jpeg_turned(30, 20, 6)));
  const uint32_t start = Record().startTick;
  g_file_list.clear();
  load_current();
  EXPECT_EQ(Record().startTick, start);
  EXPECT_EQ(ui_image_raw_width(view), 30);
}

}  // namespace
