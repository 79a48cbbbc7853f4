// Page-file-backed pixel buffers: large images of the viewer (decoder results, previews, the full
// image kept for tiles) live in unnamed file mappings rather than on the heap, so their memory
// goes back to the system when they are freed. The mapping handle travels with the pixels as a
// DecodeResult's allocation, so tv_decode_result_free frees a buffer made here too.
// Any thread.
#pragma once

#include <cstdint>

// A zero-filled buffer of `size` bytes; null (and a null handle) for size 0 or when the system
// cannot give it.
uint8_t* alloc_pixel_buffer(uint64_t size, void** handle);
// Unmaps the view and closes the handle; either may be null.
void free_pixel_buffer(void* pixels, void* handle);

// Commits the buffer's pages (writing nothing over what is there), so the first real writes do
// not pay for them: on some virtual machines a first touch costs about 12 microseconds a page,
// with or without Wine. Run on a thread of its own ahead of the work that fills the buffer.
void touch_pixel_buffer(uint8_t* pixels, uint64_t size);
