// The print PNG and the wallpaper BMP as files, read back with the decoder.
#include <gtest/gtest.h>

#include <windows.h>

#include "decoder/talvo_decoder.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "viewer/app/shell/print_wallpaper.h"

namespace {

// 5 x 3 premultiplied BGRA: opaque blue on the left column, transparent elsewhere.
std::vector<uint8_t> shown_pixels() {
  std::vector<uint8_t> p(5 * 3 * 4, 0);
  for (int y = 0; y < 3; ++y) {
    uint8_t* q = &p[size_t(y) * 5 * 4];
    q[0] = 255;
    q[3] = 255;
  }
  return p;
}

struct Readback {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

Readback read_back(const std::wstring& path) {
  DecodeResult r;
  tv_decode_result_init(&r);
  Readback b;
  if (tv_decode_file(path.c_str(), &r, nullptr) && r.valid) {
    b.width = r.width;
    b.height = r.height;
    b.bgra.assign(r.pixels, r.pixels + size_t(r.width) * r.height * 4);
  }
  tv_decode_result_free(&r);
  return b;
}

const uint8_t* at(const Readback& b, int x, int y) { return &b.bgra[(size_t(y) * b.width + x) * 4]; }

TEST(PrintWallpaperTest, ThePrintPngIsFlatOnWhiteAndTurned) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> p = shown_pixels();
  const std::wstring path = dir.Path() + L"\\print.png";
  ASSERT_TRUE(write_print_png(path.c_str(), flatten_on_white(p.data(), 5, 3, 90)));
  const Readback b = read_back(path);
  ASSERT_EQ(b.width, 3);
  ASSERT_EQ(b.height, 5);
  EXPECT_EQ(at(b, 1, 0)[0], 255);  // the blue column is now the top row
  EXPECT_EQ(at(b, 1, 0)[2], 0);
  EXPECT_EQ(at(b, 1, 3)[0], 255);  // transparent became white
  EXPECT_EQ(at(b, 1, 3)[1], 255);
  EXPECT_EQ(at(b, 1, 3)[2], 255);
  EXPECT_FALSE(write_print_png((dir.Path() + L"\\no\\print.png").c_str(), flatten_on_white(p.data(), 5, 3)));
  EXPECT_FALSE(write_print_png(path.c_str(), Raster()));
}

TEST(PrintWallpaperTest, TheBmpIsWrittenWholeOrNotAtAll) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> p = shown_pixels();
  const std::wstring path = dir.Path() + L"\\wallpaper.bmp";
  ASSERT_TRUE(write_bmp(path.c_str(), p.data(), 5, 3, 270));
  const std::vector<uint8_t> want = bmp_file(p.data(), 5, 3, 270);
  EXPECT_EQ(viewertest::read_file(path), std::string(want.begin(), want.end()));
  const Readback b = read_back(path);
  ASSERT_EQ(b.width, 3);
  ASSERT_EQ(b.height, 5);
  EXPECT_EQ(at(b, 1, 4)[0], 255);  // the left column went to the bottom row
  EXPECT_EQ(at(b, 1, 0)[0], 0);    // alpha dropped: premultiplied black stays black
  // Written again, unturned, over the same name.
  ASSERT_TRUE(write_bmp(path.c_str(), p.data(), 5, 3, 0));
  EXPECT_EQ(viewertest::read_file(path).size(), 54u + 16u * 3u);
  // What cannot be written leaves nothing behind.
  EXPECT_FALSE(write_bmp((dir.Path() + L"\\no\\w.bmp").c_str(), p.data(), 5, 3, 0));
  EXPECT_FALSE(write_bmp(dir.Path().c_str(), p.data(), 5, 3, 0));  // a folder
  const std::wstring none = dir.Path() + L"\\none.bmp";
  EXPECT_FALSE(write_bmp(none.c_str(), nullptr, 5, 3, 0));
  EXPECT_FALSE(write_bmp(none.c_str(), p.data(), 0, 3, 0));
  // An abandoned write (the viewer ends) leaves nothing either.
  const std::atomic<bool> abandoned{true};
  EXPECT_FALSE(write_bmp(none.c_str(), p.data(), 5, 3, 0, &abandoned));
  EXPECT_EQ(GetFileAttributesW(none.c_str()), INVALID_FILE_ATTRIBUTES);
  const std::atomic<bool> kept{false};
  EXPECT_TRUE(write_bmp(none.c_str(), p.data(), 5, 3, 0, &kept));
}

}  // namespace
