// A read-only IStream over bytes it owns: what the imaging component decodes image files from
// (image_file_stream.h). Reads never reach outside the bytes: seeking past the end is allowed,
// as the stream contract says, and a read there gets nothing. (The system's stream over an
// HGLOBAL, under Wine, copies from beyond its block once the position passes the end, and the
// codecs seek there on damaged files.) Clones share the bytes, each with its own position; the
// bytes go with the last stream released.
//
// Reads, seeks and clones may come from any thread, but one stream's position is not guarded:
// like any seek pointer it belongs to one reader at a time.
#pragma once

#include <objidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>

namespace ui {

// Room for `size` bytes, uninitialised; null when memory is short or the size cannot be held.
std::unique_ptr<uint8_t[]> AllocateStreamBytes(uint64_t size);

// A stream at position 0 over the first `size` bytes of `bytes`, which it takes over; null (and
// the bytes freed) when memory is short.
Microsoft::WRL::ComPtr<IStream> CreateMemoryStream(std::unique_ptr<uint8_t[]> bytes, uint64_t size);

}  // namespace ui
