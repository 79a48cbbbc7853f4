// The information reader on real files: EXIF fields written with Exiv2 into a JPEG, a JPEG
// without EXIF, a DNG read through Exiv2 and LibRaw, and requests that a newer one made stale.
#include <gtest/gtest.h>
#include <windows.h>

#include <exiv2/exiv2.hpp>

#include "tests/support/fixtures.h"
#include "viewer/app/windows/info_reader.h"

namespace {

// A small JPEG with the given EXIF fields, written by Exiv2.
std::vector<uint8_t> jpeg_with_exif(void (*fill)(Exiv2::ExifData&)) {
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(32, 24), 32, 24);
  auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
  image->readMetadata();
  Exiv2::ExifData exif;
  fill(exif);
  image->setExifData(exif);
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.seek(0, Exiv2::BasicIo::beg);
  const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
  return std::vector<uint8_t>(buf.pData_, buf.pData_ + buf.size_);
}

void camera_fields(Exiv2::ExifData& exif) {
  exif["Exif.Image.Make"] = "TalvoCam";
  exif["Exif.Image.Model"] = "Model Seven";
  exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(240, 1);
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
  exif["Exif.Photo.LensModel"] = "Zoom 24-70";
  exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
  exif["Exif.Photo.MaxApertureValue"] = Exiv2::URational(4, 1);
  exif["Exif.Photo.ExposureTime"] = Exiv2::URational(10, 2500);
  exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(0, 1);
  exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
  exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
  exif["Exif.Photo.MeteringMode"] = uint16_t(255);
  exif["Exif.Photo.Flash"] = uint16_t(0x19);
  exif["Exif.Photo.WhiteBalance"] = uint16_t(1);
  exif["Exif.Photo.ExposureProgram"] = uint16_t(3);
}

TEST(InfoReader, JpegExifFields) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"camera.jpg", jpeg_with_exif(camera_fields));
  ASSERT_FALSE(path.empty());
  const InfoTexts info = collect_image_info(path);
  const auto& f = info.field;
  EXPECT_EQ(f[kInfoName], L"camera.jpg");
  EXPECT_EQ(f[kInfoType], L"JPG");
  EXPECT_NE(f[kInfoSize].find(L" KB"), std::wstring::npos);
  EXPECT_EQ(f[kInfoMtime].size(), 19u);
  EXPECT_EQ(f[kInfoDims], L"");  // filled by the window at display time
  EXPECT_EQ(f[kInfoDpiX], L"300");
  EXPECT_EQ(f[kInfoDpiY], L"240");
  EXPECT_EQ(f[kInfoDate], L"2024:05:06 07:08:09");
  EXPECT_EQ(f[kInfoMake], L"TalvoCam");
  EXPECT_EQ(f[kInfoModel], L"Model Seven");
  EXPECT_EQ(f[kInfoLens], L"Zoom 24-70");
  EXPECT_EQ(f[kInfoFNumber], L"f/2.8");
  EXPECT_EQ(f[kInfoMaxAperture], L"f/4.0");
  EXPECT_EQ(f[kInfoExposure], L"1/250s");
  EXPECT_EQ(f[kInfoExpComp], L"0.0 EV");  // present as 0
  EXPECT_EQ(f[kInfoIso], L"400");
  EXPECT_EQ(f[kInfoFocal], L"50.0mm");
  EXPECT_EQ(f[kInfoMetering], L"255");  // outside 0..6: the number
  // No language loaded in this program: tr answers with the key itself.
  EXPECT_EQ(f[kInfoFlash], L"info_flash_yes");
  EXPECT_EQ(f[kInfoWhiteBalance], L"info_wb_manual");
  EXPECT_EQ(f[kInfoProgram], L"info_prog_3");
}

TEST(InfoReader, JpegWithoutExifFillsOnlyTheFileRows) {
  testsupport::TempDir dir;
  const std::wstring path =
      dir.Write(L"plain.jpeg", testsupport::EncodeJpegWic(testsupport::GradientBgra(16, 16), 16, 16));
  const InfoTexts info = collect_image_info(path);
  EXPECT_EQ(info.field[kInfoType], L"JPEG");
  EXPECT_FALSE(info.field[kInfoSize].empty());
  for (int i = kInfoDpiX; i < kInfoFieldCount; ++i) EXPECT_EQ(info.field[i], L"") << i;
}

TEST(InfoReader, MissingAndEmptyFilesKeepNameAndType) {
  testsupport::TempDir dir;
  InfoTexts info = collect_image_info(dir.Path() + L"\\gone.png");
  EXPECT_EQ(info.field[kInfoName], L"gone.png");
  EXPECT_EQ(info.field[kInfoType], L"PNG");
  EXPECT_EQ(info.field[kInfoSize], L"");
  info = collect_image_info(dir.Write(L"empty.tif", {}));
  EXPECT_EQ(info.field[kInfoSize], L"0.0 KB");
  EXPECT_EQ(info.field[kInfoMake], L"");
}

TEST(InfoReader, DngMakeAndModel) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"synth.dng", testsupport::MakeDng());
  const InfoTexts info = collect_image_info(path);
  EXPECT_EQ(info.field[kInfoType], L"DNG");
  EXPECT_EQ(info.field[kInfoMake], L"SynthCam");
  EXPECT_EQ(info.field[kInfoModel], L"Synth One");
}

// A DNG whose IFD0 Exiv2 gave the fields; the file bytes with them.
std::vector<uint8_t> dng_with(void (*fill)(Exiv2::ExifData&)) {
  const auto dng = testsupport::MakeDng();
  auto image = Exiv2::ImageFactory::open(dng.data(), static_cast<long>(dng.size()));
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  fill(exif);
  image->setExifData(exif);
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.seek(0, Exiv2::BasicIo::beg);
  const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
  return std::vector<uint8_t>(buf.pData_, buf.pData_ + buf.size_);
}

// LibRaw takes IFD0's modification time as its time stamp, while Exiv2's date row reads only
// DateTimeOriginal: without that tag the date comes from LibRaw; with it, EXIF's text stays.
TEST(InfoReader, DngDateFromLibRawOnlyWhenExifHasNone) {
  testsupport::TempDir dir;
  const std::wstring raw_only = dir.Write(L"a.dng", dng_with([](Exiv2::ExifData& exif) {
    exif["Exif.Image.DateTime"] = "2023:04:05 06:07:08";
  }));
  InfoTexts info = collect_image_info(raw_only);
  EXPECT_EQ(info.field[kInfoModel], L"Synth One");
  EXPECT_EQ(info.field[kInfoDate], L"2023:04:05 06:07:08");  // local time of the same reading

  const std::wstring both = dir.Write(L"b.dng", dng_with([](Exiv2::ExifData& exif) {
    exif["Exif.Image.DateTime"] = "2023:04:05 06:07:08";
    exif["Exif.Photo.DateTimeOriginal"] = "2020:01:02 03:04:05";
  }));
  info = collect_image_info(both);
  EXPECT_EQ(info.field[kInfoDate], L"2020:01:02 03:04:05");
}

TEST(InfoReader, StaleRequestPublishesNothing) {
  testsupport::TempDir dir;
  const std::wstring a = dir.Write(L"a.jpg", jpeg_with_exif(camera_fields));
  const std::wstring b = dir.Write(L"b.png", testsupport::EncodePngWic(testsupport::GradientBgra(8, 8), 8, 8));
  const uint32_t first = info_begin_request();
  const uint32_t second = info_begin_request();
  EXPECT_NE(first, second);
  read_image_info(a, first, FileHold(a));  // abandoned: finishes, stores nothing
  EXPECT_FALSE(info_result_done());
  read_image_info(b, second, FileHold(b));
  ASSERT_TRUE(info_result_done());
  EXPECT_EQ(info_take_result().field[kInfoName], L"b.png");
  // A request begun after a reader finished clears the flag until its own reader publishes.
  info_begin_request();
  EXPECT_FALSE(info_result_done());
}

}  // namespace
