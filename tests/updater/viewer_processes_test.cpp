// Closing running viewers before the installer runs, against real stand-in processes: a copy of
// a small window program under the viewer's executable names, one that closes on WM_CLOSE and one
// that ignores it and has to be terminated. Also the launch of an installer from a path with spaces.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "updater/viewer_processes.h"

namespace updater {
namespace {

std::wstring program_folder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L"\\/"));
}

// A copy of the stand-in viewer at folder\name.
std::wstring copy_fake_viewer(const std::wstring& folder, const std::wstring& name) {
  const std::wstring target = folder + L"\\" + name;
  if (!CopyFileW((program_folder() + L"\\updater_fake_viewer.exe").c_str(), target.c_str(), FALSE)) {
    return {};
  }
  return target;
}

struct EnumState {
  DWORD pid;
  bool found;
};

BOOL CALLBACK find_visible(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == s->pid && IsWindowVisible(hwnd)) s->found = true;
  return TRUE;
}

// True once the process shows a visible top-level window (bounded: a hang fails the test).
bool wait_for_visible_window(DWORD pid, HANDLE process) {
  for (int i = 0; i < 3000; ++i) {
    EnumState s{pid, false};
    EnumWindows(&find_visible, reinterpret_cast<LPARAM>(&s));
    if (s.found) return true;
    if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return false;
  }
  return false;
}

// A started stand-in viewer; terminated at the end of the test if it still runs.
class Child {
 public:
  Child(const std::wstring& exe, const wchar_t* args) {
    std::wstring command = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    process_.reset(pi.hProcess);
    thread_.reset(pi.hThread);
    id_ = pi.dwProcessId;
  }
  ~Child() {
    if (process_ && WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 99);
  }

  bool ready() const { return process_ && wait_for_visible_window(id_, process_.get()); }
  DWORD id() const { return id_; }
  // The exit code once the process has ended, or STILL_ACTIVE.
  DWORD exit_code() const {
    WaitForSingleObject(process_.get(), 0);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  win::UniqueHandle process_;
  win::UniqueHandle thread_;
  DWORD id_ = 0;
};

bool contains(const std::vector<DWORD>& ids, DWORD id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(ViewerProcesses, FoundByEitherNameIgnoringCase) {
  testsupport::TempDir dir;
  const std::wstring launcher = copy_fake_viewer(dir.Path(), L"Talvo-View.EXE");
  const std::wstring real = copy_fake_viewer(dir.Path(), L"talvo-view-real.exe");
  const std::wstring other = copy_fake_viewer(dir.Path(), L"talvo-view-other.exe");
  ASSERT_FALSE(launcher.empty() || real.empty() || other.empty());
  Child a(launcher, L"");
  Child b(real, L"");
  Child c(other, L"");
  ASSERT_TRUE(a.ready() && b.ready() && c.ready());

  const std::vector<DWORD> ids = find_processes_by_name(viewer_process_names());
  EXPECT_TRUE(contains(ids, a.id()));
  EXPECT_TRUE(contains(ids, b.id()));
  EXPECT_FALSE(contains(ids, c.id()));
  EXPECT_FALSE(contains(ids, GetCurrentProcessId()));
}

TEST(ViewerProcesses, OwnProcessIsNeverListed) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path);
  self = self.substr(self.find_last_of(L"\\/") + 1);
  EXPECT_FALSE(contains(find_processes_by_name({self}), GetCurrentProcessId()));
}

TEST(ViewerProcesses, ViewerThatHonoursCloseEndsByItself) {
  testsupport::TempDir dir;
  const std::wstring exe = copy_fake_viewer(dir.Path(), L"talvo-view.exe");
  ASSERT_FALSE(exe.empty());
  Child viewer(exe, L"");
  ASSERT_TRUE(viewer.ready());
  // A generous timeout: the process ends on WM_CLOSE long before it.
  close_process_gracefully(viewer.id(), 30000);
  // Its own exit code: closed through its visible window only, not terminated.
  EXPECT_EQ(viewer.exit_code(), 7u);
}

TEST(ViewerProcesses, ViewerThatIgnoresCloseIsTerminated) {
  testsupport::TempDir dir;
  const std::wstring exe = copy_fake_viewer(dir.Path(), L"talvo-view-real.exe");
  ASSERT_FALSE(exe.empty());
  Child viewer(exe, L"--ignore-close");
  ASSERT_TRUE(viewer.ready());
  close_process_gracefully(viewer.id(), 300);
  EXPECT_EQ(viewer.exit_code(), 0u);
}

TEST(ViewerProcesses, UnknownProcessIsLeftAlone) {
  // A visible window of this process: a close aimed at this process would reach it.
  HWND mine = CreateWindowExW(0, L"STATIC", L"mine", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(mine, nullptr);
  // Process ids are multiples of 4; this one names no process.
  close_process_gracefully(0x7FFFFFFC, 100);
  close_process_gracefully(GetCurrentProcessId(), 100);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, mine, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "this process was asked to close";
  EXPECT_TRUE(IsWindow(mine));
  DestroyWindow(mine);
}

TEST(LaunchInstaller, OpensAPathWithSpacesAsOneProgram) {
  testsupport::TempDir dir;
  const std::wstring folder = dir.Path() + L"\\with space";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A file named like the first word of the path must not be what runs.
  ASSERT_FALSE(copy_fake_viewer(dir.Path(), L"with.exe").empty());
  const std::wstring exe = copy_fake_viewer(folder, L"setup test.exe");
  ASSERT_FALSE(exe.empty());

  ASSERT_TRUE(launch_installer(exe));
  std::vector<DWORD> ids;
  for (int i = 0; i < 3000 && ids.empty(); ++i) {
    ids = find_processes_by_name({L"setup test.exe"});
    if (ids.empty()) Sleep(10);
  }
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(find_processes_by_name({L"with.exe"}).empty());
  win::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, ids[0]));
  ASSERT_TRUE(process);
  EXPECT_TRUE(wait_for_visible_window(ids[0], process.get()));
  process.reset();
  close_process_gracefully(ids[0], 30000);
  EXPECT_TRUE(find_processes_by_name({L"setup test.exe"}).empty());
}

TEST(LaunchInstaller, MissingFileFails) {
  testsupport::TempDir dir;
  EXPECT_FALSE(launch_installer(dir.Path() + L"\\absent.exe"));
  EXPECT_FALSE(launch_installer(L""));
}

}  // namespace
}  // namespace updater
