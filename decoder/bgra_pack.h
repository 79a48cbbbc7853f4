// Packing decoded rows into the viewer's pixel order: B, G, R, A bytes, alpha premultiplied.
// Windows-free.
#pragma once

#include <cstdint>

namespace tvdec {

// One row of `width` pixels of 8-bit samples with `bands` bands (1 grey, 2 grey + alpha,
// 3 RGB, 4 RGBA) into BGRA. `premultiplied` says the colour samples already are.
void pack_row_bgra(const uint8_t* src, int bands, bool premultiplied, int width, uint8_t* dst);


}  // namespace tvdec
