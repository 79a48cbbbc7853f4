// The COM apartment guard of talvo-decoder's WIC calls.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace tvdec {

// COM for this thread while the guard lives: multithreaded when the thread has no apartment
// yet; a thread already in an apartment keeps it (WIC works in either).
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

}  // namespace tvdec
