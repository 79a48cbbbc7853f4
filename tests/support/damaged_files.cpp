#include "tests/support/damaged_files.h"

#include "tests/support/bmp_writer.h"
#include "tests/support/tiff_writer.h"

namespace testsupport {
namespace {

std::vector<uint8_t> CutTo(std::vector<uint8_t> bytes, size_t num, size_t den) {
  bytes.resize(bytes.size() * num / den);
  return bytes;
}

std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, std::initializer_list<size_t> at) {
  for (size_t i : at) bytes[i] ^= 0xFF;
  return bytes;
}

}  // namespace

std::vector<DamagedFile> CutAndFlippedFiles() {
  TiffLayout strips;
  TiffLayout tiles;
  tiles.tileSide = 64;
  TiffLayout pages;
  pages.pages = 2;
  const auto stripTiff = WriteTiff(strips), tileTiff = WriteTiff(tiles), pageTiff = WriteTiff(pages);
  const auto rle = WriteBmp(320, 200, BmpKind::Rle8);
  const size_t pixels = bmp_field::kPixelOffset;
  const size_t rows = 14 + 40 + 1024;  // the RLE8 codes, after the headers and the palette
  using O = DamagedOutcome;
  return {
      // Their directories lie past the end.
      {L"lzw_two_thirds.tif", CutTo(stripTiff, 2, 3), O::Refused, stripTiff, 1},
      {L"lzw_half.tif", CutTo(stripTiff, 1, 2), O::Refused, stripTiff, 1},
      {L"tiles_two_thirds.tif", CutTo(tileTiff, 2, 3), O::Refused, tileTiff, 1},
      // The first page whole; the second page's data cut inside, its directory gone.
      {L"pages_two_thirds.tif", CutTo(pageTiff, 2, 3), O::FirstPage, pageTiff, 2},
      {L"pages_third.tif", CutTo(pageTiff, 1, 3), O::Refused, pageTiff, 2},
      // The pixel data's offset moved 64 KiB, 16 MiB and 4 GiB past the end.
      {L"rle8_offset_near.bmp", Flipped(rle, {pixels + 1}), O::Refused, rle, 1},
      {L"rle8_offset_far.bmp", Flipped(rle, {pixels + 2}), O::Refused, rle, 1},
      {L"rle8_offset_farthest.bmp", Flipped(rle, {pixels + 3}), O::Refused, rle, 1},
      // Runs and escapes flipped: deltas and absolute runs that reach past the rows.
      {L"rle8_codes.bmp", Flipped(rle, {rows + 1, rows + 300, rows + 301, rows + 5000, rows + 9001}), O::AnyPicture,
       rle, 1},
  };
}

}  // namespace testsupport
