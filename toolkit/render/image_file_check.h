// Checks an image file's header against the file's bytes before the imaging component reads
// them: a BMP whose rows cannot be in the file, a PNG whose chunks run past its end or whose
// pixels no file of its size could hold. Codecs that trust such headers allocate, skip or read for what they
// claim, for seconds and gigabytes. The rules themselves are shared with talvo-decoder
// (shared/image_claims).
#pragma once

#include <cstdint>

namespace ui {

// False when the header of the file's bytes (read whole into memory) claims what the file cannot
// hold; true for every other file.
bool ImageBytesClaimsFit(const uint8_t* bytes, uint64_t size);

}  // namespace ui
