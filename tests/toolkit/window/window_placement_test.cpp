// Where a new window starts and how large, without a window: screens, DPIs, taskbars on each side and
// requests larger than the screen. Built into the Wine tests (where the rounding is also held to the
// system's MulDiv) and natively under the sanitizers.
#include <gtest/gtest.h>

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

TEST(NewWindowPlacement, APlacedWindowKeepsItsCornerAndIsOnlyCut) {
  struct Case {
    const char* name;
    ScreenRect work;
    int dpi, xDips, yDips, widthDips, heightDips;
    ScreenRect want;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1280, 800}, 96, 40, 40, 400, 300, {40, 40, 440, 340}},
      {"scaled at 150 %", {0, 0, 1920, 1080}, 144, 100, 100, 400, 300, {150, 150, 750, 600}},
      {"a negative corner rounds away from zero", {-1280, 0, 0, 1024}, 120, -50, 10, 300, 200,
       {-63, 13, 312, 263}},
      {"larger than its monitor", {0, 0, 1280, 800}, 96, 40, 40, 2000, 1500, {40, 40, 1320, 840}},
      {"on a second monitor", {1280, 0, 2560, 720}, 144, 900, 0, 1024, 768, {1350, 0, 2630, 720}},
      {"no work area", {}, 144, 0, 0, 1024, 768, {0, 0, 1536, 1152}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameRect(ui::PlacedWindowRect(c.xDips, c.yDips, c.widthDips, c.heightDips, c.dpi, c.work), c.want));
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
