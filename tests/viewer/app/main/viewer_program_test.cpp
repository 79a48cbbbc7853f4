// talvo-view.exe itself, started from a copy of its folder in a temporary folder (so its data\
// folder, settings and log stay there): start with and without a file, a relative path, the
// languages, the exit with its saved placement and the next start that restores it, a maximised
// start restored and maximised again by real clicks on its caption, a saved size larger than the
// screen, the switches, and the update gate (a stand-in updater records whether it was started).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/system_input.h"
#include "tests/viewer/app/control/pipe_client.h"
#include "tests/viewer/app/registry_sandbox.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "version/program_version.h"
#include "viewer/pipeline/image_cache.h"

namespace {

using viewertest::bin_folder;

// A link where the file system allows it (the DLLs are large), a copy otherwise.
bool link_or_copy(const std::wstring& from, const std::wstring& to) {
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) || CopyFileW(from.c_str(), to.c_str(), FALSE);
}

int64_t unix_now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return int64_t((t - 116444736000000000ULL) / 10000000ULL);
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class ViewerProgram : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring bin = bin_folder();
    for (const wchar_t* name : {L"talvo-view.exe", L"bexa-ui.dll", L"talvo-decoder.dll", L"libvips-42.dll"}) {
      ASSERT_TRUE(link_or_copy(bin + L"\\" + name, program_.Path() + L"\\" + name)) << name;
    }
    ASSERT_TRUE(link_or_copy(bin + L"\\viewer_updater_probe.exe", program_.Path() + L"\\talvo-view-updater.exe"));
    CreateDirectoryW((program_.Path() + L"\\lang").c_str(), nullptr);
    for (const wchar_t* name : {L"zh-CN.json", L"en-US.json"}) {
      ASSERT_TRUE(CopyFileW((bin + L"\\lang\\" + name).c_str(), (program_.Path() + L"\\lang\\" + name).c_str(), FALSE));
    }
    CreateDirectoryW((program_.Path() + L"\\resources").c_str(), nullptr);
    CreateDirectoryW((program_.Path() + L"\\resources\\Icons").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((bin + L"\\resources\\Icons\\default.ico").c_str(),
                          (program_.Path() + L"\\resources\\Icons\\default.ico").c_str(), FALSE));
    CreateDirectoryW((program_.Path() + L"\\data").c_str(), nullptr);
    // No update check is due unless a test says so.
    WriteSetting(L"update", L"last_check_ts", std::to_wstring(unix_now()).c_str());
    png_ = images_.Write(L"picture.png", testsupport::EncodePngWic(testsupport::GradientBgra(320, 200), 320, 200));
  }

  void TearDown() override {
    if (process_) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), 5000);
    }
  }

  std::wstring Ini() const { return program_.Path() + L"\\data\\set.ini"; }
  void WriteSetting(const wchar_t* section, const wchar_t* key, const wchar_t* value) const {
    WritePrivateProfileStringW(section, key, value, Ini().c_str());
  }
  int ReadSetting(const wchar_t* section, const wchar_t* key) const {
    return int(GetPrivateProfileIntW(section, key, -12345, Ini().c_str()));
  }
  std::wstring Log() const {
    const std::string text = viewertest::read_file(program_.Path() + L"\\data\\memlog.txt");
    return std::wstring(text.begin(), text.end());
  }

  // Starts the viewer with the arguments, in `folder` (the program folder by default).
  void Start(const std::wstring& args, const std::wstring& folder = L"") {
    std::wstring command = L"\"" + program_.Path() + L"\\talvo-view.exe\"";
    if (!args.empty()) command += L" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               (folder.empty() ? program_.Path() : folder).c_str(), &si, &pi));
    const win::UniqueHandle thread(pi.hThread);
    process_.reset(pi.hProcess);
    pid_ = pi.dwProcessId;
  }

  // The viewer's visible main window, waiting for it up to 60 s (a busy machine starts a Wine
  // program slowly); null if it never shows.
  HWND Window() {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end) {
      struct Search {
        DWORD pid;
        HWND found;
      } s{pid_, nullptr};
      EnumWindows(
          [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == s->pid && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
              s->found = hwnd;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&s));
      if (s.found) return s.found;
      if (WaitForSingleObject(process_.get(), 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }

  static std::wstring Title(HWND hwnd) {
    wchar_t text[256] = L"";
    GetWindowTextW(hwnd, text, 256);
    return text;
  }

  // The exit code, waiting up to `ms`; 0xDEAD (after ending it) when the viewer did not end.
  DWORD Wait(DWORD ms = 60000) {
    const DWORD waited = WaitForSingleObject(process_.get(), ms);
    DWORD code = 99;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process_.get(), &code);
    else TerminateProcess(process_.get(), 99);
    process_.reset();
    return waited == WAIT_OBJECT_0 ? code : 0xDEAD;
  }

  DWORD Close(HWND hwnd) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return Wait();
  }

  testsupport::TempDir program_;
  testsupport::TempDir images_;
  std::wstring png_;
  win::UniqueHandle process_;
  DWORD pid_ = 0;
};

TEST_F(ViewerProgram, StartsWithoutAFileAndEndsWithZeroWhenClosed) {
  Start(L"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"Talvo View");
  EXPECT_NE(Log().find(L"STARTUP: hasCmdFile=0"), std::wstring::npos);
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, StartsWithAFileShownAtOnce) {
  Start(L"\"" + png_ + L"\"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"picture.png - Talvo View");
  // The title is set while the image loads; the timing line follows once the window is shown.
  std::wstring log;
  testsupport::PollUntil([&] { return (log = Log()).find(L"STARTUP TIMING") != std::wstring::npos; });
  EXPECT_NE(log.find(L"STARTUP: hasCmdFile=1"), std::wstring::npos);
  EXPECT_NE(log.find(L"STARTUP TIMING: config+i18n+cache="), std::wstring::npos);
  EXPECT_EQ(Close(hwnd), 0u);
}

// The program folder becomes the current folder at start-up; a relative path still names the
// file of the folder the viewer was started from.
TEST_F(ViewerProgram, ARelativePathIsTakenFromTheStartFolder) {
  Start(L"picture.png", images_.Path());
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"picture.png - Talvo View");
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, AMissingOrUnsupportedFileStillShowsTheWindow) {
  Start(L"\"" + images_.Path() + L"\\missing.png\"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(Log().find(L"STARTUP: hasCmdFile=1"), std::wstring::npos);
  EXPECT_EQ(Close(hwnd), 0u);

  const std::wstring text = images_.Write(L"notes.txt", bytes_of("hello"));
  Start(L"/flag -x \"" + text + L"\"");
  hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"Talvo View");
  EXPECT_NE(Log().find(L"STARTUP: hasCmdFile=0"), std::wstring::npos);
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, TheConfiguredLanguageIsUsedAndABrokenFileIsSkipped) {
  const std::wstring lang = program_.Path() + L"\\lang\\";
  DeleteFileW((lang + L"zh-CN.json").c_str());
  DeleteFileW((lang + L"en-US.json").c_str());
  program_.Write(L"lang\\aa.json", bytes_of(R"({"lang_name":"A","strings":{"app_title":"Alpha Viewer"}})"));
  program_.Write(L"lang\\bb.json", bytes_of("\xEF\xBB\xBF{\"lang_name\":\"B\",\"strings\":{\"app_title\":\"Beta Viewer\"}}"));
  program_.Write(L"lang\\cc.json", bytes_of(R"({"lang_name":"C","n":2,"strings":{"app_title":"Broken"}})"));
  WriteSetting(L"general", L"lang", L"BB");  // codes compare without regard to case
  Start(L"\"" + png_ + L"\"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"picture.png - Beta Viewer");
  EXPECT_EQ(Close(hwnd), 0u);

  WriteSetting(L"general", L"lang", L"cc");  // the broken file is not loaded: the first language
  Start(L"");
  hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  const std::wstring title = Title(hwnd);
  EXPECT_TRUE(title == L"Alpha Viewer" || title == L"Beta Viewer") << std::string(title.begin(), title.end());
  EXPECT_EQ(Close(hwnd), 0u);

  // Only broken files: no language at all, every key stands for itself.
  DeleteFileW((lang + L"aa.json").c_str());
  DeleteFileW((lang + L"bb.json").c_str());
  Start(L"");
  hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Title(hwnd), L"app_title");
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, TheShippedLanguagesBothStart) {
  for (const wchar_t* code : {L"en-US", L"zh-CN"}) {
    WriteSetting(L"general", L"lang", code);
    Start(L"");
    HWND hwnd = Window();
    ASSERT_NE(hwnd, nullptr) << code;
    EXPECT_EQ(Title(hwnd), L"Talvo View");
    EXPECT_EQ(Close(hwnd), 0u);
  }
}

TEST_F(ViewerProgram, TheExitSavesThePlacementAndTheNextStartRestoresIt) {
  Start(L"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 150, 120, 900, 640, SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_EQ(Close(hwnd), 0u);
  EXPECT_EQ(ReadSetting(L"window", L"x"), 150);
  EXPECT_EQ(ReadSetting(L"window", L"y"), 120);
  EXPECT_EQ(ReadSetting(L"window", L"w"), 900);  // at 96 DPI
  EXPECT_EQ(ReadSetting(L"window", L"h"), 640);
  EXPECT_EQ(ReadSetting(L"window", L"maximized"), 0);

  Start(L"\"" + png_ + L"\"");
  hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 150);
  EXPECT_EQ(rc.top, 120);
  EXPECT_EQ(rc.right - rc.left, 900);
  EXPECT_EQ(rc.bottom - rc.top, 640);
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, AMaximisedWindowKeepsItsNormalRectangle) {
  WriteSetting(L"window", L"x", L"200");
  WriteSetting(L"window", L"y", L"100");
  WriteSetting(L"window", L"w", L"800");
  WriteSetting(L"window", L"h", L"600");
  WriteSetting(L"window", L"maximized", L"1");
  Start(L"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsZoomed(hwnd));
  ASSERT_EQ(Close(hwnd), 0u);
  EXPECT_EQ(ReadSetting(L"window", L"maximized"), 1);
  EXPECT_EQ(ReadSetting(L"window", L"x"), 200);
  EXPECT_EQ(ReadSetting(L"window", L"y"), 100);
  EXPECT_EQ(ReadSetting(L"window", L"w"), 800);
}

// Started maximised over a saved normal rectangle, with a file (the window shown at once once the
// file is open) and without one (shown by the road of the open animation): real double-clicks on
// the title bar and real clicks on the maximise button restore that rectangle and maximise the
// window again, also after a file was opened while it was maximised; closing saves the rectangle
// of before and the maximised state.
TEST_F(ViewerProgram, AMaximisedStartRestoresAndMaximisesByTheCaptionAndSavesItsNormalRectangle) {
  const std::wstring second =
      images_.Write(L"second.png", testsupport::EncodePngWic(testsupport::GradientBgra(200, 320), 200, 320));
  const std::string second_utf8(second.begin(), second.end());  // the temporary folders' names are ASCII
  POINT saved{};
  GetCursorPos(&saved);
  struct Road {
    const char* name;
    bool with_file;
  } roads[] = {{"with a file", true}, {"without a file", false}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    WriteSetting(L"window", L"x", L"100");
    WriteSetting(L"window", L"y", L"50");
    WriteSetting(L"window", L"w", L"800");
    WriteSetting(L"window", L"h", L"600");
    WriteSetting(L"window", L"maximized", L"1");
    Start(road.with_file ? L"\"" + png_ + L"\"" : L"");
    HWND hwnd = Window();
    ASSERT_NE(hwnd, nullptr);
    // The command pipe is offered right before the message loop runs.
    ASSERT_TRUE(viewertest::wait_for_next_instance(60000));
    const auto normal = [&] {
      RECT rc{};
      GetWindowRect(hwnd, &rc);
      return rc.left == 100 && rc.top == 50 && rc.right - rc.left == 800 && rc.bottom - rc.top == 600;  // 96 DPI
    };
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
    const auto filling = [&] {
      RECT rc{};
      GetWindowRect(hwnd, &rc);
      return EqualRect(&rc, &monitor.rcWork) != FALSE;
    };
    // The show state changes before the window has moved: each change is awaited by its rectangle.
    const auto wait_zoomed = [&](bool zoomed) {
      const auto done = [&] { return zoomed ? IsZoomed(hwnd) && filling() : !IsZoomed(hwnd) && normal(); };
      return testsupport::PollUntil(done);
    };
    ASSERT_TRUE(wait_zoomed(true));
    // The start-up may still be busy once the window is maximised: a double-click then may reach
    // the window as two clicks.
    ASSERT_TRUE(testsupport::WaitUntilReadyForInput(process_.get(), hwnd));
    const auto double_click_title = [&] { testsupport::SystemDoubleClick(testsupport::TitleBarPoint(hwnd, 36)); };
    // The maximise button: the middle of the second 46-DIP cell from the right of the title bar.
    const auto click_max_button = [&] {
      RECT rc{};
      GetWindowRect(hwnd, &rc);
      const UINT dpi = GetDpiForWindow(hwnd) ? GetDpiForWindow(hwnd) : 96;
      testsupport::SystemClick(POINT{rc.right - MulDiv(69, int(dpi), 96), rc.top + MulDiv(18, int(dpi), 96)});
    };

    double_click_title();
    ASSERT_TRUE(wait_zoomed(false)) << "a title-bar double-click did not restore the normal rectangle";
    double_click_title();
    ASSERT_TRUE(wait_zoomed(true));

    // Opening a file lays the window out again; it stays maximised in the toolkit's eyes too.
    ASSERT_TRUE(viewertest::send_bytes("open:" + second_utf8));
    testsupport::PollUntil([&] { return Title(hwnd) == L"second.png - Talvo View"; });
    ASSERT_EQ(Title(hwnd), L"second.png - Talvo View");
    // The title changes in the middle of the load's relayout; the double-click waits for it to
    // end, or its two presses may reach the window as two clicks.
    ASSERT_TRUE(testsupport::WaitUntilReadyForInput(process_.get(), hwnd));
    double_click_title();
    // Under Wine on a busy machine the viewer now and then takes no notice of a double-click given
    // right after a load (the window stays maximised, nothing else happens); it is given once more,
    // and the window must restore then.
    if (!wait_zoomed(false)) {
      std::fprintf(stderr, "the first title-bar double-click after the load was not taken; once more\n");
      ASSERT_TRUE(testsupport::WaitUntilReadyForInput(process_.get(), hwnd));
      double_click_title();
      ASSERT_TRUE(wait_zoomed(false)) << "a title-bar double-click after a load did not restore the window";
    }

    click_max_button();
    ASSERT_TRUE(wait_zoomed(true));
    click_max_button();
    ASSERT_TRUE(wait_zoomed(false));
    click_max_button();
    ASSERT_TRUE(wait_zoomed(true));

    ASSERT_EQ(Close(hwnd), 0u);
    EXPECT_EQ(ReadSetting(L"window", L"maximized"), 1);
    EXPECT_EQ(ReadSetting(L"window", L"x"), 100);
    EXPECT_EQ(ReadSetting(L"window", L"y"), 50);
    EXPECT_EQ(ReadSetting(L"window", L"w"), 800);
    EXPECT_EQ(ReadSetting(L"window", L"h"), 600);
  }
  SetCursorPos(saved.x, saved.y);
}

TEST_F(ViewerProgram, APositionOffTheScreenIsPulledBack) {
  WriteSetting(L"window", L"x", L"5000");
  WriteSetting(L"window", L"y", L"-3000");
  Start(L"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN));
  // Moved to the top edge; Wine may then nudge a window without a system caption a few pixels.
  EXPECT_GE(rc.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_LT(rc.top, GetSystemMetrics(SM_YVIRTUALSCREEN) + 50);
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, ASavedSizeLargerThanTheScreenOpensWithinIt) {
  // What 1024 x 768 DIPs are on a small screen at 150 %: more than the whole work area.
  WriteSetting(L"window", L"w", L"2000");
  WriteSetting(L"window", L"h", L"1500");
  Start(L"\"" + png_ + L"\"");  // shown at once, without the open animation's slide
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, info.rcWork.left);
  EXPECT_EQ(rc.top, info.rcWork.top);
  EXPECT_EQ(rc.right, info.rcWork.right);
  EXPECT_EQ(rc.bottom, info.rcWork.bottom);
  ASSERT_EQ(Close(hwnd), 0u);
  // The size it had is the one kept (at 96 DPI).
  EXPECT_EQ(ReadSetting(L"window", L"w"), info.rcWork.right - info.rcWork.left);
  EXPECT_EQ(ReadSetting(L"window", L"h"), info.rcWork.bottom - info.rcWork.top);
}

// The system DPI of the programs started while it lives (the desktop's LogPixels, which each
// program reads when it starts), put back as it was at the end. Tests that use it run alone.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, key_.put(), nullptr) != ERROR_SUCCESS)
      return;
    DWORD type = 0, size = sizeof(old_);
    had_ = RegQueryValueExW(key_.get(), L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
    ok_ = RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) ==
          ERROR_SUCCESS;
  }
  ~SystemDpi() {
    if (!key_) return;
    if (had_) RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
    else RegDeleteValueW(key_.get(), L"LogPixels");
  }
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;
  bool Ok() const { return ok_; }

 private:
  win::UniqueRegKey key_;
  DWORD old_ = 0;
  bool had_ = false, ok_ = false;
};

// A visible window of the process owned by `owner` other than `except`, waiting up to 30 s.
HWND owned_window(DWORD pid, HWND owner, HWND except = nullptr) {
  struct Search {
    DWORD pid;
    HWND owner, except, found;
  } s{pid, owner, except, nullptr};
  testsupport::PollUntil([&s] {
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          if (pid == s->pid && hwnd != s->except && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == s->owner) {
            s->found = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}

// Polls `done` for up to 30 s.
template <class Fn>
bool eventually(Fn&& done) {
  return testsupport::PollUntil(done, 30000, 50);
}

RECT work_area_of(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

::testing::AssertionResult within_work_area(HWND hwnd, const char* name) {
  RECT r{};
  if (!hwnd || !GetWindowRect(hwnd, &r)) return ::testing::AssertionFailure() << "no " << name;
  const RECT work = work_area_of(hwnd);
  if (r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " at (" << r.left << ", " << r.top << ", " << r.right << ", "
                                       << r.bottom << ") reaches past the work area (" << work.left << ", "
                                       << work.top << ", " << work.right << ", " << work.bottom << ")";
}

// The default placement saved at 96 DPI, x 128, y 16, 1024 x 768, restored at 144 DPI on a
// screen of 1280 x 800: 1536 x 1152 pixels, larger than the screen. The window opens moved in and
// cut to the work area, the information and settings windows open whole on the screen beside it,
// and what it saves at 144 DPI brings it back on the screen at 96 DPI.
TEST_F(ViewerProgram, APlacementSavedAtOneDpiOpensOnTheScreenAtAnother) {
  WriteSetting(L"window", L"x", L"128");
  WriteSetting(L"window", L"y", L"16");
  WriteSetting(L"window", L"w", L"1024");
  WriteSetting(L"window", L"h", L"768");
  WriteSetting(L"general", L"lang", L"en-US");
  RECT work{};
  {
    SystemDpi dpi(144);
    ASSERT_TRUE(dpi.Ok());
    Start(L"");
    HWND hwnd = Window();
    ASSERT_NE(hwnd, nullptr);
    work = work_area_of(hwnd);
    // Larger than the work area at 144 DPI whatever the screen, so both sides are cut.
    ASSERT_LT(work.right - work.left, 1536);
    ASSERT_LT(work.bottom - work.top, 1152);
    // Where the open animation's slide ends.
    RECT rc{};
    EXPECT_TRUE(eventually([&] {
      GetWindowRect(hwnd, &rc);
      return EqualRect(&rc, &work) != FALSE;
    })) << rc.left << ", " << rc.top << ", " << rc.right << ", " << rc.bottom;

    PostMessageW(hwnd, WM_APP + 202, 0, 0);  // the information window, as the I key opens it
    const HWND info = owned_window(pid_, hwnd);
    ASSERT_NE(info, nullptr);
    PostMessageW(hwnd, WM_APP + 100, 1006, 0);  // the context menu's settings command
    const HWND settings = owned_window(pid_, hwnd, info);
    ASSERT_NE(settings, nullptr);
    // Where their open animations' slides end.
    EXPECT_TRUE(eventually([&] { return bool(within_work_area(info, "")); }))
        << within_work_area(info, "the information window").message();
    EXPECT_TRUE(eventually([&] { return bool(within_work_area(settings, "")); }))
        << within_work_area(settings, "the settings window").message();
    ASSERT_EQ(Close(hwnd), 0u);
  }
  // Saved in 96-DPI units: two thirds of the work area.
  EXPECT_EQ(ReadSetting(L"window", L"x"), work.left);
  EXPECT_EQ(ReadSetting(L"window", L"y"), work.top);
  const int w = MulDiv(work.right - work.left, 96, 144), h = MulDiv(work.bottom - work.top, 96, 144);
  EXPECT_EQ(ReadSetting(L"window", L"w"), w);
  EXPECT_EQ(ReadSetting(L"window", L"h"), h);

  // Back at 96 DPI: that size at that corner.
  Start(L"\"" + png_ + L"\"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, work.left);
  EXPECT_EQ(rc.top, work.top);
  EXPECT_EQ(rc.right - rc.left, w);
  EXPECT_EQ(rc.bottom - rc.top, h);
  EXPECT_EQ(Close(hwnd), 0u);
}

TEST_F(ViewerProgram, OneShotSwitchesEndTheProcess) {
  Start(L"\"" + png_ + L"\" --register-file-assoc");
  EXPECT_EQ(Wait(), 0u);
  Start(L"--unregister-file-assoc");
  EXPECT_EQ(Wait(), 0u);
  // A registration that cannot be written ends with 1: a volatile ProgID key takes no lasting
  // command key below it.
  const wchar_t* volatile_key = L"Software\\Classes\\TalvoView.GIF";
  win::UniqueRegKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, volatile_key, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr), ERROR_SUCCESS);
  key.reset();
  Start(L"--register-file-assoc");
  EXPECT_EQ(Wait(), 1u);
  RegDeleteTreeW(HKEY_CURRENT_USER, volatile_key);
  Start(L"--unregister-file-assoc");
  EXPECT_EQ(Wait(), 0u);
  // A list file that is not there: a failure.
  Start(L"--thumb-apply-elevated \"" + images_.Path() + L"\\list.txt\"");
  EXPECT_EQ(Wait(), 2u);
  // A list beside a library in a folder users can write: bound for this user, the file deleted;
  // an empty list removes it again.
  ASSERT_TRUE(CopyFileW((bin_folder() + L"\\talvo-view-thumb.dll").c_str(),
                        (program_.Path() + L"\\talvo-view-thumb.dll").c_str(), FALSE));
  const std::wstring binding = L"Software\\Classes\\.cr3\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}";
  const std::wstring list = images_.Write(L"list.txt", bytes_of(".cr3\n.psd\n"));
  Start(L"--thumb-apply-elevated \"" + list + L"\"");
  EXPECT_EQ(Wait(), 0u);
  EXPECT_EQ(GetFileAttributesW(list.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(viewertest::read_reg(HKEY_CURRENT_USER, binding, nullptr).text, L"{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}");
  Start(L"--thumb-apply-elevated \"" + images_.Write(L"empty.txt", {}) + L"\"");
  EXPECT_EQ(Wait(), 0u);
  EXPECT_FALSE(viewertest::key_exists(HKEY_CURRENT_USER, binding));
  EXPECT_FALSE(viewertest::key_exists(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}"));
  // Without a list file after it the switch is not one: the viewer starts.
  Start(L"--thumb-apply-elevated");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Close(hwnd), 0u);
}

// The viewer's own cache folder (the prefix's roaming application data) gets one entry for a
// file of the test; its path on disk.
std::wstring plant_cache_entry(const std::wstring& source) {
  ImageCache cache;
  cache.scan();
  const std::vector<uint8_t> px(8 * 8 * 4, 0x7F);
  cache.writeAsync(source.c_str(), px.data(), 8, 8, 32, 8, 8);
  EXPECT_TRUE(cache.waitForWrites(60000));
  uint64_t time = 0, size = 0;
  EXPECT_TRUE(file_stamp(source.c_str(), &time, &size));
  return cache.cacheFilePath(cache_key(source.c_str(), time, size));
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(ViewerProgram, ANewVersionClearsTheImageCacheOnceAtStartUp) {
  const std::wstring first = plant_cache_entry(png_);
  ASSERT_TRUE(exists(first));
  Start(L"");
  HWND hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  testsupport::PollUntil([&] { return Log().find(L"version_check: done") != std::wstring::npos; });
  const std::string number = kProgramVersion;
  const std::wstring version(number.begin(), number.end());
  EXPECT_NE(Log().find(L"version_check: (none) -> " + version + L", clearing cache"), std::wstring::npos);
  EXPECT_FALSE(exists(first));
  wchar_t recorded[64] = L"";
  GetPrivateProfileStringW(L"app", L"version", L"", recorded, 64, Ini().c_str());
  EXPECT_EQ(recorded, version);
  EXPECT_EQ(Close(hwnd), 0u);

  // The version is recorded now: the next start keeps what the cache holds.
  const std::wstring second = plant_cache_entry(png_);
  Start(L"");
  hwnd = Window();
  ASSERT_NE(hwnd, nullptr);
  Sleep(500);  // a while for a version check that may not run
  EXPECT_EQ(Log().find(L"version_check:"), std::wstring::npos);
  EXPECT_TRUE(exists(second));
  EXPECT_EQ(Close(hwnd), 0u);
  DeleteFileW(second.c_str());
}

TEST_F(ViewerProgram, TheUpdaterStartsOnlyWhenItsIntervalHasPassed) {
  const std::wstring probe = program_.Path() + L"\\updater_probe.txt";
  struct Case {
    const wchar_t* last_check;
    bool started;
  } cases[] = {
      {L"0", true},
      {L"6000000000", false},  // a check recorded beyond 32 bits (the updater writes 64-bit times)
      {nullptr, false},        // now
  };
  for (const Case& c : cases) {
    DeleteFileW(probe.c_str());
    WriteSetting(L"update", L"last_check_ts", c.last_check ? c.last_check : std::to_wstring(unix_now()).c_str());
    Start(L"");
    HWND hwnd = Window();
    ASSERT_NE(hwnd, nullptr);
    // A start is waited for; where none may come, 2 s is the while it is given to come wrongly.
    const bool seen = testsupport::PollUntil(
        [&] { return GetFileAttributesW(probe.c_str()) != INVALID_FILE_ATTRIBUTES; }, c.started ? 60000 : 2000, 50);
    EXPECT_EQ(seen, c.started) << (c.last_check ? c.last_check : L"now");
    if (seen) {
      // The probe writes its one line right after making the file.
      std::wstring line;
      testsupport::PollUntil([&] {
        const std::string bytes = viewertest::read_file(probe);
        line.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        return line.find(L"talvo-view-updater.exe\" --auto") != std::wstring::npos;
      });
      EXPECT_NE(line.find(L"talvo-view-updater.exe\" --auto"), std::wstring::npos);
    }
    EXPECT_EQ(Close(hwnd), 0u);
  }
}

}  // namespace

namespace {

// The resource of a program file, as text (empty when it has none).
std::string resource_text(const std::wstring& file, LPCWSTR type, LPCWSTR name) {
  const win::UniqueModule module(
      LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module.get(), name, type)) {
    if (HGLOBAL data = LoadResource(module.get(), found)) {
      text.assign(static_cast<const char*>(LockResource(data)), SizeofResource(module.get(), found));
    }
  }
  return text;
}

TEST(ProgramResources, TheViewerAndTheUpdaterCarryTheProgramIconAndTheViewerItsManifest) {
  const std::wstring bin = bin_folder();
  for (const wchar_t* exe : {L"talvo-view.exe", L"talvo-view-updater.exe"}) {
    EXPECT_FALSE(resource_text(bin + L"\\" + exe, RT_GROUP_ICON, MAKEINTRESOURCEW(1)).empty()) << exe;
  }
  const std::string manifest = resource_text(bin + L"\\talvo-view.exe", RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("{e2011457-1546-43c5-a5fe-008deee3d3f0}"), std::string::npos);  // Vista
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // 10
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
  EXPECT_NE(manifest.find(std::string("version=\"") + kProgramFileVersion + "\""), std::string::npos);
  // The icons the viewer and the file associations name.
  for (const wchar_t* name : {L"default", L"JPEG", L"BMP", L"GIF", L"TIFF", L"TIF", L"ICO", L"WEBP", L"AVIF",
                              L"HEIF", L"JXR", L"WDP", L"HDP", L"SVG", L"ARW", L"CR2", L"CR3", L"CRW", L"NEF",
                              L"SR2", L"SRF", L"AI", L"PSD"}) {
    const std::wstring path = bin + L"\\resources\\Icons\\" + name + L".ico";
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << std::string(path.begin(), path.end());
  }
}

}  // namespace
