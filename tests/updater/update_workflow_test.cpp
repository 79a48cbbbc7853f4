// The updater's workflow driven without a window or network: a fake service and a fake window
// record what the workflow asks of them, and the test plays the 100 ms timer by calling poll().
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "updater/update_workflow.h"

namespace updater {
namespace {

// FakeView keeps the last texts and button states the workflow set, counts shows and redraws, and
// lists every quit code in order.
class FakeView : public UpdateView {
 public:
  void set_latest_version_text(const std::wstring& text) override { latest = text; }
  void set_body_text(const std::wstring& text) override { body = text; }
  // c, s and u are stored as the check, official-site and update button states that the tests
  // read.
  void set_buttons_enabled(bool c, bool s, bool u) override {
    check = c;
    site = s;
    update = u;
  }
  void show() override { ++shows; }
  void invalidate() override { ++invalidations; }
  void quit(int code) override { quits.push_back(code); }

  std::wstring latest;
  std::wstring body;
  bool check = false, site = false, update = false;
  int shows = 0;
  int invalidations = 0;
  std::vector<int> quits;
};

// Progress steps the fake download reports before it ends; a step may wait until the test
// releases it, so that the UI thread's view of a running download can be checked.
struct ProgressStep {
  uint64_t bytes;
  // A total of 0 stands for an unknown size, as UnknownTotalShowsBytesSoFar uses it.
  int64_t total;
};

// FakeBackend returns the prepared check and download results and records the client, the code and
// the download address it was given. The events vector records the order of closing viewers and
// launching.
class FakeBackend : public UpdateBackend {
 public:
  UpdateInfo check(const ClientInfo& client, int code) override {
    seen_client = client;
    seen_code = code;
    ++checks;
    return check_result;
  }
  void record_check(int32_t interval) override { recorded.push_back(interval); }
  std::wstring make_installer_path() override { return installer_path; }
  InstallerDownload download(const UpdateInfo& info, const std::wstring& path,
                             DownloadProgress progress, void* user) override {
    download_url = info.url;
    download_path = path;
    for (const ProgressStep& step : steps) {
      // A false return from the progress callback means stop. The fake then ends with the error
      // text Cancelled.
      if (!progress(step.bytes, step.total, user)) {
        InstallerDownload cancelled;
        cancelled.download.error = L"Cancelled";
        return cancelled;
      }
      // Each step waits for one release after it is reported, so the test can poll while the
      // progress is fixed.
      wait_for_release();
    }
    // A download that runs until it is cancelled.
    if (until_cancelled) {
      uint64_t bytes = 0;
      while (progress(bytes += 100, 0, user)) Sleep(1);
      InstallerDownload cancelled;
      cancelled.download.error = L"Cancelled";
      return cancelled;
    }
    return download_result;
  }
  void close_viewers() override { events.push_back("close_viewers"); }
  bool launch_installer(const std::wstring& path) override {
    events.push_back("launch");
    launched_path = path;
    return launch_ok;
  }
  void open_web_page(const std::wstring& url) override { opened_urls.push_back(url); }

  // waiting counts the steps the worker has reached, and released counts the permits the test has
  // granted. A release given before the wait is kept, so no step can miss it.
  void wait_for_release() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    cv.notify_all();
    cv.wait(lock, [&] { return released > 0; });
    --released;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    ++released;
    cv.notify_all();
  }
  // True once the download reached its waiting point (bounded, so a hang fails the test).
  bool wait_until_waiting(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The 30-second limit turns a download that never reaches the step into a failed assertion
    // rather than a hang.
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return waiting >= count; });
  }

  UpdateInfo check_result;
  InstallerDownload download_result;
  std::vector<ProgressStep> steps;
  bool until_cancelled = false;
  bool launch_ok = true;
  // CheckDownloadVerifyAndInstall compares both the download path and the launched path with this
  // value.
  std::wstring installer_path = L"C:\\temp\\TalvoView_update_1.exe";

  ClientInfo seen_client;
  int seen_code = 0;
  int checks = 0;
  std::vector<int32_t> recorded;
  std::string download_url;
  std::wstring download_path;
  std::wstring launched_path;
  std::vector<std::string> events;
  std::vector<std::wstring> opened_urls;

  std::mutex mutex;
  std::condition_variable cv;
  // Both counters are read and written only under the mutex.
  int waiting = 0;
  int released = 0;
};

// version_code 43 is above the installed 42, and a size of 1536 shows as 1.5 KB.
UpdateInfo update_found() {
  UpdateInfo info;
  info.ok = true;
  info.has_update = true;
  info.version = "2.2.0";
  info.version_code = 43;
  info.size = 1536;
  info.md5 = "7707d6ae4e027c70eea2a935c2296f21";
  info.url = "https://dl.example.com/TalvoView-2.2.0.exe";
  info.official_url = "https://www.example.com/";
  info.changelog = "修复\n- faster";
  info.min_check_interval_seconds = 7200;
  return info;
}

// Equal to the installed code 42, so the check finds no update.
UpdateInfo nothing_new() {
  UpdateInfo info;
  info.ok = true;
  info.version = "2.1.4";
  info.version_code = 42;
  return info;
}

UpdateInfo check_failed(const wchar_t* error) {
  UpdateInfo info;
  info.error = error;
  return info;
}

// download.ok is false only for DownloadFailed. VerifyFailed models a download that finished but
// whose digest did not match.
InstallerDownload download_outcome(InstallerOutcome outcome, const wchar_t* error = L"") {
  InstallerDownload d;
  d.outcome = outcome;
  d.download.ok = outcome != InstallerOutcome::DownloadFailed;
  d.download.error = error;
  return d;
}

// Plays the timer until the workflow took a published phase (or quit); false after 30 s.
bool poll_until_taken(UpdateWorkflow& wf, FakeView& view) {
  const UpdateUiState before = wf.state();
  const size_t quits = view.quits.size();
  for (int i = 0; i < 30000; ++i) {
    // The pending flag is read before poll() takes the phase, so a published phase counts even
    // when the shown state does not change.
    const bool pending = wf.shared().phase.load() != -1;
    wf.poll();
    if (pending || wf.state() != before || view.quits.size() != quits) return true;
    // With 30000 rounds of at least 1 ms each, the loop gives up after no less than 30 s.
    Sleep(1);
  }
  return false;
}

struct Harness {
  // backend and view are declared before wf, so they are built before it is given their addresses
  // and destroyed after it. Each harness runs with installed code 42.
  explicit Harness(UpdaterMode mode) : wf(mode, client(), 42, &backend, &view) {}
  static ClientInfo client() {
    ClientInfo c;
    c.install_id = "0f1e2d3c-0000-4000-8000-123456789abc";
    return c;
  }
  FakeBackend backend;
  FakeView view;
  UpdateWorkflow wf;
};

TEST(UpdateWorkflow, ManualModeOpensIdle) {
  Harness h(UpdaterMode::Manual);
  h.wf.begin();
  EXPECT_EQ(h.wf.state(), UpdateUiState::Idle);
  EXPECT_TRUE(h.wf.shown());
  EXPECT_EQ(h.view.shows, 1);
  EXPECT_EQ(h.view.latest, L"最新版本：等待获取");
  EXPECT_EQ(h.view.body, L"等待获取");
  EXPECT_TRUE(h.view.check);
  EXPECT_FALSE(h.view.site);
  EXPECT_FALSE(h.view.update);
  EXPECT_EQ(h.backend.checks, 0);  // the user starts the check
}

// 512 of 1536 bytes shows 33.3%. Each release lets the fake move to its next step, and the second
// release lets it return the Ready result.
TEST(UpdateWorkflow, CheckDownloadVerifyAndInstall) {
  Harness h(UpdaterMode::Manual);
  h.backend.check_result = update_found();
  h.backend.download_result = download_outcome(InstallerOutcome::Ready);
  h.backend.steps = {{512, 1536}, {1536, 1536}};
  h.wf.begin();

  h.wf.on_check_clicked();
  EXPECT_EQ(h.wf.state(), UpdateUiState::Checking);
  EXPECT_EQ(h.view.latest, L"最新版本：正在检查...");
  EXPECT_FALSE(h.view.check || h.view.site || h.view.update);

  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_EQ(h.wf.state(), UpdateUiState::UpdateAvailable);
  EXPECT_EQ(h.backend.seen_client.install_id, Harness::client().install_id);
  EXPECT_EQ(h.backend.seen_code, 42);
  EXPECT_EQ(h.backend.recorded, std::vector<int32_t>{7200});
  EXPECT_EQ(h.view.latest, L"最新版本：2.2.0 build 43（有更新）    大小：1.5 KB");
  EXPECT_EQ(h.view.body, L"修复\n- faster");
  EXPECT_TRUE(h.view.check && h.view.site && h.view.update);

  h.wf.on_update_clicked();
  EXPECT_EQ(h.wf.state(), UpdateUiState::Downloading);
  EXPECT_FALSE(h.view.check || h.view.site || h.view.update);
  // Waiting until the first step is parked makes the next poll read a fixed progress value.
  ASSERT_TRUE(h.backend.wait_until_waiting(1));
  h.wf.poll();
  EXPECT_EQ(h.view.body, L"下载中... 512 B / 1.5 KB  (33.3%)");
  h.backend.release();
  ASSERT_TRUE(h.backend.wait_until_waiting(2));
  h.wf.poll();
  EXPECT_EQ(h.view.body, L"下载中... 1.5 KB / 1.5 KB  (100.0%)");
  h.backend.release();

  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_EQ(h.wf.state(), UpdateUiState::Downloaded);
  EXPECT_EQ(h.backend.download_url, "https://dl.example.com/TalvoView-2.2.0.exe");
  EXPECT_EQ(h.view.body, L"下载完成，点击「一键更新」关闭程序并启动安装程序。");
  EXPECT_FALSE(h.view.check || h.view.site);
  EXPECT_TRUE(h.view.update);
  EXPECT_TRUE(h.view.quits.empty());

  // The second click on Downloaded closes the viewers before launching, then quits with 0. The
  // window is never shown again.
  h.wf.on_update_clicked();
  EXPECT_EQ(h.backend.events, (std::vector<std::string>{"close_viewers", "launch"}));
  // Exactly the file the verified download wrote.
  EXPECT_EQ(h.backend.launched_path, h.backend.download_path);
  EXPECT_EQ(h.backend.launched_path, h.backend.installer_path);
  EXPECT_EQ(h.view.quits, std::vector<int>{0});
  EXPECT_EQ(h.view.shows, 1);
}

TEST(UpdateWorkflow, UpToDateAndChangelogTexts) {
  struct Case {
    UpdateInfo info;
    UpdateUiState state;
    const wchar_t* latest;
    const wchar_t* body;
  };
  UpdateInfo same_with_log = nothing_new();
  same_with_log.changelog = "already fine";
  UpdateInfo found_without_log = update_found();
  found_without_log.changelog.clear();
  found_without_log.size = 1048576;
  const Case cases[] = {
      {nothing_new(), UpdateUiState::UpToDate, L"最新版本：2.1.4 (已是最新)", L"当前已是最新版本"},
      {same_with_log, UpdateUiState::UpToDate, L"最新版本：2.1.4 (已是最新)", L"already fine"},
      {found_without_log, UpdateUiState::UpdateAvailable,
       L"最新版本：2.2.0 build 43（有更新）    大小：1.0 MB", L"（服务端未提供更新说明）"},
  };
  for (const Case& c : cases) {
    Harness h(UpdaterMode::Manual);
    h.backend.check_result = c.info;
    h.wf.begin();
    h.wf.on_check_clicked();
    ASSERT_TRUE(poll_until_taken(h.wf, h.view));
    EXPECT_EQ(h.wf.state(), c.state);
    EXPECT_EQ(h.view.latest, c.latest);
    EXPECT_EQ(h.view.body, c.body);
    EXPECT_TRUE(h.view.check);
    EXPECT_EQ(h.view.update, c.state == UpdateUiState::UpdateAvailable);
  }
}

// Each row fails at a different point: a check failure goes straight to Failed, while download and
// digest failures need the update click first.
TEST(UpdateWorkflow, FailuresShowTheirErrorTexts) {
  struct Case {
    const char* name;
    UpdateInfo check;
    InstallerDownload download;
    const wchar_t* body;
  };
  const Case cases[] = {
      {"check", check_failed(L"HTTP 500"), {}, L"HTTP 500"},
      {"download", update_found(), download_outcome(InstallerOutcome::DownloadFailed, L"HTTP 404"),
       L"下载失败：HTTP 404"},
      {"digest", update_found(), download_outcome(InstallerOutcome::VerifyFailed),
       L"文件校验失败（MD5 不匹配）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(UpdaterMode::Manual);
    h.backend.check_result = c.check;
    h.backend.download_result = c.download;
    h.wf.begin();
    h.wf.on_check_clicked();
    ASSERT_TRUE(poll_until_taken(h.wf, h.view));
    if (h.wf.state() == UpdateUiState::UpdateAvailable) {
      h.wf.on_update_clicked();
      ASSERT_TRUE(poll_until_taken(h.wf, h.view));
    }
    EXPECT_EQ(h.wf.state(), UpdateUiState::Failed);
    EXPECT_EQ(h.view.latest, L"最新版本：获取失败");
    EXPECT_EQ(h.view.body, c.body);
    EXPECT_TRUE(h.view.check);
    EXPECT_FALSE(h.view.site || h.view.update);
    EXPECT_TRUE(h.view.quits.empty());
    // A failed check records no check time; nothing unverified is ever opened.
    EXPECT_EQ(h.backend.recorded.size(), c.check.ok ? 1u : 0u);
    EXPECT_TRUE(h.backend.events.empty());
    // The update button does nothing in Failed.
    h.wf.on_update_clicked();
    EXPECT_TRUE(h.backend.events.empty());
    EXPECT_EQ(h.wf.state(), UpdateUiState::Failed);
  }
}

// A launch that returns false moves to Failed without quitting. Check stays enabled, and a second
// check runs, which makes checks 2.
TEST(UpdateWorkflow, InstallerThatCannotBeOpenedFails) {
  Harness h(UpdaterMode::Manual);
  h.backend.check_result = update_found();
  h.backend.download_result = download_outcome(InstallerOutcome::Ready);
  h.backend.launch_ok = false;
  h.wf.begin();
  h.wf.on_check_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  h.wf.on_update_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  ASSERT_EQ(h.wf.state(), UpdateUiState::Downloaded);
  h.wf.on_update_clicked();
  EXPECT_EQ(h.wf.state(), UpdateUiState::Failed);
  EXPECT_EQ(h.view.body, L"启动安装包失败");
  EXPECT_TRUE(h.view.quits.empty());
  // From Failed a new check may start.
  h.wf.on_check_clicked();
  EXPECT_EQ(h.wf.state(), UpdateUiState::Checking);
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_EQ(h.backend.checks, 2);
}

// In automatic mode the check starts in begin(). The window is shown only for an update; otherwise
// the workflow quits with 0, also when the check failed.
TEST(UpdateWorkflow, AutomaticModeStaysHiddenUnlessAnUpdateIsFound) {
  struct Case {
    const char* name;
    UpdateInfo check;
    bool shows;
  };
  const Case cases[] = {
      {"up to date", nothing_new(), false},
      {"failed", check_failed(L"WinHttpSendRequest (err=12029)"), false},
      {"update", update_found(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(UpdaterMode::Automatic);
    h.backend.check_result = c.check;
    h.wf.begin();
    // The check starts at once, without a Checking state on screen.
    EXPECT_EQ(h.view.shows, 0);
    EXPECT_FALSE(h.wf.shown());
    ASSERT_TRUE(poll_until_taken(h.wf, h.view));
    EXPECT_EQ(h.backend.checks, 1);
    EXPECT_EQ(h.wf.shown(), c.shows);
    EXPECT_EQ(h.view.shows, c.shows ? 1 : 0);
    if (c.shows) {
      EXPECT_EQ(h.wf.state(), UpdateUiState::UpdateAvailable);
      EXPECT_TRUE(h.view.quits.empty());
    } else {
      EXPECT_EQ(h.view.quits, std::vector<int>{0});
    }
  }
}

// Once the window is shown, a failed download is displayed in it and the workflow does not quit.
TEST(UpdateWorkflow, AutomaticModeOnceShownReportsFailures) {
  Harness h(UpdaterMode::Automatic);
  h.backend.check_result = update_found();
  h.backend.download_result = download_outcome(InstallerOutcome::DownloadFailed, L"HTTP 503");
  h.wf.begin();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  h.wf.on_update_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_EQ(h.wf.state(), UpdateUiState::Failed);
  EXPECT_EQ(h.view.body, L"下载失败：HTTP 503");
  EXPECT_TRUE(h.view.quits.empty());
  EXPECT_EQ(h.view.shows, 1);
}

// With an unknown total only the bytes so far are shown: 2048 bytes is 2.0 KB.
TEST(UpdateWorkflow, UnknownTotalShowsBytesSoFar) {
  Harness h(UpdaterMode::Manual);
  h.backend.check_result = update_found();
  h.backend.steps = {{2048, 0}};
  h.backend.download_result = download_outcome(InstallerOutcome::Ready);
  h.wf.begin();
  h.wf.on_check_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  h.wf.on_update_clicked();
  ASSERT_TRUE(h.backend.wait_until_waiting(1));
  h.wf.poll();
  EXPECT_EQ(h.view.body, L"下载中... 2.0 KB");
  h.backend.release();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_EQ(h.wf.state(), UpdateUiState::Downloaded);
}

// Closing during a download sets the cancel flag to 1 and quits with 0 at once. After finish() the
// published result is Failed with the cancel error, and no installer path or launch follows.
TEST(UpdateWorkflow, ClosingTheWindowCancelsTheDownload) {
  Harness h(UpdaterMode::Manual);
  h.backend.check_result = update_found();
  h.backend.until_cancelled = true;
  h.wf.begin();
  h.wf.on_check_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  h.wf.on_update_clicked();
  h.wf.on_window_close();
  EXPECT_EQ(h.wf.shared().cancel.load(), 1);
  EXPECT_EQ(h.view.quits, std::vector<int>{0});
  // What the program does after its loop ended: the worker sees the flag and ends.
  h.wf.finish();
  EXPECT_EQ(h.wf.shared().phase.load(), static_cast<int32_t>(UpdateUiState::Failed));
  EXPECT_EQ(h.wf.shared().error, L"下载失败：Cancelled");
  EXPECT_TRUE(h.wf.shared().installer_path.empty());
  EXPECT_TRUE(h.backend.events.empty());
}

// The site button is enabled only for an http or https official address. Clicking it otherwise
// opens nothing.
TEST(UpdateWorkflow, OfficialSiteOpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://www.example.com/download", true},
      {"http://www.example.com/", true},
      {"", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Harness h(UpdaterMode::Manual);
    h.backend.check_result = update_found();
    h.backend.check_result.official_url = c.url;
    h.wf.begin();
    h.wf.on_check_clicked();
    ASSERT_TRUE(poll_until_taken(h.wf, h.view));
    EXPECT_EQ(h.view.site, c.opens);
    h.wf.on_official_site_clicked();
    ASSERT_EQ(h.backend.opened_urls.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      // The ASCII address is widened one char at a time for the comparison.
      EXPECT_EQ(h.backend.opened_urls[0], std::wstring(c.url, c.url + std::strlen(c.url)));
    }
  }
}

// An empty download address keeps the update button off, and a click neither changes the state nor
// starts a download.
TEST(UpdateWorkflow, UpdateWithoutDownloadAddressCannotStart) {
  Harness h(UpdaterMode::Manual);
  h.backend.check_result = update_found();
  h.backend.check_result.url.clear();
  h.wf.begin();
  h.wf.on_check_clicked();
  ASSERT_TRUE(poll_until_taken(h.wf, h.view));
  EXPECT_FALSE(h.view.update);
  h.wf.on_update_clicked();
  EXPECT_EQ(h.wf.state(), UpdateUiState::UpdateAvailable);
  EXPECT_TRUE(h.backend.download_path.empty());
}

TEST(FormatSize, UnitsAndRounding) {
  struct Case {
    int64_t bytes;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L"0 B"},
      {1023, L"1023 B"},
      {1024, L"1.0 KB"},
      {1536, L"1.5 KB"},
      {1048575, L"1024.0 KB"},
      {1048576, L"1.0 MB"},
      {1073741823, L"1024.0 MB"},
      {1073741824, L"1.00 GB"},
      {1610612736, L"1.50 GB"},
      {-5, L"0 B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace updater
