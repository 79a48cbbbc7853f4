// Disc-backed pixel buffers: a picture too large to hold in memory (several gigabytes of decoded
// pixels) is kept in a mapped temporary file of its own in the system's temporary folder. The
// system writes its pages out to the file and reads them back as they are used, so its size counts
// against the folder's free room, not against the memory. The file is made for the one buffer, is
// opened for this process alone and is deleted when the buffer is freed, or by the system when the
// process ends without freeing it. Any thread.
#pragma once

#include <cstdint>
#include <string>

// Room the temporary folder keeps free besides such a buffer.
inline constexpr uint64_t kDiscBufferMargin = uint64_t{1} << 30;

// A zero-filled buffer of `size` bytes; null (and a null handle) when the temporary folder lacks
// `size` plus the margin, or the file or its mapping cannot be made.
uint8_t* alloc_disc_pixel_buffer(uint64_t size, void** handle);
// Unmaps the view and closes the mapping and the file, which goes with it; either may be null.
void free_disc_pixel_buffer(void* pixels, void* handle);
// The file under a buffer's handle; empty for none.
std::wstring disc_pixel_buffer_file(const void* handle);
// The buffers of this kind alive in the process.
int disc_pixel_buffers_alive();
