// Zoom steps, labels and the restored window position. No Windows calls: also
// built natively.
#include <gtest/gtest.h>

#include <cstdint>

#include "viewer/app/main/view_math.h"

namespace {

struct StepCase {
  float zoom;
  float in;
  float out;
};

TEST(ZoomSteps, StopAtOneHundredPercentAndAtTheBounds) {
  const StepCase cases[] = {
      {0.9f, 1.0f, 0.75f},       // 1.08 replaced by exactly 1
      {1.0f, 1.2f, 1.0f / 1.2f}, // from exactly 1 both ways step normally
      {1.1f, 1.32f, 1.0f},       // 0.9166 replaced by exactly 1
      {60.0f, 64.0f, 50.0f},     // 72 bounded by 64
      {64.0f, 64.0f, 64.0f / 1.2f},
      {0.05f, 0.06f, 0.05f},     // 0.0416 bounded by 0.05
      {0.03f, 0.036f, 0.03f},    // the fit of a long strip, below 0.05: a step out keeps it
      {0.0f, 1.2f, 1.0f / 1.2f}, // a zoom not above 0 counts as 1
      {-3.0f, 1.2f, 1.0f / 1.2f},
      {0.84f, 1.0f, 0.7f},
      {1.19f, 1.428f, 1.0f},
  };
  for (const StepCase& c : cases) {
    EXPECT_FLOAT_EQ(zoom_in_step(c.zoom), c.in) << "in from " << c.zoom;
    EXPECT_FLOAT_EQ(zoom_out_step(c.zoom), c.out) << "out from " << c.zoom;
  }
}

// A tiled image's view zoom is relative to the level it shows: on a level a quarter of the
// image's width, 100 % is a view zoom of 4, and only there do the steps stop.
TEST(ZoomSteps, OnATiledLevelTheStopIsAtTheImagesOneHundredPercent) {
  struct Case {
    float zoom, actual, in, out;
  } cases[] = {
      {0.9f, 4.0f, 1.08f, 0.75f},     // the level's own 1:1 is no stop
      {1.1f, 4.0f, 1.32f, 1.1f / 1.2f},
      {3.5f, 4.0f, 4.0f, 3.5f / 1.2f},  // 4.2 replaced by exactly 4
      {4.5f, 4.0f, 5.4f, 4.0f},         // 3.75 replaced by exactly 4
      {4.0f, 4.0f, 4.8f, 4.0f / 1.2f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(zoom_in_step(c.zoom, c.actual), c.in) << "in from " << c.zoom << " at " << c.actual;
    EXPECT_FLOAT_EQ(zoom_out_step(c.zoom, c.actual), c.out) << "out from " << c.zoom << " at " << c.actual;
  }
}

// A panorama whose fit lies below 5 % has that fit as its least zoom: a step out from above it
// goes down to it, and from above 5 % past 5 %.
TEST(ZoomSteps, StepsOutReachALeastBelowFivePercent) {
  struct Case {
    float zoom, least, out;
  } cases[] = {
      {0.0379f, 0.0316f, 0.0316f},        // 0.0316 reached, not held at 0.0379
      {0.05f, 0.0316f, 0.05f / 1.2f},     // below 5 %
      {0.0316f, 0.0316f, 0.0316f},        // at the least: stays
      {0.02f, 0.0316f, 0.02f},            // below the least: not raised
      {0.1f, 0.05f, 0.1f / 1.2f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(zoom_out_step(c.zoom, 1.0f, c.least), c.out) << "out from " << c.zoom << " to " << c.least;
  float z = 0.05f;
  for (int i = 0; i < 100; ++i) z = zoom_out_step(z, 1.0f, 0.0126f);
  EXPECT_FLOAT_EQ(z, 0.0126f);
}

TEST(ZoomSteps, RepeatedStepsNeverLeaveTheRange) {
  float z = 1.0f;
  for (int i = 0; i < 100; ++i) z = zoom_in_step(z);
  EXPECT_FLOAT_EQ(z, 64.0f);
  for (int i = 0; i < 100; ++i) z = zoom_out_step(z);
  EXPECT_FLOAT_EQ(z, 0.05f);
}

TEST(ZoomLabel, PercentOfTheFullImage) {
  struct Case {
    float zoom;
    int shown;
    int full;
    int percent;
  } cases[] = {
      {1.0f, 400, 0, 100},
      {0.05f, 400, 0, 5},
      {64.0f, 400, 0, 6400},
      {0.0f, 0, 0, 100},           // no image: 100%
      {0.5f, 2048, 16384, 6},      // a preview: 0.0625 -> 6
      {8.0f, 2048, 16384, 100},    // actual size of that preview
      {0.125f, 400, 0, 13},        // 12.5 goes up
      {0.535f, 1920, 1920, 54},    // tiled: the factor is 1
      {1.0f, 0, 16384, 100},       // shown width unknown: no factor
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_percent(c.zoom, c.shown, c.full), c.percent) << c.zoom << " " << c.shown << " " << c.full;
  }
}

TEST(FileSizeText, ThousandTwentyFourBasedByTheFirstRuleThatHolds) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1KB"},
      {1536, "2KB"},
      {1048575, "1024KB"},
      {1048576, "1.0MB"},
      {3ull << 20, "3.0MB"},
      {3565158, "3.4MB"},
      {(1ull << 30) - 1, "1024.0MB"},
      {1ull << 30, "1.00GB"},
      {5ull << 40, "5120.00GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_file_size(c.bytes), c.text) << c.bytes;
}

TEST(RestoredPosition, StaysOnTheVirtualScreen) {
  struct Case {
    int x, y, w, h;
    int left, top, width, height;
    int want_x, want_y;
  } cases[] = {
      {5000, 100, 1040, 780, 0, 0, 1920, 1080, 880, 100},  // too far right
      {-3000, 100, 1040, 780, 0, 0, 1920, 1080, 0, 100},   // left of the screen
      {100, 1031, 1040, 780, 0, 0, 1920, 1080, 100, 300},  // fewer than 50 rows would remain
      {100, 1030, 1040, 780, 0, 0, 1920, 1080, 100, 1030}, // exactly 50 remain
      {1821, 0, 1040, 780, 0, 0, 1920, 1080, 880, 0},      // 99 columns would remain
      {1820, 0, 1040, 780, 0, 0, 1920, 1080, 1820, 0},     // 100 remain
      {-1500, -200, 800, 600, -1920, 0, 3840, 1080, -1500, 0},  // a screen left of the primary
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    clamp_restored_position(x, y, c.w, c.h, c.left, c.top, c.width, c.height);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
}

}  // namespace
