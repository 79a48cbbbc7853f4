#include "viewer/pipeline/pixel_buffer.h"

#include <windows.h>

uint8_t* alloc_pixel_buffer(uint64_t size, void** handle) {
  if (handle) *handle = nullptr;
  if (size == 0 || !handle) return nullptr;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                      DWORD(size & 0xFFFFFFFFu), nullptr);
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(size));
  if (!view) {
    CloseHandle(mapping);
    return nullptr;
  }
  *handle = mapping;
  return static_cast<uint8_t*>(view);
}

void free_pixel_buffer(void* pixels, void* handle) {
  if (pixels) UnmapViewOfFile(pixels);
  if (handle) CloseHandle(handle);
}
