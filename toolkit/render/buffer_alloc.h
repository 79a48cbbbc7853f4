// Byte buffers sized from outside data (file headers) without throwing: the toolkit must not let
// an allocation failure escape, so these answer false and leave the buffer empty instead.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

namespace ui {

// Sizes `buffer` to `bytes` zero bytes; false, and an empty buffer, when memory is short.
inline bool TryZeroFill(std::vector<uint8_t>& buffer, uint64_t bytes) {
  if (bytes > buffer.max_size()) return false;
  try {
    buffer.assign(size_t(bytes), 0);
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(buffer);
    return false;
  }
}

// Copies `from` into `to`; false, and an empty `to`, when memory is short.
inline bool TryCopy(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  try {
    to = from;
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(to);
    return false;
  }
}

}  // namespace ui
