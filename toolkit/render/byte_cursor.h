// A read position over a block of bytes: the bounds arithmetic of the toolkit's memory stream
// (memory_stream.h), free of Windows so that it also builds natively under the sanitizers.
//
// The position may lie anywhere from 0 up, at or far past the end, as a stream's seek pointer
// may; a read there copies nothing. No read ever touches a byte outside [data, data + size).
// The cursor borrows the block: whoever made the cursor keeps the bytes alive.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ui {

enum class SeekOrigin { Begin, Current, End };

class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, uint64_t size, uint64_t position = 0)
      : data_(data), size_(data ? size : 0), position_(position) {}

  uint64_t Size() const { return size_; }
  uint64_t Position() const { return position_; }

  // How many of `want` bytes lie between the position and the end: none at or past the end.
  uint64_t Available(uint64_t want) const {
    return position_ >= size_ ? 0 : std::min(want, size_ - position_);
  }

  // Copies what is available of `want` bytes into `out` and moves past them; returns the count.
  uint32_t Read(void* out, uint32_t want) {
    const uint32_t n = uint32_t(Available(want));
    if (n > 0) std::memcpy(out, data_ + position_, n);
    position_ += n;
    return n;
  }

  // The available part of the next `want` bytes, in place, and moves past it; null with *got 0
  // when nothing is left.
  const uint8_t* Take(uint64_t want, uint64_t* got) {
    *got = Available(want);
    if (*got == 0) return nullptr;
    const uint8_t* at = data_ + position_;
    position_ += *got;
    return at;
  }

  // Moves `offset` bytes from the origin. From the beginning the offset is a position, taken as
  // unsigned; from the current position or the end it may be negative. A move before the start
  // or past 2^64 - 1 fails and leaves the position.
  bool Seek(SeekOrigin origin, int64_t offset) {
    if (origin == SeekOrigin::Begin) {
      position_ = uint64_t(offset);
      return true;
    }
    const uint64_t base = origin == SeekOrigin::Current ? position_ : size_;
    if (offset >= 0) {
      if (uint64_t(offset) > UINT64_MAX - base) return false;
      position_ = base + uint64_t(offset);
      return true;
    }
    const uint64_t back = uint64_t(-(offset + 1)) + 1;  // |offset| without overflowing at INT64_MIN
    if (back > base) return false;
    position_ = base - back;
    return true;
  }

 private:
  const uint8_t* data_;  // borrowed
  uint64_t size_;
  uint64_t position_;
};

}  // namespace ui
