// The print raster, turns and the wallpaper BMP. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/app/shell/print_wallpaper_rules.h"

namespace {

// A 3 x 2 BGRA image whose pixel (x, y) has blue = 10 * y + x.
std::vector<uint8_t> numbered() {
  std::vector<uint8_t> p(3 * 2 * 4, 255);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) p[(y * 3 + x) * 4] = uint8_t(10 * y + x);
  return p;
}

uint8_t blue_at(const Raster& r, int x, int y) { return r.bytes[size_t(y) * r.row_bytes + size_t(x) * r.channels]; }

TEST(PrintWallpaperRulesTest, RowsArePaddedToFourBytes) {
  const std::pair<int, size_t> cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(bgr_row_bytes(c.first), c.second) << c.first;
}

TEST(PrintWallpaperRulesTest, FlatteningLaysPremultipliedPixelsOverWhite) {
  const uint8_t bgra[] = {0, 0, 0, 0, 64, 0, 32, 128, 10, 20, 30, 255, 200, 0, 0, 100};
  const Raster r = flatten_on_white(bgra, 4, 1);
  ASSERT_EQ(r.row_bytes, 12u);
  const uint8_t want[] = {255, 255, 255, 191, 127, 159, 10, 20, 30, 255, 155, 155};  // the last saturates
  EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 12), std::vector<uint8_t>(want, want + 12));
  EXPECT_TRUE(flatten_on_white(bgra, 0, 1).bytes.empty());
  EXPECT_TRUE(flatten_on_white(nullptr, 4, 1).bytes.empty());
}

TEST(PrintWallpaperRulesTest, TurnsMovePixelsClockwise) {
  const std::vector<uint8_t> p = numbered();
  for (const Raster& source : {flatten_on_white(p.data(), 3, 2), bgra_raster(p.data(), 3, 2)}) {
    const Raster r90 = turn_raster(source, 90);
    ASSERT_EQ(r90.width, 2);
    ASSERT_EQ(r90.height, 3);
    EXPECT_EQ(blue_at(r90, 1, 0), 0);   // the top-left corner goes to the top right
    EXPECT_EQ(blue_at(r90, 0, 2), 12);  // the bottom-right corner to the bottom left
    const Raster r180 = turn_raster(source, 180);
    EXPECT_EQ(blue_at(r180, 2, 1), 0);
    EXPECT_EQ(blue_at(r180, 0, 0), 12);
    const Raster r270 = turn_raster(source, 270);
    ASSERT_EQ(r270.width, 2);
    EXPECT_EQ(blue_at(r270, 0, 2), 0);  // the top-left corner goes to the bottom left
    EXPECT_EQ(blue_at(r270, 1, 0), 12);
    EXPECT_EQ(turn_raster(source, 45).bytes, source.bytes);
    EXPECT_EQ(r90.row_bytes, source.channels == 3 ? 8u : 8u);
  }
}

// The copy that turns while it copies (the clipboard's DIB) agrees with turn_raster, also from
// rows with padding and stored bottom-up.
TEST(PrintWallpaperRulesTest, TurnedCopiesMatchTheTurnedRaster) {
  const int w = 5, h = 3;
  const size_t pitch = w * 4 + 8;
  std::vector<uint8_t> padded(pitch * h, 0xEE);
  std::vector<uint8_t> packed(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) padded[y * pitch + x] = packed[size_t(y) * w * 4 + x] = uint8_t(y * 40 + x);
  for (int rotation : {0, 90, 180, 270, 45}) {
    const Raster want = turn_raster(bgra_raster(packed.data(), w, h), rotation);
    for (bool bottomUp : {false, true}) {
      std::vector<uint8_t> out(want.bytes.size(), 0);
      copy_turned_bgra(padded.data(), pitch, w, h, rotation, out.data(), bottomUp);
      for (int y = 0; y < want.height; ++y) {
        const int stored = bottomUp ? want.height - 1 - y : y;
        EXPECT_TRUE(std::equal(out.begin() + stored * want.row_bytes, out.begin() + (stored + 1) * want.row_bytes,
                               want.bytes.begin() + y * want.row_bytes))
            << "rotation " << rotation << " bottom-up " << bottomUp << " row " << y;
      }
    }
  }
}

TEST(PrintWallpaperRulesTest, TheBmpIsA24BitBottomUpFile) {
  const std::vector<uint8_t> p = numbered();
  const std::vector<uint8_t> bmp = bmp_file(bgra_raster(p.data(), 3, 2));
  ASSERT_EQ(bmp.size(), 54u + 12u * 2u);
  auto u32 = [&](size_t at) { return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24); };
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(u32(2), 78u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(bmp[26], 1);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(34), 24u);
  EXPECT_EQ(bmp[54], 10);       // the bottom row first
  EXPECT_EQ(bmp[54 + 12], 0);   // then the top row
  EXPECT_EQ(bmp[54 + 9], 0);    // padding
  EXPECT_EQ(bmp[54 + 3], 11);   // three bytes a pixel, alpha dropped
  EXPECT_TRUE(bmp_file(Raster()).empty());
}

TEST(PrintWallpaperRulesTest, WhichFilesBecomeTheWallpaperAsTheyAre) {
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.PNG", 0));
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.jpeg", 0));
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.bmp", 0));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a.jpg", 90));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a.heic", 0));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a", 0));
}

}  // namespace
