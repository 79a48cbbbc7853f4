// The merged composite of PSD and PSB files, read without a library (none in our build reads
// them): the header, the ICC profile among the image resources, whether the composite has a
// transparency channel, and the image data, raw or PackBits (RLE), 8 or 16 bits, in grey, RGB
// or CMYK. Windows-free; every length from the file is checked against the file's size.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/byte_source.h"

namespace tvdec {

enum class PsdStatus { Ok, NotPsd, Unsupported, Corrupt, TooLarge, Cancelled };

enum PsdMode : int { kPsdGrey = 1, kPsdRgb = 3, kPsdCmyk = 4 };

struct PsdInfo {
  bool psb = false;
  int width = 0, height = 0;
  int depth = 0;          // bits per sample: 8 or 16
  int mode = 0;           // PsdMode
  int fileChannels = 0;   // channels stored in the image data
  int colorChannels = 0;  // 1, 3 or 4
  bool hasAlpha = false;  // the first extra channel is the composite's transparency
  int compression = 0;    // 0 raw, 1 PackBits
  std::vector<uint8_t> icc;
  uint64_t imageDataOffset = 0;  // the compression field

  int bands() const { return colorChannels + (hasAlpha ? 1 : 0); }
  int bytesPerSample() const { return depth / 8; }
  // Bytes of the interleaved composite psd_read_composite writes.
  uint64_t compositeBytes() const {
    return uint64_t(width) * uint64_t(height) * uint64_t(bands()) * uint64_t(bytesPerSample());
  }
};

// Parses everything up to the image data. Ok, NotPsd, Unsupported (a mode or depth we do not
// read, or ZIP compression), Corrupt or TooLarge.
PsdStatus psd_read_header(ByteSource& source, PsdInfo* info);

// The fewest bytes of image data (after the compression field) that can hold the composite
// psd_read_header describes: psd_read_header refuses a file shorter than that as Corrupt.
uint64_t psd_min_image_bytes(const PsdInfo& info);

// Writes the composite interleaved, pixel by pixel (grey, RGB or CMYK, then alpha), 8-bit
// samples or native-endian 16-bit samples, into dst of info.compositeBytes() bytes. CMYK comes
// as ink amounts (0 = no ink). Colour with transparency comes unpremultiplied: Photoshop stores
// it blended over white and that blend is undone. A non-zero *cancel stops between rows.
PsdStatus psd_read_composite(ByteSource& source, const PsdInfo& info, uint8_t* dst, const int* cancel);

}  // namespace tvdec
