// Writes small GIF89a files for tests: any logical screen size (the header is written as given,
// even 65535 x 65535), a global palette, and frames with their own graphic control extension
// (delay, disposal, transparent index) and image descriptor (offset and size). Truncated files
// are made by cutting the returned bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct GifColor {
  uint8_t r = 0, g = 0, b = 0;
};

struct GifFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint16_t delayCs = 0;       // display time in hundredths of a second
  uint8_t disposal = 0;       // 0-3: none, keep, clear to background, restore previous
  int transparentIndex = -1;  // palette index drawn as transparent, -1 for none
  bool controlExtension = true;
  std::vector<uint8_t> indices;  // width x height palette indices, rows top-down
};

struct GifImage {
  uint16_t screenWidth = 0, screenHeight = 0;
  std::vector<GifColor> palette;  // padded to a power of two of at least 2 entries
  std::vector<GifFrame> frames;
};

std::vector<uint8_t> WriteGif(const GifImage& image);

// A frame of one colour index.
GifFrame SolidGifFrame(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index);

// A w x h picture whose frames each fill the whole canvas with one colour index, over the palette
// 0 black, 1 red, 2 green, 3 blue; every frame shows for delayCs hundredths of a second.
GifImage SolidFramesGif(uint16_t w, uint16_t h, const std::vector<uint8_t>& indices, uint16_t delayCs = 10);

}  // namespace testsupport
