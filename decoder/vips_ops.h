// libvips for talvo-decoder: start-up, opening a file with the loader its content names,
// colour management into 8-bit sRGB, and rendering into the viewer's pixel order (in parallel,
// honouring a cancel value between strips). Everything here may throw vips::VError; the DLL's
// entry points catch it.
#pragma once

#include <vips/vips8>

#include <cstdint>
#include <string>

#include "decoder/color_state.h"
#include "decoder/format_sniff.h"
#include "decoder/pixel_buffer.h"

namespace tvdec {

// Starts libvips once per process (thread-safe); false when it cannot start.
bool vips_ready();

// The loader operation of a format ("jpegload", ...), or null when our libvips has none.
const char* vips_loader(Format format);

struct LoadOptions {
  bool sequential = false;
  int jpegShrink = 1;     // 1, 2, 4 or 8
  double scale = 1.0;     // WebP and SVG: render scale
  int page = -1;          // TIFF page (pyramid level)
};

// Opens by loader name, so no part of the path is taken as load options. Header only: pixels
// are read when rendered.
vips::VImage vips_open(Format format, const std::string& utf8Path, const LoadOptions& options);

// What the source was: for DecodeResult's bits, channels and colour model.
struct SourceInfo {
  int bitsPerSample = 8;
  int channels = 0;
  std::string colorModel;
};
SourceInfo describe(const vips::VImage& image);

// The EXIF orientation tag (1 when absent) and the clockwise turn it asks for (0 for mirrors).
int orientation_of(const vips::VImage& image);
int turn_degrees(int orientation);

// Colour-manages to 8-bit sRGB (or the monitor's profile) with 3 bands, or 4 with alpha.
vips::VImage to_display(vips::VImage image, const ColorSnapshot& colour, bool useEmbeddedProfile = true);

// Renders an 8-bit image of 1 to 4 bands as packed BGRA premultiplied into dst (width x 4 bytes
// per row). A non-zero *cancel stops it between strips; *cancelled then says so. `source`, the
// image the pipeline reads from, is stopped with it (it is of no further use then).
bool render_bgra(const vips::VImage& image, bool premultiplied, uint8_t* dst, const int* cancel, bool* cancelled,
                 VipsImage* source = nullptr);
// The same on the calling thread alone: for outputs of about a tile, where handing the work to
// libvips' threads costs more than it gains. Computed in bands of `bandRows` rows (all at once when
// 0 or no cancel is given), and a non-zero *cancel stops it between bands: a coarse tile of a
// picture without reduced pages covers many megapixels of the file.
bool render_bgra_here(const vips::VImage& image, bool premultiplied, uint8_t* dst, const int* cancel = nullptr,
                      int bandRows = 0);

// The same into a new page-file-backed buffer, after the size check.
bool render_to_mapping(const vips::VImage& image, bool premultiplied, const int* cancel, MappedPixels* out,
                       bool* cancelled);
// render_bgra into the caller's fresh mapping of `size` bytes (at least the image's), its pages
// committed ahead of the decoder as for render_to_mapping.
bool render_into_mapping(const vips::VImage& image, bool premultiplied, uint8_t* dst, uint64_t size,
                         const int* cancel);

// Drops the error text libvips collected for a failure we report by value.
void vips_forget_errors();

}  // namespace tvdec
