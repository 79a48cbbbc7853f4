/*
 * Clears the image cache when the recorded program version differs from the running one. The
 * running version is converted to UTF-16 and compared with the settings string. On a mismatch a
 * log line is written, the cache is emptied, and only then is the new version recorded.
 */
#include "viewer/app/main/version_check.h"

#include <windows.h>

#include <cwchar>

#include "shared/settings/settings.h"
#include "shared/win/thread.h"
#include "version/program_version.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/image_cache.h"

void utf8_to_utf16(const char* text, wchar_t* buffer, int size) {
  if (!buffer || size < 1) return;
  buffer[0] = 0;
  if (!text) return;
  // With a length of -1 the terminator is converted too, so any success leaves a terminated
  // buffer.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, size);
  if (n == 0) buffer[size - 1] = 0;  // too long: the converter filled the buffer unterminated
}

void version_check(ImageCache& cache) {
  wchar_t current[64] = {};
  utf8_to_utf16(kProgramVersion, current, 64);
  wchar_t recorded[64] = {};
  settings_get_string(L"app", L"version", L"", recorded, 64);
  // An empty recorded value, as on a first start, never matches, so the cache is cleared then as
  // well.
  if (wcscmp(current, recorded) == 0) return;

  wchar_t wide[128];
  swprintf(wide, 128, L"version_check: %ls -> %ls, clearing cache", recorded[0] ? recorded : L"(none)", current);
  char line[256];
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, line, sizeof line, nullptr, nullptr) == 0) line[sizeof line - 1] = 0;
  memlog_write(line);

  // The cache is cleared before the version is saved. If the process stops in between, the old
  // version stays recorded and the cache is cleared again at the next start.
  cache.clear();
  settings_set_string(L"app", L"version", current);
  memlog_write("version_check: done");
}

void version_check() { version_check(image_cache()); }

void version_check_async() {
  // No thread: the check runs at the next start.
  win::start_detached([] { version_check(); });
}
