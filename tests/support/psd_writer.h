// PSD and PSB files written for tests: a composite of given samples in grey, RGB or CMYK, 8 or
// 16 bits, raw or PackBits-compressed, optionally with the composite's transparency channel.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct PsdDoc {
  int width = 4, height = 3;
  int mode = 3;           // 1 grey, 3 RGB, 4 CMYK (the file's mode numbers)
  int depth = 8;          // 8 or 16
  bool rle = false;       // PackBits rows instead of raw planes
  bool alpha = false;     // an extra channel that is the composite's transparency
  bool psb = false;       // version 2 (large document format)
  // Samples as the file stores them, interleaved per pixel (colour channels, then alpha), each
  // 0..255 for 8 bits or 0..65535 for 16 bits. CMYK is stored inverted (255 = no ink) and a
  // transparent composite blended over white, as Photoshop writes them.
  std::vector<uint16_t> samples;
  std::vector<uint8_t> icc;  // optional profile resource
};

std::vector<uint8_t> WritePsd(const PsdDoc& doc);

}  // namespace testsupport
