// Cut and damaged image files, as users' disks and downloads hand them over, for the loaders'
// tests: TIFFs (LZW strips, tiles, two pages) cut short and RLE8 BMPs with bytes flipped, most of
// which send a codec to seek and read past the end of the file. Each comes with the file it was
// made from, which must still load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class DamagedOutcome {
  Refused,     // no picture
  FirstPage,   // the intact first page of a multi-page file, as a still picture
  AnyPicture,  // flipped pixel data: whatever the codec makes of it, or nothing
};

struct DamagedFile {
  std::wstring name;  // with the extension of its format
  std::vector<uint8_t> bytes;
  DamagedOutcome outcome;
  std::vector<uint8_t> intact;  // the file before the damage
  int intactPages;              // the pages of the intact file
};

std::vector<DamagedFile> CutAndFlippedFiles();

}  // namespace testsupport
