/*
 * Builds paths for pictures meant for people: the folder named by TALVO_TEST_PNG_DIR when it is
 * set, else the build's configured folder, created when needed.
 */
#include "tests/support/screenshots.h"

#include <windows.h>

namespace testsupport {

namespace {

std::wstring RequestedFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TALVO_TEST_PNG_DIR", folder, MAX_PATH);
  // An empty value, or one too long for the buffer (n is then the size it would need), counts as
  // not set.
  return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

// The build's folder, given by the build as a UTF-8 path with forward slashes.
std::wstring BuildFolder() {
  const char* utf8 = TALVO_SCREENSHOT_DIR;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  // n includes the closing zero, so the string is sized n - 1.
  std::wstring folder(n > 0 ? size_t(n - 1) : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, folder.data(), n);
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

std::wstring ScreenshotPath(const std::wstring& name) {
  std::wstring folder = RequestedFolder();
  if (folder.empty()) folder = BuildFolder();
  return folder + L"\\" + name;
}

std::wstring RequestedScreenshotPath(const std::wstring& name) {
  const std::wstring folder = RequestedFolder();
  return folder.empty() ? folder : folder + L"\\" + name;
}

}  // namespace testsupport
