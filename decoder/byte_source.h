// Random-access reading of a file's bytes for the parsers that run without libraries (PSD).
// Windows-free interface; win_file.h gives the Windows file behind it, tests give memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvdec {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset; false on a short read or an error.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) override;

 private:
  const uint8_t* data_;  // borrowed; the caller keeps it alive
  size_t size_;
};

// Sequential reading through a buffer, for walking headers and compressed data.
class SequentialReader {
 public:
  SequentialReader(ByteSource& source, uint64_t offset) : src_(source), pos_(offset) {}
  bool read(void* dst, size_t n);
  bool skip(uint64_t n);
  bool u8(uint8_t* v) { return read(v, 1); }
  bool be16(uint16_t* v);
  bool be32(uint32_t* v);
  bool be64(uint64_t* v);
  uint64_t position() const { return pos_ - (buf_.size() - at_); }
  uint64_t remaining() const;

 private:
  bool fill();
  ByteSource& src_;
  uint64_t pos_;  // file offset just past the buffered bytes
  std::vector<uint8_t> buf_;
  size_t at_ = 0;
};

}  // namespace tvdec
