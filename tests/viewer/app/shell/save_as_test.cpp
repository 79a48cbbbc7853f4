// Save As's worker: every target format read back with the decoder, the rotation applied, the
// copy, and failures that leave the original and the target as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vips/vips.h>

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

}  // namespace
