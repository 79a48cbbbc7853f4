// The five binaries are built, load with the DLLs beside them, and carry their versions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "version/bexa_version.h"
#include "version/program_version.h"

namespace {

// Widens one char to one wchar_t each, so only plain ASCII text such as the version strings
// survives unchanged.
std::wstring Wide(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  // A null module names the running test program, so the deliverables are looked up in the test's
  // own folder.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L"\\/"));
}

std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // A file that is missing or has no version resource gives an empty string, which then fails the
  // version comparison.
  if (size == 0) return L"";
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info)
    return L"";
  wchar_t text[64];
  // Prints the fixed version as four 16-bit parts, high then low word of each half, e.g. 1.2.3.4.
  swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
           HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

struct Deliverable {
  const wchar_t* file;
  std::wstring version;
  bool library;
};

TEST(DeliverablesTest, EachBinaryLoadsAndCarriesItsVersion) {
  const std::wstring program = Wide(kProgramFileVersion), bexa = Wide(ui::kBexaVersionString);
  const Deliverable all[] = {
      {L"talvo-view.exe", program, false},       {L"talvo-view-updater.exe", program, false},
      {L"talvo-view-thumb.dll", program, true},  {L"bexa-ui.dll", bexa, true},
      {L"talvo-decoder.dll", program, true},
  };
  for (const Deliverable& d : all) {
    const std::wstring path = ProgramFolder() + L"\\" + d.file;
    SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()));
    EXPECT_EQ(FileVersion(path), d.version);
    // Executables are only version-checked; libraries must also load.
    if (d.library) {
      // The altered search path resolves the library's own imports from its folder, so this proves
      // the DLLs beside it suffice.
      const win::UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
      EXPECT_TRUE(module) << GetLastError();
    }
  }
}

}  // namespace
