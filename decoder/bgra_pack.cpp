/*
 * Converts one decoded row of 1 to 4 bands into BGRA bytes. It swaps red and blue, and
 * premultiplies by alpha unless the source says it already is. Any other band count gives a zeroed
 * row.
 */
#include "decoder/bgra_pack.h"

#include <cstddef>
#include <cstring>

namespace tvdec {
namespace {

// Exact rounding of c * a / 255 without a division.
inline uint8_t mul255(unsigned c, unsigned a) {
  // Adding 128, then adding t>>8 before the final shift, rounds to nearest; e.g. c=200, a=128
  // gives t=25728, then (25728+100)>>8 = 100, while 200*128/255 is 100.39.
  const unsigned t = c * a + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

void pack_row_bgra(const uint8_t* s, int bands, bool premultiplied, int width, uint8_t* d) {
  switch (bands) {
    case 3:
      for (int x = 0; x < width; ++x, s += 3, d += 4) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 255;
      }
      break;
    case 4:
      for (int x = 0; x < width; ++x, s += 4, d += 4) {
        const unsigned a = s[3];
        // Opaque pixels skip the multiply, which would leave them unchanged anyway.
        if (a == 255 || premultiplied) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        } else {
          d[0] = mul255(s[2], a);
          d[1] = mul255(s[1], a);
          d[2] = mul255(s[0], a);
        }
        d[3] = static_cast<uint8_t>(a);
      }
      break;
    case 1:
      for (int x = 0; x < width; ++x, ++s, d += 4) {
        d[0] = d[1] = d[2] = s[0];
        d[3] = 255;
      }
      break;
    case 2:
      for (int x = 0; x < width; ++x, s += 2, d += 4) {
        const unsigned a = s[1];
        d[0] = d[1] = d[2] = (a == 255 || premultiplied) ? s[0] : mul255(s[0], a);
        d[3] = static_cast<uint8_t>(a);
      }
      break;
    default:
      std::memset(d, 0, static_cast<size_t>(width) * 4);
      break;
  }
}

}  // namespace tvdec
