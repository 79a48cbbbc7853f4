// The in-memory source cache: the one full image kept in page-file-backed memory while its
// preview is shown, so the tiles can be cut from it. Not built yet: a stored image is freed at
// once, as one too large to keep would be.
#pragma once

#include <cstdint>

// Takes ownership of a page-file-backed buffer (alloc_pixel_buffer) of width x height pixels.
void source_cache_store(const wchar_t* path, uint8_t* pixels, void* handle, int width, int height);
void source_cache_clear();
