// Which decoder a file needs, told by its first bytes (and, for camera RAW, its extension).
// Windows-free, so it can be built and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvdec {

enum class Format {
  Unknown,
  Jpeg,
  Png,
  Gif,
  WebP,
  Tiff,
  Avif,       // HEIF container with AV1 images
  HeicHevc,   // HEIF container with HEVC images (no decoder in our libvips)
  Svg,
  Bmp,
  Ico,
  Psd,        // PSD (version 1) and PSB (version 2)
  JpegXl,
  Pdf,        // also modern Adobe Illustrator files
  Eps,        // PostScript, EPS and old Illustrator files
  CameraRaw,  // RAF, ORF, RW2, X3F, CR3 by content; TIFF-based RAWs by extension
};

// The number of leading bytes sniff_format wants (it copes with fewer).
inline constexpr size_t kSniffBytes = 1024;

Format sniff_format(const uint8_t* bytes, size_t size);

// Short lower-case name for results and logs ("jpeg", "heic", ...).
const char* format_name(Format format);

// True for the camera RAW extensions, case-insensitive; `path` is UTF-16.
bool has_raw_extension(const wchar_t* path);

// JPEG: the format whose EXIF turn the viewer reads and applies itself on every road, so its
// pixels are handed over as stored with the turn in DecodeResult::rotation. (The viewer's query
// is the JPEG APP1 path; for TIFF it finds nothing, so TIFF pixels are turned here.)
bool viewer_turns_format(Format format);

}  // namespace tvdec
