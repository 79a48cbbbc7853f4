// The RAW upgrade in a real toolkit window standing in for the main window: the embedded preview
// is shown first and the demosaiced image replaces it; a cancel reaches a running demosaic; a
// superseded or stale upgrade never reaches the view.
#include "viewer/pipeline/raw_upgrade.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "decoder/talvo_decoder.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/pipeline_windows.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/pixel_buffer.h"

namespace {

// The viewer's image cache in a folder that lives as long as the test program.
const std::wstring& image_cache_folder() {
  static testsupport::TempDir* dir = new testsupport::TempDir;
  static const std::wstring folder = [] {
    const std::wstring f = dir->Path() + L"\\cache";
    CreateDirectoryW(f.c_str(), nullptr);
    image_cache().setFolder(f);
    image_cache().scan();
    return f;
  }();
  return folder;
}

// Stand-in demosaics.
std::atomic<bool> g_started{false};
std::atomic<bool> g_saw_cancel{false};
std::atomic<bool> g_release{false};

bool waits_for_cancel(const wchar_t*, const int* cancel, uint8_t**, int*, int*, size_t*, void**) {
  g_started = true;
  for (int i = 0; i < 1000; ++i) {
    if (cancel && __atomic_load_n(cancel, __ATOMIC_SEQ_CST) != 0) {
      g_saw_cancel = true;
      return false;
    }
    Sleep(5);
  }
  return false;
}

// Ignores the cancel and succeeds once released, with a 3 x 2 image.
bool succeeds_when_released(const wchar_t*, const int*, uint8_t** pixels, int* w, int* h, size_t* size, void** handle) {
  g_started = true;
  while (!g_release) Sleep(2);
  *pixels = alloc_pixel_buffer(24, handle);
  *w = 3;
  *h = 2;
  *size = 24;
  return *pixels != nullptr;
}

class RawUpgradeTest : public pipetest::FlatWindowTest {
 protected:
  void SetUp() override {
    FlatWindowTest::SetUp();
    view_ = ui_image_view();
    ASSERT_NE(OpenWindow(Desc(L"raw", 640, 480), view_), 0u);
    g_main = MainWindowState{};
    g_main.window = window;
    g_main.hwnd = ui_window_hwnd(window);
    g_main.image_view = view_;
    install_pipeline_windows();
    g_started = g_saw_cancel = g_release = false;

    path_ = dir_.Write(L"a.dng", testsupport::MakeDng(256, 192, 64, 48));
    other_ = dir_.Write(L"b.dng", testsupport::MakeDng(32, 32, 16, 16));
    ASSERT_TRUE(g_file_list.open(path_.c_str()));
  }

  void TearDown() override {
    cancel_raw_enhance();
    g_release = true;
    testsupport::PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 60000);
    set_raw_full_function(nullptr);
    g_main = MainWindowState{};
    g_file_list.clear();
    FlatWindowTest::TearDown();
  }

  // Shows the file's embedded preview as the hand-over does.
  void show_preview() {
    DecodeResult r;
    tv_decode_result_init(&r);
    int cancel = 0;
    ASSERT_NE(tv_decode_file(path_.c_str(), &r, &cancel), 0);
    ASSERT_EQ(r.rawPreview, 1);
    ui_image_set_pixels(view_, window, r.pixels, r.width, r.height, 0);
    ui_image_set_rotation(view_, 90);
    tv_decode_result_free(&r);
    ASSERT_EQ(shown_width(), 64);
  }

  int shown_width() {
    void* px = nullptr;
    int w = 0, h = 0;
    if (!ui_image_get_pixels(view_, window, &px, &w, &h)) return 0;
    ui_image_free_pixels(px);
    return w;
  }

  testsupport::TempDir dir_;
  std::wstring path_, other_;
  uint64_t view_ = 0;
};

TEST_F(RawUpgradeTest, PreviewFirstThenTheFullImageWhichIsCached) {
  image_cache_folder();
  show_preview();
  start_raw_enhance(path_.c_str(), g_file_list.index(), 7);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return shown_width() == 256; }, 30000));
  EXPECT_EQ(ui_image_get_rotation(view_), 0);
  ASSERT_TRUE(image_cache().waitForWrites(60000));
  const ImageCache::Info info = image_cache().query(path_.c_str());
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.width, 256);
  EXPECT_EQ(info.height, 192);
}

TEST_F(RawUpgradeTest, CancelReachesTheRunningDemosaicAndThePreviewStays) {
  show_preview();
  set_raw_full_function(waits_for_cancel);
  start_raw_enhance(path_.c_str(), g_file_list.index(), 8);
  ASSERT_TRUE(testsupport::PumpUntil([] { return g_started.load(); }, 30000));
  cancel_raw_enhance();  // lets the thread go; its cancel value is the one the demosaic reads
  ASSERT_TRUE(testsupport::PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 30000));
  EXPECT_TRUE(g_saw_cancel);
  testsupport::PumpFor(250);  // a while for an image to show, which none may
  EXPECT_EQ(shown_width(), 64);
}

TEST_F(RawUpgradeTest, SupersededUpgradePublishesNothing) {
  show_preview();
  set_raw_full_function(succeeds_when_released);
  start_raw_enhance(path_.c_str(), g_file_list.index(), 9);
  ASSERT_TRUE(testsupport::PumpUntil([] { return g_started.load(); }, 30000));
  cancel_raw_enhance();
  g_release = true;
  ASSERT_TRUE(testsupport::PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 30000));
  testsupport::PumpFor(250);  // a while for the cancelled image to show, which it may not
  EXPECT_EQ(shown_width(), 64);
}

TEST_F(RawUpgradeTest, SteppingAwayBeforeTheDemosaicEndsDropsTheFullImage) {
  show_preview();
  set_raw_full_function(succeeds_when_released);
  start_raw_enhance(path_.c_str(), g_file_list.index(), 10);
  ASSERT_TRUE(testsupport::PumpUntil([] { return g_started.load(); }, 30000));
  g_file_list.next();  // another file is current; the poll must not apply the old file's image
  ASSERT_NE(g_file_list.currentName(), std::wstring(L"a.dng"));
  g_release = true;
  ASSERT_TRUE(testsupport::PumpUntil([] { return raw_enhance_threads_alive() == 0; }, 30000));
  testsupport::PumpFor(300);  // a while for the old file's image to show, which it may not
  EXPECT_EQ(shown_width(), 64);
}

}  // namespace
