#include "viewer/pipeline/pixel_buffer.h"

#include <windows.h>

#include "shared/win/unique_handle.h"

uint8_t* alloc_pixel_buffer(uint64_t size, void** handle) {
  if (handle) *handle = nullptr;
  if (size == 0 || !handle) return nullptr;
  win::UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                               DWORD(size & 0xFFFFFFFFu), nullptr));
  if (!mapping) return nullptr;
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(size));
  if (!view) return nullptr;
  *handle = mapping.release();
  return static_cast<uint8_t*>(view);
}

void free_pixel_buffer(void* pixels, void* handle) {
  // Adopted in this order so that the view goes before the mapping under it.
  win::UniqueHandle mapping(handle);
  win::UniqueView view(pixels);
}
