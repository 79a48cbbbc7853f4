// The pixel work of printing, of the wallpaper and of the clipboard's bitmap, without Windows:
// flattening the shown picture onto white into 24-bit rows, copies turned by quarter turns, and
// the 24-bit BMP file. Every turned copy is made in one pass straight from the picture's pixels,
// so a caller holds the picture and its one output at most. Also built natively;
// print_wallpaper.* encodes, writes and hands the files to the system.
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

// Premultiplied top-down BGRA laid over white (out = channel + (255 - alpha), per B, G, R) and
// turned clockwise by `rotation` (90, 180 or 270; other values unturned), in one pass, calling
// `between` (when given) between its bands of rows. An empty raster when the size is not positive
// or the buffer cannot be had.
Raster flatten_on_white(const uint8_t* bgra, int width, int height, int rotation = 0, void (*between)() = nullptr);

// Copies width x height 4-byte pixels (top-down rows `pitch` bytes apart) turned clockwise by
// `rotation` (90, 180 or 270; other values unturned) into `out`: packed rows of the turned width,
// stored from the bottom row up when `bottomUp` (a DIB's order).
void copy_turned_bgra(const uint8_t* src, size_t pitch, int width, int height, int rotation, uint8_t* out,
                      bool bottomUp);

// The 24-bit bottom-up BMP of width x height packed BGRA pixels turned by `rotation`, alpha
// dropped. Its size, header and rows, so that a writer can stream it without holding it whole:
// the file's size in bytes (0 when the header's 32-bit sizes cannot hold it, or no pixels),
uint64_t bmp_file_size(int width, int height, int rotation);
// its 54 header bytes (false where the size is 0),
bool bmp_header(int width, int height, int rotation, uint8_t out[54]);
// and the file's rows [first, first + count), in the file's order (the turned picture's bottom row
// first), each bgr_row_bytes(turned width) long with zero padding.
void bmp_rows(const uint8_t* bgra, int width, int height, int rotation, int first, int count, uint8_t* out);
// The whole file in memory; empty where the size is 0 or the memory cannot be had.
std::vector<uint8_t> bmp_file(const uint8_t* bgra, int width, int height, int rotation);

// The size at which a picture of width x height too large to read whole is read for the
// wallpaper: its shape kept, the least that covers coverWidth x coverHeight (the desktop; no
// cover asked for counts as 1 x 1), never larger than the picture, and no more than limitBytes of
// 4-byte pixels. False for a size below 1.
bool reduced_cover_size(int width, int height, int coverWidth, int coverHeight, uint64_t limitBytes, int* outWidth,
                        int* outHeight);

// A JPEG, PNG or BMP file shown unturned becomes the wallpaper as it is.
bool wallpaper_takes_file_as_is(const std::wstring& path, int rotation);

// The side file a converted wallpaper is written to before it takes the BMP's place: the BMP's
// name, the writing process's id and the request's number, "wallpaper.bmp.<pid>.<n>.new", so no
// two viewers or requests ever write the same file.
std::wstring wallpaper_side_name(const std::wstring& bmp, uint32_t process, uint32_t request);
// Whether `name` (a file name without its folder) is such a side file of "wallpaper.bmp", and the
// process that wrote it: 0 for the older "wallpaper.bmp.<n>.new", which named no process.
bool wallpaper_side_file_process(const std::wstring& name, uint32_t* process);
