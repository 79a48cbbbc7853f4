// Checks an image file's header against the file before the imaging component reads it: a BMP
// whose rows cannot be in the file, a PNG whose chunks run past its end or whose pixels no file
// of its size could hold. Codecs that trust such headers allocate, skip or read for what they
// claim, for seconds and gigabytes. The rules themselves are shared with talvo-decoder
// (shared/image_claims).
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// False when the file's header claims what the file cannot hold; true for every other file,
// including those this check cannot open (the codec then reports them).
bool ImageFileClaimsFit(const std::wstring& path);
// The same for a file already read into memory.
bool ImageBytesClaimsFit(const uint8_t* bytes, uint64_t size);

}  // namespace ui
