/*
 * The UI-thread side of the update workflow: begin either shows Idle or starts a check on a
 * worker, and start_check and start_download join any earlier worker before starting the next, so
 * at most one runs. The worker fills WorkerShared and stores a phase last. poll, on the 100 ms
 * timer, swaps that phase for -1, so each published phase is applied once, and apply_ui_state
 * turns it into the view's label, body and button settings. In automatic mode the window stays
 * hidden, and a result other than UpdateAvailable quits the program. installer_verified_ gates the
 * installer launch on a Downloaded phase taken in poll.
 */
#include "updater/update_workflow.h"

#include <cstdio>
#include <utility>

#include "updater/update_client.h"
#include "updater/update_policy.h"

namespace updater {
namespace {

// Numbers are formatted to ASCII through the C library and widened: the program never changes the
// C locale, so the decimal point is always ".".
std::wstring ascii_to_wide(const char* s) {
  std::wstring out;
  // Each byte becomes one wchar_t, which keeps the text unchanged only for ASCII, as the "%.*f"
  // output here is.
  for (; *s; ++s) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
  return out;
}

// For example fixed(1.536, 1) formats "1.5" and returns it as L"1.5".
std::wstring fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.*f", decimals, value);
  return ascii_to_wide(buf);
}

// Needs both an announced address and one that passes is_acceptable_web_url; the button state and
// the click handler use the same test.
bool official_site_usable(const UpdateInfo& info) {
  return !info.official_url.empty() && is_acceptable_web_url(info.official_url);
}

}  // namespace

std::wstring format_size(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1024) return std::to_wstring(static_cast<long long>(bytes)) + L" B";
  const double n = static_cast<double>(bytes);
  if (bytes < 1048576) return fixed(n / 1024, 1) + L" KB";
  if (bytes < 1073741824) return fixed(n / 1024 / 1024, 1) + L" MB";
  return fixed(n / 1024 / 1024 / 1024, 2) + L" GB";
}

UpdateWorkflow::UpdateWorkflow(UpdaterMode mode, ClientInfo client, int current_version_code,
                               UpdateBackend* backend, UpdateView* view)
    : mode_(mode),
      client_(std::move(client)),
      current_version_code_(current_version_code),
      backend_(backend),
      view_(view) {}

// Joining here keeps a worker from outliving the shared_ record and the backend pointer it uses.
UpdateWorkflow::~UpdateWorkflow() { finish(); }

void UpdateWorkflow::begin() {
  if (mode_ == UpdaterMode::Manual) {
    apply_ui_state(UpdateUiState::Idle);
    return;
  }
  // Automatic mode applies no state here, so shown_ stays false and the window stays hidden until
  // poll takes the check's result.
  join_worker();
  worker_ = std::thread(&UpdateWorkflow::check_thread_main, this);
}

// Downloading and Downloaded keep the latest-version text of the state before; the Downloading
// body comes from show_progress on each poll.
void UpdateWorkflow::apply_ui_state(UpdateUiState state) {
  state_ = state;
  const UpdateInfo& info = shared_.info;
  switch (state) {
    case UpdateUiState::Idle:
      view_->set_latest_version_text(text::kLatestWaiting);
      view_->set_body_text(text::kWaiting);
      view_->set_buttons_enabled(true, false, false);
      break;
    case UpdateUiState::Checking:
      view_->set_latest_version_text(text::kLatestChecking);
      view_->set_body_text(text::kWaiting);
      view_->set_buttons_enabled(false, false, false);
      break;
    case UpdateUiState::UpToDate:
      view_->set_latest_version_text(L"最新版本：" + utf8_to_wide(info.version) + L" (已是最新)");
      view_->set_body_text(info.changelog.empty() ? std::wstring(text::kAlreadyLatest)
                                                  : utf8_to_wide(info.changelog));
      view_->set_buttons_enabled(true, false, false);
      break;
    case UpdateUiState::UpdateAvailable:
      view_->set_latest_version_text(L"最新版本：" + utf8_to_wide(info.version) + L" build " +
                                     std::to_wstring(static_cast<long long>(info.version_code)) +
                                     L"（有更新）    大小：" + format_size(info.size));
      view_->set_body_text(info.changelog.empty() ? std::wstring(text::kNoChangelog)
                                                  : utf8_to_wide(info.changelog));
      // The update button needs only a non-empty download address here; the official-site button
      // needs an address that passes the web URL check.
      view_->set_buttons_enabled(true, official_site_usable(info), !info.url.empty());
      break;
    case UpdateUiState::Downloading:
      view_->set_buttons_enabled(false, false, false);
      break;
    case UpdateUiState::Downloaded:
      view_->set_body_text(text::kDownloaded);
      view_->set_buttons_enabled(false, false, true);
      break;
    case UpdateUiState::Failed:
      view_->set_latest_version_text(text::kLatestFailed);
      view_->set_body_text(shared_.error);
      view_->set_buttons_enabled(true, false, false);
      break;
  }
  if (!shown_) {
    view_->show();
    shown_ = true;
  }
  view_->invalidate();
}

void UpdateWorkflow::join_worker() {
  if (worker_.joinable()) worker_.join();
}

void UpdateWorkflow::start_check() {
  join_worker();
  // Cleared before any new worker, so a Downloaded state from an earlier run can never launch a
  // file.
  installer_verified_ = false;
  apply_ui_state(UpdateUiState::Checking);
  worker_ = std::thread(&UpdateWorkflow::check_thread_main, this);
}

void UpdateWorkflow::start_download() {
  join_worker();
  installer_verified_ = false;
  shared_.downloaded.store(0);
  // total starts at the announced size, so the progress line has a denominator before the first
  // callback; cancel is cleared so an earlier cancel does not stop this download.
  shared_.total.store(shared_.info.size);
  shared_.cancel.store(0);
  apply_ui_state(UpdateUiState::Downloading);
  worker_ = std::thread(&UpdateWorkflow::download_thread_main, this);
}

void UpdateWorkflow::check_thread_main() {
  // ok, has_update, interval and error are copied first because info is moved into shared_ below.
  // The phase is stored last, so poll only sees a phase after info and error are written.
  UpdateInfo info = backend_->check(client_, current_version_code_);
  const bool ok = info.ok;
  const bool has_update = info.has_update;
  const int32_t interval = info.min_check_interval_seconds;
  std::wstring error = info.error;
  shared_.info = std::move(info);
  if (ok) {
    backend_->record_check(interval);
    shared_.phase.store(static_cast<int32_t>(has_update ? UpdateUiState::UpdateAvailable
                                                        : UpdateUiState::UpToDate));
  } else {
    shared_.error = std::move(error);
    shared_.phase.store(static_cast<int32_t>(UpdateUiState::Failed));
  }
}

// Runs on the worker inside the backend's download. It publishes the byte counts, and its result
// tells whether cancel is still clear.
bool UpdateWorkflow::download_progress(uint64_t bytes_so_far, int64_t total_bytes, void* user) {
  auto* shared = static_cast<WorkerShared*>(user);
  shared->downloaded.exchange(static_cast<int64_t>(bytes_so_far));
  shared->total.exchange(total_bytes);
  return shared->cancel.load() == 0;
}

void UpdateWorkflow::download_thread_main() {
  const std::wstring path = backend_->make_installer_path();
  shared_.installer_path = path;
  InstallerDownload result = backend_->download(shared_.info, path, &download_progress, &shared_);
  switch (result.outcome) {
    case InstallerOutcome::Ready:
      shared_.phase.store(static_cast<int32_t>(UpdateUiState::Downloaded));
      return;
    case InstallerOutcome::VerifyFailed:
      // The path is cleared on each failure, so on_update_clicked has nothing to open.
      shared_.installer_path.clear();
      shared_.error = text::kMd5Mismatch;
      break;
    case InstallerOutcome::DownloadFailed:
      shared_.installer_path.clear();
      shared_.error = text::kDownloadFailedPrefix + result.download.error;
      break;
  }
  shared_.phase.store(static_cast<int32_t>(UpdateUiState::Failed));
}

void UpdateWorkflow::poll() {
  // The exchange takes the phase and marks it taken in one step. -1 and any value outside
  // Idle..Failed are ignored.
  const int32_t phase = shared_.phase.exchange(-1);
  if (phase >= static_cast<int32_t>(UpdateUiState::Idle) &&
      phase <= static_cast<int32_t>(UpdateUiState::Failed)) {
    const auto state = static_cast<UpdateUiState>(phase);
    // A hidden automatic run quits with 0 on UpToDate or Failed; once the window is shown, every
    // later state is applied.
    if (mode_ == UpdaterMode::Manual || state == UpdateUiState::UpdateAvailable || shown_) {
      // True only for Downloaded, which download_thread_main publishes only after a Ready outcome.
      installer_verified_ = state == UpdateUiState::Downloaded;
      apply_ui_state(state);
    } else {
      view_->quit(0);
    }
  }
  if (state_ == UpdateUiState::Downloading) show_progress();
}

void UpdateWorkflow::show_progress() {
  const int64_t downloaded = shared_.downloaded.load();
  const int64_t total = shared_.total.load();
  // A total below 1 shows only the bytes. For example, 524288 of 2097152 gives "512.0 KB / 2.0 MB
  // (25.0%)".
  if (total < 1) {
    view_->set_body_text(L"下载中... " + format_size(downloaded));
  } else {
    const double percent = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
    view_->set_body_text(L"下载中... " + format_size(downloaded) + L" / " + format_size(total) +
                         L"  (" + fixed(percent, 1) + L"%)");
  }
  view_->invalidate();
}

void UpdateWorkflow::on_check_clicked() {
  // A worker may be running only in Checking and Downloading, where the button is disabled.
  if (state_ == UpdateUiState::Checking || state_ == UpdateUiState::Downloading) return;
  start_check();
}

void UpdateWorkflow::on_official_site_clicked() {
  if (official_site_usable(shared_.info)) {
    backend_->open_web_page(utf8_to_wide(shared_.info.official_url));
  }
}

// The same button starts the download in UpdateAvailable and launches the installer in Downloaded.
// A missing verification or a failed launch ends in Failed with kLaunchFailed.
void UpdateWorkflow::on_update_clicked() {
  if (state_ == UpdateUiState::UpdateAvailable) {
    if (!shared_.info.url.empty()) start_download();
    return;
  }
  if (state_ != UpdateUiState::Downloaded) return;
  // Nothing is opened but the file the download verified and left at this path.
  if (installer_verified_ && !shared_.installer_path.empty()) {
    // The viewers are closed before the launch; if the launch then fails, the window shows Failed.
    backend_->close_viewers();
    if (backend_->launch_installer(shared_.installer_path)) {
      view_->quit(0);
      return;
    }
  }
  shared_.error = text::kLaunchFailed;
  apply_ui_state(UpdateUiState::Failed);
}

void UpdateWorkflow::on_window_close() {
  // A running download sees cancel through download_progress; the join happens in finish after the
  // message loop.
  shared_.cancel.store(1);
  view_->quit(0);
}

void UpdateWorkflow::finish() {
  // A second call does nothing, because the joined thread is no longer joinable.
  if (worker_.joinable()) {
    shared_.cancel.store(1);
    worker_.join();
  }
}

}  // namespace updater
