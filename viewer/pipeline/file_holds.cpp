/*
 * Counts open holds per file in one process-wide map, keyed by a folded path and guarded by
 * g_mutex. A FileHold adds one to its path's count when built and removes it once on release, on
 * destruction or when another hold is moved over it, and the entry goes when its count reaches
 * zero. file_hold_count reads the same map, and file_reader_started passes each reader's start to
 * the hook tests set.
 */
#include "viewer/pipeline/file_holds.h"

#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::atomic<FileReaderStartHook> g_start_hook{nullptr};
std::map<std::wstring, int>& holds() {
  static auto* map = new std::map<std::wstring, int>;  // let-go threads may drop holds at exit
  return *map;
}

// Lower-cases each character and turns '/' into '\\', so "C:/Pics/A.JPG" and "c:\\pics\\a.jpg"
// share one key.
std::wstring folded(const std::wstring& path) {
  std::wstring out = path;
  for (wchar_t& c : out) {
    c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (c == L'/') c = L'\\';
  }
  return out;
}

}  // namespace

FileHold::FileHold(const std::wstring& path) : path_(folded(path)) {
  // An empty path takes no hold, so release later does nothing.
  if (path_.empty()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  ++holds()[path_];
  held_ = true;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void FileHold::release() {
  if (!held_) return;
  // Cleared first, so a second release, or one on a moved-from hold, returns at once.
  held_ = false;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = holds().find(path_);
  if (it != holds().end() && --it->second <= 0) holds().erase(it);
}

int file_hold_count(const std::wstring& path) {
  const std::wstring key = folded(path);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = holds().find(key);
  return it == holds().end() ? 0 : it->second;
}

void set_file_reader_start_hook(FileReaderStartHook hook) { g_start_hook.store(hook); }

void file_reader_started(FileReader reader, const std::wstring& path, const int* stop) {
  if (FileReaderStartHook hook = g_start_hook.load()) hook(reader, path, stop);
}
