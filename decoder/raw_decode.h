// Camera RAW through LibRaw: the embedded preview (quick, for the first look) and the full
// demosaiced image (upright, for the upgrade that follows).
#pragma once

#include <cstdint>
#include <vector>

#include <vips/vips8>

#include "decoder/pixel_buffer.h"
#include "decoder/vips_ops.h"

namespace tvdec {

struct RawPreview {
  vips::VImage image;            // the preview as stored (not turned)
  std::vector<uint8_t> encoded;  // keeps a JPEG preview's bytes alive for `image`
  int rotation = 0;              // clockwise turn the camera recorded
  int fullWidth = 0, fullHeight = 0;  // the demosaiced image's size, upright
};

// The largest embedded preview when it is big enough to stand for the image; false otherwise.
bool raw_preview(const wchar_t* path, RawPreview* preview);

// How a full decode treats a file whose raw data LibRaw finds damaged ("data corrupted at ..."):
// LibRaw decodes such a file anyway, into a picture that may be mostly garbage or black.
enum class DamagedRaw {
  Decode,  // show what LibRaw makes of it (the viewer, which shows what can be shown)
  Refuse,  // fail at the first data error (the thumbnail road: Explorer keeps its own icon)
};

// Full demosaic into BGRA. A non-zero *cancel stops LibRaw between its stages.
bool raw_full(const wchar_t* path, const int* cancel, MappedPixels* out, int* width, int* height, bool* cancelled,
              DamagedRaw damaged = DamagedRaw::Decode);

// The upright size of the demosaiced image.
bool raw_size(const wchar_t* path, int* width, int* height);

}  // namespace tvdec
