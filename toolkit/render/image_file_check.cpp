#include "toolkit/render/image_file_check.h"

#include <windows.h>

#include <cstring>

#include "shared/image_claims/image_claims.h"
#include "shared/win/unique_handle.h"

namespace ui {
namespace {

class FileReader : public image_claims::Reader {
 public:
  explicit FileReader(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (file_ && GetFileSizeEx(file_.get(), &size)) size_ = uint64_t(size.QuadPart);
  }

  bool ok() const { return bool(file_); }
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) override {
    if (offset > size_ || n > size_ - offset || n > 0x7FFFFFFF) return false;
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    return ReadFile(file_.get(), dst, DWORD(n), &got, &at) && got == n;
  }

 private:
  win::UniqueHandle file_;
  uint64_t size_ = 0;
};

class MemoryReader : public image_claims::Reader {
 public:
  MemoryReader(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}

  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    std::memcpy(dst, bytes_ + offset, n);
    return true;
  }

 private:
  const uint8_t* bytes_;  // the caller's
  uint64_t size_;
};

}  // namespace

bool ImageBytesClaimsFit(const uint8_t* bytes, uint64_t size) {
  MemoryReader memory(bytes, size);
  return image_claims::check_file(memory, /*walkPngChunks=*/true) != image_claims::Verdict::Refused;
}

bool ImageFileClaimsFit(const std::wstring& path) {
  FileReader file(path);
  if (!file.ok()) return true;
  return image_claims::check_file(file, /*walkPngChunks=*/true) != image_claims::Verdict::Refused;
}

}  // namespace ui
