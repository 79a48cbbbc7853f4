// libvips, loaded as a DLL from a Windows program: decoding from memory and encoding WebP,
// through the C++ interface compiled with our own compiler.
#include <gtest/gtest.h>
#include <vips/vips8>

#include "tests/support/fixtures.h"

namespace {

class LibvipsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vips_init("talvo-test"), 0) << vips_error_buffer(); }
};

TEST_F(LibvipsTest, DecodesJpegFromMemoryAndEncodesWebp) {
  const int w = 96, h = 64;
  const auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(w, h), w, h);
  ASSERT_FALSE(jpeg.empty());

  vips::VImage image = vips::VImage::new_from_buffer(jpeg.data(), jpeg.size(), "");
  EXPECT_EQ(image.width(), w);
  EXPECT_EQ(image.height(), h);
  EXPECT_EQ(image.bands(), 3);
  // The gradient puts blue = 255 * x / (w - 1) (band 2 in RGB order) and a flat red of 128.
  std::vector<double> left = image.getpoint(0, h / 2), right = image.getpoint(w - 1, h / 2);
  EXPECT_NEAR(left[2], 0, 12);
  EXPECT_NEAR(right[2], 255, 12);
  EXPECT_NEAR(left[0], 128, 12);

  void* buffer = nullptr;
  size_t size = 0;
  image.write_to_buffer(".webp", &buffer, &size, vips::VImage::option()->set("Q", 90));
  ASSERT_NE(buffer, nullptr);
  ASSERT_GT(size, 12u);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "RIFF");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 8), 4), "WEBP");

  vips::VImage back = vips::VImage::new_from_buffer(buffer, size, "");
  EXPECT_EQ(back.width(), w);
  EXPECT_EQ(back.height(), h);
  EXPECT_NEAR(back.getpoint(w - 1, h / 2)[2], 255, 16);
  g_free(buffer);
}

TEST_F(LibvipsTest, ReportsCorruptInputAsError) {
  const unsigned char junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2};
  bool threw = false;
  try {
    vips::VImage image = vips::VImage::new_from_buffer(junk, sizeof junk, "", vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    image.avg();  // a lazy loader fails only when pixels are asked for
  } catch (const vips::VError&) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  vips_error_clear();
}

}  // namespace
