// A private registry for one test: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process are
// redirected (RegOverridePredefKey) to two fresh keys under the real HKCU, which are removed
// again at the end. Code under test keeps using the predefined keys as it does in the program.
#pragma once

#include <windows.h>

#include <string>

#include "shared/win/unique_handle.h"

namespace viewertest {

class RegistrySandbox {
 public:
  RegistrySandbox() {
    base_ = L"Software\\TalvoViewTest\\" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(counter_++);
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\hkcu").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    user_.put(), nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\hklm").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    machine_.put(), nullptr);
    ok_ = user_ && machine_ && RegOverridePredefKey(HKEY_CURRENT_USER, user_.get()) == ERROR_SUCCESS &&
          RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_.get()) == ERROR_SUCCESS;
  }
  ~RegistrySandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    user_.reset();
    machine_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
  }
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  bool Ok() const { return ok_; }

 private:
  static inline int counter_ = 0;
  std::wstring base_;
  win::UniqueRegKey user_;
  win::UniqueRegKey machine_;
  bool ok_ = false;
};

// A value's text and type; type 0 when the key or value is missing.
struct RegValue {
  DWORD type = 0;
  std::wstring text;
};

inline RegValue read_reg(HKEY root, const std::wstring& key, const wchar_t* name) {
  RegValue v;
  win::UniqueRegKey k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return v;
  wchar_t buffer[1024] = {};
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS) {
    v.type = type;
    v.text.assign(buffer, bytes / sizeof(wchar_t));
    while (!v.text.empty() && v.text.back() == L'\0') v.text.pop_back();
  }
  return v;
}

inline bool key_exists(HKEY root, const std::wstring& key) {
  win::UniqueRegKey k;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
}

// A volatile key: Windows (and Wine) refuse to create lasting keys below it, which makes any
// registration that has to write there fail.
inline bool make_volatile_key(HKEY root, const std::wstring& key) {
  win::UniqueRegKey k;
  // The parents are made lasting first: a volatile create would make them volatile too.
  const size_t slash = key.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    if (RegCreateKeyExW(root, key.substr(0, slash).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(),
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
  }
  return RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, k.put(),
                         nullptr) == ERROR_SUCCESS;
}

}  // namespace viewertest
