// Sliders: the value's clamps and mapping from the pointer, the drag and hover handling, the
// thumb dot's eased size driven by a test clock, and the drawing of track, value part, thumb and
// dot checked through pixels of an offscreen render.
#include "toolkit/widgets/slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/support/test_clock.h"
#include "tests/toolkit/widgets/control_pixels.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

using controltest::ControlDrawTest;
using controltest::kBackdrop;
using controltest::Near;
using controltest::Over;
using controltest::Str;
using controltest::ToBgr;
using ui::SliderWidget;

namespace {

using testsupport::At;
using testsupport::TestClock;

// 0..100 over 220 DIPs: the track runs from x 20 to 220 at y 33.
std::shared_ptr<SliderWidget> MakeSlider(float value = 0) {
  auto s = std::make_shared<SliderWidget>(0, 100, value);
  s->rect = D2D1::RectF(10, 20, 230, 46);
  return s;
}

TEST(SliderTest, ConstructorKeepsTheValueAsGiven) {
  SliderWidget s(0, 100, 150);
  EXPECT_EQ(s.min, 0);
  EXPECT_EQ(s.max, 100);
  EXPECT_EQ(s.Value(), 150);
  EXPECT_TRUE(s.focusable);
  EXPECT_FALSE(s.dragging);
  EXPECT_FLOAT_EQ(s.thumbScale, 0.86f);
  EXPECT_FLOAT_EQ(s.thumbTarget, 0.86f);
  EXPECT_EQ(s.lastTick, 0u);
  const D2D1_SIZE_F hint = s.SizeHint();
  EXPECT_EQ(hint.width, 150);
  EXPECT_EQ(hint.height, 26);
  s.width = 300;
  s.height = 40;
  EXPECT_EQ(s.SizeHint().width, 300);
  EXPECT_EQ(s.SizeHint().height, 40);
}

TEST(SliderTest, SetValueClampsAndCallsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float min, max, start, set, want;
  } cases[] = {
      {0, 100, 20, 150, 100}, {0, 100, 20, -5, 0},  {0, 100, 20, 42.5f, 42.5f}, {-1, 1, 0, 0.25f, 0.25f},
      {5, 5, 5, 9, 5},        {0, 100, 20, nan, 20},  // no value: kept
      {10, 0, 5, 20, 10},     {10, 0, 5, -3, 0},    {10, 0, 5, 4, 4},  // crossed range: between its ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " set " << c.set);
    SliderWidget s(c.min, c.max, c.start);
    int calls = 0;
    s.onValue = [&](float) { ++calls; };
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.Value(), c.want);
    EXPECT_EQ(calls, 0);
  }
}

TEST(SliderTest, ValueFromXMapsTheTrackAndClampsAtItsEnds) {
  struct Case {
    float min, max, left, right, x, want;
  } cases[] = {
      {0, 100, 10, 230, 20, 0},     {0, 100, 10, 230, 120, 50},  {0, 100, 10, 230, 220, 100},
      {0, 100, 10, 230, 260, 100},  {0, 100, 10, 230, -40, 0},   {0, 100, 10, 230, 70, 25},
      {-1, 1, 0, 120, 60, 0},       {20, 10, 0, 120, 10, 20},    {20, 10, 0, 120, 110, 10},  // crossed range
      {0, 100, 0, 20, 15, 0},       {0, 100, 0, 12, 6, 0},  // no track length: the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " over " << c.left << ".." << c.right << " at "
                                    << c.x);
    SliderWidget s(c.min, c.max, c.min);
    s.rect = D2D1::RectF(c.left, 0, c.right, 26);
    const float v = s.ValueFromX(c.x);
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(v, c.want);
  }
}

TEST(SliderTest, DragFollowsThePointerAndReportsEveryMove) {
  auto s = MakeSlider(30);
  std::vector<float> reported;
  s->onValue = [&](float v) { reported.push_back(v); };
  enum Kind { kMove, kDown, kUp };
  struct Step {
    Kind kind;
    float x, y;
    bool result, dragging;
    float value;
    std::vector<float> reported;
  } steps[] = {
      {kUp, 120, 33, false, false, 30, {}},     // a release without a drag
      {kDown, 5, 33, false, false, 30, {}},     // outside
      {kMove, 120, 33, true, false, 30, {}},    // inside, not dragging: no change
      {kDown, 20, 33, true, true, 0, {0}},      // 10 DIPs from the left edge
      {kMove, 120, 40, true, true, 50, {0, 50}},
      {kMove, 260, 90, true, true, 100, {0, 50, 100}},        // outside, captured
      {kMove, 300, 90, true, true, 100, {0, 50, 100, 100}},   // reported again, unchanged
      {kUp, 300, 90, true, false, 100, {0, 50, 100, 100}},
      {kMove, 20, 33, true, false, 100, {0, 50, 100, 100}},
      {kUp, 20, 33, false, false, 100, {0, 50, 100, 100}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "kind " << st.kind << " at " << st.x << ", " << st.y);
    const ui::MouseEvent e = At(st.x, st.y);
    const bool result =
        st.kind == kMove ? s->OnMouseMove(e) : st.kind == kDown ? s->OnMouseDown(e) : s->OnMouseUp(e);
    EXPECT_EQ(result, st.result);
    EXPECT_EQ(s->dragging, st.dragging);
    EXPECT_EQ(s->pressed, st.dragging);
    EXPECT_FLOAT_EQ(s->Value(), st.value);
    EXPECT_EQ(reported, st.reported);
  }
}

TEST(SliderTest, HoverMeansNearTheThumbInsideTheSlider) {
  auto s = MakeSlider(50);  // thumb centre (120, 33)
  struct Case {
    float x, y;
    bool result, hovered;
  } cases[] = {
      {120, 33, true, true},  {134, 33, true, true},  {134.1f, 33, true, false}, {128, 44, true, true},
      {120, 19, false, false},  // within reach but above the slider
      {60, 33, true, false},    {240, 33, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
    s->hovered = true;  // as the window sets it; the slider's rule replaces it
    EXPECT_EQ(s->OnMouseMove(At(c.x, c.y)), c.result);
    EXPECT_EQ(s->hovered, c.hovered);
  }

  // While dragging, the thumb's place before the move decides: a jump away is not near the old thumb.
  ASSERT_TRUE(s->OnMouseDown(At(120, 33)));
  s->OnMouseMove(At(200, 33));
  EXPECT_FALSE(s->hovered);
  EXPECT_FLOAT_EQ(s->Value(), 90);
  s->OnMouseMove(At(205, 33));
  EXPECT_TRUE(s->hovered);
}

TEST(SliderTest, ValueHandlerMayReplaceItself) {
  auto s = MakeSlider();
  std::vector<float> seen;
  s->onValue = [&](float v) {
    auto keep = std::make_shared<float>(v);  // state the running handler owns
    s->onValue = [&](float w) { seen.push_back(-w); };
    seen.push_back(*keep);
  };
  ASSERT_TRUE(s->OnMouseDown(At(120, 33)));
  s->OnMouseMove(At(220, 33));
  EXPECT_EQ(seen, (std::vector<float>{50, -100}));
}

// ---- Thumb dot animation ----

TEST(SliderThumbTest, FirstStepOnlyStartsTheClock) {
  TestClock clock(50000);
  auto s = MakeSlider();
  s->hovered = true;
  s->UpdateThumbAnimation();
  EXPECT_EQ(s->lastTick, 50000u);
  EXPECT_FLOAT_EQ(s->thumbTarget, 1.167f);
  EXPECT_FLOAT_EQ(s->thumbScale, 0.86f);  // no time has passed since the start
}

TEST(SliderThumbTest, DotEasesTowardTheSizeOfItsState) {
  TestClock clock(1000);
  auto s = MakeSlider();
  s->UpdateThumbAnimation();
  const float keep = 1 - std::exp(-1.0f);  // share of the distance left after 25 ms: 63 %

  // Away from the thumb: the dot stays at its resting size.
  clock.Advance(25);
  s->OnMouseMove(At(200, 33));
  s->UpdateThumbAnimation();
  EXPECT_FLOAT_EQ(s->thumbScale, 0.86f);

  // Near the thumb: it grows toward 1.167, 63 % of the remaining distance each 25 ms.
  s->OnMouseMove(At(22, 33));
  ASSERT_TRUE(s->hovered);
  clock.Advance(25);
  s->UpdateThumbAnimation();
  float expected = 0.86f + (1.167f - 0.86f) * keep;
  EXPECT_NEAR(s->thumbScale, expected, 1e-4);
  clock.Advance(25);
  s->UpdateThumbAnimation();
  expected += (1.167f - expected) * keep;
  EXPECT_NEAR(s->thumbScale, expected, 1e-4);

  // Dragging shrinks it toward 0.71, from wherever it is.
  ASSERT_TRUE(s->OnMouseDown(At(22, 33)));
  clock.Advance(25);
  s->UpdateThumbAnimation();
  EXPECT_FLOAT_EQ(s->thumbTarget, 0.71f);
  expected += (0.71f - expected) * keep;
  EXPECT_NEAR(s->thumbScale, expected, 1e-4);

  // Close enough it lands exactly, and the window's 0.001 rule stops animating.
  for (int i = 0; i < 20; ++i) {
    clock.Advance(16);
    s->UpdateThumbAnimation();
  }
  EXPECT_EQ(s->thumbScale, 0.71f);

  // The release goes back to the resting size (the pointer has not moved since).
  s->OnMouseUp(At(22, 33));
  s->hovered = false;
  clock.Advance(10);
  s->UpdateThumbAnimation();
  EXPECT_NEAR(s->thumbScale, 0.71f + (0.86f - 0.71f) * (1 - std::exp(-10 / 25.0f)), 1e-4);
}

TEST(SliderThumbTest, SameTickChangesNothingAndALongPauseLandsOnTheTarget) {
  TestClock clock(1000);
  auto s = MakeSlider();
  s->UpdateThumbAnimation();
  s->hovered = true;
  s->UpdateThumbAnimation();  // dt 0
  EXPECT_FLOAT_EQ(s->thumbScale, 0.86f);
  clock.Advance(100000);
  s->UpdateThumbAnimation();
  EXPECT_NEAR(s->thumbScale, 1.167f, 1e-3);
  s->UpdateThumbAnimation();
  EXPECT_EQ(s->thumbScale, 1.167f);
}

// ---- Drawing ----

class SliderDrawTest : public ControlDrawTest {
 protected:
  void SetUp() override {
    ControlDrawTest::SetUp();
    clock = std::make_unique<TestClock>(5000);
  }
  void TearDown() override {
    clock.reset();
    ControlDrawTest::TearDown();
  }
  void ExpectPixel(int x, int y, const D2D1_COLOR_F& want, const char* where) {
    EXPECT_TRUE(Near(At(x, y), ToBgr(want), 3)) << where << " (" << x << ", " << y << "): " << Str(At(x, y))
                                                << " want " << Str(ToBgr(want));
  }
  std::unique_ptr<TestClock> clock;
};

TEST_F(SliderDrawTest, TrackValuePartThumbAndDotInBothThemes) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(testing::Message() << "dark " << dark);
    theme::SetMode(dark ? theme::Dark : theme::Light);
    auto s = MakeSlider(50);  // thumb centre (120, 33)
    Draw(*s);
    const D2D1_COLOR_F track = Over(dark ? theme::Rgba(255, 255, 255, 0.54f) : theme::Rgba(0, 0, 0, 0.45f), kBackdrop);
    const D2D1_COLOR_F thumb = dark ? theme::Rgb(69, 69, 69) : theme::Rgb(255, 255, 255);
    ExpectPixel(60, 33, theme::kAccent(), "value part");
    ExpectPixel(21, 32, theme::kAccent(), "value part at the track's start");
    ExpectPixel(180, 33, track, "rest of the track");
    ExpectPixel(218, 32, track, "rest of the track at its end");
    ExpectPixel(60, 29, kBackdrop, "above the track");
    ExpectPixel(60, 36, kBackdrop, "below the track");
    ExpectPixel(12, 33, kBackdrop, "before the track");
    ExpectPixel(228, 33, kBackdrop, "after the track");
    ExpectPixel(120, 33, theme::kAccent(), "dot");
    ExpectPixel(127, 33, thumb, "thumb ring right");
    ExpectPixel(120, 26, thumb, "thumb ring top");
    ExpectPixel(120, 21, kBackdrop, "above the thumb");
  }
}

TEST_F(SliderDrawTest, DotSizeFollowsThumbScale) {
  struct Case {
    bool hovered;
    float scale;
    int accentUpTo;  // last column right of the centre that is accent
  } cases[] = {{false, 0.86f, 4}, {true, 1.167f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    auto s = MakeSlider(50);
    s->hovered = c.hovered;
    s->thumbScale = c.scale;
    Draw(*s);
    EXPECT_EQ(s->thumbScale, c.scale);  // the draw's step found it at its target
    ExpectPixel(120 + c.accentUpTo, 33, theme::kAccent(), "dot edge");
    EXPECT_FALSE(Near(At(120 + c.accentUpTo + 1, 33), ToBgr(theme::kAccent()), 20)) << "past the dot";
  }
}

TEST_F(SliderDrawTest, DrawingStepsTheDotAnimation) {
  auto s = MakeSlider(50);
  s->hovered = true;
  Draw(*s);
  EXPECT_EQ(s->lastTick, 5000u);
  clock->Advance(25);
  Draw(*s);
  EXPECT_NEAR(s->thumbScale, 0.86f + (1.167f - 0.86f) * (1 - std::exp(-1.0f)), 1e-4);
}

TEST_F(SliderDrawTest, EmptyRangeDrawsTheThumbAtTheLeftEnd) {
  for (float max : {50.0f, 10.0f}) {
    SCOPED_TRACE(testing::Message() << "50.." << max);
    SliderWidget s(50, max, 50);
    s.rect = D2D1::RectF(10, 20, 230, 46);
    Draw(s);
    ExpectPixel(20, 33, theme::kAccent(), "dot at the track's start");
    ExpectPixel(120, 33, Over(theme::Rgba(0, 0, 0, 0.45f), kBackdrop), "track");
  }
}

}  // namespace
