// The pixel work of printing and of the wallpaper, without Windows: flattening the shown bitmap
// onto white into 24-bit rows, quarter turns of 3- and 4-byte rasters, and the 24-bit BMP file.
// Also built natively; print_wallpaper.* encodes, writes and hands the files to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 24-bit rows padded with zeros to a multiple of 4 bytes.
size_t bgr_row_bytes(int width);

// A raster of `channels` bytes per pixel; rows are `row_bytes` long (padding included).
struct Raster {
  int width = 0;
  int height = 0;
  int channels = 3;
  size_t row_bytes = 0;
  std::vector<uint8_t> bytes;
};

// Premultiplied top-down BGRA laid over white: out = channel + (255 - alpha), per B, G, R.
// An empty raster when the size is not positive or the buffer cannot be had.
Raster flatten_on_white(const uint8_t* bgra, int width, int height);
// The BGRA pixels as they are (alpha kept, rows packed).
Raster bgra_raster(const uint8_t* bgra, int width, int height);
// Turned clockwise by 90, 180 or 270 degrees (other values: unchanged); 3-byte rows keep the
// padding rule, 4-byte rows stay packed.
Raster turn_raster(const Raster& source, int rotation);

// Copies width x height 4-byte pixels (top-down rows `pitch` bytes apart) turned clockwise by
// `rotation` (90, 180 or 270; other values unturned) into `out`: packed rows of the turned width,
// stored from the bottom row up when `bottomUp` (a DIB's order). One pass, so a caller that turns
// while it copies pays no extra copy.
void copy_turned_bgra(const uint8_t* src, size_t pitch, int width, int height, int rotation, uint8_t* out,
                      bool bottomUp);

// A 24-bit bottom-up BMP of the raster (its first three bytes per pixel; alpha dropped).
std::vector<uint8_t> bmp_file(const Raster& raster);

// A JPEG, PNG or BMP file shown unturned becomes the wallpaper as it is.
bool wallpaper_takes_file_as_is(const std::wstring& path, int rotation);
