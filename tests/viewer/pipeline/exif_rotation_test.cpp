// The EXIF turn of JPEG files: the orientation values that turn, those that do not, a tag of the
// wrong type, and files the viewer never turns because the decoder already did.
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/tiff_builder.h"
#include "viewer/pipeline/exif_rotation.h"

namespace {

std::vector<uint8_t> jpeg_with(const std::vector<uint8_t>& app1) {
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(16, 8), 16, 8);
  return app1.empty() ? jpeg : testsupport::InsertAfterSoi(jpeg, app1);
}

// An APP1 whose IFD0 holds the orientation as a LONG instead of a SHORT.
std::vector<uint8_t> long_orientation_app1(uint32_t value) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto ifd = testsupport::IfdBuilder().Longs(274, {value}).Serialize(8);
  tiff.insert(tiff.end(), ifd.begin(), ifd.end());
  std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  const size_t len = seg.size() - 2;
  seg[2] = uint8_t(len >> 8);
  seg[3] = uint8_t(len);
  return seg;
}

TEST(ExifRotation, OrientationValuesAsDegrees) {
  const struct {
    uint16_t orientation;
    int degrees;
  } cases[] = {{1, 0}, {2, 0}, {3, 180}, {4, 0}, {5, 0}, {6, 90}, {7, 0}, {8, 270}, {9, 0}};
  for (const auto& c : cases) {
    const auto bytes = jpeg_with(testsupport::MakeExifApp1("Cam", "One", c.orientation));
    EXPECT_EQ(exif_rotation_of_jpeg(bytes.data(), bytes.size()), c.degrees) << c.orientation;
  }
}

TEST(ExifRotation, NoTurnWithoutAnUnsignedShortTag) {
  const auto plain = jpeg_with({});
  EXPECT_EQ(exif_rotation_of_jpeg(plain.data(), plain.size()), 0);
  const auto wrongType = jpeg_with(long_orientation_app1(6));
  EXPECT_EQ(exif_rotation_of_jpeg(wrongType.data(), wrongType.size()), 0);
  const std::vector<uint8_t> junk(100, 0xFF);
  EXPECT_EQ(exif_rotation_of_jpeg(junk.data(), junk.size()), 0);
  EXPECT_EQ(exif_rotation_of_jpeg(nullptr, 0), 0);
}

TEST(ExifRotation, FilesTurnOnlyAsJpegAndAHeadIsEnough) {
  testsupport::TempDir dir;
  const auto bytes = jpeg_with(testsupport::MakeExifApp1("Cam", "One", 6));
  EXPECT_EQ(exif_rotation(dir.Write(L"a.JPG", bytes).c_str()), 90);
  EXPECT_EQ(exif_rotation(dir.Write(L"a.jfif", bytes).c_str()), 90);
  // The decoder turns TIFF (and everything but JPEG) upright itself: no second turn here.
  EXPECT_EQ(exif_rotation(dir.Write(L"a.tif", bytes).c_str()), 0);
  EXPECT_EQ(exif_rotation(dir.Write(L"a.png", bytes).c_str()), 0);
  EXPECT_EQ(exif_rotation((dir.Path() + L"\\missing.jpg").c_str()), 0);
  // A file far longer than the head read: the orientation still lies in it.
  std::vector<uint8_t> big = bytes;
  big.resize(bytes.size() + (3 << 20), 0);
  EXPECT_EQ(exif_rotation(dir.Write(L"big.jpg", big).c_str()), 90);
}

}  // namespace
