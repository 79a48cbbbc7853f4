// The road a file takes, as a table: extension, file size, probed dimensions, cache entry, RAW,
// PSD and animation, and where a failed road leads. Windows-free (also built natively).
#include <gtest/gtest.h>

#include <string>

#include "viewer/pipeline/road_rules.h"

using road::Road;
using road::RoadFacts;

namespace {

constexpr uint64_t kMiB = 1048576;

struct Row {
  const char* name;
  const wchar_t* path;
  uint64_t fileSize;
  int width, height;  // 0 x 0: the probe failed
  bool raw;
  bool largePsd;
  uint64_t cachedBytes;  // 0: not cached
  bool animated;         // the content moves; the road goes by extension all the same
  Road first;
  Road afterFailure;  // where the first road leads when it cannot show the file
};

RoadFacts facts_of(const Row& r) {
  RoadFacts f;
  f.path = r.path;
  f.raw = r.raw;
  f.largePsd = r.largePsd;
  f.probed = r.width > 0 && r.height > 0 && !r.raw;
  f.width = r.width;
  f.height = r.height;
  f.cached = r.cachedBytes > 0;
  f.cachedBytes = r.cachedBytes;
  f.sizeKnown = true;
  f.fileSize = r.fileSize;
  return f;
}

const Row kRows[] = {
    // The file-size line of the synchronous road.
    {"jpeg just under 10 MiB", L"C:\\p\\a.jpg", 10485759, 6000, 4000, false, false, 0, false, Road::Sync, Road::Background},
    {"jpeg of exactly 10 MiB", L"C:\\p\\a.jpg", 10485760, 6000, 4000, false, false, 0, false, Road::Background, Road::Failed},
    {"small png", L"C:\\p\\a.png", 200000, 3000, 2000, false, false, 0, false, Road::Sync, Road::Background},
    {"small avif", L"C:\\p\\a.AVIF", 100000, 800, 600, false, false, 0, false, Road::SyncHeif, Road::Background},
    {"small heic", L"C:\\p\\a.heic", 100000, 0, 0, false, false, 0, false, Road::SyncHeif, Road::Background},
    {"small animated webp", L"C:\\p\\a.webp", 100000, 640, 480, false, false, 0, true, Road::SyncWebp, Road::Background},
    {"large webp", L"C:\\p\\a.webp", 20 * kMiB, 8000, 8000, false, false, 0, false, Road::Background, Road::Failed},
    // GIF by its name, whatever it holds; a failed GIF is not tried elsewhere.
    {"animated gif", L"C:\\p\\a.gif", 300000, 500, 500, false, false, 0, true, Road::Gif, Road::Failed},
    {"still GIF in capitals", L"C:\\p\\A.GIF", 300, 1, 1, false, false, 0, false, Road::Gif, Road::Failed},
    {"gif holding a png", L"C:\\p\\a.png.gif", 300, 10, 10, false, false, 0, false, Road::Gif, Road::Failed},
    // Very large images.
    {"20000 x 10000 by its bytes", L"C:\\p\\a.png", 5 * kMiB, 20000, 10000, false, false, 0, false, Road::Tiled, Road::Failed},
    {"17000 x 17000 by its sides", L"C:\\p\\a.png", 5 * kMiB, 17000, 17000, false, false, 0, false, Road::Tiled, Road::Failed},
    {"17000 x 1000: no bitmap holds it", L"C:\\p\\a.png", 1 * kMiB, 17000, 1000, false, false, 0, false, Road::Tiled, Road::Failed},
    {"1000 x 17000 likewise", L"C:\\p\\a.tif", 30 * kMiB, 1000, 17000, false, false, 0, false, Road::Tiled, Road::Failed},
    {"16384 x 8192: 512 MiB exactly, a bitmap", L"C:\\p\\a.png", 1 * kMiB, 16384, 8192, false, false, 0, false, Road::Sync, Road::Background},
    {"12000 x 12000: bytes only, falls through", L"C:\\p\\a.jpg", 40 * kMiB, 12000, 12000, false, false, 0, false, Road::Tiled, Road::Background},
    // Camera RAW: never tiled, never synchronous.
    {"small raw", L"C:\\p\\a.cr2", 1 * kMiB, 0, 0, true, false, 0, false, Road::Background, Road::Failed},
    {"huge raw", L"C:\\p\\a.dng", 200 * kMiB, 0, 0, true, false, 0, false, Road::Background, Road::Failed},
    // PSD files the tile cache takes, before any size rule.
    {"large psd", L"C:\\p\\a.psd", 300 * kMiB, 17000, 1000, false, true, 0, false, Road::Psd, Road::None},
    {"small psd", L"C:\\p\\a.psd", 1 * kMiB, 800, 600, false, false, 0, false, Road::Sync, Road::Background},
    // The cache, shown at once up to 100 MiB of pixels.
    {"cached 100 MiB exactly", L"C:\\p\\a.jpg", 20 * kMiB, 6000, 4000, false, false, 104857600, false, Road::Cache, Road::Background},
    {"cached above 100 MiB", L"C:\\p\\a.jpg", 20 * kMiB, 6000, 4000, false, false, 104857604, false, Road::Background, Road::Failed},
    {"cached small file", L"C:\\p\\a.png", 1 * kMiB, 800, 600, false, false, 1920000, false, Road::Cache, Road::Sync},
    {"small file cached above 100 MiB", L"C:\\p\\a.heic", 1 * kMiB, 6000, 5000, false, false, 120000000, false, Road::Background, Road::Failed},
    {"cached tiled image", L"C:\\p\\a.png", 1 * kMiB, 20000, 20000, false, false, 4 * kMiB, false, Road::Tiled, Road::Failed},
    // A probe that fails leaves the size rules out.
    {"unprobed jpeg", L"C:\\p\\a.jpg", 1 * kMiB, 0, 0, false, false, 0, false, Road::Sync, Road::Background},
};

TEST(RoadRules, FirstRoadAndTheRoadAfterItsFailure) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const RoadFacts f = facts_of(row);
    const Road first = road::next_road(f);
    EXPECT_STREQ(road::road_name(first), road::road_name(row.first));
    EXPECT_STREQ(road::road_name(road::next_road(f, first)), road::road_name(row.afterFailure));
  }
}

TEST(RoadRules, SyncRoadsFallBackToTheWorkerAndTheWorkerIsLast) {
  RoadFacts f;
  f.path = L"C:\\p\\a.jpg";
  f.sizeKnown = true;
  f.fileSize = 1000;
  EXPECT_EQ(road::next_road(f, Road::Sync), Road::Background);
  EXPECT_EQ(road::next_road(f, Road::Background), Road::Failed);
  // A file whose size cannot be read never decodes on the UI thread.
  f.sizeKnown = false;
  EXPECT_EQ(road::next_road(f), Road::Background);
}

TEST(RoadRules, ExtensionsCountOnlyTheLastDotOfTheName) {
  EXPECT_TRUE(road::is_jpeg(L"C:\\p\\a.JPG"));
  EXPECT_TRUE(road::is_jpeg(L"C:\\p\\a.jfif"));
  EXPECT_TRUE(road::is_jpeg(L"C:\\p\\a.Jpe"));
  EXPECT_FALSE(road::is_jpeg(L"C:\\p\\a.jpg.png"));
  EXPECT_FALSE(road::is_jpeg(L"C:\\p.jpg\\photo"));
  EXPECT_FALSE(road::is_jpeg(L"C:\\p\\a.tif"));
  EXPECT_FALSE(road::is_gif(nullptr));
  EXPECT_TRUE(road::is_heif_like(L"x.HeIf"));
  EXPECT_FALSE(road::is_webp(L"x.webpx"));
}

}  // namespace
