// What the updater keeps in set.ini: the check interval rule, the check time and the
// installation id; and the automatic start of the real program, which must end at once and
// silently while the interval has not passed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shared/settings/settings.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "updater/updater_settings.h"

namespace updater {
namespace {

std::wstring number(int64_t v) { return std::to_wstring(static_cast<long long>(v)); }

std::wstring read_text(const wchar_t* key) {
  wchar_t buffer[128] = {};
  settings_get_string(L"update", key, L"<none>", buffer, 128);
  return buffer;
}

// Each test's settings file lives in its own temporary folder.
class UpdaterSettings : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locate_settings_file_in(dir_.Path().c_str(), nullptr)); }
  testsupport::TempDir dir_;
};

TEST_F(UpdaterSettings, UnixNowIsTheSystemClock) {
  // 2020-01-01 and 2100-01-01: a wrong epoch or unit lands far outside.
  EXPECT_GT(unix_now(), 1577836800);
  EXPECT_LT(unix_now(), 4102444800);
}

TEST_F(UpdaterSettings, CheckTooEarlyFollowsLastCheckAndInterval) {
  struct Case {
    const char* name;
    const wchar_t* last;      // null: not written
    const wchar_t* interval;  // null: not written
    bool too_early;
  };
  const int64_t now = unix_now();
  const std::wstring half_hour_ago = number(now - 1800);
  const std::wstring two_hours_ago = number(now - 7200);
  const std::wstring in_a_day = number(now + 86400);
  const Case cases[] = {
      {"never checked", nullptr, nullptr, false},
      {"30 minutes ago, default interval", half_hour_ago.c_str(), nullptr, true},
      {"two hours ago, default interval", two_hours_ago.c_str(), nullptr, false},
      {"two hours ago, interval of a day", two_hours_ago.c_str(), L"86400", true},
      {"30 minutes ago, interval of 10 minutes", half_hour_ago.c_str(), L"600", false},
      // A clock set back: the stored time lies ahead and keeps checks away.
      {"in the future", in_a_day.c_str(), nullptr, true},
      {"unreadable time", L"yesterday", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(L"update", nullptr, nullptr, settings_path());
    if (c.last) settings_set_string(L"update", L"last_check_ts", c.last);
    if (c.interval) settings_set_string(L"update", L"min_check_interval", c.interval);
    EXPECT_EQ(is_check_too_early(), c.too_early);
  }
}

TEST_F(UpdaterSettings, SuccessfulCheckRecordsTimeAndInterval) {
  record_successful_check(1700000000, 0);
  EXPECT_EQ(read_text(L"last_check_ts"), L"1700000000");
  EXPECT_EQ(read_text(L"min_check_interval"), L"<none>");
  // Past 2038: the time is not cut to 32 bits.
  record_successful_check(4102444800, 86400);
  EXPECT_EQ(read_text(L"last_check_ts"), L"4102444800");
  EXPECT_EQ(read_text(L"min_check_interval"), L"86400");
  record_successful_check(4102444801, -5);
  EXPECT_EQ(read_text(L"min_check_interval"), L"86400");
}

TEST_F(UpdaterSettings, InstallIdIsCreatedOnceAndKept) {
  settings_set_string(L"update", L"install_id", L"");
  const std::string first = load_or_create_install_id();
  ASSERT_EQ(first.size(), 36u);
  EXPECT_EQ(read_text(L"install_id"), std::wstring(first.begin(), first.end()));
  EXPECT_EQ(load_or_create_install_id(), first);

  settings_set_string(L"update", L"install_id", L"kept-id");
  EXPECT_EQ(load_or_create_install_id(), "kept-id");
}

TEST_F(UpdaterSettings, ThemeComesFromGeneral) {
  EXPECT_EQ(read_theme_setting(), 0);
  settings_set_int(L"general", L"theme", 1);
  EXPECT_EQ(read_theme_setting(), 1);
}

// The program as the viewer starts it at its own start-up, copied with bexa-ui.dll into a folder
// whose data\set.ini says the last check was 30 minutes ago.
TEST(UpdaterProgram, AutomaticStartWithinTheIntervalEndsSilently) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring bin(module);
  bin = bin.substr(0, bin.find_last_of(L"\\/"));

  testsupport::TempDir dir;
  const std::wstring exe = dir.Path() + L"\\talvo-view-updater.exe";
  ASSERT_TRUE(CopyFileW((bin + L"\\talvo-view-updater.exe").c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((bin + L"\\bexa-ui.dll").c_str(), (dir.Path() + L"\\bexa-ui.dll").c_str(),
                        FALSE));
  ASSERT_TRUE(CreateDirectoryW((dir.Path() + L"\\data").c_str(), nullptr));
  const std::wstring ini_path = dir.Path() + L"\\data\\set.ini";
  const std::string ini = "[update]\r\nlast_check_ts=" + std::to_string(unix_now() - 1800) +
                          "\r\n[general]\r\ntheme=0\r\n";
  ASSERT_FALSE(dir.Write(L"data\\set.ini", std::vector<uint8_t>(ini.begin(), ini.end())).empty());

  std::wstring command = L"\"" + exe + L"\" --auto";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             dir.Path().c_str(), &si, &pi));
  const win::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // Bounded only so that a program that stays open fails the test instead of hanging it.
  const DWORD waited = WaitForSingleObject(process.get(), 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.get(), 99);
  DWORD code = 99;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(code, 0u);

  // Nothing written: no installation id, no new check time, not a byte changed.
  const win::UniqueHandle f(
      CreateFileW(ini_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f);
  char buffer[4096];
  DWORD n = 0;
  ReadFile(f.get(), buffer, sizeof(buffer), &n, nullptr);
  EXPECT_EQ(std::string(buffer, n), ini);
}

}  // namespace
}  // namespace updater
