// talvo-decoder's interface: one header for the viewer and the thumbnail library.
//
// The flat functions have C linkage, so the thumbnail library binds them by name with
// GetProcAddress ("tv_decode_result_init", "tv_decode_result_free", "tv_decode_thumb", ...).
// The decoder objects (image_decoder.h), the colour settings (color.h) and LibRaw's class
// (libraw_import.h) are exported C++. No call lets an exception out; failures are return values.
//
// Orientation: JPEG pixels come as stored and DecodeResult::rotation carries their EXIF turn
// (the viewer reads the same turn itself for JPEG files on every road, cached or not, and
// applies it to the view); a camera RAW preview comes as stored with the camera's turn in
// rotation (the viewer turns it until the upright full image replaces it); every other format
// comes upright. Decoder objects follow the same rule (JPEG as stored, the rest upright, RAW
// previews included). tv_decode_thumb always turns pixels upright.
#pragma once

#include <cstdint>

#include "decoder/color.h"
#include "decoder/decode_result.h"
#include "decoder/image_decoder.h"

extern "C" {

// Width and height as the decoder objects and tv_decode_file report them, from the header
// only. Non-zero on success.
TALVO_DECODER_API int tv_probe(const wchar_t* path, int* width, int* height);

// Decodes a whole image at full size into `result` (which should be empty). `cancel` may be
// null; a non-zero value there, read while the decode runs, stops it and fails. Non-zero on
// success. On failure the record stays empty except path, decodeMs and decoderName, which says
// what failed ("unsupported:jxl", "cancelled", "too-large", ...).
TALVO_DECODER_API int tv_decode_file(const wchar_t* path, DecodeResult* result, const int* cancel);
// The merged composite of a PSD or PSB file; fails for every other format.
TALVO_DECODER_API int tv_decode_psd(const wchar_t* path, DecodeResult* result, const int* cancel);
// The image shrunk on load so that its longer side is at most `edge` (never enlarged), upright.
TALVO_DECODER_API int tv_decode_thumb(const wchar_t* path, int edge, DecodeResult* result, const int* cancel);

// True when the extension names a camera RAW format (.arw .cr2 .cr3 .nef .nrw .dng .raf .orf
// .rw2 .pef .srw .x3f .raw .gpr), case-insensitive.
TALVO_DECODER_API bool is_raw_file(const wchar_t* path);
// The full demosaiced RAW image, upright, as BGRA in a page-file-backed mapping
// (free with UnmapViewOfFile(*pixels) and CloseHandle(*allocation), or through a DecodeResult).
TALVO_DECODER_API bool raw_decode_full(const wchar_t* path, uint8_t** pixels, int* width, int* height,
                                       size_t* byteSize, void** allocation);
// The same, stopping between LibRaw's stages (and failing) once *cancel is non-zero; cancel may
// be null.
TALVO_DECODER_API bool raw_decode_full_cancel(const wchar_t* path, const int* cancel, uint8_t** pixels, int* width,
                                              int* height, size_t* byteSize, void** allocation);

}  // extern "C"
