// Pieces shared between the decoder's source files; not part of the DLL's interface.
#pragma once

#include <memory>
#include <string>

#include <vips/vips8>

#include "decoder/decode_result.h"
#include "decoder/image_decoder.h"
#include "decoder/pixel_buffer.h"
#include "decoder/vips_ops.h"

namespace tvdec {

// A region-reading decoder over an image already in memory and display-ready (PSD composite,
// RAW preview).
std::unique_ptr<ImageDecoder> vips_decoder_from_image(const vips::VImage& display, const char* name,
                                                      const SourceInfo& info);

// What one decode produced before it goes into a DecodeResult.
struct Decoded {
  MappedPixels pixels;
  int width = 0, height = 0;
  int fullWidth = 0, fullHeight = 0;  // 0: same as width and height
  int rotation = 0;
  bool rawPreview = false;
  SourceInfo info;
  std::string name;
};

enum class Outcome { Ok, Failed, Cancelled, TooLarge, Unsupported };

// False when the file's header claims what the file cannot hold (input_claims.cpp). Every road
// asks before a decoder sees the file; `walkPngChunks` for libvips' random-access PNG loader,
// which allocates the length of a chunk that runs past the end of the file.
bool claims_fit(const wchar_t* path, Format format, bool walkPngChunks);

}  // namespace tvdec
