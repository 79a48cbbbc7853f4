/*
 * Keeps one log file for the whole process behind g_log_lock. memlog_write opens it lazily through
 * open_locked, reads the process's memory counters and appends one formatted line.
 * memlog_set_folder closes the file and changes the folder, so the next write opens a new file
 * there.
 */
#include "viewer/app/log/memlog.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "shared/settings/settings.h"
#include "viewer/app/log/diagnostics_text.h"

namespace {

std::mutex g_log_lock;
FILE* g_log_file = nullptr;       // owned; closed only by memlog_set_folder or the process's end
std::wstring g_log_folder;        // empty: the default folder

std::wstring default_log_folder() {
  std::wstring folder = settings_path();
  const size_t slash = folder.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return folder.substr(0, slash);
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW returns the length without its terminator, or the size it needs when the buffer
  // is too short, so n above MAX_PATH counts as failure; the empty result then makes open_locked
  // give up.
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  return n > 0 && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring();
}

// Caller holds g_log_lock.
void open_locked() {
  if (g_log_file) return;
  std::wstring path = g_log_folder.empty() ? default_log_folder() : g_log_folder;
  if (path.empty()) return;
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += L"memlog.txt";
  FILE* file = _wfopen(path.c_str(), L"wt");
  if (!file) return;
  // With no buffer, each fputs reaches the file at once.
  setvbuf(file, nullptr, _IONBF, 0);
  g_log_file = file;
}

void memory_in_mb(uint32_t& working_set, uint32_t& page_file) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    // The shift by 20 divides by 1 MiB and rounds down: 157,286,400 bytes give 150.
    working_set = uint32_t(counters.WorkingSetSize >> 20);
    page_file = uint32_t(counters.PagefileUsage >> 20);
  } else {
    working_set = 0;
    page_file = 0;
  }
}

}  // namespace

void memlog_open() {
  std::lock_guard<std::mutex> lock(g_log_lock);
  open_locked();
}

void memlog_write(const char* message) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  open_locked();
  if (!g_log_file) return;
  uint32_t working_set = 0;
  uint32_t page_file = 0;
  memory_in_mb(working_set, page_file);
  std::string line = memlog_format_line(GetTickCount(), message, working_set, page_file);
  line += '\n';  // text mode writes CR LF
  fputs(line.c_str(), g_log_file);
}

void memlog_set_folder(const wchar_t* folder) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  if (g_log_file) {
    fclose(g_log_file);
    g_log_file = nullptr;
  }
  g_log_folder = folder ? folder : L"";
}
