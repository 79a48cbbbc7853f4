// The background worker and its hand-over, driven through load_current with a stand-in decoder
// (camera RAW names always take the worker): generations, stale results dropped, the cancel value
// reaching a decode while it runs, one hand-over when both the poll and the message notice a
// result, zoom commands given while the first frame is on its way, and quick stepping through a
// folder of large files, with the stand-in and with the real decoder.
#include <cstdio>

#include "tests/viewer/app/viewer_test_util.h"
#include "tests/viewer/pipeline/pipeline_test_util.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/main/view_math.h"

namespace {

using pipetest::ColourOf;
using pipetest::PipelineWindow;
using pipetest::PumpUntil;
using pipetest::StandInDecoder;

class BackgroundLoadTest : public PipelineWindow {
 protected:
  void SetUp() override {
    PipelineWindow::SetUp();
    decoder.Install();
  }
  // n files named 1.dng ... n.dng (their content is never read: the stand-in decodes).
  void MakeFolder(int n) {
    for (int i = 1; i <= n; ++i) dir.Write(std::to_wstring(i) + L".dng", {0});
  }
  std::wstring PathOf(int i) { return dir.Path() + L"\\" + std::to_wstring(i) + L".dng"; }
  bool Shows(int k) { return ShownPixel() == ColourOf(k); }
  int HandOvers() {
    int n = 0;
    for (const auto& line : log.Lines())
      if (viewertest::message_of(line) == "on_bg_load_done: BEGIN") ++n;
    return n;
  }

  viewertest::LogFolder log;
  StandInDecoder decoder;
};

TEST_F(BackgroundLoadTest, NewerLoadCancelsTheRunningDecodeAndIsShown) {
  MakeFolder(2);
  open_path(PathOf(1).c_str());
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }));
  const uint32_t first = bg_current_generation();
  EXPECT_STREQ(decode_path_record().method, "bg-pending");

  g_file_list.next();
  load_current();
  EXPECT_EQ(bg_current_generation(), first + 1);
  // The old decode sees its cancel value change while it runs and stops.
  ASSERT_TRUE(PumpUntil([&] { return decoder.Saw(decoder.sawCancel, L"1.dng"); }));
  decoder.Release(L"2.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(2); }));
  EXPECT_STREQ(decode_path_record().method, "stand-in");
  EXPECT_TRUE(decode_path_record().ok);
  EXPECT_EQ(HandOvers(), 1);
}

// A zoom command given while the first frame is on its way acts on that frame once it is shown,
// after the hand-over's fit: 1:1 on an empty view, two steps in over the previous file's image;
// one given for a load that was superseded is dropped.
TEST_F(BackgroundLoadTest, ZoomCommandsGivenWhileTheFirstFrameComesApplyToIt) {
  decoder.width = 2000;  // larger than the 640 x 480 window: its fit is below 1
  decoder.height = 1500;
  MakeFolder(4);
  open_path(PathOf(1).c_str());
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }));
  ASSERT_NE(bg_first_frame_pending(), 0u);
  EXPECT_EQ(ui_image_width(view), 0);
  zoom_actual_size();  // nothing shown yet
  decoder.Release(L"1.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(1); }));
  EXPECT_EQ(bg_first_frame_pending(), 0u);
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), 1.0f);
  float px = 1, py = 1;
  ui_image_get_pan(view, &px, &py);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);

  // Without a command the next file is fitted: that is the zoom the steps start from.
  g_file_list.next();
  load_current();
  decoder.Release(L"2.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(2); }));
  const float fit = ui_image_get_zoom(view);
  ASSERT_LT(fit, 0.5f);

  g_file_list.next();
  load_current();
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 3; }));
  zoom_in();  // the previous file's image takes the steps at once too
  zoom_in();
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), zoom_in_step(zoom_in_step(fit)));
  decoder.Release(L"3.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(3); }));
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), zoom_in_step(zoom_in_step(fit)));

  // A 1:1 asked for 3.dng's successor that is left before it shows does not reach the next one.
  g_file_list.next();
  load_current();
  zoom_actual_size();
  g_file_list.prev();
  load_current();
  decoder.Release(L"3.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(3) && bg_first_frame_pending() == 0; }));
  EXPECT_FLOAT_EQ(ui_image_get_zoom(view), fit);
}

TEST_F(BackgroundLoadTest, LateResultOfASupersededLoadIsDropped) {
  decoder.honourCancel = false;  // a decode that finishes whatever it is told
  MakeFolder(2);
  open_path(PathOf(1).c_str());
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }));
  g_file_list.next();
  load_current();
  decoder.Release(L"2.dng");
  ASSERT_TRUE(PumpUntil([&] { return Shows(2); }));
  decoder.Release(L"1.dng");
  ASSERT_TRUE(PumpUntil([&] { return decoder.Saw(decoder.finished, L"1.dng"); }));
  testsupport::PumpFor(100);  // a while for the late result to show, which it may not
  EXPECT_TRUE(Shows(2));
  EXPECT_TRUE(decoder.Saw(decoder.sawCancel, L"1.dng"));
  EXPECT_EQ(HandOvers(), 1);
}

TEST_F(BackgroundLoadTest, ResultForAnotherListIndexIsFreedUnseen) {
  MakeFolder(2);
  open_path(PathOf(1).c_str());
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }));
  g_file_list.index() = 1;  // the list moved without a load of its own
  decoder.Release(L"1.dng");
  ASSERT_TRUE(PumpUntil([&] { return HandOvers() == 1; }));
  testsupport::PumpFor(50);  // a while for the result to show, which it may not
  EXPECT_EQ(ShownPixel(), 0u);
  bool stale = false;
  for (const auto& line : log.Lines()) stale |= viewertest::message_of(line) == "on_bg_load_done: STALE, skip";
  EXPECT_TRUE(stale);
}

TEST_F(BackgroundLoadTest, PollAndMessageTogetherHandOverOnce) {
  MakeFolder(1);
  open_path(PathOf(1).c_str());
  ASSERT_TRUE(PumpUntil([&] { return decoder.Count(decoder.started) == 1; }));
  decoder.Release(L"1.dng");
  ASSERT_TRUE(PumpUntil([&] {
    on_bg_decode_message();  // as if WM_BG_DECODE_DONE came, over and over, beside the poll
    return Shows(1);
  }));
  testsupport::PumpFor(60);  // a while for a second hand-over, which may not come
  on_bg_decode_message();
  EXPECT_EQ(HandOvers(), 1);
}

TEST_F(BackgroundLoadTest, FailedDecodeShowsTheHintAndRecordsAFailure) {
  decoder.fail = true;
  MakeFolder(1);
  open_path(PathOf(1).c_str());
  decoder.Release(L"1.dng");
  ASSERT_TRUE(PumpUntil([&] { return HintShown(); }));
  EXPECT_FALSE(decode_path_record().ok);
  EXPECT_STREQ(decode_path_record().method, "failed:stand-in");
  KeepScreenshot(L"failed_bg.png");
}

TEST_F(BackgroundLoadTest, SteppingQuicklyKeepsFewDecodesAliveAndShowsTheLast) {
  // Long enough that no superseded decode ends by itself, even on a slow, busy machine.
  decoder.autoReleaseMs = 2000;
  MakeFolder(10);
  open_path(PathOf(1).c_str());
  int peakWorkers = 0;
  for (int i = 0; i < 9; ++i) {
    testsupport::PumpFor(15);  // the pace of a user's quick steps, not a wait for anything
    g_file_list.next();
    load_current();
    peakWorkers = std::max(peakWorkers, bg_workers_alive());
  }
  ASSERT_TRUE(PumpUntil([&] { return Shows(10); }, 60000));
  EXPECT_LE(decoder.maxRunning, kMaxLiveDecodes);
  // Superseded workers end once cancelled; none lingers for a full decode.
  EXPECT_TRUE(PumpUntil([] { return bg_workers_alive() == 0; }, 30000));
  for (int i = 1; i <= 9; ++i)
    if (decoder.Saw(decoder.started, std::to_wstring(i) + L".dng"))
      EXPECT_TRUE(decoder.Saw(decoder.sawCancel, std::to_wstring(i) + L".dng")) << i;
  EXPECT_EQ(HandOvers(), 1);
  EXPECT_LE(peakWorkers, 10);
}

// The real decoder under a counting wrapper, on JPEG files large enough for the worker.
std::atomic<int> g_running{0}, g_peak{0}, g_started{0}, g_cancelled{0};
int counting_decode(const wchar_t* path, DecodeResult* r, const int* cancel) {
  ++g_started;
  const int now = ++g_running;
  int peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  const int ok = tv_decode_file(path, r, cancel);
  if (!ok && std::strcmp(r->decoderName, "cancelled") == 0) ++g_cancelled;
  --g_running;
  return ok;
}

TEST_F(BackgroundLoadTest, SteppingQuicklyThroughLargeJpegsWithTheRealDecoder) {
  set_decode_file_function(&counting_decode);
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(3000, 2000), 3000, 2000);
  ASSERT_FALSE(jpeg.empty());
  std::vector<uint8_t> big = jpeg;
  big.resize(10485760, 0);
  for (int i = 1; i <= 6; ++i) dir.Write(L"photo" + std::to_wstring(i) + L".jpg", big);
  open_path((dir.Path() + L"\\photo1.jpg").c_str());
  // The steps begin once the first decode has, so they supersede work already under way.
  ASSERT_TRUE(PumpUntil([] { return g_started.load() > 0; }, 60000));
  for (int i = 0; i < 5; ++i) {
    g_file_list.next();
    load_current();
    testsupport::PumpFor(20);  // the pace of a user's quick steps, not a wait for anything
  }
  // The last file's own load must end: an earlier step whose decode finished within its 20 ms may
  // have been shown meanwhile (a hand-over of its own), and its image is 3000 wide as well.
  const std::wstring last = dir.Path() + L"\\photo6.jpg";
  ASSERT_TRUE(PumpUntil([&] {
    return std::wstring(decode_path_record().path) == last && std::strcmp(decode_path_record().method, "bg-pending") != 0;
  }, 60000));
  EXPECT_TRUE(decode_path_record().ok);
  // Longer than a preview's 2048: shown through the large-image controller, the last file's.
  EXPECT_TRUE(decode_path_record().tiled);
  EXPECT_EQ(g_large_image->imageWidth(), 3000);
  EXPECT_EQ(g_large_image->path(), last);
  EXPECT_LE(g_peak.load(), kMaxLiveDecodes);
  EXPECT_TRUE(PumpUntil([] { return bg_workers_alive() == 0; }, 30000));
  EXPECT_GE(HandOvers(), 1);
  // How many were stopped inside the decoder depends on the machine's pace (the stand-in test
  // above holds one open to see it); the decoder's own tests stop a running decode.
  std::printf("  decodes started %d, stopped by their cancel %d\n", g_started.load(), g_cancelled.load());
}

}  // namespace
