#include "viewer/pipeline/disc_pixel_buffer.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "shared/win/unique_handle.h"

namespace {

std::atomic<int> g_alive{0};

// What the handle of a disc buffer points at. Declared in this order so that the mapping closes
// before the file, whose last handle deletes it.
struct DiscBuffer {
  std::wstring name;
  win::UniqueHandle file;
  win::UniqueHandle mapping;
};

std::wstring temp_folder() {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(dir, n);
}

bool room_for(const std::wstring& folder, uint64_t size) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  return available.QuadPart >= size && available.QuadPart - size >= kDiscBufferMargin;
}

}  // namespace

uint8_t* alloc_disc_pixel_buffer(uint64_t size, void** handle) {
  if (handle) *handle = nullptr;
  if (size == 0 || !handle || size > SIZE_T(-1)) return nullptr;
  const std::wstring folder = temp_folder();
  if (folder.empty() || !room_for(folder, size)) return nullptr;
  wchar_t name[MAX_PATH];
  if (!GetTempFileNameW(folder.c_str(), L"tvp", 0, name)) return nullptr;
  // No other process may open it, and the last handle's close deletes it whatever happens.
  win::UniqueHandle file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) {
    DeleteFileW(name);
    return nullptr;
  }
  std::unique_ptr<DiscBuffer> buffer(new (std::nothrow) DiscBuffer);
  if (!buffer) return nullptr;
  buffer->file = std::move(file);
  // The mapping grows the empty file to its size.
  buffer->mapping.reset(CreateFileMappingW(buffer->file.get(), nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                           DWORD(size & 0xFFFFFFFFu), nullptr));
  if (!buffer->mapping) return nullptr;
  void* view = MapViewOfFile(buffer->mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(size));
  if (!view) return nullptr;
  try {
    buffer->name = name;
  } catch (...) {
  }
  g_alive.fetch_add(1);
  *handle = buffer.release();
  return static_cast<uint8_t*>(view);
}

void free_disc_pixel_buffer(void* pixels, void* handle) {
  win::UniqueView view(pixels);
  view.reset();
  if (!handle) return;
  delete static_cast<DiscBuffer*>(handle);
  g_alive.fetch_sub(1);
}

std::wstring disc_pixel_buffer_file(const void* handle) {
  return handle ? static_cast<const DiscBuffer*>(handle)->name : std::wstring();
}

int disc_pixel_buffers_alive() { return g_alive.load(); }
