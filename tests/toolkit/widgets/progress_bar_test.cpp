// Progress bars: the unclamped constructor, clamped sets, the linear 300 ms animation with the
// committed value reported until it ends, retargeting (including back to the committed value), and
// the determinate bar and the indeterminate sweep through pixels of an offscreen render.
#include "toolkit/widgets/progress_bar.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/state_control_support.h"

using statetest::TestClock;
using ui::ProgressBarWidget;

namespace {

TEST(ProgressBarTest, ConstructorTakesTheValueUnclamped) {
  ProgressBarWidget bar(0, 100, 150);
  EXPECT_EQ(bar.Value(), 150);
  EXPECT_EQ(bar.targetValue, 150);
  EXPECT_EQ(bar.shownValue, 150);
  EXPECT_FALSE(bar.animating);
  EXPECT_FALSE(bar.IsIndeterminate());
  EXPECT_FALSE(bar.focusable);
  EXPECT_EQ(bar.durationMs, 300);
  EXPECT_EQ(bar.SizeHint().width, 200);
  EXPECT_EQ(bar.SizeHint().height, 20);
}

TEST(ProgressBarTest, SetValueClampsToTheRange) {
  struct Case {
    float min, max, v, stored;
  } cases[] = {
      {0, 100, 120, 100}, {0, 100, -3, 0}, {0, 100, 42.5f, 42.5f}, {-1, 1, 0.25f, 0.25f},
      {5, 5, 9, 5},
      // Crossed bounds: the value is kept between them.
      {100, 0, 150, 100}, {100, 0, -5, 0}, {100, 0, 30, 30},
  };
  for (const Case& c : cases) {
    ProgressBarWidget bar(c.min, c.max, c.min);
    bar.SetValueImmediate(c.v);
    EXPECT_EQ(bar.Value(), c.stored) << c.min << ".." << c.max << " set " << c.v;
    EXPECT_EQ(bar.shownValue, c.stored);
  }
}

TEST(ProgressBarTest, AnimatedSetMovesLinearlyAndCommitsAtTheEnd) {
  TestClock clock;
  ProgressBarWidget bar(0, 100, 20);
  bar.SetValue(80, true);
  EXPECT_TRUE(bar.animating);
  EXPECT_EQ(bar.targetValue, 80);
  struct Step {
    uint64_t now;
    float shown, value;
    bool animating;
  } steps[] = {
      {1000, 20, 20, true},  // first step records the tick
      {1075, 35, 20, true},  {1150, 50, 20, true}, {1299, 79.8f, 20, true}, {1300, 80, 80, false},
      {1900, 80, 80, false},
  };
  for (const Step& s : steps) {
    clock.Set(s.now);
    bar.UpdateAnimation();
    EXPECT_FLOAT_EQ(bar.shownValue, s.shown) << "at " << s.now;
    EXPECT_EQ(bar.Value(), s.value) << "at " << s.now;
    EXPECT_EQ(bar.animating, s.animating) << "at " << s.now;
  }
}

TEST(ProgressBarTest, SpeedCoversAnyDistanceInTheDuration) {
  for (float to : {21.0f, 100.0f, 0.0f}) {
    TestClock clock;
    ProgressBarWidget bar(0, 100, 20);
    bar.SetValue(to, true);
    bar.UpdateAnimation();
    clock.Advance(150);
    bar.UpdateAnimation();
    EXPECT_FLOAT_EQ(bar.shownValue, 20 + (to - 20) / 2) << to;
    clock.Advance(150);
    bar.UpdateAnimation();
    EXPECT_EQ(bar.shownValue, to);
    EXPECT_FALSE(bar.animating);
  }
}

TEST(ProgressBarTest, ImmediateSetStopsARunningAnimation) {
  TestClock clock;
  ProgressBarWidget bar(0, 100, 20);
  bar.SetValue(80, true);
  bar.UpdateAnimation();
  clock.Advance(100);
  bar.UpdateAnimation();
  bar.SetValue(50, false);
  EXPECT_EQ(bar.Value(), 50);
  EXPECT_EQ(bar.shownValue, 50);
  EXPECT_FALSE(bar.animating);
  clock.Advance(100);
  bar.UpdateAnimation();
  EXPECT_EQ(bar.shownValue, 50);
}

TEST(ProgressBarTest, AnimatedSetToTheCommittedValueWhileIdleDoesNothing) {
  ProgressBarWidget bar(0, 100, 40);
  bar.lastTick = 55;
  bar.SetValue(40, true);
  EXPECT_FALSE(bar.animating);
  EXPECT_EQ(bar.lastTick, 55u);
}

// An animated set back to the value a running change started from: the bar returns to it from
// where it stands, linearly over the duration, and the animation ends there.
TEST(ProgressBarTest, RetargetBackToTheStartReturnsAndEnds) {
  TestClock clock;
  ProgressBarWidget bar(0, 100, 20);
  bar.SetValue(80, true);
  bar.UpdateAnimation();
  clock.Advance(150);
  bar.UpdateAnimation();
  ASSERT_FLOAT_EQ(bar.shownValue, 50);

  bar.SetValue(20, true);
  EXPECT_TRUE(bar.animating);
  EXPECT_EQ(bar.targetValue, 20);
  bar.UpdateAnimation();
  clock.Advance(150);
  bar.UpdateAnimation();
  EXPECT_FLOAT_EQ(bar.shownValue, 35);
  clock.Advance(150);
  bar.UpdateAnimation();
  EXPECT_EQ(bar.shownValue, 20);
  EXPECT_EQ(bar.Value(), 20);
  EXPECT_FALSE(bar.animating);
}

TEST(ProgressBarTest, RetargetElsewhereKeepsTheCommittedStart) {
  TestClock clock;
  ProgressBarWidget bar(0, 100, 20);
  bar.SetValue(80, true);
  bar.UpdateAnimation();
  clock.Advance(150);
  bar.UpdateAnimation();  // shown 50
  bar.SetValue(10, true);  // span from the committed 20: 10 per 300 ms, downward
  EXPECT_EQ(bar.Value(), 20);
  bar.UpdateAnimation();
  clock.Advance(150);
  bar.UpdateAnimation();
  EXPECT_FLOAT_EQ(bar.shownValue, 45);
  clock.Advance(100000);
  bar.UpdateAnimation();
  EXPECT_EQ(bar.shownValue, 10);
  EXPECT_EQ(bar.Value(), 10);
  EXPECT_FALSE(bar.animating);
}

TEST(ProgressBarTest, StepWhileIdleShowsTheCommittedValue) {
  TestClock clock;
  ProgressBarWidget bar(0, 100, 30);
  bar.shownValue = 70;
  bar.UpdateAnimation();
  EXPECT_EQ(bar.shownValue, 30);
}

// ---- Drawing ----

class ProgressBarDrawTest : public statetest::DrawFixture {
 protected:
  // A bar (20, 10)-(220, 42): centre line y 26, the filled band rows 25 and 26.
  std::shared_ptr<ProgressBarWidget> Make(float min, float max, float v) {
    auto bar = std::make_shared<ProgressBarWidget>(min, max, v);
    bar->rect = {20, 10, 220, 42};
    return bar;
  }
  // The first column from the left whose band pixel is not the accent; 220 when all are.
  int BarEnd() const {
    for (int x = 20; x < 220; ++x)
      if (!Shows(x, 25, theme::kAccent())) return x;
    return 220;
  }
  bool AnyAccent() const {
    for (int x = 0; x < off.Width(); ++x)
      if (Shows(x, 25, theme::kAccent())) return true;
    return false;
  }
};

TEST_F(ProgressBarDrawTest, DeterminateBarLengthFollowsTheShownValue) {
  struct Case {
    float min, max, v;
    int end;  // first column past the bar
  } cases[] = {
      {0, 100, 50, 120}, {0, 100, 100, 220}, {0, 100, 25, 70}, {-50, 50, 0, 120},
      {0, 100, 150, 220},  // unclamped from the constructor: longer than the track
  };
  for (const Case& c : cases) {
    auto bar = Make(c.min, c.max, c.v);
    Draw(*bar);
    EXPECT_EQ(BarEnd(), c.end) << c.min << ".." << c.max << " at " << c.v;
    EXPECT_TRUE(Shows(10, 25, statetest::kBackdrop));
  }
}

TEST_F(ProgressBarDrawTest, NoBarWithoutARangeOrValue) {
  for (auto bar : {Make(0, 100, 0), Make(50, 50, 50), Make(100, 0, 50), Make(0, 100, -10)}) {
    Draw(*bar);
    EXPECT_FALSE(AnyAccent());
  }
}

TEST_F(ProgressBarDrawTest, TrackIsAThinLineInEitherTheme) {
  for (theme::Mode mode : {theme::Light, theme::Dark}) {
    theme::SetMode(mode);
    auto bar = Make(0, 100, 0);
    Draw(*bar);
    const D2D1_COLOR_F track = mode == theme::Dark ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f);
    // The line (25.5 to 26.5) covers the centre of row 25 or 26 depending on rounding, never 24 or 27.
    EXPECT_TRUE(Shows(100, 25, track) || Shows(100, 26, track));
    EXPECT_TRUE(Shows(100, 23, statetest::kBackdrop));
    EXPECT_TRUE(Shows(100, 28, statetest::kBackdrop));
  }
}

TEST_F(ProgressBarDrawTest, IndeterminateSegmentSweepsAcrossEvery1776Ms) {
  TestClock clock;
  auto bar = Make(0, 100, 100);  // the value is ignored while indeterminate
  bar->SetIndeterminate(true);
  EXPECT_TRUE(bar->IsIndeterminate());
  // 200 wide: the segment is 80 wide and its start runs from left - 80 to right over the period.
  clock.Set(1776 * 3);  // phase 0: entirely left of the bar
  Draw(*bar);
  EXPECT_FALSE(AnyAccent());

  clock.Set(1776 * 3 + 888);  // phase 0.5: (left + 60, left + 140)
  Draw(*bar);
  off.SavePng(testsupport::ScreenshotPath(L"progress_sweep.png"));
  EXPECT_FALSE(Shows(79, 25, theme::kAccent()));
  EXPECT_TRUE(Shows(80, 25, theme::kAccent()));
  EXPECT_TRUE(Shows(159, 25, theme::kAccent()));
  EXPECT_FALSE(Shows(160, 25, theme::kAccent()));

  clock.Set(1776 * 3 + 222);  // phase 0.125: start at left - 45, so (left, left + 35)
  Draw(*bar);
  EXPECT_TRUE(Shows(20, 25, theme::kAccent()));
  EXPECT_TRUE(Shows(54, 25, theme::kAccent()));
  EXPECT_FALSE(Shows(55, 25, theme::kAccent()));
}

// After 100 days of uptime a float no longer holds the tick to the millisecond (steps of 1024 ms),
// so the phase must come from the tick reduced in integers.
TEST_F(ProgressBarDrawTest, IndeterminateSweepKeepsItsPhaseAfterLongUptime) {
  TestClock clock;
  auto bar = Make(0, 100, 0);
  bar->SetIndeterminate(true);
  const uint64_t base = uint64_t(1776) * 4'864'865;  // about 100 days
  clock.Set(base + 888);  // phase 0.5: (left + 60, left + 140)
  Draw(*bar);
  EXPECT_FALSE(Shows(79, 25, theme::kAccent()));
  EXPECT_TRUE(Shows(80, 25, theme::kAccent()));
  EXPECT_TRUE(Shows(159, 25, theme::kAccent()));
  EXPECT_FALSE(Shows(160, 25, theme::kAccent()));
  clock.Set(base + 222);  // phase 0.125: (left, left + 35)
  Draw(*bar);
  EXPECT_TRUE(Shows(54, 25, theme::kAccent()));
  EXPECT_FALSE(Shows(55, 25, theme::kAccent()));
}

}  // namespace
