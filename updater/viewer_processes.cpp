#include "updater/viewer_processes.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include "shared/win/unique_handle.h"

namespace updater {
namespace {

struct WindowSearch {
  DWORD process_id;
  std::vector<HWND> windows;
};

BOOL CALLBACK collect_visible_windows(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == search->process_id && IsWindowVisible(hwnd)) search->windows.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<DWORD> find_processes_by_name(const std::vector<std::wstring>& names) {
  std::vector<DWORD> ids;
  const win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) continue;
    for (const std::wstring& name : names) {
      if (lstrcmpiW(entry.szExeFile, name.c_str()) == 0) {
        ids.push_back(entry.th32ProcessID);
        break;
      }
    }
  }
  return ids;
}

void close_process_gracefully(DWORD process_id, DWORD timeout_ms) {
  if (process_id == 0 || process_id == GetCurrentProcessId()) return;
  WindowSearch search{process_id, {}};
  EnumWindows(&collect_visible_windows, reinterpret_cast<LPARAM>(&search));
  for (HWND hwnd : search.windows) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  const win::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process_id));
  if (!process) return;
  if (WaitForSingleObject(process.get(), timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 0);
    // The caller goes on to open the installer, which may replace this program's files.
    WaitForSingleObject(process.get(), timeout_ms);
  }
}

void close_viewer_processes(DWORD timeout_ms) {
  for (DWORD id : find_processes_by_name(viewer_process_names())) {
    close_process_gracefully(id, timeout_ms);
  }
}

bool launch_installer(const std::wstring& path) {
  if (path.empty()) return false;
  // Quoted, so that a temporary folder with spaces can never be read as a program plus arguments.
  const std::wstring quoted = L"\"" + path + L"\"";
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The updater reports a failed launch in its own window; no shell message box on top of it.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = quoted.c_str();
  info.lpParameters = nullptr;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace updater
