// The caches through the real load road in a real window: a slow file shown twice is decoded once
// and then mapped from the on-disk cache with identical pixels, a JPEG's EXIF turn is applied once
// on either road, a camera RAW file shows its preview and then its full image (which the next
// opening takes from the cache), and a large PSD is converted, shown tiled by the large-image
// controller and found converted when opened again.
#include <atomic>

#include "tests/support/psd_writer.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/app/decode_path.h"
#include "viewer/app/main_wnd_proc.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/psd_road.h"
#include "viewer/pipeline/psd_tile_cache.h"
#include "viewer/pipeline/raw_upgrade.h"

namespace {

using pipetest::PipelineWindow;
using pipetest::PumpUntil;

// The real decoder, counted.
std::atomic<int> g_decodes{0};
int counting_decode(const wchar_t* path, DecodeResult* r, const int* cancel) {
  ++g_decodes;
  return tv_decode_file(path, r, cancel);
}

std::vector<uint8_t> noise_bgra(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  uint32_t x = 12345;
  for (size_t i = 0; i < px.size(); i += 4) {
    x = x * 1664525u + 1013904223u;
    px[i] = uint8_t(x >> 24);
    px[i + 1] = uint8_t(x >> 16);
    px[i + 2] = uint8_t(x >> 8);
    px[i + 3] = 255;
  }
  return px;
}

// A JPEG with an EXIF turn, padded past `size` bytes: the decoders stop at its end, while the
// road and the cache see a large file.
std::vector<uint8_t> turned_jpeg(uint16_t orientation, size_t size) {
  auto bytes = testsupport::InsertAfterSoi(testsupport::EncodeJpegWic(testsupport::GradientBgra(60, 40), 60, 40),
                                           testsupport::MakeExifApp1("Cam", "One", orientation));
  bytes.resize(std::max(bytes.size(), size), 0);
  return bytes;
}

class CacheRoadTest : public PipelineWindow {
 protected:
  void SetUp() override {
    PipelineWindow::SetUp();
    const std::wstring folder = dir.Path() + L"\\cache";
    CreateDirectoryW(folder.c_str(), nullptr);
    image_cache().setFolder(folder);
    image_cache().scan();
    g_decodes = 0;
    set_decode_file_function(&counting_decode);
  }
  void TearDown() override {
    image_cache().waitForWrites(10000);
    cancel_loads_for_exit();
    PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 20000);
    PipelineWindow::TearDown();
  }

  // Opens the file and waits for its load to end on whatever road it takes; a PSD conversion's
  // message is handed to its handler as the main window procedure does.
  void Open(const std::wstring& path) {
    open_path(path.c_str());
    const auto end = GetTickCount() + 20000;
    while (std::strcmp(decode_path_record().method, "bg-pending") == 0 || decode_path_record().method[0] == 0) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PSD_CONVERTED) on_psd_converted(uint32_t(msg.wParam));
        DispatchMessageW(&msg);
      }
      ASSERT_LT(GetTickCount(), end) << "the load never ended";
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
  }

  std::vector<uint8_t> ShownPixels() {
    void* px = nullptr;
    int w = 0, h = 0;
    if (!ui_image_get_pixels(view, window, &px, &w, &h)) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(px), static_cast<uint8_t*>(px) + size_t(w) * h * 4);
    ui_image_free_pixels(px);
    return out;
  }
};

TEST_F(CacheRoadTest, ShownTwiceIsDecodedOnceThenMappedFromTheCache) {
  const struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    const char* firstMethod;
    int rotation;  // the view's turn, on both roads
    int rawWidth;  // the bitmap's own width
  } cases[] = {
      // Above 5 MiB: worth caching; below 10 MiB: decoded on the UI thread.
      {L"noise.png", testsupport::EncodePngWic(noise_bgra(1500, 1300), 1500, 1300), "sync", 0, 1500},
      // JPEG pixels are cached as stored; the view turns them by the file's EXIF orientation.
      {L"turned6.jpg", turned_jpeg(6, 6 * 1048576), "sync", 90, 60},
      {L"turned8_big.jpg", turned_jpeg(8, 10485760), "vips:jpegload", 270, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    ASSERT_GT(c.bytes.size(), 5u * 1048576);
    const std::wstring path = dir.Write(c.name, c.bytes);
    g_decodes = 0;
    Open(path);
    EXPECT_STREQ(decode_path_record().method, c.firstMethod);
    EXPECT_FALSE(decode_path_record().cacheHit);
    EXPECT_EQ(ui_image_get_rotation(view), c.rotation);
    EXPECT_EQ(ui_image_raw_width(view), c.rawWidth);
    const std::vector<uint8_t> decoded = ShownPixels();
    ASSERT_FALSE(decoded.empty());
    ASSERT_TRUE(image_cache().waitForWrites(10000));
    ASSERT_TRUE(image_cache().query(path.c_str()).found);

    Open(path);
    EXPECT_STREQ(decode_path_record().method, "cache");
    EXPECT_TRUE(decode_path_record().cacheHit);
    EXPECT_TRUE(decode_path_record().ok);
    EXPECT_EQ(g_decodes.load(), 1);
    EXPECT_EQ(ui_image_get_rotation(view), c.rotation);
    EXPECT_EQ(ui_image_raw_width(view), c.rawWidth);
    EXPECT_TRUE(ShownPixels() == decoded);
    EXPECT_FALSE(HintShown());
  }
  KeepScreenshot(L"cache_turned8.png");
}

TEST_F(CacheRoadTest, RawShowsItsPreviewThenTheFullImageWhichTheNextOpeningMaps) {
  const std::wstring path = dir.Write(L"camera.dng", testsupport::MakeDng(256, 192, 64, 48));
  Open(path);
  EXPECT_STREQ(decode_path_record().method, "raw");
  EXPECT_EQ(ui_image_raw_width(view), 64);
  ASSERT_TRUE(PumpUntil([this] { return ui_image_raw_width(view) == 256; }, 20000));
  EXPECT_EQ(ui_image_get_rotation(view), 0);
  ASSERT_TRUE(image_cache().waitForWrites(10000));

  Open(path);
  EXPECT_STREQ(decode_path_record().method, "cache");
  EXPECT_EQ(ui_image_raw_width(view), 256);
  EXPECT_EQ(ui_image_raw_height(view), 192);
  EXPECT_EQ(g_decodes.load(), 1);
  testsupport::PumpFor(250);  // no upgrade runs for a file shown from the cache
  EXPECT_EQ(raw_enhance_threads_alive(), 0);
  EXPECT_EQ(ui_image_raw_width(view), 256);
}

TEST_F(CacheRoadTest, LargePsdIsConvertedThenShownTiledAndLaterFoundConverted) {
  psd_set_cache_dir(dir.Path() + L"\\");
  testsupport::PsdDoc doc;
  doc.width = 16385;
  doc.height = 2;
  doc.rle = true;
  doc.samples.assign(size_t(doc.width) * doc.height * 3, 90);
  const std::wstring small = dir.Write(L"small.jpg", turned_jpeg(1, 0));
  const std::wstring psd = dir.Write(L"wide.psd", testsupport::WritePsd(doc));
  Open(small);
  ASSERT_EQ(ui_image_raw_width(view), 60);
  Open(psd);
  EXPECT_STREQ(decode_path_record().method, "psd-tiff-new");
  EXPECT_TRUE(decode_path_record().ok);
  EXPECT_TRUE(decode_path_record().tiled);
  EXPECT_FALSE(HintShown());
  ASSERT_TRUE(g_large_image->isActive());
  EXPECT_EQ(g_large_image->imageWidth(), 16385);
  EXPECT_EQ(g_large_image->imageHeight(), 2);
  EXPECT_GE(ui_image_width(view), 1);

  Open(small);
  EXPECT_FALSE(g_large_image->isActive());
  Open(psd);
  EXPECT_STREQ(decode_path_record().method, "psd-tiff-cache");
  EXPECT_TRUE(decode_path_record().ok);
  EXPECT_EQ(g_large_image->imageWidth(), 16385);
  psd_set_cache_dir(L"");
}

}  // namespace
