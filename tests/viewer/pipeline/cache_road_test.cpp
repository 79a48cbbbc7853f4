// The caches through the real load road in a real window: a slow file shown twice is decoded once
// and then mapped from the on-disk cache with identical pixels, a JPEG's EXIF turn is applied once
// on either road, a camera RAW file shows its preview and then its full image (which the next
// opening takes from the cache), and a large PSD is converted, shown tiled by the large-image
// controller and found converted when opened again; a PSB panorama opens whole at its fit on both
// of those roads. Small AVIF and WebP files take their own synchronous roads (only the AVIF is
// cached); a cached preview entry is shown through the controller at the zoom that fits the whole
// image; an entry above 100 MiB is copied by the worker.
#include <algorithm>
#include <atomic>

#include <vips/vips8>

#include "tests/support/psd_writer.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/view_actions.h"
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

// Top-down BGRA: the left half red, the right half blue, so a picture shown mirrored, with its
// channels swapped or not at all is told apart.
std::vector<uint8_t> red_blue_bgra(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const bool left = x < w / 2;
      p[0] = left ? 20 : 230;
      p[1] = 20;
      p[2] = left ? 230 : 20;
      p[3] = 255;
    }
  }
  return px;
}

// The same picture encoded by libvips in the format of the suffix (".avif" with AV1, ".webp").
std::vector<uint8_t> encode_red_blue(int w, int h, const char* suffix) {
  static const bool started = vips_init("pipeline-test") == 0;
  EXPECT_TRUE(started);
  const std::vector<uint8_t> bgra = red_blue_bgra(w, h);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
    rgb[j] = bgra[i + 2];
    rgb[j + 1] = bgra[i + 1];
    rgb[j + 2] = bgra[i];
  }
  vips::VImage img = vips::VImage::new_from_memory(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR).copy();
  vips::VOption* options = vips::VImage::option();
  if (std::strcmp(suffix, ".avif") == 0) options->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1);
  size_t size = 0;
  void* buffer = nullptr;
  img.write_to_buffer(suffix, &buffer, &size, options);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return out;
}

// 0xAARRGGBB read as mostly red or mostly blue.
bool reddish(uint32_t argb) { return (argb >> 16 & 0xFF) > 180 && (argb & 0xFF) < 80; }
bool bluish(uint32_t argb) { return (argb & 0xFF) > 180 && (argb >> 16 & 0xFF) < 80; }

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
    image_cache().waitForWrites(60000);
    cancel_loads_for_exit();
    PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 60000);
    PipelineWindow::TearDown();
  }

  // Opens the file and waits for its load to end on whatever road it takes; a PSD conversion's
  // message is handed to its handler as the main window procedure does. It stops at the message
  // that ended the load: what follows (a RAW upgrade's timer) must not run before the test looks.
  void Open(const std::wstring& path) {
    open_path(path.c_str());
    WaitForLoadEnd();
  }
  void WaitForLoadEnd() {
    const auto end = GetTickCount() + 60000;
    auto pending = [] {
      return std::strcmp(decode_path_record().method, "bg-pending") == 0 || decode_path_record().method[0] == 0;
    };
    while (pending()) {
      MSG msg;
      while (pending() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PSD_CONVERTED) on_psd_converted(uint32_t(msg.wParam));
        DispatchMessageW(&msg);
      }
      ASSERT_LT(GetTickCount(), end) << "the load never ended";
      if (pending()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
  }

  // Puts pixels into the cache for `path` as the hand-over writes them; `full` sizes differ from
  // the pixels' for a preview entry.
  void Plant(const std::wstring& path, const std::vector<uint8_t>& px, int w, int h, int fullW, int fullH) {
    image_cache().writeAsync(path.c_str(), px.data(), w, h, w * 4, fullW, fullH);
    ASSERT_TRUE(image_cache().waitForWrites(60000));
    ASSERT_TRUE(image_cache().query(path.c_str()).found);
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
    ASSERT_TRUE(image_cache().waitForWrites(60000));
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
  ASSERT_TRUE(PumpUntil([this] { return ui_image_raw_width(view) == 256; }, 60000));
  EXPECT_EQ(ui_image_get_rotation(view), 0);
  ASSERT_TRUE(image_cache().waitForWrites(60000));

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

  // A 1:1 asked for while a conversion runs shows the converted picture at 1:1, not fitted.
  Open(small);
  psd_discard_cached_tiff(psd.c_str());
  open_path(psd.c_str());
  ASSERT_NE(psd_first_frame_pending(), 0u);
  zoom_actual_size();
  WaitForLoadEnd();
  EXPECT_STREQ(decode_path_record().method, "psd-tiff-new");
  EXPECT_EQ(psd_first_frame_pending(), 0u);
  EXPECT_NEAR(ui_image_get_zoom(view) * ui_image_width(view), 16385.0f, 1.0f);
  psd_set_cache_dir(L"");
}

// A PSB panorama many times wider than the view opens whole through its tiled TIFF, converted and
// found converted alike: its fit lies below the 5 % an ordinary picture keeps as its least zoom.
TEST_F(CacheRoadTest, APsbPanoramaOpensWholeAtItsFitOnBothOfItsRoads) {
  psd_set_cache_dir(dir.Path() + L"\\");
  testsupport::PsdDoc doc;
  doc.width = 20000;
  doc.height = 700;
  doc.psb = true;
  doc.rle = true;
  // Red at the left end, blue at the right, grey between.
  doc.samples.resize(size_t(doc.width) * doc.height * 3);
  for (int y = 0; y < doc.height; ++y) {
    for (int x = 0; x < doc.width; ++x) {
      uint16_t* p = &doc.samples[(size_t(y) * doc.width + x) * 3];
      const bool red = x < doc.width / 16, blue = x >= doc.width - doc.width / 16;
      p[0] = red ? 230 : blue ? 20 : 90;
      p[1] = red || blue ? 20 : 90;
      p[2] = red ? 20 : blue ? 230 : 90;
    }
  }
  const std::wstring small = dir.Write(L"small.jpg", turned_jpeg(1, 0));
  const std::wstring psb = dir.Write(L"pano.psb", testsupport::WritePsd(doc));
  doc.samples = {};
  for (const char* road : {"psd-tiff-new", "psd-tiff-cache"}) {
    SCOPED_TRACE(road);
    Open(small);
    ui_image_set_zoom(view, 0.01f);
    EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 0.05f);
    Open(psb);
    EXPECT_STREQ(decode_path_record().method, road);
    ASSERT_TRUE(g_large_image->isActive());
    EXPECT_EQ(g_large_image->imageWidth(), 20000);
    ASSERT_LT(g_large_image->fitZoom(), 0.05f);
    uint32_t left = 0, right = 0;
    ASSERT_TRUE(PaintedAtTheViewsEnds(&left, &right));
    EXPECT_TRUE(reddish(left)) << std::hex << left;
    EXPECT_TRUE(bluish(right)) << std::hex << right;
    ExpectShownWholeAtTheLeastZoom();
  }
  KeepScreenshot(L"cache_psb_panorama.png");
  psd_set_cache_dir(L"");
}

// Small HEIF-like and WebP files are read whole through the decoder object on the UI thread: the
// picture is on screen when load_current returns, nothing goes through tv_decode_file, and only
// the HEIF-like file's pixels are written to the cache.
TEST_F(CacheRoadTest, SmallAvifAndWebpAreReadWholeAtOnceAndOnlyTheAvifIsCached) {
  viewertest::LogFolder log;
  const struct Case {
    const wchar_t* name;
    const char* suffix;
    const char* method;
    const char* line;
    bool cached;
  } cases[] = {
      {L"small.avif", ".avif", "avif-sync", "load_current: AVIF SYNC decode=", true},
      {L"small.webp", ".webp", "webp-sync", "load_current: WEBP SYNC decode=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    const std::vector<uint8_t> bytes = encode_red_blue(96, 64, c.suffix);
    ASSERT_FALSE(bytes.empty());
    const std::wstring path = dir.Write(c.name, bytes);
    g_decodes = 0;
    open_path(path.c_str());
    // No pumping: the road ends before load_current returns.
    EXPECT_STREQ(decode_path_record().method, c.method);
    EXPECT_TRUE(decode_path_record().ok);
    EXPECT_FALSE(decode_path_record().cacheHit);
    EXPECT_EQ(g_decodes.load(), 0);
    EXPECT_EQ(ui_image_raw_width(view), 96);
    EXPECT_EQ(ui_image_raw_height(view), 64);
    EXPECT_EQ(ui_image_get_loading(view), 0);
    EXPECT_TRUE(reddish(ShownPixel(10, 32))) << std::hex << ShownPixel(10, 32);
    EXPECT_TRUE(bluish(ShownPixel(86, 32))) << std::hex << ShownPixel(86, 32);
    bool logged = false;
    for (const std::string& line : log.Lines()) logged = logged || line.find(c.line) != std::string::npos;
    EXPECT_TRUE(logged);
    ASSERT_TRUE(image_cache().waitForWrites(60000));
    EXPECT_EQ(image_cache().query(path.c_str()).found, c.cached);
  }
}

// A cached preview entry (its stored full size differs from its own) is shown through the
// large-image controller, at the zoom that fits the whole image to the view: also where that
// means enlarging a preview smaller than the view, which an ordinary fit would not do. The
// file's content is never read on this road: the entry answers for it.
TEST_F(CacheRoadTest, CachedPreviewIsShownThroughTheControllerFittedAsTheWholeImage) {
  const struct Case {
    int fullW, fullH, w, h;
  } cases[] = {
      {8192, 4096, 2048, 1024},
      {2400, 1200, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " of " << c.fullW << " x " << c.fullH);
    const std::wstring path = dir.Write(L"photo" + std::to_wstring(c.fullW) + L".heic", {'j', 'u', 'n', 'k'});
    Plant(path, red_blue_bgra(c.w, c.h), c.w, c.h, c.fullW, c.fullH);
    g_decodes = 0;
    open_path(path.c_str());
    const DecodePathRecord& r = decode_path_record();
    EXPECT_STREQ(r.method, "cache");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.cacheHit);
    EXPECT_TRUE(r.tiled);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
    EXPECT_EQ(r.origWidth, c.fullW);
    EXPECT_EQ(r.origHeight, c.fullH);
    EXPECT_EQ(g_decodes.load(), 0);
    ASSERT_TRUE(g_large_image->isActive());
    EXPECT_EQ(g_large_image->imageWidth(), c.fullW);
    EXPECT_EQ(g_large_image->imageHeight(), c.fullH);
    EXPECT_FALSE(HintShown());

    // The whole image fits the view on its limiting side, centred.
    const UiRect box = ui_widget_get_rect(view);
    const float vw = box.right - box.left, vh = box.bottom - box.top;
    const float shownW = float(ui_image_width(view)) * ui_image_get_zoom(view);
    const float shownH = float(ui_image_height(view)) * ui_image_get_zoom(view);
    EXPECT_NEAR(shownW, std::min(vw, vh * c.fullW / c.fullH), 1.0f);
    EXPECT_NEAR(shownH, std::min(vh, vw * c.fullH / c.fullW), 1.0f);
    float panX = 1, panY = 1;
    ui_image_get_pan(view, &panX, &panY);
    EXPECT_EQ(panX, 0.0f);
    EXPECT_EQ(panY, 0.0f);

    // On screen: the preview's red half left of the centre, its blue half right of it.
    int w = 0, h = 0;
    const std::vector<uint32_t> painted = Painted(&w, &h);
    ASSERT_FALSE(painted.empty());
    const int cx = int((box.left + box.right) / 2), cy = int((box.top + box.bottom) / 2);
    const int quarter = int(shownW / 4);
    ASSERT_LT(cx + quarter, w);
    ASSERT_LT(cy, h);
    EXPECT_TRUE(reddish(painted[size_t(cy) * w + cx - quarter])) << std::hex << painted[size_t(cy) * w + cx - quarter];
    EXPECT_TRUE(bluish(painted[size_t(cy) * w + cx + quarter])) << std::hex << painted[size_t(cy) * w + cx + quarter];
  }
  KeepScreenshot(L"cache_preview_entry.png");
}

// An entry whose pixels take more than 100 MiB is not mapped on the UI thread: the worker copies
// it and the hand-over shows it whole; the cache write that follows finds the entry and leaves
// its file alone. The file's content is never read: the entry answers for it.
TEST_F(CacheRoadTest, CacheHitAboveOneHundredMiBIsCopiedByTheWorkerAndShownWhole) {
  viewertest::LogFolder log;
  const int w = 5200, h = 5100;  // 106,080,000 bytes of pixels
  ASSERT_GT(uint64_t(w) * h * 4, 104857600u);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  // Every row and column differs, so a copy that slips by a row or a pixel shows.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x / 256 + y / 256 * 32);
      p[3] = 255;
    }
  }
  const std::wstring path = dir.Write(L"huge.heic", {'j', 'u', 'n', 'k'});
  Plant(path, px, w, h, w, h);
  WIN32_FILE_ATTRIBUTE_DATA before{};
  const std::wstring entry = image_cache().cacheFilePath([&] {
    uint64_t time = 0, size = 0;
    file_stamp(path.c_str(), &time, &size);
    return cache_key(path.c_str(), time, size);
  }());
  ASSERT_TRUE(GetFileAttributesExW(entry.c_str(), GetFileExInfoStandard, &before));

  Open(path);
  EXPECT_STREQ(decode_path_record().method, "cache");
  EXPECT_TRUE(decode_path_record().ok);
  EXPECT_FALSE(decode_path_record().tiled);
  EXPECT_EQ(g_decodes.load(), 0);
  EXPECT_FALSE(g_large_image->isActive());
  EXPECT_EQ(ui_image_raw_width(view), w);
  EXPECT_EQ(ui_image_raw_height(view), h);
  const std::vector<uint8_t> shown = ShownPixels();
  ASSERT_EQ(shown.size(), px.size());
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {w - 1, 0}, {1234, 2345}, {w - 1, h - 1}, {0, h - 1}}) {
    const size_t at = (size_t(y) * w + x) * 4;
    EXPECT_EQ(std::memcmp(&shown[at], &px[at], 4), 0) << x << ", " << y;
  }
  std::vector<std::string> messages;
  for (const std::string& line : log.Lines()) messages.push_back(viewertest::message_of(line));
  auto has = [&messages](const char* m) { return std::find(messages.begin(), messages.end(), m) != messages.end(); };
  EXPECT_TRUE(has("load_current: big cache HIT, defer to bg"));
  EXPECT_TRUE(has("bg_thread: CACHE HIT, copying pixels"));
  EXPECT_TRUE(has("bg_thread: END (from cache)"));

  ASSERT_TRUE(image_cache().waitForWrites(60000));
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExW(entry.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

}  // namespace
