/*
 * Opens the image file with read, write and delete sharing and checks its size. It then reads the
 * file whole into a block from AllocateStreamBytes, checks the header claims, and wraps the block
 * in a memory stream that takes ownership of it. The file handle closes when the function returns.
 */
#include "toolkit/render/image_file_stream.h"

#include <windows.h>

#include "shared/win/unique_handle.h"
#include "toolkit/render/image_file_check.h"
#include "toolkit/render/memory_stream.h"

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// ReadFile takes a DWORD count, so reads go in chunks of at most 1 GiB; a read that returns zero
// bytes before `size` is reached fails instead of looping.
bool ReadWhole(HANDLE file, uint8_t* out, uint64_t size) {
  while (size > 0) {
    const DWORD chunk = size > (uint64_t(1) << 30) ? DWORD(1) << 30 : DWORD(size);
    DWORD got = 0;
    if (!ReadFile(file, out, chunk, &got, nullptr) || got == 0) return false;
    out += got;
    size -= got;
  }
  return true;
}

}  // namespace

ComPtr<IStream> ReadImageFileStream(const std::wstring& path) {
  // Others may rename, replace or delete the file while it is read; what was read stays good.
  const win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return nullptr;
  LARGE_INTEGER size{};
  // Empty files and files over kMaxImageFileBytes are refused before anything is allocated.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 1 || uint64_t(size.QuadPart) > kMaxImageFileBytes)
    return nullptr;
  const uint64_t bytes = uint64_t(size.QuadPart);
  std::unique_ptr<uint8_t[]> block = AllocateStreamBytes(bytes);
  if (!block || !ReadWhole(file.get(), block.get(), bytes) || !ImageBytesClaimsFit(block.get(), bytes)) return nullptr;
  // The stream owns the block from here on.
  return CreateMemoryStream(std::move(block), bytes);
}

}  // namespace ui
