#include "viewer/pipeline/exif_rotation.h"

#include <windows.h>

#include <exiv2/exiv2.hpp>

#include <vector>

#include "shared/win/unique_handle.h"
#include "viewer/pipeline/road_rules.h"

namespace {

// EXIF lies in APP1, which must come before the image data; a head this long holds it even
// behind a large ICC profile.
constexpr DWORD kHeadBytes = 1 << 20;

std::vector<uint8_t> read_head(const wchar_t* path) {
  std::vector<uint8_t> head;
  win::UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return head;
  head.resize(kHeadBytes);
  DWORD got = 0;
  if (!ReadFile(file.get(), head.data(), kHeadBytes, &got, nullptr)) got = 0;
  head.resize(got);
  return head;
}

int degrees_of(long orientation) {
  switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
  }
}

}  // namespace

int exif_rotation_of_jpeg(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 4 || size > 0x7FFFFFFF) return 0;
  try {
    auto image = Exiv2::ImageFactory::open(bytes, long(size));
    if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg) return 0;
    try {
      image->readMetadata();
    } catch (const Exiv2::AnyError&) {
      // A head cut inside a later segment: what was read before it still counts.
    }
    Exiv2::ExifData& exif = image->exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->typeId() != Exiv2::unsignedShort || it->count() < 1) return 0;
    return degrees_of(it->toLong());
  } catch (...) {
    return 0;
  }
}

int exif_rotation(const wchar_t* path) {
  if (!path || !road::is_jpeg(path)) return 0;
  const std::vector<uint8_t> head = read_head(path);
  return exif_rotation_of_jpeg(head.data(), head.size());
}
