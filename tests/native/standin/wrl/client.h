// Native stand-in for Microsoft::WRL::ComPtr as far as the SVG icon subset's declarations need it:
// a holder of an interface pointer. The native build never makes a COM object, so it stays null
// and nothing is released.
#pragma once

#include <cstddef>

namespace Microsoft::WRL {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace Microsoft::WRL
