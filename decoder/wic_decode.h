// Windows Imaging Component for the formats libvips does not read here (BMP, ICO, and whatever
// codecs the system adds, such as HEVC HEIF on machines that have it). Every call initialises
// COM for its thread while it runs.
#pragma once

#include <memory>

#include "decoder/image_decoder.h"
#include "decoder/pixel_buffer.h"
#include "decoder/vips_ops.h"

namespace tvdec {

bool wic_size(const wchar_t* path, int* width, int* height);

// The whole image (the largest frame of an icon) as BGRA premultiplied.
bool wic_full(const wchar_t* path, const int* cancel, MappedPixels* out, int* width, int* height, SourceInfo* info,
              bool* cancelled);

// Scaled so that the longer side is at most `edge` (never enlarged).
bool wic_thumb(const wchar_t* path, int edge, MappedPixels* out, int* width, int* height, SourceInfo* info);

std::unique_ptr<ImageDecoder> wic_open_decoder(const wchar_t* path);

}  // namespace tvdec
