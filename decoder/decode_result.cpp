/*
 * C entry points that empty, free and hand over a DecodeResult; free and move leave the record
 * they clear zeroed, so it reads as empty afterwards.
 */
#include "decoder/decode_result.h"

#include <cstdlib>
#include <cstring>

#include "decoder/pixel_buffer.h"

extern "C" {

void tv_decode_result_init(DecodeResult* r) {
  if (r) std::memset(r, 0, sizeof *r);
}

void tv_decode_result_free(DecodeResult* r) {
  if (!r) return;
  tvdec::free_mapped_pixels(r->pixels, r->allocation);
  std::free(r->smallPixels);
  std::memset(r, 0, sizeof *r);
}

void tv_decode_result_move(DecodeResult* dst, DecodeResult* src) {
  // Moving a record onto itself would zero it after the copy, so that case does nothing.
  if (!dst || !src || dst == src) return;
  std::memcpy(dst, src, sizeof *dst);
  std::memset(src, 0, sizeof *src);
}

}  // extern "C"
