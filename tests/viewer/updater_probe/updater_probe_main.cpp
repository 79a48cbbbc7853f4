// Stands in for talvo-view-updater.exe beside a viewer under test: records its command line in
// "updater_probe.txt" in its own folder and ends.
#include <windows.h>

#include <cwchar>

#include "shared/win/unique_handle.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  wcscpy(wcsrchr(path, L'\\') + 1, L"updater_probe.txt");
  const win::UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return 1;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(file.get(), line, DWORD(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  return 0;
}
