// The library's exports: the class object, the unload answer that follows the object count, the
// per-user registration, the log, and binding talvo-decoder from the library's own folder.
#include "tests/thumbnail/thumb_test_util.h"

#include <olectl.h>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"

namespace thumbtest {
namespace {

constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}";
constexpr wchar_t kServerKey[] =
    L"Software\\Classes\\CLSID\\{5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}\\InprocServer32";

// The text of a REG_SZ value under HKCU; "<missing>" when the key or value is absent.
std::wstring ReadValue(const wchar_t* key, const wchar_t* name) {
  wchar_t data[1024];
  DWORD bytes = sizeof data, type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, &type, data, &bytes) != ERROR_SUCCESS)
    return L"<missing>";
  return data;
}

bool KeyExists(const wchar_t* key) {
  win::UniqueRegKey h;
  return RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, h.put()) == ERROR_SUCCESS;
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll_.Loaded()); }
  ThumbDll dll_;
};

TEST_F(ModuleTest, ClassObjectOnlyForTheProvidersClass) {
  void* out = reinterpret_cast<void*>(intptr_t(1));
  EXPECT_EQ(dll_.getClassObject(CLSID_NULL, __uuidof(IClassFactory), &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dll_.getClassObject(kProviderClsid, __uuidof(IClassFactory), nullptr), E_POINTER);
  out = reinterpret_cast<void*>(intptr_t(1));
  EXPECT_EQ(dll_.getClassObject(kProviderClsid, __uuidof(IThumbnailProvider), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dll_.canUnloadNow(), S_OK) << "the refused factory was destroyed";

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(dll_.getClassObject(kProviderClsid, __uuidof(IUnknown), &unknown), S_OK);
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(unknown.As(&factory), S_OK);
  ComPtr<IStream> notAStream;
  EXPECT_EQ(unknown.As(&notAStream), E_NOINTERFACE);
}

TEST_F(ModuleTest, FactoryCreatesProvidersWithBothInterfacesOnOneObject) {
  ComPtr<IClassFactory> factory = dll_.Factory();
  ASSERT_TRUE(factory);
  ComPtr<IUnknown> outer = factory;
  void* out = reinterpret_cast<void*>(intptr_t(1));
  EXPECT_EQ(factory->CreateInstance(outer.Get(), __uuidof(IUnknown), &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, __uuidof(IUnknown), nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(nullptr, __uuidof(IClassFactory), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  factory.Reset();
  outer.Reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK) << "a provider whose interface was refused is gone at once";

  factory = dll_.Factory();
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(factory->CreateInstance(nullptr, __uuidof(IThumbnailProvider), &thumbs), S_OK);
  ComPtr<IInitializeWithStream> init;
  ASSERT_EQ(thumbs.As(&init), S_OK);
  EXPECT_NE(static_cast<void*>(init.Get()), static_cast<void*>(thumbs.Get()));
  ComPtr<IUnknown> viaInit, viaThumbs;
  ASSERT_EQ(init.As(&viaInit), S_OK);
  ASSERT_EQ(thumbs.As(&viaThumbs), S_OK);
  EXPECT_EQ(viaInit.Get(), viaThumbs.Get()) << "one identity";
  ComPtr<IStream> notAStream;
  EXPECT_EQ(thumbs.As(&notAStream), E_NOINTERFACE);
}

TEST_F(ModuleTest, UnloadAnswerFollowsFactoriesProvidersAndLocks) {
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory = dll_.Factory();
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE);
  ComPtr<IInitializeWithStream> provider;
  ASSERT_EQ(factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream), &provider), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE);
  provider.Reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_FALSE) << "the lock is still held";
  factory = dll_.Factory();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

TEST_F(ModuleTest, RegistersAndUnregistersTheClassForTheUser) {
  ASSERT_EQ(dll_.registerServer(), S_OK);
  EXPECT_EQ(ReadValue(kClassKey, nullptr), L"Talvo Thumbnail Provider");
  EXPECT_EQ(ReadValue(kServerKey, nullptr), ModulePath(dll_.Module()));
  EXPECT_EQ(ReadValue(kServerKey, L"ThreadingModel"), L"Apartment");
  // Nothing beyond the class: no approval, no binding of a file type.
  EXPECT_FALSE(KeyExists(L"Software\\Classes\\.jpg\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}"));

  ASSERT_EQ(dll_.unregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(kServerKey));
  EXPECT_FALSE(KeyExists(kClassKey));
  EXPECT_EQ(dll_.unregisterServer(), S_OK) << "nothing left to remove is no failure";
}

TEST_F(ModuleTest, EveryStepIsLoggedUnderTheUsersKey) {
  // Loading the library logged its attach under a "D" + time-of-day name.
  bool attach = false;
  for (const auto& [name, text] : LogValues()) {
    if (text != L"DllMain ATTACH") continue;
    attach = IsTimeName(name, L"D");
    if (attach) break;
  }
  EXPECT_TRUE(attach);

  const std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(80, 60), 80, 60);
  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  ASSERT_EQ(provider->Initialize(TestStream::Make(jpeg, L"log.jpg").Get(), STGM_READ), S_OK);
  ASSERT_EQ(TempCopies().size(), 1u);
  const std::wstring copy = TempCopies()[0];
  ComPtr<IThumbnailProvider> thumbs;
  ASSERT_EQ(provider.As(&thumbs), S_OK);
  win::UniqueGdi<HBITMAP> bitmap;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  ASSERT_EQ(thumbs->GetThumbnail(40, bitmap.put(), &alpha), S_OK);

  // One value per millisecond of the day: a line that falls on the same millisecond as an earlier
  // one replaces it (other test processes log into the same key). The request names this
  // process's own copy and is followed by loading the decoder; the last line has nothing after it.
  const std::wstring request = L"GetThumbnail cx=40 path=" + copy;
  bool sawRequest = false, sawLast = false;
  for (const auto& [name, text] : LogValues()) {
    if (text != request && text != L"OK 40x30") continue;
    EXPECT_TRUE(IsTimeName(name)) << Narrow(name);
    sawRequest = sawRequest || text == request;
    sawLast = sawLast || text == L"OK 40x30";
  }
  EXPECT_TRUE(sawRequest);
  EXPECT_TRUE(sawLast);
}

// The time of day `msAgo` milliseconds before `now`, as a log value's name.
std::wstring TimeNameBefore(const SYSTEMTIME& now, long msAgo) {
  const long day = 24L * 3600 * 1000;
  long t = ((long(now.wHour) * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
  t = ((t - msAgo) % day + day) % day;
  wchar_t name[16];
  swprintf(name, 16, L"%02ld%02ld%02ld%03ld", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
  return name;
}

TEST_F(ModuleTest, LogKeyKeepsItsNewestHalfOnceFull) {
  // Other test processes log into the same key meanwhile; their lines are all newer than these.
  win::UniqueRegKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\TalvoThumbLog", 0, nullptr, 0, KEY_WRITE, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  // 1200 lines a second apart reaching back past midnight whenever the test runs before 00:20,
  // and names the log never writes.
  SYSTEMTIME now;
  GetLocalTime(&now);
  auto set = [&](const std::wstring& name, const std::wstring& text) {
    RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
  };
  for (long i = 1; i <= 1200; ++i) set(TimeNameBefore(now, 60000 + i * 1000), L"old " + std::to_wstring(i));
  set(L"stranger", L"not ours");
  set(L"123456789_1", L"not ours either");
  key.reset();
  ASSERT_GE(LogValues().size(), 1202u);

  ComPtr<IInitializeWithStream> provider = dll_.Provider();
  ASSERT_EQ(provider->Initialize(TestStream::Make(std::vector<uint8_t>(100, 1), L"bound.png").Get(), STGM_READ), S_OK);
  const auto values = LogValues();
  EXPECT_LE(values.size(), 1000u);
  EXPECT_TRUE(LogHas(L"Init ext=.png"));
  EXPECT_FALSE(LogHas(L"not ours"));
  EXPECT_FALSE(LogHas(L"not ours either"));
  // The newest old lines stay, the oldest went, whatever side of midnight they fell on.
  EXPECT_TRUE(LogHas(L"old 1"));
  EXPECT_TRUE(LogHas(L"old 300"));
  EXPECT_FALSE(LogHas(L"old 800"));
  EXPECT_FALSE(LogHas(L"old 1200"));
  provider.Reset();
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TalvoThumbLog", 0, KEY_WRITE, key.put()) == ERROR_SUCCESS) {
    for (long i = 1; i <= 1200; ++i) RegDeleteValueW(key.get(), TimeNameBefore(now, 60000 + i * 1000).c_str());
  }
}

// A copy of the library alone in a folder, so the decoder beside it can be taken away and put back.
class DecoderBindingTest : public ::testing::Test {
 protected:
  std::wstring Place(const wchar_t* source, const wchar_t* name) {
    const std::wstring target = dir_.Path() + L"\\" + name;
    DeleteFileW(target.c_str());
    return CopyFileW((ProgramFolder() + L"\\" + source).c_str(), target.c_str(), FALSE) ? target : L"";
  }
  testsupport::TempDir dir_;
};

TEST_F(DecoderBindingTest, MissingOrWrongDecoderFailsAndIsTriedAgainAtTheNextCall) {
  const std::wstring library = Place(L"talvo-view-thumb.dll", L"thumb-alone.dll");
  ASSERT_FALSE(library.empty());
  const std::vector<uint8_t> jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(64, 64), 64, 64);
  {
    DebugLines debug;
    ThumbDll dll(library);
    ASSERT_TRUE(dll.Loaded());
    ComPtr<IInitializeWithStream> provider = dll.Provider();
    ASSERT_EQ(provider->Initialize(MemStream(jpeg).Get(), STGM_READ), S_OK);
    ComPtr<IThumbnailProvider> thumbs;
    ASSERT_EQ(provider.As(&thumbs), S_OK);
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;

    EXPECT_EQ(thumbs->GetThumbnail(32, &bitmap, &alpha), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_TRUE(DebugLines::Has(L"LoadLibrary FAILED err=126"));
    EXPECT_TRUE(DebugLines::Has(L"decoder load FAILED"));

    // A library of that name without the entry points is refused and let go again.
    ASSERT_FALSE(Place(L"talvo-view-thumb.dll", L"talvo-decoder.dll").empty());
    EXPECT_EQ(thumbs->GetThumbnail(32, &bitmap, &alpha), E_FAIL);
    EXPECT_TRUE(DebugLines::Has(L"GetProcAddress FAILED"));

    // The real decoder replaces it (which only works once the impostor was freed), but its own
    // libraries are looked up beside it and in System32 only: not in the current folder (the bin
    // folder, where they are) nor on PATH.
    ASSERT_FALSE(Place(L"talvo-decoder.dll", L"talvo-decoder.dll").empty()) << GetLastError();
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_EQ(GetFileAttributesW((std::wstring(current) + L"\\libvips-42.dll").c_str()) != INVALID_FILE_ATTRIBUTES, true)
        << "the test runs in the bin folder";
    wchar_t path[32767];
    const DWORD pathUnits = GetEnvironmentVariableW(L"PATH", path, 32767);
    SetEnvironmentVariableW(L"PATH", (ProgramFolder() + L";" + std::wstring(path, pathUnits)).c_str());
    EXPECT_EQ(thumbs->GetThumbnail(32, &bitmap, &alpha), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    SetEnvironmentVariableW(L"PATH", std::wstring(path, pathUnits).c_str());

    // With its libraries beside it, it binds.
    ASSERT_FALSE(Place(L"libvips-42.dll", L"libvips-42.dll").empty()) << GetLastError();
    ASSERT_EQ(thumbs->GetThumbnail(32, &bitmap, &alpha), S_OK);
    EXPECT_EQ(alpha, WTSAT_ARGB);
    const win::UniqueGdi<HBITMAP> made(bitmap);
  }
  // The decoder stays loaded for the life of the process; its copy goes with the process's
  // temporary folder.
}

}  // namespace
}  // namespace thumbtest
