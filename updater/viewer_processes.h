// Before the installer runs, every running viewer is asked to close (WM_CLOSE to its visible
// top-level windows) and ended after a grace period; then the verified installer is opened.
// Found through a Toolhelp snapshot of all processes; the updater's own process is never touched.
// UI thread (the waits block it for at most the timeout per process).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace updater {

// The executable names of the viewer: the launcher and the program it starts.
inline const std::vector<std::wstring>& viewer_process_names() {
  static const std::vector<std::wstring> names = {L"talvo-view-real.exe", L"talvo-view.exe"};
  return names;
}

// Ids of every process (but this one) whose executable name equals one of names, ignoring case.
std::vector<DWORD> find_processes_by_name(const std::vector<std::wstring>& names);

// Posts WM_CLOSE to the process's visible top-level windows, waits up to timeout_ms for it to
// end and terminates it with exit code 0 otherwise. A process that cannot be opened is left alone.
void close_process_gracefully(DWORD process_id, DWORD timeout_ms);

// close_process_gracefully for every viewer process, one after the other.
void close_viewer_processes(DWORD timeout_ms);

// Opens the installer ("open", no arguments, shown normally) and waits until the launch is done.
bool launch_installer(const std::wstring& path);

}  // namespace updater
