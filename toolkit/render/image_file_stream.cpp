#include "toolkit/render/image_file_stream.h"

#include <windows.h>

#include "shared/win/unique_handle.h"
#include "toolkit/render/image_file_check.h"

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// Frees a global memory block unless the stream took it over.
struct GlobalBlock {
  HGLOBAL handle = nullptr;
  ~GlobalBlock() {
    if (handle) GlobalFree(handle);
  }
};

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

// Reads the file into the block and checks its claims while the memory is locked.
bool FillBlock(HANDLE file, HGLOBAL block, uint64_t size) {
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  if (!bytes) return false;
  const bool ok = ReadWhole(file, bytes, size) && ImageBytesClaimsFit(bytes, size);
  GlobalUnlock(block);
  return ok;
}

}  // namespace

ComPtr<IStream> ReadImageFileStream(const std::wstring& path) {
  // Others may rename, replace or delete the file while it is read; what was read stays good.
  const win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 1 || uint64_t(size.QuadPart) > kMaxImageFileBytes)
    return nullptr;
  const uint64_t bytes = uint64_t(size.QuadPart);
  if (bytes > SIZE_MAX) return nullptr;
  GlobalBlock block{GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes))};
  if (!block.handle || !FillBlock(file.get(), block.handle, bytes)) return nullptr;

  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(block.handle, TRUE, &stream)) || !stream) return nullptr;
  block.handle = nullptr;  // the stream frees it now
  // The stream takes the block's size, which the system may have rounded up past the file's end.
  ULARGE_INTEGER length{};
  length.QuadPart = bytes;
  if (FAILED(stream->SetSize(length))) return nullptr;
  return stream;
}

}  // namespace ui
