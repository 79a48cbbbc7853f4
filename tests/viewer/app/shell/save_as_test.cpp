// Save As's worker: every target format read back with the decoder, the rotation applied, the
// copy, and failures that leave the original and the target as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vips/vips.h>

#include "decoder/image_decoder.h"
#include "decoder/talvo_decoder.h"
#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "viewer/app/shell/save_as.h"

namespace {

struct Decoded {
  int width = 0, height = 0, rotation = 0;
  std::vector<uint8_t> pixels;
  bool ok = false;
};

Decoded decode(const std::wstring& path) {
  DecodeResult r;
  tv_decode_result_init(&r);
  Decoded d;
  if (tv_decode_file(path.c_str(), &r, nullptr) && r.valid) {
    d.ok = true;
    d.rotation = r.rotation;
    d.width = r.width;
    d.height = r.height;
    d.pixels.assign(r.pixels, r.pixels + size_t(r.width) * r.height * 4);
  }
  tv_decode_result_free(&r);
  return d;
}

// A 64 x 40 image, dark, with a red block in its top-left corner, so turns can be told apart.
std::vector<uint8_t> marked_bgra(int width, int height) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &p[(size_t(y) * width + x) * 4];
      const bool mark = x < 12 && y < 12;
      q[0] = mark ? 0 : 40;
      q[1] = mark ? 0 : 40;
      q[2] = mark ? 255 : 40;
      q[3] = 255;
    }
  }
  return p;
}

// Red (B, G low; R high) at the pixel.
bool red_at(const Decoded& d, int x, int y) {
  const uint8_t* q = &d.pixels[(size_t(y) * d.width + x) * 4];
  return q[2] > 180 && q[1] < 80 && q[0] < 80;
}

size_t files_in(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const win::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  size_t n = 0;
  if (!find) return 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  } while (FindNextFileW(find.get(), &data));
  return n;
}

class SaveAsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vips_init("viewer-test"); }
  void SetUp() override {
    png_ = dir_.Write(L"source.png", testsupport::EncodePngWic(marked_bgra(64, 40), 64, 40));
    ASSERT_FALSE(png_.empty());
  }
  std::unique_ptr<SaveResult> Run(const std::wstring& src, const std::wstring& dst, bool copy, int rotation,
                                  const std::vector<uint8_t>* pixels = nullptr, int w = 0, int h = 0) {
    SaveJob job;
    job.srcPath = src;
    job.dstPath = dst;
    job.copyOnly = copy;
    job.rotation = rotation;
    if (pixels) {
      job.pixels = const_cast<uint8_t*>(pixels->data());
      job.width = w;
      job.height = h;
    }
    return std::unique_ptr<SaveResult>(save_run(job));
  }
  testsupport::TempDir dir_;
  std::wstring png_;
};

TEST_F(SaveAsTest, EveryTargetFormatReadsBackWithTheRotationApplied) {
  struct Case {
    const wchar_t* name;
    int rotation;
    int width, height;
    int red_x, red_y;  // where the top-left mark lands
  } cases[] = {
      {L"out.jpg", 0, 64, 40, 2, 2},    {L"out.png", 90, 40, 64, 37, 2}, {L"out.webp", 180, 64, 40, 61, 37},
      {L"out.avif", 270, 40, 64, 2, 61}, {L"out.tif", 90, 40, 64, 37, 2},
  };
  for (const Case& c : cases) {
    const std::wstring dst = dir_.Path() + L"\\" + c.name;
    auto r = Run(png_, dst, false, c.rotation);
    ASSERT_TRUE(r->ok) << std::string(r->errorText.begin(), r->errorText.end());
    EXPECT_EQ(r->savedPath, dst);
    const Decoded d = decode(dst);
    ASSERT_TRUE(d.ok) << c.name;
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
    EXPECT_TRUE(red_at(d, c.red_x, c.red_y)) << c.name;
  }
  EXPECT_EQ(viewertest::read_file(dir_.Path() + L"\\out.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(files_in(dir_.Path()), 6u);  // the source and five saves, no temporary left
}

TEST_F(SaveAsTest, ACopyIsByteForByteAndOverwritesOnlyWhenComplete) {
  const std::wstring dst = dir_.Path() + L"\\copy.png";
  dir_.Write(L"copy.png", {'o', 'l', 'd'});
  auto r = Run(png_, dst, true, 0);
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(viewertest::read_file(dst), viewertest::read_file(png_));
  // A copy that cannot read its source leaves the target alone.
  dir_.Write(L"keep.png", {'o', 'l', 'd'});
  r = Run(dir_.Path() + L"\\missing.png", dir_.Path() + L"\\keep.png", true, 0);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->errorText, L"CopyFile 失败 (err=2)");
  EXPECT_EQ(viewertest::read_file(dir_.Path() + L"\\keep.png"), "old");
  // Onto itself: nothing to do, nothing lost.
  r = Run(png_, png_, true, 0);
  EXPECT_TRUE(r->ok);
  EXPECT_TRUE(decode(png_).ok);
  EXPECT_EQ(files_in(dir_.Path()), 3u);
}

TEST_F(SaveAsTest, AnUnreadableSourceFallsBackToTheShownPixelsAndFailuresKeepTheTarget) {
  const std::wstring broken = dir_.Write(L"broken.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  const std::wstring target = dir_.Path() + L"\\target.jpg";
  dir_.Write(L"target.jpg", {'o', 'l', 'd'});
  // No pixels: the libvips reason, and the target as it was.
  auto r = Run(broken, target, false, 0);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->errorText.rfind(L"无法读取源文件：", 0), 0u);
  EXPECT_GT(r->errorText.size(), 8u);
  EXPECT_EQ(viewertest::read_file(target), "old");
  // With the shown pixels: saved from them, turned.
  const std::vector<uint8_t> shown = marked_bgra(64, 40);
  r = Run(broken, target, false, 90, &shown, 64, 40);
  ASSERT_TRUE(r->ok);
  const Decoded d = decode(target);
  EXPECT_EQ(d.width, 40);
  EXPECT_EQ(d.height, 64);
  EXPECT_TRUE(red_at(d, 37, 2));
  // An encoding that cannot be written (no such folder): reported, nothing left behind.
  r = Run(broken, dir_.Path() + L"\\no\\such.png", false, 0, &shown, 64, 40);
  EXPECT_FALSE(r->ok);
  EXPECT_FALSE(r->errorText.empty());
  EXPECT_EQ(files_in(dir_.Path()), 3u);
}

TEST_F(SaveAsTest, SavingOverTheSourceKeepsItUnlessTheFileItselfIsSaved) {
  // A turned save over itself: read from the file, written aside, then put in its place.
  auto r = Run(png_, png_, false, 90);
  ASSERT_TRUE(r->ok) << std::string(r->errorText.begin(), r->errorText.end());
  const Decoded d = decode(png_);
  EXPECT_EQ(d.width, 40);
  EXPECT_EQ(d.height, 64);
  EXPECT_TRUE(red_at(d, 37, 2));
  // The shown pixels never replace the source: an unreadable file stays as it is.
  const std::wstring broken = dir_.Write(L"broken.png", {'x', 'y', 'z'});
  const std::vector<uint8_t> shown = marked_bgra(64, 40);
  r = Run(broken, broken, false, 90, &shown, 64, 40);
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->errorText.rfind(L"无法读取源文件：", 0), 0u);
  EXPECT_EQ(viewertest::read_file(broken), "xyz");
  EXPECT_EQ(files_in(dir_.Path()), 2u);
}

TEST_F(SaveAsTest, AJpegsExifTurnIsInTheViewsRotationAndNotSavedTwice) {
  // Stored 64 x 40 with orientation 6: the viewer shows it turned by 90 degrees.
  const std::vector<uint8_t> jpeg = testsupport::InsertAfterSoi(
      testsupport::EncodeJpegWic(marked_bgra(64, 40), 64, 40), testsupport::MakeExifApp1("Cam", "One", 6));
  const std::wstring src = dir_.Write(L"turned.jpg", jpeg);
  ASSERT_EQ(decode(src).rotation, 90);
  for (const wchar_t* name : {L"upright.jpg", L"upright.png"}) {
    auto r = Run(src, dir_.Path() + L"\\" + name, false, 90);
    ASSERT_TRUE(r->ok) << std::string(r->errorText.begin(), r->errorText.end());
    const Decoded d = decode(dir_.Path() + L"\\" + name);
    EXPECT_EQ(d.rotation, 0) << name;
    EXPECT_EQ(d.width, 40) << name;
    EXPECT_EQ(d.height, 64) << name;
    EXPECT_TRUE(red_at(d, 37, 2)) << name;
  }
}

// A picture whose red follows x and green follows y, written by libvips without holding it
// whole (the format by the name's extension, options after it in brackets).
bool write_gradient(const std::wstring& path, const char* options, int w, int h) {
  std::string name(path.begin(), path.end());  // the test's folders are ASCII
  name += options;
  VipsImage* base = vips_image_new();
  VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(VIPS_OBJECT(base), 7));
  bool ok = !vips_xyz(&t[0], w, h, nullptr) && !vips_extract_band(t[0], &t[1], 0, nullptr) &&
            !vips_extract_band(t[0], &t[2], 1, nullptr) && !vips_linear1(t[1], &t[3], 255.0 / (w - 1), 0, nullptr) &&
            !vips_linear1(t[2], &t[4], 255.0 / (h - 1), 0, nullptr);
  VipsImage* bands[3] = {t[3], t[4], t[4]};  // red follows x; green and blue follow y
  ok = ok && !vips_bandjoin(bands, &t[5], 3, nullptr) && !vips_cast_uchar(t[5], &t[6], nullptr) &&
       !vips_image_write_to_file(t[6], name.c_str(), nullptr);
  g_object_unref(base);
  return ok;
}

// The mean red and green of a small block of the file at (x, y), read by the decoder.
bool red_green_at(ImageDecoder& decoder, int x, int y, int* red, int* green) {
  int w = 0, h = 0;
  uint8_t* block = decoder.decodeRegion(x, y, 8, 8, 8, 8, &w, &h, 0);
  if (!block) return false;
  long r = 0, g = 0;
  for (int i = 0; i < w * h; ++i) r += block[i * 4 + 2], g += block[i * 4 + 1];
  std::free(block);
  *red = int(r / (w * h));
  *green = int(g / (w * h));
  return true;
}

// A large picture that is not tiled (a TIFF in strips, a JPEG), turned a quarter or a half, is
// saved turned: a turn reads the picture out of its order, which reading it once top to bottom
// cannot give, so it is not read that way then. Unturned, it is read so and saved as it is.
TEST_F(SaveAsTest, ALargePictureInStripsIsSavedTurned) {
  const int w = 16000, h = 4000;
  const struct {
    const wchar_t* name;
    const char* options;
  } sources[] = {{L"strips.tif", "[compression=lzw]"}, {L"big.jpg", "[Q=80]"}};
  for (const auto& source : sources) {
    const std::wstring src = dir_.Path() + L"\\" + source.name;
    ASSERT_TRUE(write_gradient(src, source.options, w, h)) << vips_error_buffer();
    for (int rotation : {90, 180, 0}) {
      SCOPED_TRACE(testing::Message() << std::string(src.begin(), src.end()) << " turned " << rotation);
      const std::wstring dst = dir_.Path() + L"\\turned" + std::to_wstring(rotation) + L".png";
      auto r = Run(src, dst, false, rotation);
      ASSERT_TRUE(r->ok) << std::string(r->errorText.begin(), r->errorText.end());
      std::unique_ptr<ImageDecoder> out = openImageDecoder(dst.c_str());
      ASSERT_TRUE(out);
      const bool sideways = rotation == 90;
      ASSERT_EQ(out->width(), sideways ? h : w);
      ASSERT_EQ(out->height(), sideways ? w : h);
      // Where the source's corners went: its top-left (red and green 0) and bottom-right (both
      // full).
      const int ow = out->width(), oh = out->height();
      int topLeftX = 0, topLeftY = 0;
      if (rotation == 90) topLeftX = ow - 8;
      if (rotation == 180) topLeftX = ow - 8, topLeftY = oh - 8;
      int red = 0, green = 0;
      ASSERT_TRUE(red_green_at(*out, topLeftX, topLeftY, &red, &green));
      EXPECT_LT(red, 16);
      EXPECT_LT(green, 16);
      ASSERT_TRUE(red_green_at(*out, ow - 8 - topLeftX, oh - 8 - topLeftY, &red, &green));
      EXPECT_GT(red, 235);
      EXPECT_GT(green, 235);
      out.reset();
      DeleteFileW(dst.c_str());
    }
    DeleteFileW(src.c_str());
  }
}

}  // namespace
