// Page-file-backed pixel buffers: the kind every DecodeResult holds and the viewer allocates
// too (an unnamed mapping, the view is the pixels, the mapping handle travels as the
// allocation). MappedPixels owns one until release() hands it to a result.
#pragma once

#include <cstdint>

#include "shared/win/unique_handle.h"

namespace tvdec {

class MappedPixels {
 public:
  MappedPixels() = default;
  ~MappedPixels() { reset(); }
  MappedPixels(MappedPixels&& o) noexcept;
  MappedPixels& operator=(MappedPixels&& o) noexcept;
  MappedPixels(const MappedPixels&) = delete;
  MappedPixels& operator=(const MappedPixels&) = delete;

  // A zero-filled buffer of `bytes`; false (and empty) when the system cannot give it.
  bool allocate(uint64_t bytes);
  void reset();
  uint8_t* data() const { return static_cast<uint8_t*>(view_.get()); }
  uint64_t size() const { return size_; }
  // Gives up ownership: the caller frees with free_mapped_pixels.
  void release(uint8_t** view, void** mapping);

 private:
  // Declared in this order so that the view is unmapped before its mapping is closed.
  win::UniqueHandle mapping_;
  win::UniqueView view_;
  uint64_t size_ = 0;
};

// Unmaps the view and closes the mapping handle; either may be null.
void free_mapped_pixels(void* view, void* mapping);

}  // namespace tvdec
