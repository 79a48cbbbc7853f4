// Exiv2, linked statically into a Windows program: EXIF fields read from a JPEG in memory, the
// way the information window reads the shown file.
#include <gtest/gtest.h>
#include <exiv2/exiv2.hpp>

#include "tests/support/fixtures.h"

namespace {

// Wraps a small JPEG with an EXIF APP1 segment placed right after its start marker, then parses
// the bytes from memory with Exiv2.
TEST(Exiv2Test, ReadsTagsFromJpegInMemory) {
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(32, 24), 32, 24);
  ASSERT_FALSE(jpeg.empty());
  const auto tagged = testsupport::InsertAfterSoi(jpeg, testsupport::MakeExifApp1("TalvoCam", "Model Seven", 6));
  ASSERT_FALSE(tagged.empty());

  // Any Exiv2 error becomes a test failure that carries its message, not a crash of the test run.
  try {
    auto image = Exiv2::ImageFactory::open(tagged.data(), long(tagged.size()));
    ASSERT_TRUE(image.get() != nullptr);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    auto make = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    ASSERT_NE(make, exif.end());
    // print() renders the stored value as text, and toLong() below reads the raw orientation
    // number.
    EXPECT_EQ(make->print(&exif), "TalvoCam");
    auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    ASSERT_NE(orientation, exif.end());
    EXPECT_EQ(orientation->toLong(), 6);
    EXPECT_EQ(image->pixelWidth(), 32);
  } catch (const Exiv2::AnyError& e) {
    FAIL() << e.what();
  }
}

// A plain JPEG without an APP1 segment must parse without an error and give empty EXIF data.
TEST(Exiv2Test, JpegWithoutExifHasNoFields) {
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(8, 8), 8, 8);
  try {
    auto image = Exiv2::ImageFactory::open(jpeg.data(), long(jpeg.size()));
    image->readMetadata();
    EXPECT_TRUE(image->exifData().empty());
  } catch (const Exiv2::AnyError& e) {
    FAIL() << e.what();
  }
}

}  // namespace
