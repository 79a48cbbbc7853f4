#include "viewer/pipeline/source_cache.h"

#include "viewer/pipeline/pixel_buffer.h"

void source_cache_store(const wchar_t*, uint8_t* pixels, void* handle, int, int) { free_pixel_buffer(pixels, handle); }

void source_cache_clear() {}
