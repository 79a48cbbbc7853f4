// Files by UTF-16 path: the first bytes for sniffing, a ByteSource for the PSD reader, and the
// UTF-8 form of a path for libvips (which takes UTF-8 names on Windows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/byte_source.h"
#include "shared/win/unique_handle.h"

namespace tvdec {

enum class OpenStatus { Ok, Missing, Directory, Empty, Unreadable };

// Reads up to `n` leading bytes; the file must be a regular, non-empty, readable file.
OpenStatus read_head(const wchar_t* path, size_t n, std::vector<uint8_t>* bytes);

class WinFileSource : public ByteSource {
 public:
  bool open(const wchar_t* path);
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) override;

 private:
  win::UniqueHandle file_;
  uint64_t size_ = 0;
};

std::string to_utf8(const wchar_t* text);
std::wstring to_wide(const char* utf8);

}  // namespace tvdec
