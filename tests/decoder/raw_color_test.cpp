// Camera RAW through the DLL (embedded preview, full demosaic, LibRaw's exported class) and the
// colour settings.
#include <gtest/gtest.h>
#include <windows.h>

#include "decoder/libraw_import.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"

namespace {

class RawTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }
  testsupport::TempDir dir_;
};

TEST_F(RawTest, RecognisesRawExtensions) {
  for (const wchar_t* p : {L"a.DNG", L"c:\\x\\b.cr2", L"b.Nef", L"x.arw", L"y.raf", L"z.rw2", L"w.gpr"})
    EXPECT_TRUE(is_raw_file(p)) << dectest::Utf8(p);
  for (const wchar_t* p : {L"a.jpg", L"dng", L"c:\\x.dng\\b", L"a.dngx", L""}) EXPECT_FALSE(is_raw_file(p)) << dectest::Utf8(p);
}

TEST_F(RawTest, FileDecodeGivesTheEmbeddedPreviewAndFullDecodeTheDemosaic) {
  const std::wstring path = dir_.Write(L"\u00e9 synth.dng", testsupport::MakeDng(256, 192, 64, 48));
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
  EXPECT_EQ(r->rawPreview, 1);
  EXPECT_EQ(r->preview, 0);
  EXPECT_STREQ(r->decoderName, "libraw-preview");
  EXPECT_EQ(r->width, 64);
  EXPECT_EQ(r->height, 48);
  EXPECT_EQ(r->fullWidth, 256);
  EXPECT_EQ(r->fullHeight, 192);
  EXPECT_EQ(r.At(10, 10)[3], 255);

  uint8_t* pixels = nullptr;
  void* mapping = nullptr;
  int w = 0, h = 0;
  size_t size = 0;
  ASSERT_TRUE(raw_decode_full(path.c_str(), &pixels, &w, &h, &size, &mapping));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 192);
  EXPECT_EQ(size, 256u * 192u * 4u);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(pixels[3], 255);
  // Through a record, as the viewer frees it.
  DecodeResult full;
  tv_decode_result_init(&full);
  full.pixels = pixels;
  full.allocation = mapping;
  tv_decode_result_free(&full);

  int pw = 0, ph = 0;
  EXPECT_EQ(tv_probe(path.c_str(), &pw, &ph), 1);
  EXPECT_EQ(pw, 256);
  dectest::Result t;
  ASSERT_EQ(tv_decode_thumb(path.c_str(), 32, &t, nullptr), 1);
  EXPECT_EQ(t->width, 32);
  EXPECT_EQ(t->height, 24);
  EXPECT_FALSE(raw_decode_full(dir_.Write(L"bad.dng", {1, 2, 3}).c_str(), &pixels, &w, &h, &size, &mapping));
  EXPECT_EQ(pixels, nullptr);
}

// Raw data that LibRaw decodes while reporting a data error (a damaged camera file) gives no
// thumbnail: the picture would be garbage passed off as the image, so Explorer keeps its own icon.
// The viewer still shows what LibRaw makes of it. The same file undamaged gives both.
TEST_F(RawTest, ThumbnailsRefuseRawDataWithErrorsTheViewerStillShowsIt) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "undamaged");
    const std::wstring path = dir_.Write(damaged ? L"damaged.dng" : L"plain.dng", testsupport::MakeLosslessDng(damaged));
    dectest::Result t;
    EXPECT_EQ(tv_decode_thumb(path.c_str(), 128, &t, nullptr), damaged ? 0 : 1) << t->decoderName;
    if (damaged) {
      EXPECT_EQ(t->pixels, nullptr);
      EXPECT_EQ(t->width, 0);
    } else {
      EXPECT_EQ(t->width, 128);
      EXPECT_EQ(t->height, 96);
    }
    dectest::Result r;
    ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
    EXPECT_STREQ(r->decoderName, "libraw");
    EXPECT_EQ(r->width, 256);
    EXPECT_EQ(r->height, 192);
  }
}

// The information window takes LibRaw's class from talvo-decoder: constructed, opened, recycled
// and destroyed through the DLL's copy.
TEST_F(RawTest, LibRawClassWorksThroughTheDll) {
  const std::wstring path = dir_.Write(L"info.dng", testsupport::MakeDng());
  auto* raw = new LibRaw(0);
  ASSERT_EQ(raw->open_file(path.c_str()), LIBRAW_SUCCESS);
  EXPECT_STREQ(raw->imgdata.idata.make, "SynthCam");
  EXPECT_STREQ(raw->imgdata.idata.model, "Synth One");
  EXPECT_EQ(raw->imgdata.sizes.raw_width, 256);
  raw->recycle();
  EXPECT_NE(raw->open_file((dir_.Path() + L"\\missing.dng").c_str()), LIBRAW_SUCCESS);
  delete raw;
  // The calls above went through the import table, into talvo-decoder.dll.
  HMODULE dll = GetModuleHandleW(L"talvo-decoder.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_NE(GetProcAddress(dll, "_ZN6LibRaw9open_fileEPKwx"), nullptr);
  EXPECT_NE(GetProcAddress(dll, "_ZN6LibRawC1Ej"), nullptr);
}

TEST(ColorTest, ConfigRoundTripsAndTheHashFollowsIt) {
  color::init();
  const color::Config saved = color::config();
  uint32_t hashes[4];
  int i = 0;
  for (bool image : {false, true})
    for (bool monitor : {false, true}) {
      color::set_config({image, monitor});
      EXPECT_EQ(color::config().useImageIcc, image);
      EXPECT_EQ(color::config().useMonitorIcc, monitor);
      hashes[i++] = color::config_hash();
    }
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(hashes[a], hashes[b]);
  color::set_config({true, false});
  EXPECT_EQ(color::config_hash(), hashes[2]);
  color::set_config(saved);
}

// An embedded profile changes the pixels only when the setting says to honour it.
TEST(ColorTest, EmbeddedProfileIsHonouredOnRequest) {
  dectest::EnsureVips();
  testsupport::TempDir dir;
  // A mid grey in a wide-gamut RGB image tagged with a linear (gamma 1) built-in profile would be
  // too exotic; libvips' built-in P3 profile changes a saturated red measurably instead.
  auto red = dectest::Quadrants(16, 16).copy();
  const std::wstring path = dir.Path() + L"\\p3.png";
  auto tagged = red.icc_transform("p3", vips::VImage::option()->set("input_profile", "srgb"));
  tagged.write_to_file(dectest::Utf8(path).c_str());
  const color::Config saved = color::config();
  color::set_config({true, false});
  dectest::Result honoured;
  ASSERT_EQ(tv_decode_file(path.c_str(), &honoured, nullptr), 1);
  color::set_config({false, false});
  dectest::Result ignored;
  ASSERT_EQ(tv_decode_file(path.c_str(), &ignored, nullptr), 1);
  color::set_config(saved);
  // Converted back from P3 to sRGB, red is red again; read raw, P3 numbers are less saturated.
  EXPECT_TRUE(dectest::Near(honoured.At(2, 2), dectest::kRed, 6));
  EXPECT_FALSE(dectest::Near(ignored.At(2, 2), dectest::kRed, 6));
}

}  // namespace
