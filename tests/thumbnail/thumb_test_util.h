// Helpers for talvo-view-thumb's tests. The library is used as Explorer uses it: loaded with
// LoadLibrary and reached through its exports only (Wine ignores HKCU\Software\Classes for
// CoCreateInstance, so the tests call DllGetClassObject themselves). Also: a stream with a chosen
// name and chosen faults, the provider's temporary copies of this thread, and the log values.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shared/win/unique_handle.h"

namespace thumbtest {

using Microsoft::WRL::ComPtr;

// {5C1E7B02-3D4A-4F68-A0B9-2E7D41C6F835}
inline constexpr CLSID kProviderClsid = {0x5C1E7B02, 0x3D4A, 0x4F68, {0xA0, 0xB9, 0x2E, 0x7D, 0x41, 0xC6, 0xF8, 0x35}};

inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L"\\/"));
}

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// talvo-view-thumb.dll (or a copy of it elsewhere), loaded for the life of the object.
class ThumbDll {
 public:
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  using NoArgFn = HRESULT(WINAPI*)();

  explicit ThumbDll(const std::wstring& path = ProgramFolder() + L"\\talvo-view-thumb.dll")
      : module_(LoadLibraryW(path.c_str())) {
    if (!module_) return;
    getClassObject = Entry<GetClassObjectFn>(module_.get(), "DllGetClassObject");
    canUnloadNow = Entry<NoArgFn>(module_.get(), "DllCanUnloadNow");
    registerServer = Entry<NoArgFn>(module_.get(), "DllRegisterServer");
    unregisterServer = Entry<NoArgFn>(module_.get(), "DllUnregisterServer");
  }

  bool Loaded() const { return module_ && getClassObject && canUnloadNow && registerServer && unregisterServer; }
  HMODULE Module() const { return module_.get(); }

  ComPtr<IClassFactory> Factory() const {
    ComPtr<IClassFactory> factory;
    if (getClassObject) getClassObject(kProviderClsid, __uuidof(IClassFactory), &factory);
    return factory;
  }
  // A new provider, through its primary interface.
  ComPtr<IInitializeWithStream> Provider() const {
    ComPtr<IInitializeWithStream> provider;
    if (auto factory = Factory()) factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream), &provider);
    return provider;
  }

  GetClassObjectFn getClassObject = nullptr;
  NoArgFn canUnloadNow = nullptr;
  NoArgFn registerServer = nullptr;
  NoArgFn unregisterServer = nullptr;

 private:
  win::UniqueModule module_;
};

// An IStream over bytes in memory that reports a chosen name (or none) from Stat and can
// misbehave the way a host's stream might.
struct StreamFaults {
  bool statFails = false;
  bool overclaim = false;       // Read reports more bytes than it was asked for
  int64_t failReadsAfter = -1;  // once this many bytes were delivered, Read fails
  bool seekFails = false;       // Seek fails and leaves the position alone
  bool seekWanders = false;     // Seek succeeds but lands one byte past where it was asked
};

class TestStream : public IStream {
 public:
  using Faults = StreamFaults;

  static ComPtr<IStream> Make(const std::vector<uint8_t>& bytes, const wchar_t* name = nullptr, Faults faults = {}) {
    ComPtr<IStream> stream;
    stream.Attach(new TestStream(bytes, name, faults));
    return stream;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IStream) || riid == __uuidof(ISequentialStream)) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  STDMETHODIMP Read(void* out, ULONG wanted, ULONG* got) override {
    if (faults_.failReadsAfter >= 0 && int64_t(delivered_) >= faults_.failReadsAfter) {
      if (got) *got = 0;
      return E_FAIL;
    }
    ULONG n = ULONG(std::min<uint64_t>(wanted, bytes_.size() - pos_));
    memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    delivered_ += n;
    if (got) *got = faults_.overclaim && n > 0 ? wanted + 1 : n;
    return n == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
    if (faults_.seekFails) return STG_E_INVALIDFUNCTION;
    if (faults_.seekWanders) move.QuadPart += 1;
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(pos_) : int64_t(bytes_.size());
    const int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = std::min<uint64_t>(uint64_t(target), bytes_.size());
    if (now) now->QuadPart = pos_;
    return S_OK;
  }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override {
    if (faults_.statFails) return E_FAIL;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    if (!name_.empty() && !(flags & STATFLAG_NONAME)) {
      const size_t size = (name_.size() + 1) * sizeof(wchar_t);
      stat->pwcsName = static_cast<wchar_t*>(CoTaskMemAlloc(size));
      memcpy(stat->pwcsName, name_.c_str(), size);
    }
    return S_OK;
  }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 private:
  TestStream(const std::vector<uint8_t>& bytes, const wchar_t* name, Faults faults)
      : bytes_(bytes), name_(name ? name : L""), faults_(faults) {}
  virtual ~TestStream() = default;

  LONG refs_ = 1;
  std::vector<uint8_t> bytes_;
  std::wstring name_;
  Faults faults_;
  uint64_t pos_ = 0;
  uint64_t delivered_ = 0;
};

inline ComPtr<IStream> MemStream(const std::vector<uint8_t>& bytes) {
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(bytes.data(), UINT(bytes.size())));
  return stream;
}

inline std::wstring TempFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder, n);
}

// Full paths of the temporary copies that providers made on this thread of this process.
inline std::vector<std::wstring> TempCopies() {
  const std::wstring folder = TempFolder();
  const std::wstring pattern = folder + L"tvthumb_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                               std::to_wstring(GetCurrentThreadId()) + L"_*";
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  const win::UniqueFind find(FindFirstFileW(pattern.c_str(), &data));
  if (!find) return found;
  do {
    found.push_back(folder + data.cFileName);
  } while (FindNextFileW(find.get(), &data));
  return found;
}

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  const win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  if (!file) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file.get(), &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() &&
      (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()))
    bytes.clear();
  return bytes;
}

// Every (name, text) value of HKCU\Software\TalvoThumbLog.
inline std::vector<std::pair<std::wstring, std::wstring>> LogValues() {
  std::vector<std::pair<std::wstring, std::wstring>> values;
  win::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TalvoThumbLog", 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[64];
    wchar_t data[1024];
    DWORD nameUnits = 64, dataBytes = sizeof data, type = 0;
    const LONG rc =
        RegEnumValueW(key.get(), i, name, &nameUnits, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
    values.emplace_back(name, std::wstring(data, wcsnlen(data, dataBytes / sizeof(wchar_t))));
  }
  return values;
}

inline bool LogHas(const std::wstring& text) {
  for (const auto& value : LogValues())
    if (value.second == text) return true;
  return false;
}

// A log value's name: `prefix` and the time of day as nine digits (hours to milliseconds).
inline bool IsTimeName(const std::wstring& name, const wchar_t* prefix = L"") {
  const size_t p = wcslen(prefix);
  if (name.compare(0, p, prefix) != 0 || name.size() != p + 9) return false;
  return name.find_first_not_of(L"0123456789", p) == std::wstring::npos;
}

// The library's debugger lines as this process sees them: OutputDebugString raises an exception
// that a vectored handler can read before it goes on to the debugger. Unlike the registry log,
// where a line replaces an earlier one of the same millisecond, every line arrives here. Each of
// the library's three calls per line ("[TVTHUMB] ", the text, "\n") is one entry.
class DebugLines {
 public:
  DebugLines() { handler_ = AddVectoredExceptionHandler(1, &DebugLines::Handler); }
  ~DebugLines() {
    if (handler_) RemoveVectoredExceptionHandler(handler_);
  }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  static bool Has(const std::wstring& text) {
    AcquireSRWLockShared(&Lock());
    const bool found = std::find(Lines().begin(), Lines().end(), text) != Lines().end();
    ReleaseSRWLockShared(&Lock());
    return found;
  }

 private:
  static SRWLOCK& Lock() {
    static SRWLOCK lock = SRWLOCK_INIT;
    return lock;
  }
  static std::vector<std::wstring>& Lines() {
    static std::vector<std::wstring> lines;
    return lines;
  }
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    std::wstring text;
    if (r->ExceptionCode == 0x4001000A && r->NumberParameters >= 2) {  // wide
      text.assign(reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]));
    } else if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2) {
      const char* narrow = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
      text.assign(narrow, narrow + strlen(narrow));
    } else {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    AcquireSRWLockExclusive(&Lock());
    // Both forms of one call may arrive (the wide one, then its narrow fallback): keep one.
    if (Lines().empty() || Lines().back() != text) Lines().push_back(text);
    ReleaseSRWLockExclusive(&Lock());
    return EXCEPTION_CONTINUE_SEARCH;
  }

  void* handler_ = nullptr;
};

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

}  // namespace thumbtest
