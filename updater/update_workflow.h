// The updater's workflow without a window: the seven states the window shows, the record the one
// worker thread shares with the UI thread, and the steps between them (check, download, verify,
// close the viewers and open the installer). The program supplies an UpdateView (the toolkit
// window) and an UpdateBackend (the service, the settings, the processes); tests supply fakes,
// so every path runs here without a window or a network.
//
// Threads: every UpdateWorkflow method runs on the UI thread. The worker (check_thread_main or
// download_thread_main, at most one at a time) touches only WorkerShared and calls the backend's
// check, record_check, make_installer_path and download. It writes info, installer_path and error
// before it publishes a phase; the UI thread reads them only after it took that phase in poll().
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "updater/installer_download.h"
#include "updater/update_types.h"
#include "updater/updater_mode.h"

namespace updater {

enum class UpdateUiState : int32_t {
  Idle = 0,
  Checking = 1,
  UpToDate = 2,
  UpdateAvailable = 3,
  Downloading = 4,
  Downloaded = 5,
  Failed = 6,
};

struct WorkerShared {
  std::atomic<int32_t> phase{-1};  // -1: nothing new; otherwise a published UpdateUiState
  std::atomic<int64_t> downloaded{0};
  std::atomic<int64_t> total{0};
  std::atomic<int32_t> cancel{0};
  UpdateInfo info;
  std::wstring installer_path;  // the path download_installer wrote, verified when Downloaded
  std::wstring error;
};

// The outside world of the workflow. check, record_check, make_installer_path and download run
// on the worker thread; the others on the UI thread.
class UpdateBackend {
 public:
  virtual ~UpdateBackend() = default;
  virtual UpdateInfo check(const ClientInfo& client, int current_version_code) = 0;
  // After a successful check: the check time, and the service's interval when it gave one above 0.
  virtual void record_check(int32_t min_check_interval_seconds) = 0;
  virtual std::wstring make_installer_path() = 0;
  // Downloads and verifies; only an outcome of Ready leaves a file at path.
  virtual InstallerDownload download(const UpdateInfo& info, const std::wstring& path,
                                     DownloadProgress progress, void* user) = 0;
  virtual void close_viewers() = 0;
  virtual bool launch_installer(const std::wstring& path) = 0;
  virtual void open_web_page(const std::wstring& url) = 0;
};

// The window as the workflow sees it; UI thread only.
class UpdateView {
 public:
  virtual ~UpdateView() = default;
  virtual void set_latest_version_text(const std::wstring& text) = 0;
  virtual void set_body_text(const std::wstring& text) = 0;
  virtual void set_buttons_enabled(bool check, bool official_site, bool update) = 0;
  virtual void show() = 0;  // the first time a state is applied
  virtual void invalidate() = 0;
  virtual void quit(int exit_code) = 0;
};

// Fixed texts the window shows.
namespace text {
inline constexpr const wchar_t* kWaiting = L"等待获取";
inline constexpr const wchar_t* kLatestWaiting = L"最新版本：等待获取";
inline constexpr const wchar_t* kLatestChecking = L"最新版本：正在检查...";
inline constexpr const wchar_t* kLatestFailed = L"最新版本：获取失败";
inline constexpr const wchar_t* kAlreadyLatest = L"当前已是最新版本";
inline constexpr const wchar_t* kNoChangelog = L"（服务端未提供更新说明）";
// The installer is started as it is, without switches: the text promises no silent install.
inline constexpr const wchar_t* kDownloaded = L"下载完成，点击「一键更新」关闭程序并启动安装程序。";
inline constexpr const wchar_t* kDownloadFailedPrefix = L"下载失败：";
inline constexpr const wchar_t* kMd5Mismatch = L"文件校验失败（MD5 不匹配）";
inline constexpr const wchar_t* kLaunchFailed = L"启动安装包失败";
}  // namespace text

// "1023 B", "1.5 KB", "1.0 MB", "1.50 GB"; negative sizes count as 0.
std::wstring format_size(int64_t bytes);

class UpdateWorkflow {
 public:
  // backend and view are kept by the caller and outlive the workflow.
  UpdateWorkflow(UpdaterMode mode, ClientInfo client, int current_version_code,
                 UpdateBackend* backend, UpdateView* view);
  // Cancels and joins a running worker.
  ~UpdateWorkflow();
  UpdateWorkflow(const UpdateWorkflow&) = delete;
  UpdateWorkflow& operator=(const UpdateWorkflow&) = delete;

  // Manual mode shows Idle; automatic mode starts the check with the window hidden.
  void begin();
  void apply_ui_state(UpdateUiState state);
  void start_check();
  void start_download();
  // The 100 ms timer: takes a published phase and writes the download's progress.
  void poll();

  void on_check_clicked();
  void on_official_site_clicked();
  void on_update_clicked();
  void on_window_close();
  // Sets cancel and joins the worker; the program calls it after its message loop ended.
  void finish();

  UpdateUiState state() const { return state_; }
  bool shown() const { return shown_; }
  UpdaterMode mode() const { return mode_; }
  WorkerShared& shared() { return shared_; }

 private:
  void join_worker();
  void check_thread_main();
  void download_thread_main();
  static bool download_progress(uint64_t bytes_so_far, int64_t total_bytes, void* user);
  void show_progress();

  UpdaterMode mode_;
  ClientInfo client_;
  int current_version_code_;
  UpdateBackend* backend_;
  UpdateView* view_;
  WorkerShared shared_;
  std::thread worker_;
  UpdateUiState state_ = UpdateUiState::Idle;
  bool shown_ = false;
  // Set on the UI thread when it takes Downloaded: only then may installer_path be opened.
  bool installer_verified_ = false;
};

}  // namespace updater
