// LibRaw, linked statically into a Windows program: opening a generated DNG by a wide path,
// reading its metadata, embedded thumbnail and demosaiced image.
#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <memory>

#include "tests/support/fixtures.h"

namespace {

TEST(LibRawTest, OpensGeneratedDngByWidePath) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Write(L"synth \u00e9\u4e2d.dng", testsupport::MakeDng(256, 192, 64, 48));
  ASSERT_FALSE(path.empty());

  auto raw = std::make_unique<LibRaw>(0);
  ASSERT_EQ(raw->open_file(path.c_str()), LIBRAW_SUCCESS);
  EXPECT_STREQ(raw->imgdata.idata.make, "SynthCam");
  EXPECT_EQ(raw->imgdata.sizes.raw_width, 256);
  EXPECT_EQ(raw->imgdata.sizes.raw_height, 192);
  EXPECT_TRUE(raw->imgdata.idata.dng_version != 0);

  ASSERT_EQ(raw->unpack_thumb(), LIBRAW_SUCCESS);
  EXPECT_EQ(raw->imgdata.thumbnail.twidth, 64);
  EXPECT_EQ(raw->imgdata.thumbnail.theight, 48);

  ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
  ASSERT_EQ(raw->dcraw_process(), LIBRAW_SUCCESS);
  int err = 0;
  libraw_processed_image_t* img = raw->dcraw_make_mem_image(&err);
  ASSERT_NE(img, nullptr) << err;
  EXPECT_EQ(img->width, 256);
  EXPECT_EQ(img->height, 192);
  EXPECT_EQ(img->colors, 3);
  LibRaw::dcraw_clear_mem(img);
  raw->recycle();
}

// The damaged-raw fixture is what it claims: LibRaw unpacks and demosaics both forms, and reports
// a data error, through its data-error callback, for the damaged one only.
TEST(LibRawTest, DamagedLosslessDngDecodesWithADataError) {
  testsupport::TempDir dir;
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "undamaged");
    const std::wstring path = dir.Write(damaged ? L"damaged.dng" : L"plain.dng", testsupport::MakeLosslessDng(damaged));
    auto raw = std::make_unique<LibRaw>(0);
    int errors = 0;
    raw->set_dataerror_handler([](void* data, const char*, const int) { ++*static_cast<int*>(data); }, &errors);
    ASSERT_EQ(raw->open_file(path.c_str()), LIBRAW_SUCCESS);
    EXPECT_EQ(raw->imgdata.sizes.raw_width, 256);
    EXPECT_EQ(raw->imgdata.thumbnail.tlength, 0u);  // no embedded preview to stand in
    ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
    ASSERT_EQ(raw->dcraw_process(), LIBRAW_SUCCESS);
    EXPECT_EQ(errors, damaged ? 1 : 0);
  }
}

TEST(LibRawTest, RejectsTruncatedFile) {
  testsupport::TempDir dir;
  auto dng = testsupport::MakeDng();
  dng.resize(40);
  const std::wstring path = dir.Write(L"cut.dng", dng);
  LibRaw raw(0);
  EXPECT_NE(raw.open_file(path.c_str()), LIBRAW_SUCCESS);
}

}  // namespace
