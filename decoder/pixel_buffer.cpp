#include "decoder/pixel_buffer.h"

#include <windows.h>

#include <utility>

namespace tvdec {

MappedPixels::MappedPixels(MappedPixels&& o) noexcept
    : view_(std::exchange(o.view_, nullptr)), mapping_(std::exchange(o.mapping_, nullptr)), size_(std::exchange(o.size_, 0)) {}

MappedPixels& MappedPixels::operator=(MappedPixels&& o) noexcept {
  if (this != &o) {
    reset();
    view_ = std::exchange(o.view_, nullptr);
    mapping_ = std::exchange(o.mapping_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

bool MappedPixels::allocate(uint64_t bytes) {
  reset();
  if (bytes == 0) return false;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(bytes >> 32),
                                      DWORD(bytes & 0xFFFFFFFFu), nullptr);
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(bytes));
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  view_ = static_cast<uint8_t*>(view);
  mapping_ = mapping;
  size_ = bytes;
  return true;
}

void MappedPixels::reset() {
  free_mapped_pixels(view_, mapping_);
  view_ = nullptr;
  mapping_ = nullptr;
  size_ = 0;
}

void MappedPixels::release(uint8_t** view, void** mapping) {
  *view = std::exchange(view_, nullptr);
  *mapping = std::exchange(mapping_, nullptr);
  size_ = 0;
}

void free_mapped_pixels(void* view, void* mapping) {
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
}

}  // namespace tvdec
