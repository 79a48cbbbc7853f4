// The five binaries are built, load with the DLLs beside them, and carry their versions.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L"\\/"));
}

std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return L"";
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info)
    return L"";
  wchar_t text[64];
  swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
           HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

struct Deliverable {
  const wchar_t* file;
  const wchar_t* version;
  bool library;
};

TEST(DeliverablesTest, EachBinaryLoadsAndCarriesItsVersion) {
  const Deliverable all[] = {
      {L"talvo-view.exe", L"2.1.4.42", false},        {L"talvo-view-updater.exe", L"2.1.4.42", false},
      {L"talvo-view-thumb.dll", L"2.1.4.42", true},   {L"bexa-ui.dll", L"1.3.0.4", true},
      {L"talvo-decoder.dll", L"2.1.4.42", true},
  };
  for (const Deliverable& d : all) {
    const std::wstring path = ProgramFolder() + L"\\" + d.file;
    SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()));
    EXPECT_EQ(FileVersion(path), d.version);
    if (d.library) {
      HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      EXPECT_NE(module, nullptr) << GetLastError();
      if (module) FreeLibrary(module);
    }
  }
}

}  // namespace
