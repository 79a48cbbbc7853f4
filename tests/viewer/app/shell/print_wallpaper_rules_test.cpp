// The print raster, turned copies and the wallpaper BMP. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "viewer/app/shell/print_wallpaper_rules.h"

namespace {

// A BGRA image whose pixel (x, y) has blue = 10 * y + x, green = y, red = x, alpha 255.
std::vector<uint8_t> numbered(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(10 * y + x);
      q[1] = uint8_t(y);
      q[2] = uint8_t(x);
    }
  return p;
}

// The turned picture's pixel (tx, ty) as the rule says, one pixel at a time: a quarter turn
// clockwise takes source (x, y) to (height - 1 - y, x), a half turn to (width - 1 - x,
// height - 1 - y), three quarters to (y, width - 1 - x).
const uint8_t* source_of(const std::vector<uint8_t>& p, int w, int h, int rotation, int tx, int ty) {
  int x = tx, y = ty;
  if (rotation == 90) x = ty, y = h - 1 - tx;
  if (rotation == 180) x = w - 1 - tx, y = h - 1 - ty;
  if (rotation == 270) x = w - 1 - ty, y = tx;
  return &p[(size_t(y) * w + x) * 4];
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
  // Turned, the same pixels stand in a column.
  const Raster turned = flatten_on_white(bgra, 4, 1, 90);
  ASSERT_EQ(turned.width, 1);
  ASSERT_EQ(turned.height, 4);
  EXPECT_EQ(turned.row_bytes, 4u);
  EXPECT_EQ(turned.bytes[1 * 4 + 0], 191);
  EXPECT_EQ(turned.bytes[3 * 4 + 2], 155);
  EXPECT_EQ(turned.bytes[3], 0);  // padding
  EXPECT_TRUE(flatten_on_white(bgra, 0, 1).bytes.empty());
  EXPECT_TRUE(flatten_on_white(nullptr, 4, 1).bytes.empty());
}

TEST(PrintWallpaperRulesTest, TurnsMovePixelsClockwise) {
  const std::vector<uint8_t> p = numbered(3, 2);
  const Raster r90 = flatten_on_white(p.data(), 3, 2, 90);
  ASSERT_EQ(r90.width, 2);
  ASSERT_EQ(r90.height, 3);
  EXPECT_EQ(blue_at(r90, 1, 0), 0);   // the top-left corner goes to the top right
  EXPECT_EQ(blue_at(r90, 0, 2), 12);  // the bottom-right corner to the bottom left
  const Raster r180 = flatten_on_white(p.data(), 3, 2, 180);
  EXPECT_EQ(blue_at(r180, 2, 1), 0);
  EXPECT_EQ(blue_at(r180, 0, 0), 12);
  const Raster r270 = flatten_on_white(p.data(), 3, 2, 270);
  ASSERT_EQ(r270.width, 2);
  EXPECT_EQ(blue_at(r270, 0, 2), 0);  // the top-left corner goes to the bottom left
  EXPECT_EQ(blue_at(r270, 1, 0), 12);
  EXPECT_EQ(flatten_on_white(p.data(), 3, 2, 45).bytes, flatten_on_white(p.data(), 3, 2).bytes);
}

// The page is made in bands of rows, with a call between two bands (where a print gives way to
// the next image's decode), and is the same page either way.
TEST(PrintWallpaperRulesTest, FlatteningCallsBackBetweenItsBands) {
  static int calls;
  calls = 0;
  const std::vector<uint8_t> p = numbered(3, 600);
  const Raster banded = flatten_on_white(p.data(), 3, 600, 0, [] { ++calls; });
  EXPECT_EQ(calls, 2);  // rows 0-255, 256-511, 512-599
  EXPECT_EQ(banded.bytes, flatten_on_white(p.data(), 3, 600, 0).bytes);
  calls = 0;
  flatten_on_white(p.data(), 3, 600, 90, [] { ++calls; });  // 3 rows: one band
  EXPECT_EQ(calls, 0);
}

// Every turned copy (the clipboard's DIB from rows with padding, the print page, the BMP) holds
// the pixel the rule names, at sizes that leave a part strip of rows over and with odd padding.
TEST(PrintWallpaperRulesTest, TurnedCopiesHoldThePixelTheRuleNames) {
  // 3 x 600 and 600 x 3 cross the print page's bands of rows, turned or not.
  for (const auto& size : {std::pair<int, int>{37, 21}, {5, 3}, {1, 17}, {16, 1}, {3, 600}, {600, 3}}) {
    const int w = size.first, h = size.second;
    const std::vector<uint8_t> p = numbered(w, h);
    const size_t pitch = size_t(w) * 4 + 8;
    std::vector<uint8_t> padded(pitch * h, 0xEE);
    for (int y = 0; y < h; ++y) std::copy_n(&p[size_t(y) * w * 4], size_t(w) * 4, &padded[y * pitch]);
    for (int rotation : {0, 90, 180, 270, 45}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " turned " << rotation);
      const int turn = rotation == 45 ? 0 : rotation;
      const int tw = turn % 180 ? h : w, th = turn % 180 ? w : h;
      const size_t bgr = bgr_row_bytes(tw);
      std::vector<uint8_t> dib(size_t(tw) * th * 4, 0), top_down(dib.size(), 0);
      copy_turned_bgra(padded.data(), pitch, w, h, rotation, dib.data(), true);
      copy_turned_bgra(padded.data(), pitch, w, h, rotation, top_down.data(), false);
      const Raster page = flatten_on_white(p.data(), w, h, rotation);
      ASSERT_EQ(page.width, tw);
      ASSERT_EQ(page.height, th);
      const std::vector<uint8_t> bmp = bmp_file(p.data(), w, h, rotation);
      ASSERT_EQ(bmp.size(), 54 + bgr * th);
      int wrong = 0;
      for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
          const uint8_t* want = source_of(p, w, h, turn, tx, ty);
          wrong += !std::equal(want, want + 4, &dib[(size_t(th - 1 - ty) * tw + tx) * 4]);
          wrong += !std::equal(want, want + 4, &top_down[(size_t(ty) * tw + tx) * 4]);
          wrong += !std::equal(want, want + 3, &page.bytes[ty * page.row_bytes + tx * 3]);  // opaque: as it is
          wrong += !std::equal(want, want + 3, &bmp[54 + (th - 1 - ty) * bgr + tx * 3]);
        }
      EXPECT_EQ(wrong, 0);
      for (int ty = 0; ty < th; ++ty)
        for (size_t pad = size_t(tw) * 3; pad < bgr; ++pad) {
          wrong += bmp[54 + ty * bgr + pad] != 0;
          wrong += page.bytes[ty * bgr + pad] != 0;
        }
      EXPECT_EQ(wrong, 0) << "padding";
    }
  }
}

// A writer that streams the BMP in bands of rows gets the file bmp_file gives, whatever the band.
TEST(PrintWallpaperRulesTest, TheBmpStreamedInBandsIsTheWholeFile) {
  const int w = 7, h = 5;
  const std::vector<uint8_t> p = numbered(w, h);
  for (int rotation : {0, 90, 180, 270}) {
    const std::vector<uint8_t> whole = bmp_file(p.data(), w, h, rotation);
    const int rows = rotation % 180 ? w : h;
    const size_t row = bgr_row_bytes(rotation % 180 ? h : w);
    for (int band : {1, 2, 3, rows}) {
      std::vector<uint8_t> streamed(54);
      ASSERT_TRUE(bmp_header(w, h, rotation, streamed.data()));
      EXPECT_EQ(bmp_file_size(w, h, rotation), whole.size());
      std::vector<uint8_t> buffer(row * band, 0xAB);
      for (int first = 0; first < rows; first += band) {
        const int count = std::min(band, rows - first);
        bmp_rows(p.data(), w, h, rotation, first, count, buffer.data());
        streamed.insert(streamed.end(), buffer.begin(), buffer.begin() + row * count);
      }
      EXPECT_EQ(streamed, whole) << "rotation " << rotation << " band " << band;
    }
  }
}

TEST(PrintWallpaperRulesTest, TheBmpIsA24BitBottomUpFile) {
  const std::vector<uint8_t> p = numbered(3, 2);
  const std::vector<uint8_t> bmp = bmp_file(p.data(), 3, 2, 0);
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
  // Turned a quarter, the header names the turned size.
  const std::vector<uint8_t> turned = bmp_file(p.data(), 3, 2, 90);
  ASSERT_EQ(turned.size(), 54u + 8u * 3u);
  EXPECT_EQ(turned[18], 2);
  EXPECT_EQ(turned[22], 3);
  EXPECT_TRUE(bmp_file(nullptr, 3, 2, 0).empty());
  EXPECT_TRUE(bmp_file(p.data(), 0, 2, 0).empty());
  // Past the header's 32-bit sizes: no file.
  EXPECT_EQ(bmp_file_size(40000, 40000, 0), 0u);
  uint8_t header[54];
  EXPECT_FALSE(bmp_header(40000, 40000, 90, header));
}

TEST(PrintWallpaperRulesTest, WhichFilesBecomeTheWallpaperAsTheyAre) {
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.PNG", 0));
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.jpeg", 0));
  EXPECT_TRUE(wallpaper_takes_file_as_is(L"C:\\p\\a.bmp", 0));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a.jpg", 90));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a.heic", 0));
  EXPECT_FALSE(wallpaper_takes_file_as_is(L"C:\\p\\a", 0));
}

// Side files carry their writer's process and request; only such names are taken for them, so a
// sweep of the folder never deletes anything else.
TEST(PrintWallpaperRulesTest, SideFileNamesNameTheirWriter) {
  EXPECT_EQ(wallpaper_side_name(L"C:\\a\\wallpaper.bmp", 1234, 7), L"C:\\a\\wallpaper.bmp.1234.7.new");
  struct Case {
    const wchar_t* name;
    bool side;
    uint32_t process;
  };
  const Case cases[] = {
      {L"wallpaper.bmp.1234.7.new", true, 1234},
      {L"WALLPAPER.BMP.1234.7.NEW", true, 1234},  // the file system ignores case
      {L"wallpaper.bmp.4294967295.1.new", true, 4294967295u},
      {L"wallpaper.bmp.3.new", true, 0},  // the older form, with no process
      {L"wallpaper.bmp", false, 0},
      {L"wallpaper.bmp.new", false, 0},
      {L"wallpaper.bmp..new", false, 0},
      {L"wallpaper.bmp.1234..new", false, 0},
      {L"wallpaper.bmp.1234.7.8.new", false, 0},
      {L"wallpaper.bmp.12a.7.new", false, 0},
      {L"wallpaper.bmp.4294967296.1.new", false, 0},  // past 32 bits
      {L"wallpaper.bmp.99999999999999999999.new", false, 0},
      {L"wallpaper.bmp.1234.7.new.txt", false, 0},
      {L"other.bmp.1234.7.new", false, 0},
      {L"xwallpaper.bmp.1234.7.new", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t process = 99;
    EXPECT_EQ(wallpaper_side_file_process(c.name, &process), c.side) << std::string(c.name, c.name + wcslen(c.name));
    if (c.side) EXPECT_EQ(process, c.process);
  }
  uint32_t process = 0;
  EXPECT_TRUE(wallpaper_side_file_process(wallpaper_side_name(L"wallpaper.bmp", 42, 3), &process));
  EXPECT_EQ(process, 42u);
}

// A picture too large to read whole is read at the least size that covers the desktop, its
// shape kept, never enlarged, and never past the limit.
TEST(PrintWallpaperRulesTest, ATooLargePictureIsReducedToCoverTheDesktop) {
  const uint64_t gib = uint64_t(1) << 30;
  const struct {
    int width, height, coverW, coverH;
    uint64_t limit;
    int outW, outH;
  } cases[] = {
      {40000, 10000, 1920, 1080, gib, 4320, 1080},    // the height decides
      {10000, 40000, 1920, 1080, gib, 1920, 7680},    // the width decides
      {100000, 2000, 1920, 1080, gib, 54000, 1080},   // a panorama keeps its shape
      {40000, 10000, 0, 0, gib, 4, 1},                // no desktop: the least picture
      {3000, 2000, 5120, 2880, gib, 3000, 2000},      // never enlarged
      {40000, 40000, 100000, 100000, gib, 16368, 16368},  // within the limit
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    ASSERT_TRUE(reduced_cover_size(c.width, c.height, c.coverW, c.coverH, c.limit, &w, &h)) << c.width << "x" << c.height;
    EXPECT_EQ(w, c.outW) << c.width << "x" << c.height << " over " << c.coverW << "x" << c.coverH;
    EXPECT_EQ(h, c.outH) << c.width << "x" << c.height << " over " << c.coverW << "x" << c.coverH;
    EXPECT_LE(uint64_t(w) * uint64_t(h) * 4, c.limit);
    if (c.coverW > 0 && c.coverW < c.width) EXPECT_TRUE(w >= c.coverW && h >= c.coverH);
  }
  int w = 0, h = 0;
  EXPECT_FALSE(reduced_cover_size(0, 10, 100, 100, gib, &w, &h));
  EXPECT_FALSE(reduced_cover_size(10, 10, 100, 100, 0, &w, &h));
}

}  // namespace
