/*
 * Reads bytes from a memory block and, through SequentialReader, in order from any ByteSource. The
 * reader keeps a buffer refilled in chunks of up to 1 MiB; pos_ holds the file offset past the
 * buffer and at_ the read point within it.
 */
#include "decoder/byte_source.h"

#include <algorithm>
#include <cstring>

namespace tvdec {

bool MemorySource::read(uint64_t offset, void* dst, size_t n) {
  // Compares n with size_ - offset so that offset + n can never overflow.
  if (offset > size_ || n > size_ - offset) return false;
  std::memcpy(dst, data_ + offset, n);
  return true;
}

uint64_t SequentialReader::remaining() const {
  const uint64_t pos = position(), size = src_.size();
  return pos < size ? size - pos : 0;
}

bool SequentialReader::fill() {
  constexpr size_t kChunk = 1 << 20;
  const uint64_t size = src_.size();
  if (pos_ >= size) return false;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - pos_));
  buf_.resize(n);
  if (!src_.read(pos_, buf_.data(), n)) return false;
  pos_ += n;
  at_ = 0;
  return true;
}

bool SequentialReader::read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    // The source is refilled only once the buffer is used up, so a read of zero bytes never
    // touches it.
    if (at_ == buf_.size() && !fill()) return false;
    const size_t take = std::min(n, buf_.size() - at_);
    std::memcpy(out, buf_.data() + at_, take);
    at_ += take;
    out += take;
    n -= take;
  }
  return true;
}

bool SequentialReader::skip(uint64_t n) {
  const uint64_t buffered = buf_.size() - at_;
  if (n <= buffered) {
    at_ += static_cast<size_t>(n);
    return true;
  }
  // Equals position() + n; e.g. pos_ 1000 with 40 unread bytes and n 50 gives 1010. The buffer is
  // dropped so the next read refills from there.
  const uint64_t target = pos_ + (n - buffered);
  if (target > src_.size()) return false;
  pos_ = target;
  buf_.clear();
  at_ = 0;
  return true;
}

bool SequentialReader::be16(uint16_t* v) {
  uint8_t b[2];
  if (!read(b, 2)) return false;
  *v = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return true;
}

bool SequentialReader::be32(uint32_t* v) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  *v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

bool SequentialReader::be64(uint64_t* v) {
  uint32_t hi, lo;
  if (!be32(&hi) || !be32(&lo)) return false;
  *v = (uint64_t{hi} << 32) | lo;
  return true;
}

}  // namespace tvdec
