// Where a window lies and how large, without a window: screens, DPIs, taskbars on each side,
// windows off every edge and larger than the screen, placements saved at one DPI and restored at
// another, and two or three monitors (side by side, of different heights, left of the main one at
// negative x, apart) with windows on one, across several, partly off all and larger than all.
// Built into the Wine tests (where the rounding is also held to the system's MulDiv) and natively
// under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "toolkit/window/window_placement.h"

namespace {

using ui::ScreenRect;

::testing::AssertionResult SameRect(const ScreenRect& got, const ScreenRect& want) {
  if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << "), want (" << want.left << ", " << want.top << ", "
                                       << want.right << ", " << want.bottom << ")";
}

TEST(NewWindowPlacement, ACentredWindowIsCutToTheWorkAreaAndKeptInsideIt) {
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    ScreenRect work;
    int dpi, widthDips, heightDips;
    ScreenRect want;
  };
  const Case cases[] = {
      // Windows that fit start where they always did.
      {"fits at 96 DPI", 1920, 1080, {0, 0, 1920, 1080}, 96, 1024, 768, {448, 156, 1472, 924}},
      {"fits above a bottom taskbar", 1920, 1080, {0, 0, 1920, 1040}, 96, 1024, 768, {448, 156, 1472, 924}},
      {"fits at 150 %", 2560, 1440, {0, 0, 2560, 1400}, 144, 1024, 768, {512, 144, 2048, 1296}},
      {"an odd difference truncates", 1281, 801, {0, 0, 1281, 801}, 96, 300, 200, {490, 300, 790, 500}},
      // Larger than the work area: each side cut on its own, the caption on the screen.
      {"1280 x 800 at 150 %", 1280, 800, {0, 0, 1280, 800}, 144, 1024, 768, {0, 0, 1280, 800}},
      {"1366 x 768 at 125 %: only the height is cut", 1366, 768, {0, 0, 1366, 768}, 120, 1024, 768,
       {43, 0, 1323, 768}},
      {"1920 x 1080 at 150 %: only the height", 1920, 1080, {0, 0, 1920, 1080}, 144, 1024, 768,
       {192, 0, 1728, 1080}},
      {"1280 x 720 at 200 %", 1280, 720, {0, 0, 1280, 720}, 192, 1024, 768, {0, 0, 1280, 720}},
      {"larger at 96 DPI", 1280, 800, {0, 0, 1280, 800}, 96, 2000, 1500, {0, 0, 1280, 800}},
      {"rounding up to one past the screen", 1280, 800, {0, 0, 1280, 800}, 144, 854, 534, {0, 0, 1280, 800}},
      // Taskbars: the work area, not the screen, bounds the window.
      {"bottom taskbar", 1280, 800, {0, 0, 1280, 752}, 144, 1024, 768, {0, 0, 1280, 752}},
      {"top taskbar", 1280, 800, {0, 48, 1280, 800}, 144, 1024, 768, {0, 48, 1280, 800}},
      {"left taskbar", 1920, 1080, {60, 0, 1920, 1080}, 96, 1900, 600, {60, 240, 1920, 840}},
      {"right taskbar", 1920, 1080, {0, 0, 1860, 1080}, 96, 1900, 600, {0, 240, 1860, 840}},
      {"fits, but centred it reaches under a bottom taskbar", 1280, 800, {0, 0, 1280, 752}, 96, 600, 740,
       {340, 12, 940, 752}},
      // A system that cannot tell its work area gets the old placement.
      {"no work area", 1280, 800, {}, 144, 1024, 768, {-128, -176, 1408, 976}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(ui::CentredWindowRect(c.widthDips, c.heightDips, c.dpi, c.screenWidth, c.screenHeight, {c.work}),
                         c.want));
  }
}

TEST(NewWindowPlacement, APlacedWindowIsMovedInBeforeItIsCut) {
  struct Case {
    const char* name;
    ScreenRect work;
    int dpi, xDips, yDips, widthDips, heightDips;
    ScreenRect want;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1280, 800}, 96, 40, 40, 400, 300, {40, 40, 440, 340}},
      {"scaled at 150 %", {0, 0, 1920, 1080}, 144, 100, 100, 400, 300, {150, 150, 750, 600}},
      {"a negative corner rounds away from zero", {-1280, 0, 0, 1024}, 120, -902, 10, 300, 200,
       {-1128, 13, -753, 263}},
      {"reaching past the right of a left-hand monitor", {-1280, 0, 0, 1024}, 120, -50, 10, 300, 200,
       {-375, 13, 0, 263}},
      {"larger than its monitor", {0, 0, 1280, 800}, 96, 40, 40, 2000, 1500, {0, 0, 1280, 800}},
      {"on a second monitor", {1280, 0, 2560, 720}, 144, 900, 0, 1024, 768, {1280, 0, 2560, 720}},
      {"no work area", {}, 144, 0, 0, 1024, 768, {0, 0, 1536, 1152}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(ui::PlacedWindowRect(c.xDips, c.yDips, c.widthDips, c.heightDips, c.dpi, {c.work}), c.want));
  }
}

TEST(KeptInWorkArea, MovesAWindowInFirstAndCutsOnlyASideThatIsLonger) {
  // 1366 x 768 with a 40-pixel taskbar at the bottom.
  const ScreenRect work{0, 0, 1366, 728};
  struct Case {
    const char* name;
    ScreenRect window, want;
  };
  const Case cases[] = {
      {"within: untouched", {100, 50, 900, 650}, {100, 50, 900, 650}},
      {"filling it exactly: untouched", {0, 0, 1366, 728}, {0, 0, 1366, 728}},
      {"off the left", {-300, 100, 500, 500}, {0, 100, 800, 500}},
      {"off the top", {100, -40, 500, 360}, {100, 0, 500, 400}},
      {"off the right", {1000, 100, 1800, 500}, {566, 100, 1366, 500}},
      {"under the taskbar", {100, 500, 500, 800}, {100, 428, 500, 728}},
      {"off two edges at once", {1200, 600, 1600, 900}, {966, 428, 1366, 728}},
      {"far off the screen", {-5000, 9000, -4600, 9300}, {0, 428, 400, 728}},
      {"wider: cut and at the left", {-50, 100, 1450, 400}, {0, 100, 1366, 400}},
      {"taller: cut and at the top, the width moved in only", {1200, 30, 1400, 900}, {1166, 0, 1366, 728}},
      {"larger both ways", {128, 16, 1664, 1168}, {0, 0, 1366, 728}},
      {"empty", {1500, 900, 1500, 900}, {1366, 728, 1366, 728}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(ui::KeptInWorkArea(c.window, work), c.want));
    // The rule over all monitors does exactly the same with one.
    EXPECT_TRUE(SameRect(ui::KeptInWorkAreas(c.window, {work}), c.want));
  }
  // A taskbar at the top or the left moves the work area's origin; a second monitor lies anywhere.
  EXPECT_TRUE(SameRect(ui::KeptInWorkArea({10, 10, 410, 310}, {0, 48, 1280, 800}), {10, 48, 410, 348}));
  EXPECT_TRUE(SameRect(ui::KeptInWorkArea({10, 10, 410, 310}, {60, 0, 1920, 1080}), {60, 10, 460, 310}));
  EXPECT_TRUE(SameRect(ui::KeptInWorkArea({3000, -10, 3400, 290}, {1920, -200, 3200, 600}), {2800, -10, 3200, 290}));
  // A system that cannot tell its work area leaves the window as it is.
  EXPECT_TRUE(SameRect(ui::KeptInWorkArea({-300, -300, 3000, 3000}, {}), {-300, -300, 3000, 3000}));
}

// The road of the viewer's saved placement: the size is kept in DIPs and the corner in pixels, so
// a window is made at the saved size scaled by the DPI of this start, moved to the saved corner,
// and kept in the work area when it is shown.
ScreenRect Restored(int xPixels, int yPixels, int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                    const std::vector<ScreenRect>& workAreas) {
  const ScreenRect made = ui::CentredWindowRect(widthDips, heightDips, dpi, screenWidth, screenHeight, workAreas);
  return ui::KeptInWorkAreas({xPixels, yPixels, xPixels + made.Width(), yPixels + made.Height()}, workAreas);
}

TEST(KeptInWorkArea, APlacementSavedAtOneDpiComesBackOnTheScreenAtAnother) {
  struct Screen {
    const char* name;
    int width, height;
    ScreenRect work;
  };
  const Screen screens[] = {
      {"1280 x 800", 1280, 800, {0, 0, 1280, 800}},
      {"1280 x 800, taskbar at the bottom", 1280, 800, {0, 0, 1280, 752}},
      {"1366 x 768, taskbar at the bottom", 1366, 768, {0, 0, 1366, 728}},
      {"1366 x 768, taskbar at the left", 1366, 768, {62, 0, 1366, 768}},
      {"1920 x 1080", 1920, 1080, {0, 0, 1920, 1080}},
      {"1920 x 1080, taskbar at the top", 1920, 1080, {0, 40, 1920, 1080}},
  };
  struct Saved {
    const char* name;
    int x, y, w, h;
  };
  const Saved placements[] = {
      {"the default size near the top left", 128, 16, 1024, 768},
      {"small, in the middle", 300, 200, 640, 480},
      {"off the left", -400, 100, 800, 600},
      {"off the top", 100, -300, 800, 600},
      {"off the right", 1800, 100, 800, 600},
      {"off the bottom", 100, 1000, 800, 600},
      {"beyond the bottom right", 5000, 5000, 800, 600},
      {"larger than any screen", 0, 0, 4000, 3000},
      {"one pixel", 10, 10, 1, 1},
  };
  for (const Screen& screen : screens) {
    const ScreenRect& work = screen.work;
    for (const int dpi : {96, 120, 144, 192}) {
      for (const Saved& saved : placements) {
        SCOPED_TRACE(std::string(screen.name) + ", " + std::to_string(dpi) + " DPI, " + saved.name);
        const ScreenRect got = Restored(saved.x, saved.y, saved.w, saved.h, dpi, screen.width, screen.height, {work});
        // Whole on the screen, and within the work area.
        EXPECT_GE(got.left, work.left);
        EXPECT_GE(got.top, work.top);
        EXPECT_LE(got.right, work.right);
        EXPECT_LE(got.bottom, work.bottom);
        // Cut only where the scaled size is longer than the work area.
        const int width = ui::ScaleRounded(saved.w, dpi, 96), height = ui::ScaleRounded(saved.h, dpi, 96);
        EXPECT_EQ(got.Width(), std::min(width, work.Width()));
        EXPECT_EQ(got.Height(), std::min(height, work.Height()));
        // A placement that fits comes back exactly where it was saved.
        if (saved.x >= work.left && saved.y >= work.top && saved.x + width <= work.right &&
            saved.y + height <= work.bottom) {
          EXPECT_TRUE(SameRect(got, {saved.x, saved.y, saved.x + width, saved.y + height}));
        }
      }
    }
  }
}

TEST(KeptInWorkArea, TheDefaultPlacementAtEachDpi) {
  // The viewer's own first placement, x 128, y 16, 1024 x 768, restored at each DPI.
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    ScreenRect work;
    int dpi;
    ScreenRect want;
  };
  const Case cases[] = {
      {"1280 x 800 at 96 DPI: as saved", 1280, 800, {0, 0, 1280, 800}, 96, {128, 16, 1152, 784}},
      {"1280 x 800 at 120 DPI: moved in, the height cut", 1280, 800, {0, 0, 1280, 800}, 120, {0, 0, 1280, 800}},
      {"1280 x 800 at 144 DPI: the whole work area", 1280, 800, {0, 0, 1280, 800}, 144, {0, 0, 1280, 800}},
      {"1366 x 768 above a taskbar at 96 DPI: the height cut", 1366, 768, {0, 0, 1366, 728}, 96, {128, 0, 1152, 728}},
      {"1920 x 1080 at 120 DPI: as saved", 1920, 1080, {0, 0, 1920, 1080}, 120, {128, 16, 1408, 976}},
      {"1920 x 1080 at 144 DPI: the height cut", 1920, 1080, {0, 0, 1920, 1080}, 144,
       {128, 0, 1664, 1080}},
      {"1920 x 1080 at 192 DPI: both cut", 1920, 1080, {0, 0, 1920, 1080}, 192,
       {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(Restored(128, 16, 1024, 768, c.dpi, c.screenWidth, c.screenHeight, {c.work}), c.want));
  }
  // Saved at 144 DPI on 1280 x 800 (the whole screen: 853 x 533 at 96-DPI units) and restored at
  // 96 DPI: a smaller window at the same corner.
  EXPECT_TRUE(SameRect(Restored(0, 0, 853, 533, 96, 1280, 800, {{0, 0, 1280, 800}}), {0, 0, 853, 533}));
}

// Monitor layouts as their work areas, the primary's first.
// Side by side at 1920 x 1080, a 40-pixel taskbar at the bottom of the left, main one.
const std::vector<ScreenRect> kSideBySide{{0, 0, 1920, 1040}, {1920, 0, 3840, 1080}};
// A 1280 x 1024 monitor right of a 1920 x 1080 one, their tops level.
const std::vector<ScreenRect> kDifferentHeights{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
// A 1280 x 1024 monitor left of the main one, so at negative x.
const std::vector<ScreenRect> kLeftOfMain{{0, 0, 1920, 1040}, {-1280, 0, 0, 1024}};
const std::vector<ScreenRect> kThree{{0, 0, 1920, 1040}, {1920, 0, 3840, 1080}, {-1280, 0, 0, 1024}};
// Two monitors with 80 pixels between them that no monitor shows.
const std::vector<ScreenRect> kApart{{0, 0, 1920, 1080}, {2000, 0, 3920, 1080}};

struct MonitorsCase {
  const char* name;
  const std::vector<ScreenRect>& workAreas;
  ScreenRect window, want;
};

void ExpectKept(const MonitorsCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas(c.window, c.workAreas), c.want));
  // Whatever order the system lists its monitors in.
  const std::vector<ScreenRect> reversed(c.workAreas.rbegin(), c.workAreas.rend());
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas(c.window, reversed), c.want)) << "monitors listed the other way";
}

TEST(KeptInWorkAreas, AWindowOnTheMonitorsTogetherStaysAndWhatLiesOffThemIsMovedInTheLeast) {
  const MonitorsCase cases[] = {
      {"side by side: wholly on the left one", kSideBySide, {100, 100, 900, 700}, {100, 100, 900, 700}},
      {"side by side: wholly on the right one", kSideBySide, {2000, 100, 2800, 700}, {2000, 100, 2800, 700}},
      {"side by side: across both", kSideBySide, {1500, 100, 2500, 900}, {1500, 100, 2500, 900}},
      {"side by side: a panorama filling both", kSideBySide, {0, 0, 3840, 1040}, {0, 0, 3840, 1040}},
      {"side by side: on the right one, level with the other's taskbar", kSideBySide, {2000, 1000, 2800, 1080},
       {2000, 1000, 2800, 1080}},
      {"side by side: across both, the caption above them", kSideBySide, {1500, -30, 2500, 700},
       {1500, 0, 2500, 730}},
      {"side by side: across both, reaching under the taskbar", kSideBySide, {1500, 300, 2500, 1060},
       {1500, 280, 2500, 1040}},
      {"side by side: across both, partly off their bottom", kSideBySide, {1000, 900, 3000, 1300},
       {1000, 640, 3000, 1040}},
      {"side by side: off the right of the right one", kSideBySide, {3500, 100, 4300, 700}, {3040, 100, 3840, 700}},
      {"different heights: across both, within the shorter", kDifferentHeights, {1500, 100, 2500, 1000},
       {1500, 100, 2500, 1000}},
      {"different heights: hanging below the shorter one goes up that far", kDifferentHeights,
       {1500, 100, 2500, 1060}, {1500, 64, 2500, 1024}},
      {"different heights: below the shorter's bottom, on the taller only", kDifferentHeights,
       {1000, 900, 1900, 1070}, {1000, 900, 1900, 1070}},
      {"different heights: taller than the shorter one, moved wholly onto the taller, not cut", kDifferentHeights,
       {1500, 0, 2500, 1070}, {920, 0, 1920, 1070}},
      {"different heights: off the right of the shorter and below it", kDifferentHeights, {3000, 900, 3600, 1100},
       {2600, 824, 3200, 1024}},
      {"left of main: wholly on the left one", kLeftOfMain, {-1200, 100, -400, 700}, {-1200, 100, -400, 700}},
      {"left of main: across both", kLeftOfMain, {-600, 100, 600, 900}, {-600, 100, 600, 900}},
      {"left of main: across both, the caption above them", kLeftOfMain, {-600, -40, 600, 760},
       {-600, 0, 600, 800}},
      {"left of main: across both, hanging below the left one", kLeftOfMain, {-600, 500, 600, 1035},
       {-600, 489, 600, 1024}},
      {"left of main: off the left of the left one", kLeftOfMain, {-1500, 100, -700, 700},
       {-1280, 100, -480, 700}},
      {"left of main: far off both, the left one's corner is nearest", kLeftOfMain, {-5000, 3000, -4600, 3300},
       {-1280, 724, -880, 1024}},
      {"three: over all three", kThree, {-1000, 100, 3000, 900}, {-1000, 100, 3000, 900}},
      {"three: over all three, hanging below the shortest", kThree, {-1000, 100, 3000, 1030},
       {-1000, 94, 3000, 1024}},
      {"apart: across the gap, moved onto the nearer side", kApart, {1500, 100, 2500, 700},
       {2000, 100, 3000, 700}},
      {"a window of no area goes to the nearest monitor", kSideBySide, {5000, 500, 5000, 500},
       {3840, 500, 3840, 500}},
  };
  for (const MonitorsCase& c : cases) ExpectKept(c);
}

TEST(KeptInWorkAreas, AWindowNoPlaceHoldsWholeIsCutOnTheMonitorItOverlapsMost) {
  const MonitorsCase cases[] = {
      {"side by side: wider than both together, more of it on the right one", kSideBySide,
       {-100, 100, 4000, 1070}, {1920, 100, 3840, 1070}},
      {"side by side: larger than both both ways", kSideBySide, {-500, -500, 4500, 1600}, {1920, 0, 3840, 1080}},
      {"different heights: wider than the taller and taller than the shorter", kDifferentHeights,
       {500, 0, 2500, 1070}, {0, 0, 1920, 1070}},
      {"left of main: larger than both, mostly on the main one", kLeftOfMain, {-1400, -100, 2000, 1200},
       {0, 0, 1920, 1040}},
      {"left of main: too tall for either, mostly on the left one", kLeftOfMain, {-1400, -100, 400, 1200},
       {-1280, 0, 0, 1024}},
      {"too tall for either and off both: the nearest", kSideBySide, {5000, -3000, 5400, 3000},
       {3440, 0, 3840, 1080}},
  };
  for (const MonitorsCase& c : cases) ExpectKept(c);
  // Equal overlaps: the first listed, the primary.
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas({-1500, 100, 4000, 600}, kThree), {0, 100, 1920, 600}));
}

TEST(KeptInWorkAreas, MonitorsTheSystemCannotTellAreSkipped) {
  const std::vector<ScreenRect> withUnknown{{}, kDifferentHeights[0], {50, 50, 50, 900}, kDifferentHeights[1]};
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas({1500, 100, 2500, 1060}, withUnknown), {1500, 64, 2500, 1024}));
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas({-300, -300, 3000, 3000}, {}), {-300, -300, 3000, 3000}));
  EXPECT_TRUE(SameRect(ui::KeptInWorkAreas({-300, -300, 3000, 3000}, {{}, {}}), {-300, -300, 3000, 3000}));
}

// Small layouts in which every place of every window can be tried: where some place holds a window
// whole, the rule moves it no farther than the nearest such place; where none does, the window is
// put within one work area, each side kept or cut to that area's.
TEST(KeptInWorkAreas, NoPlaceOnTheMonitorsIsNearerThanTheOneChosen) {
  const std::vector<std::vector<ScreenRect>> layouts{
      {{0, 0, 12, 7}, {12, 0, 20, 5}},                  // different heights
      {{0, 1, 10, 8}, {-6, 0, 0, 6}, {10, 0, 16, 8}},   // three, one at negative x
      {{0, 0, 8, 6}, {10, 0, 18, 6}},                   // apart
      {{0, 0, 8, 6}, {0, 6, 5, 10}},                    // one below a wider one
      {{0, 0, 6, 6}, {6, 3, 12, 9}, {12, 0, 18, 6}},    // staggered
  };
  for (size_t l = 0; l < layouts.size(); ++l) {
    const std::vector<ScreenRect>& areas = layouts[l];
    SCOPED_TRACE("layout " + std::to_string(l));
    ScreenRect box = areas.front();
    for (const ScreenRect& a : areas) {
      box.left = std::min(box.left, a.left);
      box.top = std::min(box.top, a.top);
      box.right = std::max(box.right, a.right);
      box.bottom = std::max(box.bottom, a.bottom);
    }
    // Pixels on a monitor counted from the box's top-left corner, so that a rectangle is covered
    // when the count over it is its area.
    const int stride = box.Width() + 1;
    std::vector<int> count(size_t(stride) * (box.Height() + 1), 0);
    for (int y = 0; y < box.Height(); ++y) {
      for (int x = 0; x < box.Width(); ++x) {
        const bool on = std::any_of(areas.begin(), areas.end(), [&](const ScreenRect& a) {
          return a.left <= box.left + x && box.left + x < a.right && a.top <= box.top + y && box.top + y < a.bottom;
        });
        count[(y + 1) * stride + x + 1] =
            int(on) + count[y * stride + x + 1] + count[(y + 1) * stride + x] - count[y * stride + x];
      }
    }
    const auto covered = [&](const ScreenRect& r) {
      if (r.left < box.left || r.top < box.top || r.right > box.right || r.bottom > box.bottom) return false;
      const int l = r.left - box.left, t = r.top - box.top, rr = r.right - box.left, b = r.bottom - box.top;
      return count[b * stride + rr] - count[t * stride + rr] - count[b * stride + l] + count[t * stride + l] ==
             r.Width() * r.Height();
    };
    for (int width = 1; width <= box.Width() + 1; ++width) {
      for (int height = 1; height <= box.Height() + 1; ++height) {
        std::vector<std::pair<int, int>> places;
        for (int y = box.top; y + height <= box.bottom; ++y)
          for (int x = box.left; x + width <= box.right; ++x)
            if (covered({x, y, x + width, y + height})) places.emplace_back(x, y);
        for (int y = box.top - 3; y < box.bottom + 3; ++y) {
          for (int x = box.left - 4; x < box.right + 4; ++x) {
            const ScreenRect window{x, y, x + width, y + height};
            const ScreenRect got = ui::KeptInWorkAreas(window, areas);
            const auto where = [&] {
              return std::to_string(width) + " x " + std::to_string(height) + " at (" + std::to_string(x) + ", " +
                     std::to_string(y) + ")";
            };
            if (!places.empty()) {
              int nearest = INT32_MAX;
              for (const auto& [px, py] : places) nearest = std::min(nearest, (px - x) * (px - x) + (py - y) * (py - y));
              const int moved = (got.left - x) * (got.left - x) + (got.top - y) * (got.top - y);
              ASSERT_TRUE(got.Width() == width && got.Height() == height && covered(got) && moved == nearest)
                  << where() << ": got (" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom
                  << "), moved " << moved << " where " << nearest << " would do";
            } else {
              const bool withinOne = std::any_of(areas.begin(), areas.end(), [&](const ScreenRect& a) {
                return a.left <= got.left && got.right <= a.right && a.top <= got.top && got.bottom <= a.bottom &&
                       got.Width() == std::min(width, a.Width()) && got.Height() == std::min(height, a.Height());
              });
              ASSERT_TRUE(withinOne) << where() << ": got (" << got.left << ", " << got.top << ", " << got.right
                                     << ", " << got.bottom << ")";
            }
          }
        }
      }
    }
  }
}

TEST(NewWindowPlacement, OverSeveralMonitorsAWindowIsCutOnlyWhenTheyCannotHoldItWhole) {
  struct Case {
    const char* name;
    const std::vector<ScreenRect>& workAreas;
    int dpi, widthDips, heightDips;
    ScreenRect want;
  };
  // Centred on the 1920 x 1080 primary screen.
  const Case centred[] = {
      {"fits the primary: as on one monitor", kSideBySide, 96, 1024, 768, {448, 156, 1472, 924}},
      {"wider than the primary: whole, over the right one too", kSideBySide, 96, 2500, 900, {0, 90, 2500, 990}},
      {"wider than the primary: whole, over the left one too", kLeftOfMain, 96, 2500, 900, {-580, 90, 1920, 990}},
      {"larger than the monitors together: cut to the primary", kSideBySide, 96, 4000, 1200, {0, 0, 1920, 1040}},
      {"too tall for any: cut to the primary", kDifferentHeights, 144, 1024, 768, {192, 0, 1728, 1080}},
  };
  for (const Case& c : centred) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(ui::CentredWindowRect(c.widthDips, c.heightDips, c.dpi, 1920, 1080, c.workAreas), c.want));
  }
  EXPECT_TRUE(SameRect(ui::PlacedWindowRect(1500, 100, 1000, 600, 96, kSideBySide), {1500, 100, 2500, 700}));
  EXPECT_TRUE(SameRect(ui::PlacedWindowRect(1200, 80, 800, 768, 120, kDifferentHeights), {1500, 64, 2500, 1024}));
}

TEST(KeptInWorkAreas, APanoramaSavedOverTwoMonitorsComesBackWhereItWas) {
  struct Case {
    const char* name;
    const std::vector<ScreenRect>& workAreas;
    int x, y, widthDips, heightDips;
    ScreenRect want;
  };
  const Case cases[] = {
      {"side by side", kSideBySide, 600, 50, 3000, 900, {600, 50, 3600, 950}},
      {"different heights", kDifferentHeights, 1000, 100, 2000, 900, {1000, 100, 3000, 1000}},
      {"left of main", kLeftOfMain, -1200, 20, 2400, 800, {-1200, 20, 1200, 820}},
      {"three", kThree, -1000, 0, 4800, 1000, {-1000, 0, 3800, 1000}},
      // Saved lower than the monitors now reach (they were arranged anew): up just that far.
      {"hanging below the shorter", kDifferentHeights, 1000, 200, 2000, 900, {1000, 124, 3000, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(Restored(c.x, c.y, c.widthDips, c.heightDips, 96, 1920, 1080, c.workAreas), c.want));
  }
}

TEST(NewWindowPlacement, ScalingRoundsHalfAwayFromZero) {
  EXPECT_EQ(ui::ScaleRounded(853, 144, 96), 1280);  // 1279.5
  EXPECT_EQ(ui::ScaleRounded(-853, 144, 96), -1280);
  EXPECT_EQ(ui::ScaleRounded(1023, 120, 96), 1279);  // 1278.75
  EXPECT_EQ(ui::ScaleRounded(7, 3, -2), -11);        // -10.5
  EXPECT_EQ(ui::ScaleRounded(10, 96, 0), -1);
  EXPECT_EQ(ui::ScaleRounded(0x7FFFFFFF, 2, 1), -1);
#ifdef _WIN32
  // The rule's DPI scaling is the one the window's other geometry takes from the system.
  for (const int dpi : {72, 96, 120, 144, 168, 192, 288})
    for (int v = -3000; v <= 3000; v += 7) ASSERT_EQ(ui::ScaleRounded(v, dpi, 96), MulDiv(v, dpi, 96)) << v << " " << dpi;
#endif
}

}  // namespace
