// tv_decode_file, tv_decode_thumb and tv_probe over every format of the build: pixel order and
// premultiplication, sizes, names, orientation, unsupported formats.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "shared/win/unique_handle.h"
#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"

namespace {

using dectest::kBlue;
using dectest::kGreen;
using dectest::kRed;
using dectest::kWhite;
using dectest::Near;

// Fixture for every test below: SetUp calls dectest::EnsureVips first, and gtest builds a fresh
// fixture per test, so each test gets its own dir_ for the files it writes.
class DecodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }
  testsupport::TempDir dir_;
};

// One format under test: name and options go to dectest::Save; decoder is the decoderName the
// decode must report; tolerance is the per-channel slack handed to Near.
struct FormatCase {
  const wchar_t* name;
  const char* options;
  const char* decoder;
  int tolerance;
};

// One 64 x 48 quadrant image through every format libvips writes here.
TEST_F(DecodeFileTest, DecodesEachFormatInBgraOrder) {
  // Slack follows the format: PNG, lossless WebP and TIFF must match exactly, while JPEG (24), GIF
  // (8) and AVIF (40) alter colours on saving.
  const FormatCase cases[] = {
      {L"q.jpg", "[Q=95]", "vips:jpegload", 24},    {L"q.png", "", "vips:pngload", 0},
      {L"q.webp", "[lossless]", "vips:webpload", 0}, {L"q.tif", "", "vips:tiffload", 0},
      {L"q.gif", "", "vips:gifload", 8},            {L"q.avif", "[Q=90]", "vips:heifload", 40},
  };
  const auto image = dectest::Quadrants(64, 48);
  for (const auto& c : cases) {
    SCOPED_TRACE(dectest::Utf8(c.name));
    const std::wstring path = dir_.Path() + L"\\" + c.name;
    dectest::Save(image, path, c.options);
    dectest::Result r;
    ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
    EXPECT_EQ(r->width, 64);
    EXPECT_EQ(r->height, 48);
    EXPECT_EQ(r->valid, 1);
    // Four bytes per pixel and no row padding: 64 x 48 x 4 = 12288 bytes.
    EXPECT_EQ(r->byteSize, 64u * 48u * 4u);
    EXPECT_NE(r->allocation, nullptr);
    EXPECT_EQ(r->fullWidth, 64);
    EXPECT_EQ(r->fullHeight, 48);
    EXPECT_EQ(r->preview, 0);
    EXPECT_STREQ(r->decoderName, c.decoder);
    EXPECT_EQ(std::wstring(r->path), path);
    EXPECT_GE(r->decodeMs, 0.0);
    // GIF reports its palette's depth.
    if (std::wstring(c.name) != L"q.gif") EXPECT_EQ(r->bitsPerSample, 8);
    // Each point sits well inside its quadrant (top-left red, top-right green, bottom-left blue,
    // bottom-right white), away from the borders where lossy coding smears colours.
    EXPECT_TRUE(Near(r.At(8, 8), kRed, c.tolerance));
    EXPECT_TRUE(Near(r.At(56, 8), kGreen, c.tolerance));
    EXPECT_TRUE(Near(r.At(8, 40), kBlue, c.tolerance));
    EXPECT_TRUE(Near(r.At(56, 40), kWhite, c.tolerance));
    int w = 0, h = 0;
    // Probing must agree with the full decode on the size.
    EXPECT_EQ(tv_probe(path.c_str(), &w, &h), 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
  }
}

// With alpha, both PNG and lossless WebP must hand over BGRA already multiplied by alpha; the
// opaque top-left quadrant stays exact red.
TEST_F(DecodeFileTest, AlphaComesPremultiplied) {
  const std::wstring png = dir_.Path() + L"\\a.png", webp = dir_.Path() + L"\\a.webp";
  dectest::Save(dectest::Quadrants(32, 32, true), png);
  dectest::Save(dectest::Quadrants(32, 32, true), webp, "[lossless]");
  for (const auto& path : {png, webp}) {
    dectest::Result r;
    ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1);
    EXPECT_TRUE(Near(r.At(4, 4), kRed, 0));
    // Blue at alpha 128: B = 255 x 128 / 255.
    EXPECT_TRUE(Near(r.At(4, 28), {128, 0, 0, 128}, 1));
    // White at alpha 128: each colour becomes 255 x 128 / 255 = 128; tolerance 1 allows for
    // rounding.
    EXPECT_TRUE(Near(r.At(28, 28), {128, 128, 128, 128}, 1));
    // colorModel and channels describe the source, here four channels with alpha.
    EXPECT_STREQ(r->colorModel, "RGBA");
    EXPECT_EQ(r->channels, 4);
  }
}

// A 16-bit grey source must report 16 bits, one channel and "Grey", while its white quadrant still
// reads white in the BGRA pixels.
TEST_F(DecodeFileTest, ReportsSourceDepthAndModel) {
  const std::wstring grey16 = dir_.Path() + L"\\g16.png";
  dectest::Save(dectest::Quadrants(16, 16).colourspace(VIPS_INTERPRETATION_GREY16), grey16);
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(grey16.c_str(), &r, nullptr), 1);
  EXPECT_EQ(r->bitsPerSample, 16);
  EXPECT_EQ(r->channels, 1);
  EXPECT_STREQ(r->colorModel, "Grey");
  const auto white = r.At(12, 12);
  EXPECT_TRUE(Near(white, kWhite, 1));
}

// A large image is marked for the viewer's preview display; the pixels stay full size.
TEST_F(DecodeFileTest, MarksImagesAbove2048AsPreview) {
  // 2049 is one past 2048, so preview is set, yet width and fullWidth both stay 2049.
  const std::wstring path = dir_.Path() + L"\\wide.png";
  dectest::Save(dectest::Quadrants(2049, 8), path);
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1);
  EXPECT_EQ(r->preview, 1);
  EXPECT_EQ(r->width, 2049);
  EXPECT_EQ(r->fullWidth, 2049);
}

// JPEG keeps its stored pixels and reports the turn (the viewer turns JPEG views itself, also on
// cache hits); every other format arrives upright so that cached pixels need no turn.
TEST_F(DecodeFileTest, JpegReportsItsTurnOtherFormatsComeUpright) {
  // A 64 x 32 JPEG with an EXIF orientation of 6 (rotate 90 clockwise): the pixels keep their
  // stored 64 x 32 and only rotation says 90.
  const int w = 64, h = 32;
  auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(w, h), w, h);
  ASSERT_FALSE(jpeg.empty());
  const std::wstring jpg = dir_.Write(L"turned.jpg", testsupport::InsertAfterSoi(jpeg, testsupport::MakeExifApp1("M", "N", 6)));
  dectest::Result rj;
  ASSERT_EQ(tv_decode_file(jpg.c_str(), &rj, nullptr), 1);
  EXPECT_EQ(rj->width, w);
  EXPECT_EQ(rj->height, h);
  EXPECT_EQ(rj->rotation, 90);

  // copy() gives a private image, so setting the orientation metadata leaves the Quadrants result
  // untouched.
  auto turned = dectest::Quadrants(w, h).copy();
  turned.set(VIPS_META_ORIENTATION, 6);
  for (const wchar_t* name : {L"turned.png", L"turned.tif", L"turned.webp"}) {
    SCOPED_TRACE(dectest::Utf8(name));
    const std::wstring path = dir_.Path() + L"\\" + name;
    // WebP is saved lossless so the zero-tolerance colour checks below can hold.
    dectest::Save(turned, path, std::wstring(name).ends_with(L".webp") ? "[lossless]" : "");
    dectest::Result r;
    ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1);
    EXPECT_EQ(r->rotation, 0);
    // Upright now, the sides swap: 32 wide, 64 high.
    ASSERT_EQ(r->width, h);
    ASSERT_EQ(r->height, w);
    // Turned 90 degrees clockwise: the stored top-left (red) is now top-right.
    EXPECT_TRUE(Near(r.At(h - 4, 4), kRed, 0));
    // After the clockwise turn the stored bottom-left (blue) becomes the top-left.
    EXPECT_TRUE(Near(r.At(4, 4), kBlue, 0));
    int pw = 0, ph = 0;
    // Probing also reports the upright size, so a layout made from it matches the pixels.
    ASSERT_EQ(tv_probe(path.c_str(), &pw, &ph), 1);
    EXPECT_EQ(pw, h);
    EXPECT_EQ(ph, w);
  }
}

// Thumbnails fit the longer side to the edge: 1000 x 500 at 256 gives 256 x 500 x 256 / 1000 =
// 128; the 100 x 50 image is already smaller and is not enlarged.
TEST_F(DecodeFileTest, ThumbShrinksToTheEdgeAndTurnsUpright) {
  const std::wstring big = dir_.Path() + L"\\big.jpg", small = dir_.Path() + L"\\small.png";
  dectest::Save(dectest::Quadrants(1000, 500), big);
  dectest::Save(dectest::Quadrants(100, 50), small);
  dectest::Result r;
  ASSERT_EQ(tv_decode_thumb(big.c_str(), 256, &r, nullptr), 1);
  EXPECT_EQ(r->width, 256);
  EXPECT_EQ(r->height, 128);
  EXPECT_EQ(r->preview, 0);
  EXPECT_TRUE(Near(r.At(32, 32), kRed, 24));
  dectest::Result rs;
  ASSERT_EQ(tv_decode_thumb(small.c_str(), 256, &rs, nullptr), 1);
  EXPECT_EQ(rs->width, 100);
  EXPECT_EQ(rs->height, 50);

  const int w = 64, h = 32;
  auto jpeg = testsupport::EncodeJpegWic(testsupport::GradientBgra(w, h), w, h);
  const std::wstring jpg = dir_.Write(L"t.jpg", testsupport::InsertAfterSoi(jpeg, testsupport::MakeExifApp1("M", "N", 6)));
  dectest::Result rt;
  // The 64 x 32 JPEG turned by orientation 6 is 32 x 64 upright; fitting 64 to 48 gives 24 x 48,
  // and the thumbnail carries the turn itself, so rotation is 0.
  ASSERT_EQ(tv_decode_thumb(jpg.c_str(), 48, &rt, nullptr), 1);
  EXPECT_EQ(rt->width, 24);
  EXPECT_EQ(rt->height, 48);
  EXPECT_EQ(rt->rotation, 0);
}

// GetModuleHandleW only finds the DLL if it is already loaded in the test process; GetProcAddress
// then checks that each export is reachable by its plain name.
TEST_F(DecodeFileTest, ThumbExportsBindByName) {
  HMODULE dll = GetModuleHandleW(L"talvo-decoder.dll");
  ASSERT_NE(dll, nullptr);
  for (const char* name : {"tv_decode_result_init", "tv_decode_result_free", "tv_decode_thumb", "tv_decode_file",
                           "tv_decode_psd", "tv_probe", "tv_decode_result_move", "is_raw_file", "raw_decode_full"})
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(dll, name)), nullptr) << name;
}

// BMP and ICO go to the Imaging Component.
TEST_F(DecodeFileTest, DecodesBmpAndIconThroughWic) {
  // A 2 x 2 24-bit bottom-up BMP: bottom row blue, white; top row red, green.
  std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                              1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  // Rows of 2 x 3 = 6 bytes are padded to 8, so the pixel data is 16 bytes and the file is 54 + 16
  // = 70, the size the header states.
  const std::wstring path = dir_.Write(L"tiny.bmp", bmp);
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
  // BMP must take the Imaging Component route, reported as "wic".
  EXPECT_STREQ(r->decoderName, "wic");
  ASSERT_EQ(r->width, 2);
  EXPECT_TRUE(Near(r.At(0, 0), kRed, 0));
  EXPECT_TRUE(Near(r.At(1, 0), kGreen, 0));
  EXPECT_TRUE(Near(r.At(0, 1), kBlue, 0));

  // An icon holding one PNG image of 16 x 16.
  const std::wstring png = dir_.Path() + L"\\i.png";
  dectest::Save(dectest::Quadrants(16, 16), png);
  win::UniqueHandle f(CreateFileW(png.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  std::vector<uint8_t> pngBytes(GetFileSize(f.get(), nullptr));
  DWORD got = 0;
  ReadFile(f.get(), pngBytes.data(), DWORD(pngBytes.size()), &got, nullptr);
  f.reset();
  // Icon directory: reserved 0, type 1, one entry of 16 x 16, no palette, one plane, 32 bits; then
  // the little-endian size and offset, where 22 is the 6-byte header plus the 16-byte entry.
  std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
  const uint32_t size = uint32_t(pngBytes.size()), offset = 22;
  for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(size >> (8 * i)));
  for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(offset >> (8 * i)));
  ico.insert(ico.end(), pngBytes.begin(), pngBytes.end());
  const std::wstring icoPath = dir_.Write(L"i.ico", ico);
  dectest::Result ri;
  ASSERT_EQ(tv_decode_file(icoPath.c_str(), &ri, nullptr), 1) << ri->decoderName;
  EXPECT_EQ(ri->width, 16);
  // The embedded PNG's top-left red quadrant must come through the icon.
  EXPECT_TRUE(Near(ri.At(2, 2), kRed, 0));
}

// A 40 x 20 SVG, red on the left half and blue on the right; points in each half are checked with
// slack 2 for the rasteriser.
TEST_F(DecodeFileTest, DecodesSvg) {
  const char* svg =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
      "<rect width=\"20\" height=\"20\" fill=\"#ff0000\"/><rect x=\"20\" width=\"20\" height=\"20\" fill=\"#0000ff\"/></svg>";
  const std::wstring path = dir_.Write(L"s.svg", std::vector<uint8_t>(svg, svg + std::strlen(svg)));
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
  EXPECT_EQ(r->width, 40);
  EXPECT_EQ(r->height, 20);
  EXPECT_TRUE(Near(r.At(5, 10), kRed, 2));
  EXPECT_TRUE(Near(r.At(35, 10), kBlue, 2));
}

// Formats nothing in the build decodes fail and say which format it was.
TEST_F(DecodeFileTest, UnsupportedFormatsFailAndSaySo) {
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Copies a C string's bytes without its terminating NUL.
  auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
  // An ISO box of 24 bytes, "ftyp" with brand heic, then zero padding to 200 bytes.
  std::vector<uint8_t> heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                               'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  heic.resize(200, 0);
  std::vector<uint8_t> jxl = {0xFF, 0x0A, 0xFA, 0x7F, 0x01, 0x90, 0x08};
  jxl.resize(100, 0x55);
  // The reason names the format found in the content: the ".ai" file holds a PDF header and must
  // report "unsupported:pdf".
  const Case cases[] = {
      {L"x.heic", heic, "unsupported:heic"},
      {L"x.jxl", jxl, "unsupported:jxl"},
      {L"x.ai", text("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n"), "unsupported:pdf"},
      {L"x.eps", text("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n"), "unsupported:eps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dectest::Utf8(c.name));
    const std::wstring path = dir_.Write(c.name, c.bytes);
    dectest::Result r;
    EXPECT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 0);
    EXPECT_EQ(r->pixels, nullptr);
    EXPECT_EQ(r->valid, 0);
    EXPECT_STREQ(r->decoderName, c.reason);
    dectest::Result t;
    // The thumbnail route must refuse the same files and leave no pixels.
    EXPECT_EQ(tv_decode_thumb(path.c_str(), 64, &t, nullptr), 0);
    EXPECT_EQ(t->pixels, nullptr);
  }
}

TEST_F(DecodeFileTest, OpensNonAsciiPaths) {
  // Directory and file names mix CJK, accented letters, a space and square brackets, which libvips
  // filename syntax uses for load options.
  const std::wstring sub = dir_.Path() + L"\\\u5199\u771f \u00e9t\u00e9 [1]";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  const std::wstring path = sub + L"\\\u732b \u00fc.png";
  dectest::Save(dectest::Quadrants(20, 10), path);
  dectest::Result r;
  ASSERT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 1) << r->decoderName;
  EXPECT_EQ(r->width, 20);
  int w = 0, h = 0;
  EXPECT_EQ(tv_probe(path.c_str(), &w, &h), 1);
  // The region decoder must open the same path too.
  auto decoder = openImageDecoder(path.c_str());
  ASSERT_NE(decoder, nullptr);
  dectest::Result t;
  EXPECT_EQ(tv_decode_thumb(path.c_str(), 8, &t, nullptr), 1);
  EXPECT_EQ(t->width, 8);
}

}  // namespace
