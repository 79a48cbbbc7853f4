/*
 * Owns page-file-backed pixel buffers. allocate creates an unnamed mapping and maps all of it,
 * moves pass the mapping/view pair between owners, and release hands the pair to a result, which
 * later disposes of it through free_mapped_pixels.
 */
#include "decoder/pixel_buffer.h"

#include <windows.h>

#include <utility>

namespace tvdec {

MappedPixels::MappedPixels(MappedPixels&& o) noexcept
    : mapping_(std::move(o.mapping_)), view_(std::move(o.view_)), size_(std::exchange(o.size_, 0)) {}

MappedPixels& MappedPixels::operator=(MappedPixels&& o) noexcept {
  if (this != &o) {
    // Frees this object's own buffer (view, then mapping) before taking over o's.
    reset();
    mapping_ = std::move(o.mapping_);
    view_ = std::move(o.view_);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

bool MappedPixels::allocate(uint64_t bytes) {
  reset();
  if (bytes == 0) return false;
  // The 64-bit size is split into high and low DWORDs: 6 GiB gives high 1 and low 0x80000000.
  win::UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(bytes >> 32),
                                               DWORD(bytes & 0xFFFFFFFFu), nullptr));
  if (!mapping) return false;
  win::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(bytes)));
  // On failure the local mapping closes as it leaves scope, and the object stays empty from the
  // reset above.
  if (!view) return false;
  mapping_ = std::move(mapping);
  view_ = std::move(view);
  size_ = bytes;
  return true;
}

void MappedPixels::reset() {
  view_.reset();
  mapping_.reset();
  size_ = 0;
}

void MappedPixels::release(uint8_t** view, void** mapping) {
  *view = static_cast<uint8_t*>(view_.release());
  *mapping = mapping_.release();
  // After release the object is empty and its destructor frees nothing.
  size_ = 0;
}

void free_mapped_pixels(void* view, void* mapping) {
  // Adopted in this order so that the view goes before the mapping under it.
  win::UniqueHandle owned_mapping(mapping);
  win::UniqueView owned_view(view);
}

}  // namespace tvdec
