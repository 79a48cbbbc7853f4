// The PSD/PSB composite (psd_reader) as a libvips image in memory, so that it takes the same
// colour management and packing as every other format.
#pragma once

#include <vips/vips8>

#include "decoder/psd_reader.h"
#include "decoder/vips_ops.h"

namespace tvdec {

// Ok with *image set; any other status on failure (Cancelled when *cancel stopped it).
PsdStatus psd_load(const wchar_t* path, const int* cancel, vips::VImage* image, SourceInfo* info);

bool psd_size(const wchar_t* path, int* width, int* height);

}  // namespace tvdec
