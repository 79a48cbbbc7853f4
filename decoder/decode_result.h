// DecodeResult: the 656-byte record in which talvo-decoder hands a decoded image to the viewer
// and to the thumbnail library. The caller owns the record; the record owns its pixels, which
// lie in a page-file-backed mapping (pixels = the view, allocation = the mapping handle), the
// same kind of buffer the viewer allocates itself, so either side may free the other's.
//
// Pixels are B, G, R, A bytes, rows top-down and packed (row bytes = width x 4), premultiplied.
// The layout is an interface of the DLL: the offsets below are checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/export.h"

struct DecodeResult {
  uint8_t* pixels;         // view of the mapping, null when empty
  uint64_t byteSize;       // width x height x 4
  void* allocation;        // the mapping handle (a HANDLE), null when empty
  int32_t width;
  int32_t height;
  int32_t valid;           // 1 when the pixels are a decoded image
  int32_t preview;         // 1: a large full image the viewer should show through its preview display
  int32_t rawPreview;      // 1: the embedded preview of a camera RAW file, not the demosaiced image
  int32_t rotation;        // clockwise degrees (0, 90, 180, 270) the viewer still has to turn
  int32_t fullWidth;       // size of the whole image the pixels stand for
  int32_t fullHeight;
  uint8_t* smallPixels;    // optional small image (malloc), null when absent
  int32_t smallWidth;
  int32_t smallHeight;
  wchar_t path[260];       // the decoded file
  double decodeMs;
  char decoderName[32];    // which decoder produced the pixels, or why none could
  int32_t bitsPerSample;   // of the source
  int32_t channels;        // of the source
  char colorModel[16];     // of the source, e.g. "RGB", "CMYK", "Grey"
};

static_assert(sizeof(wchar_t) == 2, "UTF-16 paths");
static_assert(offsetof(DecodeResult, pixels) == 0);
static_assert(offsetof(DecodeResult, byteSize) == 8);
static_assert(offsetof(DecodeResult, allocation) == 16);
static_assert(offsetof(DecodeResult, width) == 24);
static_assert(offsetof(DecodeResult, height) == 28);
static_assert(offsetof(DecodeResult, valid) == 32);
static_assert(offsetof(DecodeResult, preview) == 36);
static_assert(offsetof(DecodeResult, rawPreview) == 40);
static_assert(offsetof(DecodeResult, rotation) == 44);
static_assert(offsetof(DecodeResult, fullWidth) == 48);
static_assert(offsetof(DecodeResult, fullHeight) == 52);
static_assert(offsetof(DecodeResult, smallPixels) == 56);
static_assert(offsetof(DecodeResult, smallWidth) == 64);
static_assert(offsetof(DecodeResult, smallHeight) == 68);
static_assert(offsetof(DecodeResult, path) == 72);
static_assert(offsetof(DecodeResult, decodeMs) == 592);
static_assert(offsetof(DecodeResult, decoderName) == 600);
static_assert(offsetof(DecodeResult, bitsPerSample) == 632);
static_assert(offsetof(DecodeResult, channels) == 636);
static_assert(offsetof(DecodeResult, colorModel) == 640);
static_assert(sizeof(DecodeResult) == 656);

extern "C" {

// Makes the record empty without freeing anything it held.
TALVO_DECODER_API void tv_decode_result_init(DecodeResult* result);
// Frees the pixels (unmaps the view, closes the mapping handle; either may be null) and the
// small image, and leaves the record empty. Safe on an empty record.
TALVO_DECODER_API void tv_decode_result_free(DecodeResult* result);
// dst takes every field of src; src is left empty. dst's earlier buffers are not freed: move
// into an empty record.
TALVO_DECODER_API void tv_decode_result_move(DecodeResult* dst, DecodeResult* src);

}  // extern "C"
