// The updater in manual mode with its own window (build_updater_ui and FlatUpdaterView), its
// workflow and the product's backend (ProductBackend: the settings file, the update client, the
// installer download), wired as the program wires them, against the throw-away HTTPS server of
// tls_server.py. The test-only switch lets the client accept that server's certificate; the
// program itself never has it, which the last test shows on talvo-view-updater.exe itself.
// Clicks go through the window's own input handling; what the window shows is read from its tree
// dump at every state.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "tests/support/tree_dump.h"
#include "tests/updater/tls_server_process.h"
#include "toolkit/api/ui_api.h"
#include "updater/product_backend.h"
#include "updater/update_client_testing.h"
#include "updater/update_workflow.h"
#include "updater/updater_mode.h"
#include "updater/updater_settings.h"
#include "updater/updater_window.h"

namespace updater {
namespace {

using testsupport::JsonText;
using testsupport::PumpUntil;

constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// 15000 bytes standing in for the installer, and their MD5 digest.
const std::string kInstaller = [] {
  std::string s;
  for (int i = 0; i < 1000; ++i) s += "hello over tls\n";
  return s;
}();
constexpr const char* kInstallerMd5 = "3186a291f041877e16dd5b61e38042ea";

// What the window shows, read from its tree dump: the two labels of the card, the text area and
// the three buttons (check, official site, update), each as the dump writes it.
struct Shown {
  std::string version, latest, body;
  bool check = false, site = false, update = false;
};

std::wstring read_setting(const wchar_t* key) {
  wchar_t text[128] = L"";
  settings_get_string(L"update", key, L"", text, 128);
  return text;
}

// The installers the download left in a folder.
std::vector<std::wstring> installers_in(const std::wstring& folder) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  const win::UniqueFind find(FindFirstFileW((folder + L"\\TalvoView_update_*.exe").c_str(), &data));
  if (!find) return found;
  do found.push_back(folder + L"\\" + data.cFileName);
  while (FindNextFileW(find.get(), &data));
  return found;
}

std::string read_all(const std::wstring& path) {
  std::string bytes;
  const win::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return bytes;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  return bytes;
}

class UpdaterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server_.Port(), 0) << "the TLS server did not start (python3 and openssl are needed)";
    ASSERT_TRUE(locate_settings_file_in(settings_.Path().c_str(), nullptr));
    settings_set_string(L"update", L"host", std::wstring(server_.HostAndPort().begin(), server_.HostAndPort().end()).c_str());
    settings_set_string(L"update", L"api_key", std::wstring(kApiKey, kApiKey + 48).c_str());
    testing::allow_untrusted_certificates(true);
    // The installer goes to the temporary folder: this test's own.
    wchar_t old[MAX_PATH] = L"";
    had_tmp_ = GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
    old_tmp_ = old;
    SetEnvironmentVariableW(L"TMP", temp_.Path().c_str());

    // As the program's run function: the theme, the window, the tree, the workflow, the timer.
    ASSERT_EQ(ui_init_with_theme(read_theme_setting() != 0 ? 1 : 0), 0);
    ui_theme_set_cjk_font(L"Segoe UI", L"Microsoft YaHei UI");
    ui_theme_set_text_render_mode(1);
    UiWindowDesc desc = {};
    desc.title = L"TalvoView 版本更新";
    desc.width = 640;
    desc.height = 460;
    desc.noLayered = 1;
    window_ = ui_window_create(&desc);
    ASSERT_NE(window_, 0u);
    ui_window_on_close(window_, &OnClose, this);
    ui_window_set_root(window_, build_updater_ui({&OnCheck, &OnSite, &OnUpdate, this}, &widgets_));
    backend_ = std::make_unique<ProductBackend>();
    view_ = std::make_unique<FlatUpdaterView>(window_, widgets_);
    ClientInfo client;
    client.install_id = load_or_create_install_id();
    workflow_ = std::make_unique<UpdateWorkflow>(UpdaterMode::Manual, client, 42, backend_.get(), view_.get());
    current_ = this;
    SetTimer(ui_window_hwnd(window_), 1, 100, &Poll);
    workflow_->begin();
    testsupport::PumpOnce();
  }

  void TearDown() override {
    if (workflow_) workflow_->finish();
    if (window_) {
      KillTimer(ui_window_hwnd(window_), 1);
      ui_window_destroy(window_);
    }
    current_ = nullptr;
    workflow_.reset();
    view_.reset();
    backend_.reset();
    ui_shutdown();
    testsupport::DrainQuit();
    testing::allow_untrusted_certificates(false);
    SetEnvironmentVariableW(L"TMP", had_tmp_ ? old_tmp_.c_str() : nullptr);
    locate_settings_file_in(nullptr, nullptr);
  }

  static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) current_->workflow_->poll();
  }
  static void OnCheck(uint64_t, void* user) { static_cast<UpdaterWindow*>(user)->workflow_->on_check_clicked(); }
  static void OnSite(uint64_t, void* user) { static_cast<UpdaterWindow*>(user)->workflow_->on_official_site_clicked(); }
  static void OnUpdate(uint64_t, void* user) { static_cast<UpdaterWindow*>(user)->workflow_->on_update_clicked(); }
  static void OnClose(uint64_t, void* user) { static_cast<UpdaterWindow*>(user)->workflow_->on_window_close(); }

  Shown Window() const {
    Shown s;
    std::vector<testsupport::DumpedWidget> labels, buttons;
    for (const auto& w : testsupport::DumpedWidgets(testsupport::DumpWindow(window_))) {
      if (w.type == "Label") labels.push_back(w);
      if (w.type == "Button") buttons.push_back(w);
      if (w.type == "TextArea") s.body = w.text;
    }
    if (labels.size() >= 2) {
      s.version = labels[0].text;
      s.latest = labels[1].text;
    }
    if (buttons.size() == 3) {
      s.check = buttons[0].enabled;
      s.site = buttons[1].enabled;
      s.update = buttons[2].enabled;
    }
    return s;
  }

  // Clicks a button where it is drawn, through the window's own input handling.
  void Click(uint64_t button) {
    float x = 0, y = 0;
    ASSERT_EQ(ui_debug_widget_center(button, &x, &y), 0);
    ASSERT_EQ(ui_debug_click_at(window_, x, y), 0);
  }

  // Pumps (the 100 ms timer takes the worker's phase) until the workflow shows `state`.
  bool Reaches(UpdateUiState state) {
    return PumpUntil([&] { return workflow_->state() == state; }, 30000);
  }

  void Serve(const std::string& answer) const { server_.SetCheckAnswer(answer); }
  std::string Answer(int version_code, const char* version, const std::string& md5) const {
    return "{\"version_code\":" + std::to_string(version_code) + ",\"version\":\"" + version +
           "\",\"changelog\":\"Faster tiles\",\"official_url\":\"https://127.0.0.1/talvo\","
           "\"min_check_interval_seconds\":7200,\"files\":[{\"url\":\"" + server_.Url("/files/TalvoView-setup.exe") +
           "\",\"md5\":\"" + md5 + "\",\"name\":\"TalvoView-setup.exe\",\"size\":15000}]}";
  }

  int Count(const std::string& text) const {
    const std::string log = server_.Requests();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  void KeepScreenshot(const wchar_t* name) {
    const std::wstring path = testsupport::RequestedScreenshotPath(name);
    if (path.empty()) return;
    ui_window_invalidate(window_);
    UpdateWindow(ui_window_hwnd(window_));
    ui_debug_screenshot(window_, path.c_str());
  }

  static inline UpdaterWindow* current_ = nullptr;
  testsupport::TempDir settings_;
  testsupport::TempDir temp_;
  testsupport::TlsServerProcess server_;
  bool had_tmp_ = false;
  std::wstring old_tmp_;
  uint64_t window_ = 0;
  UpdaterWidgets widgets_;
  std::unique_ptr<ProductBackend> backend_;
  std::unique_ptr<FlatUpdaterView> view_;
  std::unique_ptr<UpdateWorkflow> workflow_;
};

TEST_F(UpdaterWindow, ChecksThenDownloadsAVerifiedInstaller) {
  server_.SetFileBody(kInstaller);
  Serve(Answer(43, "2.2.0", kInstallerMd5));
  ASSERT_TRUE(IsWindowVisible(ui_window_hwnd(window_)));
  Shown s = Window();
  EXPECT_EQ(s.version, JsonText(L"软件版本：2.1.4 build 42"));
  EXPECT_EQ(s.latest, JsonText(L"最新版本：等待获取"));
  EXPECT_EQ(s.body, JsonText(L"等待获取"));
  EXPECT_TRUE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_FALSE(s.update);
  Click(widgets_.update_button);  // disabled: nothing starts
  EXPECT_EQ(workflow_->state(), UpdateUiState::Idle);

  Click(widgets_.check_button);
  s = Window();
  EXPECT_EQ(s.latest, JsonText(L"最新版本：正在检查..."));
  EXPECT_FALSE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_FALSE(s.update);
  ASSERT_TRUE(Reaches(UpdateUiState::UpdateAvailable)) << int(workflow_->state());
  s = Window();
  EXPECT_EQ(s.latest, JsonText(L"最新版本：2.2.0 build 43（有更新）    大小：14.6 KB"));
  EXPECT_EQ(s.body, "Faster tiles");
  EXPECT_TRUE(s.check);
  EXPECT_TRUE(s.site);
  EXPECT_TRUE(s.update);
  KeepScreenshot(L"updater_update_available.png");
  // The request carried the configured key; the check time and the service's interval are kept.
  EXPECT_EQ(Count("POST /api/v1/update/check HTTP/1.1"), 1);
  EXPECT_EQ(Count(std::string("X-Api-Key: ") + kApiKey), 1);
  EXPECT_EQ(read_setting(L"min_check_interval"), L"7200");
  EXPECT_LE(std::abs(std::stoll(read_setting(L"last_check_ts")) - unix_now()), 60);

  Click(widgets_.update_button);
  s = Window();
  EXPECT_EQ(s.latest, JsonText(L"最新版本：2.2.0 build 43（有更新）    大小：14.6 KB"));
  EXPECT_FALSE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_FALSE(s.update);
  ASSERT_TRUE(Reaches(UpdateUiState::Downloaded)) << int(workflow_->state());
  s = Window();
  EXPECT_EQ(s.body, JsonText(text::kDownloaded));
  EXPECT_FALSE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_TRUE(s.update);
  KeepScreenshot(L"updater_downloaded.png");
  EXPECT_EQ(Count("GET /files/TalvoView-setup.exe HTTP/1.1"), 1);
  const std::vector<std::wstring> files = installers_in(temp_.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], workflow_->shared().installer_path);
  EXPECT_EQ(read_all(files[0]), kInstaller);
  // The update button now closes the viewers and starts the installer: not clicked here, as it
  // would close every viewer running on this display.
}

// The two ends without an installer: nothing newer, and a download whose digest is not the one
// the service announced (the file is deleted again).
TEST_F(UpdaterWindow, NoUpdateAndADigestMismatchEndWithoutAnInstaller) {
  server_.SetFileBody(kInstaller);
  Serve("{\"version_code\":42,\"version\":\"2.1.4\",\"files\":[]}");
  Click(widgets_.check_button);
  ASSERT_TRUE(Reaches(UpdateUiState::UpToDate)) << int(workflow_->state());
  Shown s = Window();
  EXPECT_EQ(s.latest, JsonText(L"最新版本：2.1.4 (已是最新)"));
  EXPECT_EQ(s.body, JsonText(L"当前已是最新版本"));
  EXPECT_TRUE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_FALSE(s.update);
  // The answer named no interval: the check's own default is kept.
  EXPECT_EQ(read_setting(L"min_check_interval"), L"3600");
  EXPECT_FALSE(read_setting(L"last_check_ts").empty());
  KeepScreenshot(L"updater_up_to_date.png");

  // Checked again from there: now the service offers an installer whose digest will not match.
  Serve(Answer(43, "2.2.0", "00000000000000000000000000000000"));
  Click(widgets_.check_button);
  ASSERT_TRUE(Reaches(UpdateUiState::UpdateAvailable)) << int(workflow_->state());
  Click(widgets_.update_button);
  ASSERT_TRUE(Reaches(UpdateUiState::Failed)) << int(workflow_->state());
  s = Window();
  EXPECT_EQ(s.latest, JsonText(L"最新版本：获取失败"));
  EXPECT_EQ(s.body, JsonText(L"文件校验失败（MD5 不匹配）"));
  EXPECT_TRUE(s.check);
  EXPECT_FALSE(s.site);
  EXPECT_FALSE(s.update);
  KeepScreenshot(L"updater_digest_mismatch.png");
  EXPECT_EQ(Count("GET /files/TalvoView-setup.exe HTTP/1.1"), 1);
  EXPECT_TRUE(installers_in(temp_.Path()).empty());
  EXPECT_EQ(Count("POST /api/v1/update/check HTTP/1.1"), 2);
}

// talvo-view-updater.exe itself, started as the about page starts it, beside a settings file that
// names the test's server: its window is up at once with its installation id written, and a click
// on its check button reaches that server, whose self-signed certificate the program refuses (it
// has no test switch): the connection arrives, no request follows and no check is recorded.
// Closing the window ends the program with 0. The button is where this test's window has it: both
// are built by the same code at the same size.
TEST_F(UpdaterWindow, TheProgramAsksTheServiceItsSettingsNameAndRefusesAnUntrustedCertificate) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring bin(module);
  bin = bin.substr(0, bin.find_last_of(L'\\'));
  testsupport::TempDir program;
  const std::wstring exe = program.Path() + L"\\talvo-view-updater.exe";
  ASSERT_TRUE(CopyFileW((bin + L"\\talvo-view-updater.exe").c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((bin + L"\\bexa-ui.dll").c_str(), (program.Path() + L"\\bexa-ui.dll").c_str(), FALSE));
  ASSERT_TRUE(CreateDirectoryW((program.Path() + L"\\data").c_str(), nullptr));
  const std::wstring ini = program.Path() + L"\\data\\set.ini";
  const std::string host = server_.HostAndPort();
  WritePrivateProfileStringW(L"update", L"host", std::wstring(host.begin(), host.end()).c_str(), ini.c_str());
  WritePrivateProfileStringW(L"update", L"api_key", std::wstring(kApiKey, kApiKey + 48).c_str(), ini.c_str());
  float x = 0, y = 0;
  ASSERT_EQ(ui_debug_widget_center(widgets_.check_button, &x, &y), 0);

  std::wstring command = L"\"" + exe + L"\" --manual";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, program.Path().c_str(),
                             &si, &pi));
  const win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  struct Ender {
    HANDLE process;
    ~Ender() {
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 99);
    }
  } ender{process.get()};
  struct Search {
    DWORD pid;
    HWND found;
  } search{pi.dwProcessId, nullptr};
  // A busy machine starts a Wine program slowly.
  testsupport::PollUntil(
      [&search] {
        EnumWindows(
            [](HWND hwnd, LPARAM p) -> BOOL {
              auto* s = reinterpret_cast<Search*>(p);
              DWORD pid = 0;
              GetWindowThreadProcessId(hwnd, &pid);
              wchar_t title[64] = L"";
              GetWindowTextW(hwnd, title, 64);
              if (pid == s->pid && IsWindowVisible(hwnd) && std::wstring(title) == L"TalvoView 版本更新")
                s->found = hwnd;
              return s->found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      60000, 50);
  ASSERT_NE(search.found, nullptr) << "the window never showed";
  RECT client{};
  GetClientRect(search.found, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 460);
  wchar_t id[64] = L"";
  GetPrivateProfileStringW(L"update", L"install_id", L"", id, 64, ini.c_str());
  EXPECT_EQ(std::wstring(id).size(), 36u);

  const LPARAM at = MAKELPARAM(int(x), int(y));
  PostMessageW(search.found, WM_MOUSEMOVE, 0, at);
  PostMessageW(search.found, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(search.found, WM_LBUTTONUP, 0, at);
  testsupport::PollUntil([this] { return server_.Connections() > 0; }, 60000, 25);
  EXPECT_GE(server_.Connections(), 1) << "the check never reached the configured service";
  Sleep(500);  // a while for a request, which may not come
  EXPECT_EQ(server_.Requests(), "");
  wchar_t last[32] = L"";
  GetPrivateProfileStringW(L"update", L"last_check_ts", L"", last, 32, ini.c_str());
  EXPECT_STREQ(last, L"");

  PostMessageW(search.found, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace updater
