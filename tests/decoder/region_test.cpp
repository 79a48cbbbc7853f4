// Decoder objects: region reads (scaled, clipped, from pyramid levels, touching only the tiles
// they need, into the caller's block), what a full-resolution read needs of each kind of file, and
// the top-down strip pass and its cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>

#include "tests/decoder/decoder_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/tiff_builder.h"
#include "tests/support/tiff_writer.h"

// Names the access kinds in failure messages (found by argument-dependent lookup, hence here).
inline void PrintTo(ImageDecoder::Access a, std::ostream* os) {
  static const char* const kNames[] = {"Pyramid", "InPlace", "ShrinksOnLoad", "Whole"};
  *os << kNames[int(a)];
}

namespace {

using dectest::Near;

class RegionTest : public ::testing::Test {
 protected:
  void SetUp() override { dectest::EnsureVips(); }
  testsupport::TempDir dir_;
};

struct Block {
  uint8_t* p;
  ~Block() { free(p); }
};

TEST_F(RegionTest, ReadsScaledAndClippedRegions) {
  for (const wchar_t* name : {L"r.png", L"r.jpg", L"r.webp", L"r.tif"}) {
    SCOPED_TRACE(dectest::Utf8(name));
    const std::wstring path = dir_.Path() + L"\\" + name;
    dectest::Save(dectest::Quadrants(400, 200), path, std::wstring(name).ends_with(L".jpg") ? "[Q=95]" : "");
    auto d = openImageDecoder(path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width(), 400);
    EXPECT_EQ(d->height(), 200);
    const int tol = std::wstring(name).ends_with(L".jpg") ? 24 : 2;
    // Full size: the top-right quadrant.
    int gw = 0, gh = 0;
    Block a{d->decodeRegion(200, 0, 200, 100, 200, 100, &gw, &gh, 0)};
    ASSERT_NE(a.p, nullptr);
    EXPECT_EQ(gw, 200);
    EXPECT_EQ(gh, 100);
    EXPECT_TRUE(Near(dectest::At(a.p, 200, 100, 50), dectest::kGreen, tol));
    // The whole image at an eighth (a reduced level where the format has one).
    Block b{d->decodeRegion(0, 0, 400, 200, 50, 25, &gw, &gh, 0)};
    ASSERT_NE(b.p, nullptr);
    EXPECT_EQ(gw, 50);
    EXPECT_EQ(gh, 25);
    EXPECT_TRUE(Near(dectest::At(b.p, 50, 10, 5), dectest::kRed, tol));
    EXPECT_TRUE(Near(dectest::At(b.p, 50, 40, 20), dectest::kWhite, tol));
    // Reaching past the right edge delivers the part inside at the same scale.
    Block c{d->decodeRegion(300, 100, 200, 100, 100, 50, &gw, &gh, 0)};
    ASSERT_NE(c.p, nullptr);
    EXPECT_EQ(gw, 50);
    EXPECT_EQ(gh, 50);
    // Outside the image, or invalid: nothing.
    EXPECT_EQ(d->decodeRegion(500, 0, 10, 10, 10, 10, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(d->decodeRegion(0, 0, 0, 10, 10, 10, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(d->decodeRegion(0, 0, 10, 10, 10, 10, nullptr, nullptr, ImageDecoder::kBoxScale << 1), nullptr);
    // Box means: an eighth of flat quadrants keeps their colours, the quadrants' edges included.
    Block box{d->decodeRegion(0, 0, 400, 200, 50, 25, &gw, &gh, ImageDecoder::kBoxScale)};
    ASSERT_NE(box.p, nullptr);
    EXPECT_EQ(gw, 50);
    EXPECT_EQ(gh, 25);
    // (A JPEG's or WebP's eighth comes from its own scaled decode, which blurs the edge a little.)
    const int edge = std::wstring(name).ends_with(L".jpg") || std::wstring(name).ends_with(L".webp") ? 4 : 0;
    EXPECT_TRUE(Near(dectest::At(box.p, 50, 24 - edge, 6), dectest::kRed, tol));
    EXPECT_TRUE(Near(dectest::At(box.p, 50, 25 + edge, 6), dectest::kGreen, tol));
    EXPECT_EQ(d->decodeRegion(0, 0, 400, 200, 100000, 100000, nullptr, nullptr, 0), nullptr);
    d->close();
    EXPECT_EQ(d->width(), 0);
    EXPECT_EQ(d->decodeRegion(0, 0, 10, 10, 10, 10, nullptr, nullptr, 0), nullptr);
  }
}

// A region read large enough to be computed in strips gives up while the caller's cancel flag is
// raised, and reads again once it is lowered or no longer watched; the decoder stays usable.
TEST_F(RegionTest, ARaisedCancelFlagStopsARegionRead) {
  const struct {
    const wchar_t* name;
    bool alpha;
  } cases[] = {{L"c.png", false}, {L"ca.png", true}, {L"c.tif", false}, {L"c.jpg", false}};
  for (const auto& c : cases) {
    const wchar_t* name = c.name;
    SCOPED_TRACE(dectest::Utf8(name));
    const std::wstring path = dir_.Path() + L"\\" + name;
    dectest::Save(dectest::Quadrants(1200, 600, c.alpha), path, "");
    auto d = openImageDecoder(path.c_str());
    ASSERT_NE(d, nullptr);
    int cancel = 1;
    d->setCancel(&cancel);
    EXPECT_EQ(d->decodeRegion(0, 0, 1200, 600, 1200, 600, nullptr, nullptr, 0), nullptr);
    cancel = 0;
    Block a{d->decodeRegion(0, 0, 1200, 600, 1200, 600, nullptr, nullptr, 0)};
    ASSERT_NE(a.p, nullptr);
    EXPECT_TRUE(Near(dectest::At(a.p, 1200, 900, 100), dectest::kGreen, 24));
    cancel = 1;
    d->setCancel(nullptr);
    Block b{d->decodeRegion(0, 0, 1200, 600, 1200, 600, nullptr, nullptr, 0)};
    EXPECT_NE(b.p, nullptr);
  }
}

// A read into the caller's block gives the bytes of the same read into a new one, at the delivered
// size, and nothing when they would not fit.
TEST_F(RegionTest, ReadsIntoTheCallersBlockAsIntoANewOne) {
  for (const wchar_t* name : {L"i.png", L"i.jpg", L"i.tif"}) {
    SCOPED_TRACE(dectest::Utf8(name));
    const std::wstring path = dir_.Path() + L"\\" + name;
    dectest::Save(dectest::Quadrants(400, 200), path, "");
    auto d = openImageDecoder(path.c_str());
    ASSERT_NE(d, nullptr);
    struct Read {
      int x, y, w, h, outW, outH;
    };
    for (const Read& r : {Read{150, 50, 100, 100, 100, 100}, Read{0, 0, 400, 200, 60, 30},
                          Read{300, 100, 200, 100, 100, 50}}) {
      SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.outW << "x" << r.outH);
      int gw = 0, gh = 0;
      Block want{d->decodeRegion(r.x, r.y, r.w, r.h, r.outW, r.outH, &gw, &gh, 0)};
      ASSERT_NE(want.p, nullptr);
      std::vector<uint8_t> into(size_t(r.outW) * r.outH * 4, 0xEE);
      int iw = 0, ih = 0;
      ASSERT_TRUE(d->decodeRegionInto(r.x, r.y, r.w, r.h, r.outW, r.outH, into.data(), into.size(), &iw, &ih));
      EXPECT_EQ(iw, gw);
      EXPECT_EQ(ih, gh);
      EXPECT_EQ(std::memcmp(into.data(), want.p, size_t(gw) * gh * 4), 0);
      EXPECT_FALSE(d->decodeRegionInto(r.x, r.y, r.w, r.h, r.outW, r.outH, into.data(), size_t(gw) * gh * 4 - 4,
                                       &iw, &ih));
    }
    EXPECT_FALSE(d->decodeRegionInto(500, 0, 10, 10, 10, 10, std::vector<uint8_t>(400).data(), 400, nullptr, nullptr));
  }
}

// A zlib stream of stored (uncompressed) blocks: valid deflate data without a compressor.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n)), z.push_back(uint8_t(n >> 8)), z.push_back(uint8_t(~n)), z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), data.begin() + long(at), data.begin() + long(at + n));
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) a = (a + v) % 65521, b = (b + a) % 65521;
  const uint32_t adler = (b << 16) | a;
  for (int i = 3; i >= 0; --i) z.push_back(uint8_t(adler >> (8 * i)));
  return z;
}

// A tiled, deflate-compressed TIFF of 40000 x 40000 pixels in 128-pixel tiles with a
// 20000 x 20000 second page (unless `reducedPage` is false), written by hand: every tile of a
// level points at the same stored block (red on the full level, blue on the second), so the file
// stays small while decoding it whole would take 6.4 GB. Region reads must come back at once,
// from the right level.
std::vector<uint8_t> HugeTiledTiff(bool reducedPage = true) {
  using testsupport::IfdBuilder;
  const uint32_t tile = 128;
  std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto addLevel = [&](uint32_t size, uint8_t r, uint8_t g, uint8_t b, bool reduced) {
    std::vector<uint8_t> px(size_t(tile) * tile * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
    const auto block = ZlibStored(px);
    const uint32_t at = uint32_t(out.size());
    out.insert(out.end(), block.begin(), block.end());
    const uint32_t across = (size + tile - 1) / tile;
    const std::vector<uint32_t> offsets(size_t(across) * across, at), counts(offsets.size(), uint32_t(block.size()));
    IfdBuilder ifd;
    if (reduced) ifd.Longs(254, {1});
    ifd.Longs(256, {size}).Longs(257, {size}).Shorts(258, {8, 8, 8}).Shorts(259, {8}).Shorts(262, {2})
        .Shorts(277, {3}).Shorts(284, {1}).Longs(322, {tile}).Longs(323, {tile}).Longs(324, offsets)
        .Longs(325, counts);
    return ifd;
  };
  IfdBuilder full = addLevel(40000, 255, 0, 0, false);
  if (!reducedPage) {
    const uint32_t at = uint32_t(out.size());
    const auto a = full.Serialize(at, 0);
    out.insert(out.end(), a.begin(), a.end());
    testsupport::PutU32At(out, 4, at);
    return out;
  }
  IfdBuilder half = addLevel(20000, 0, 0, 255, true);
  const uint32_t fullAt = uint32_t(out.size());
  const uint32_t halfAt = fullAt + uint32_t(full.Size());
  const auto a = full.Serialize(fullAt, halfAt), b = half.Serialize(halfAt, 0);
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  testsupport::PutU32At(out, 4, fullAt);
  return out;
}

TEST_F(RegionTest, HugeTiledPyramidOpensForRegionReadsFromTheRightLevel) {
  const std::wstring path = dir_.Write(L"pyramid.tif", HugeTiledTiff());
  int w = 0, h = 0;
  ASSERT_EQ(tv_probe(path.c_str(), &w, &h), 1);
  EXPECT_EQ(w, 40000);
  dectest::Result r;
  EXPECT_EQ(tv_decode_file(path.c_str(), &r, nullptr), 0);
  EXPECT_STREQ(r->decoderName, "too-large");
  auto d = openImageDecoder(path.c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->width(), 40000);
  ASSERT_EQ(d->height(), 40000);
  int gw = 0, gh = 0;
  Block tile{d->decodeRegion(30000, 30000, 512, 512, 512, 512, &gw, &gh, 0)};
  ASSERT_NE(tile.p, nullptr);
  EXPECT_TRUE(Near(dectest::At(tile.p, 512, 300, 300), dectest::kRed, 0));
  // Half size comes from the second page (blue).
  Block half{d->decodeRegion(20000, 0, 1024, 1024, 512, 512, &gw, &gh, 0)};
  ASSERT_NE(half.p, nullptr);
  EXPECT_EQ(gw, 512);
  EXPECT_TRUE(Near(dectest::At(half.p, 512, 250, 250), dectest::kBlue, 0));
  // A quarter still takes the second page and scales it.
  Block quarter{d->decodeRegion(0, 0, 2048, 2048, 512, 512, &gw, &gh, 0)};
  ASSERT_NE(quarter.p, nullptr);
  EXPECT_TRUE(Near(dectest::At(quarter.p, 512, 100, 100), dectest::kBlue, 0));
}

// What a full-resolution read of each kind of file needs, which decides whether the viewer decodes
// a huge picture whole before its tiles: nothing more than its own tiles for a tiled TIFF, with or
// without reduced pages; the whole image for a TIFF in strips, even one with reduced pages (as
// scanners write them), or a PNG; a JPEG shrinks on load. The full-size page's layout decides,
// whatever the reduced pages' is. The tiled TIFF without reduced pages reads a tile at once, never
// decoding its 6.4 GB whole.
TEST_F(RegionTest, AccessTellsWhatAFullResolutionReadNeeds) {
  testsupport::TiffLayout strips, tiles;
  tiles.tileSide = 64;
  testsupport::TiffLayout stripPages = strips, stripsOverTiledPages = strips, tilesOverStripPages = tiles;
  for (testsupport::TiffLayout* l : {&stripPages, &stripsOverTiledPages, &tilesOverStripPages}) {
    l->pages = 3;
    l->reducedPages = true;
  }
  stripsOverTiledPages.reducedTileSide = 16;
  tilesOverStripPages.reducedTileSide = 0;
  const std::wstring stripPagesPath = dir_.Write(L"strip_pages.tif", testsupport::WriteTiff(stripPages));
  const std::wstring png = dir_.Path() + L"\\q.png", jpeg = dir_.Path() + L"\\q.jpg";
  dectest::Save(dectest::Quadrants(64, 48), png);
  dectest::Save(dectest::Quadrants(64, 48), jpeg);
  const struct Case {
    std::wstring path;
    ImageDecoder::Access access;
  } cases[] = {
      {dir_.Write(L"pyramid.tif", HugeTiledTiff(true)), ImageDecoder::Access::Pyramid},
      {dir_.Write(L"tiled.tif", HugeTiledTiff(false)), ImageDecoder::Access::InPlace},
      {dir_.Write(L"small_tiles.tif", testsupport::WriteTiff(tiles)), ImageDecoder::Access::InPlace},
      {dir_.Write(L"strips.tif", testsupport::WriteTiff(strips)), ImageDecoder::Access::Whole},
      {stripPagesPath, ImageDecoder::Access::Whole},
      {dir_.Write(L"strips_over_tiles.tif", testsupport::WriteTiff(stripsOverTiledPages)),
       ImageDecoder::Access::Whole},
      {dir_.Write(L"tiles_over_strips.tif", testsupport::WriteTiff(tilesOverStripPages)),
       ImageDecoder::Access::Pyramid},
      {png, ImageDecoder::Access::Whole},
      {jpeg, ImageDecoder::Access::ShrinksOnLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(dectest::Utf8(c.path));
    auto d = openImageDecoder(c.path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->access(), c.access);
  }
  auto tiled = openImageDecoder(cases[1].path.c_str());
  ASSERT_NE(tiled, nullptr);
  int gw = 0, gh = 0;
  Block tile{tiled->decodeRegion(39000, 39000, 512, 512, 512, 512, &gw, &gh, 0)};
  ASSERT_NE(tile.p, nullptr);
  EXPECT_TRUE(Near(dectest::At(tile.p, 512, 300, 300), dectest::kRed, 0));
  // The reduced pages of the TIFF in strips still give a reduced read: a quarter is its third page
  // (80 x 50), whose pattern is shifted from the full page's.
  auto stripped = openImageDecoder(stripPagesPath.c_str());
  ASSERT_NE(stripped, nullptr);
  Block quarter{stripped->decodeRegion(0, 0, 320, 200, 80, 50, &gw, &gh, 0)};
  ASSERT_NE(quarter.p, nullptr);
  EXPECT_TRUE(Near(dectest::At(quarter.p, 80, 10, 10), {185, 51, 151, 255}, 0));
}

// A cancel raised while a pass into the caller's block is writing stops it there: the pass fails
// and its last rows are never written.
TEST_F(RegionTest, ACancelRaisedWhileAPassWritesStopsItBeforeItsEnd) {
  const int w = 1000, h = 30000;
  const std::wstring path = dir_.Path() + L"\\long.png";
  dectest::Save(dectest::Quadrants(w, h), path);
  VipsDecoder d;
  ASSERT_TRUE(d.openSequential(path.c_str()));
  int cancel = 0;
  d.setCancel(&cancel);
  std::vector<uint8_t> block(size_t(w) * h * 4, 0);
  uint8_t* firstAlpha = block.data() + 3;
  std::atomic<bool> passEnded{false}, sawWriting{false};
  std::thread watcher([&] {
    // Raises the flag as soon as the first row is in: the pass is writing then.
    while (!passEnded.load() && __atomic_load_n(firstAlpha, __ATOMIC_RELAXED) == 0) {
    }
    if (passEnded.load()) return;
    sawWriting.store(true);
    __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST);
  });
  const bool whole = d.decodeFullInto(block.data(), block.size());
  passEnded.store(true);
  watcher.join();
  ASSERT_TRUE(sawWriting.load());
  EXPECT_FALSE(whole);
  const uint8_t* last = block.data() + size_t(h - 1) * w * 4;
  EXPECT_TRUE(std::all_of(last, last + size_t(w) * 4, [](uint8_t v) { return v == 0; })) << "the pass ran to its end";
}

TEST_F(RegionTest, StripsComeTopDownOnTheCallingThread) {
  const std::wstring path = dir_.Path() + L"\\tall.png";
  dectest::Save(dectest::Quadrants(100, 1100), path);
  VipsDecoder d;
  ASSERT_TRUE(d.openSequential(path.c_str()));
  EXPECT_EQ(d.width(), 100);
  EXPECT_EQ(d.height(), 1100);
  struct Seen {
    DWORD thread;
    std::vector<std::pair<int, int>> strips;
    std::vector<uint8_t> image;
    bool otherThread = false;
  } seen{GetCurrentThreadId(), {}, std::vector<uint8_t>(100 * 1100 * 4)};
  ASSERT_TRUE(d.decodeFullByStrip(
      512,
      [](int y, const uint8_t* px, int w, int h, void* user) {
        auto* s = static_cast<Seen*>(user);
        if (GetCurrentThreadId() != s->thread) s->otherThread = true;
        s->strips.push_back({y, h});
        std::memcpy(s->image.data() + size_t(y) * w * 4, px, size_t(w) * h * 4);
      },
      &seen));
  EXPECT_FALSE(seen.otherThread);
  const std::vector<std::pair<int, int>> want{{0, 512}, {512, 512}, {1024, 76}};
  EXPECT_EQ(seen.strips, want);
  EXPECT_TRUE(Near(dectest::At(seen.image.data(), 100, 10, 10), dectest::kRed, 0));
  EXPECT_TRUE(Near(dectest::At(seen.image.data(), 100, 90, 1090), dectest::kWhite, 0));
  // The pass into the caller's block gives the same image; a block too small, or a raised cancel
  // flag, gives nothing.
  {
    VipsDecoder into;
    ASSERT_TRUE(into.openSequential(path.c_str()));
    std::vector<uint8_t> whole(seen.image.size(), 0xEE);
    EXPECT_FALSE(into.decodeFullInto(whole.data(), whole.size() - 4));
    int raised = 1;
    into.setCancel(&raised);
    EXPECT_FALSE(into.decodeFullInto(whole.data(), whole.size()));
    into.setCancel(nullptr);
    ASSERT_TRUE(into.decodeFullInto(whole.data(), whole.size()));
    EXPECT_TRUE(whole == seen.image);
  }
  // A raised cancel flag stops a pass after the strip it came with.
  VipsDecoder cancelled;
  ASSERT_TRUE(cancelled.openSequential(path.c_str()));
  int cancel = 0;
  cancelled.setCancel(&cancel);
  struct Stop {
    int* cancel;
    int strips = 0;
  } stop{&cancel};
  EXPECT_FALSE(cancelled.decodeFullByStrip(
      512,
      [](int, const uint8_t*, int, int, void* user) {
        auto* s = static_cast<Stop*>(user);
        ++s->strips;
        *s->cancel = 1;
      },
      &stop));
  EXPECT_EQ(stop.strips, 1);
  // A sequential decoder does not serve a second pass or region reads.
  VipsDecoder closed;
  EXPECT_FALSE(closed.decodeFullByStrip(512, [](int, const uint8_t*, int, int, void*) {}, nullptr));
}

}  // namespace
