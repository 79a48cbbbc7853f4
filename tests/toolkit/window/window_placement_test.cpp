// Where a window lies and how large, without a window: screens, DPIs, taskbars on each side,
// windows off every edge and larger than the screen, and placements saved at one DPI and restored
// at another. Built into the Wine tests (where the rounding is also held to the system's MulDiv)
// and natively under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    EXPECT_TRUE(SameRect(ui::CentredWindowRect(c.widthDips, c.heightDips, c.dpi, c.screenWidth, c.screenHeight, c.work),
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
    EXPECT_TRUE(SameRect(ui::PlacedWindowRect(c.xDips, c.yDips, c.widthDips, c.heightDips, c.dpi, c.work), c.want));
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
                    const ScreenRect& work) {
  const ScreenRect made = ui::CentredWindowRect(widthDips, heightDips, dpi, screenWidth, screenHeight, work);
  return ui::KeptInWorkArea({xPixels, yPixels, xPixels + made.Width(), yPixels + made.Height()}, work);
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
        const ScreenRect got = Restored(saved.x, saved.y, saved.w, saved.h, dpi, screen.width, screen.height, work);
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
    EXPECT_TRUE(SameRect(Restored(128, 16, 1024, 768, c.dpi, c.screenWidth, c.screenHeight, c.work), c.want));
  }
  // Saved at 144 DPI on 1280 x 800 (the whole screen: 853 x 533 at 96-DPI units) and restored at
  // 96 DPI: a smaller window at the same corner.
  EXPECT_TRUE(SameRect(Restored(0, 0, 853, 533, 96, 1280, 800, {0, 0, 1280, 800}), {0, 0, 853, 533}));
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
