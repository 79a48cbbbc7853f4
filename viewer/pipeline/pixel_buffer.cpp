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

void touch_pixel_buffer(uint8_t* pixels, uint64_t size) {
  if (!pixels) return;
  constexpr uint64_t kPage = 4096;
  // An atomic add of zero commits the page without overwriting what a writer put there already.
  for (uint64_t at = 0; at < size; at += kPage) __atomic_fetch_add(pixels + at, uint8_t{0}, __ATOMIC_RELAXED);
}
