// Toggles: the colours cached at construction and kept across theme switches, UpdateCachedColors,
// the animated and immediate sets, the hit area with and without a label, the mouse handlers, and
// the track and sliding knob through pixels of an offscreen render.
#include "toolkit/widgets/toggle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/state_control_support.h"

using statetest::HoverAt;
using statetest::TestClock;
using ui::ToggleWidget;

namespace {

// Compares each channel with EXPECT_FLOAT_EQ, so values within a few units in the last place pass,
// and tags any failure with `what` so the failing colour slot is named.
void ExpectColor(const D2D1_COLOR_F& got, const D2D1_COLOR_F& want, const char* what) {
  EXPECT_FLOAT_EQ(got.r, want.r) << what;
  EXPECT_FLOAT_EQ(got.g, want.g) << what;
  EXPECT_FLOAT_EQ(got.b, want.b) << what;
  EXPECT_FLOAT_EQ(got.a, want.a) << what;
}

// The theme mode is global state, so TearDown sets it back to Light after every test; otherwise a
// test that ends in Dark would change the colours that later tests cache at construction.
class ToggleTest : public ::testing::Test {
 protected:
  void TearDown() override { theme::SetMode(theme::Light); }
};

// Builds a toggle in each mode in turn, and each must cache that mode's colours. The expected
// values are read back from the theme functions, so the test holds whatever the palette is.
TEST_F(ToggleTest, StartsOffFocusableWithTheColoursOfTheThemeAtConstruction) {
  for (theme::Mode mode : {theme::Light, theme::Dark}) {
    theme::SetMode(mode);
    ToggleWidget toggle(L"Wrap");
    EXPECT_EQ(toggle.Text(), L"Wrap");
    EXPECT_FALSE(toggle.On());
    EXPECT_EQ(toggle.progress, 0);
    EXPECT_FALSE(toggle.animating);
    EXPECT_EQ(toggle.durationMs, 200);
    EXPECT_EQ(toggle.easing, ui::kEaseCubicOut);
    EXPECT_TRUE(toggle.focusable);
    ExpectColor(toggle.trackOffColor, theme::kInputBorder(), "track off");
    ExpectColor(toggle.trackOnColor, theme::kAccent(), "track on");
    ExpectColor(toggle.knobOffColor, theme::kBtnText(), "knob off");
    ExpectColor(toggle.knobOnColor, theme::white, "knob on");
  }
}

// The first part shows that changing the mode alone leaves the cached colours untouched. The cases
// then check that UpdateCachedColors re-reads all four colours for the current mode, with the
// on-knob turning black in Dark.
TEST_F(ToggleTest, CachedColoursSurviveAThemeSwitchUntilUpdated) {
  theme::SetMode(theme::Light);
  const D2D1_COLOR_F lightBorder = theme::kInputBorder(), lightText = theme::kBtnText();
  ToggleWidget toggle(L"");
  theme::SetMode(theme::Dark);
  ExpectColor(toggle.trackOffColor, lightBorder, "track off kept");
  ExpectColor(toggle.knobOffColor, lightText, "knob off kept");

  struct Case {
    theme::Mode mode;
    D2D1_COLOR_F trackOff, knobOff, knobOn;
  } cases[] = {
      {theme::Dark, theme::Rgb(50, 50, 50), theme::Rgb(208, 208, 208), theme::black},
      {theme::Light, theme::Rgb(253, 253, 253), theme::Rgb(93, 93, 93), theme::white},
  };
  for (const Case& c : cases) {
    theme::SetMode(c.mode);
    toggle.UpdateCachedColors();
    ExpectColor(toggle.trackOffColor, c.trackOff, "track off");
    ExpectColor(toggle.trackOnColor, theme::kAccent(), "track on");
    ExpectColor(toggle.knobOffColor, c.knobOff, "knob off");
    ExpectColor(toggle.knobOnColor, c.knobOn, "knob on");
  }
}

TEST_F(ToggleTest, SizeAndHitAreaWithAndWithoutLabel) {
  struct Case {
    const wchar_t* text;
    float paddingLeft, hintW, right;
  } cases[] = {
      {L"", 0, 44, 44},
      {L"", 5, 44, 49},  // the hit area moves with the left padding, the hint does not
      // 8 + 4 x 14 x 0.65 (36.399998 in single precision) + 40 + 4.
      {L"abcd", 0, (8 + 36.399998f) + 40 + 4, 40 + (8 + 36.399998f) + 4},
  };
  for (const Case& c : cases) {
    ToggleWidget toggle(c.text);
    toggle.rect = {0, 0, 300, 26};
    toggle.padding.left = c.paddingLeft;
    EXPECT_EQ(toggle.SizeHint().width, c.hintW) << c.paddingLeft;
    EXPECT_EQ(toggle.SizeHint().height, 26);
    EXPECT_EQ(toggle.ContentRight_(), c.right) << c.paddingLeft;
    EXPECT_FLOAT_EQ(c.right - c.paddingLeft, c.text[0] ? 88.4f : 44);
  }
  // An explicit width and height replace the computed hint in both dimensions, even though the
  // toggle has a label.
  ToggleWidget fixed(L"x");
  fixed.width = 100;
  fixed.height = 30;
  EXPECT_EQ(fixed.SizeHint().width, 100);
  EXPECT_EQ(fixed.SizeHint().height, 30);
}

// With rect.left at 10 and an empty label, the hit area is x in [10, 54) and y below the rect's
// bottom of 26. Each accepted release flips the state, starts the animation and passes the new
// state to onToggle. OnMouseMove returns whether the hover state changed.
TEST_F(ToggleTest, ReleaseInsideFlipsAndReportsTheNewState) {
  ToggleWidget toggle(L"");
  toggle.rect = {10, 0, 200, 26};
  std::vector<bool> calls;
  toggle.onToggle = [&](bool on) { calls.push_back(on); };
  EXPECT_FALSE(toggle.OnMouseUp(HoverAt(54, 10)));  // 10 + 44 is the first point outside
  // Here y equals rect.bottom, so the bottom edge is outside the hit area.
  EXPECT_FALSE(toggle.OnMouseUp(HoverAt(30, 26)));
  EXPECT_TRUE(toggle.OnMouseUp(HoverAt(53.9f, 10)));
  EXPECT_TRUE(toggle.On());
  EXPECT_TRUE(toggle.animating);
  EXPECT_TRUE(toggle.OnMouseUp(HoverAt(10, 0)));
  EXPECT_FALSE(toggle.On());
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(toggle.OnMouseMove(HoverAt(20, 10)));
  EXPECT_TRUE(toggle.hovered);
  EXPECT_FALSE(toggle.OnMouseMove(HoverAt(60, 10)));
  EXPECT_FALSE(toggle.hovered);
}

// progress is the linear fraction of durationMs that has elapsed; easing is applied only when
// drawing. After 100 of 200 ms it reads 0.5. Neither SetOn nor SetOnImmediate calls onToggle.
TEST_F(ToggleTest, SetsAnimateOrJumpWithoutCallingBack) {
  TestClock clock;
  ToggleWidget toggle(L"");
  int calls = 0;
  toggle.onToggle = [&](bool) { ++calls; };
  toggle.SetOn(true);
  toggle.UpdateAnimation();
  clock.Advance(100);
  toggle.UpdateAnimation();
  EXPECT_FLOAT_EQ(toggle.progress, 0.5f);
  // 777 is a marker value: if it is still there after a SetOn to the same state, the animation was
  // not restarted.
  toggle.lastTick = 777;
  toggle.SetOn(true);  // same state: untouched
  EXPECT_EQ(toggle.lastTick, 777u);
  toggle.SetOnImmediate(false);
  EXPECT_FALSE(toggle.On());
  EXPECT_EQ(toggle.progress, 0);
  EXPECT_FALSE(toggle.animating);
  EXPECT_EQ(calls, 0);
}

// SetText returns the widget's own shared pointer, so the toggle must be owned by a shared_ptr for
// calls to chain.
TEST_F(ToggleTest, SetTextChains) {
  auto toggle = std::make_shared<ToggleWidget>(L"");
  EXPECT_EQ(toggle->SetText(L"On"), toggle);
  EXPECT_EQ(toggle->Text(), L"On");
}

// ---- Drawing ----

class ToggleDrawTest : public statetest::DrawFixture {};

TEST_F(ToggleDrawTest, KnobSlidesAndTrackBlendsWithTheCachedColours) {
  // Track (12, 16)-(52, 36); knob centre x from 22 (off) to 42 (on), half-size 6, at y 26.
  auto toggle = std::make_shared<ToggleWidget>(L"");
  toggle->rect = {10, 10, 200, 42};
  const D2D1_COLOR_F trackOff = toggle->trackOffColor, trackOn = toggle->trackOnColor;
  const D2D1_COLOR_F knobOff = toggle->knobOffColor, knobOn = toggle->knobOnColor;

  // SetOnImmediate pins progress at the end state, so the frame shows the toggle at rest with no
  // animation in flight.
  toggle->SetOnImmediate(false);
  Draw(*toggle);
  EXPECT_TRUE(Shows(22, 26, knobOff));
  EXPECT_TRUE(Shows(42, 26, trackOff));
  EXPECT_TRUE(Shows(32, 20, trackOff));

  toggle->SetOnImmediate(true);
  Draw(*toggle);
  EXPECT_TRUE(Shows(42, 26, knobOn));
  EXPECT_TRUE(Shows(22, 26, trackOn));
  // `off` is the fixture's offscreen target; the on state is saved as a screenshot for inspection.
  off.SavePng(testsupport::ScreenshotPath(L"toggle_on.png"));

  // Half-way in time is 0.875 of the way eased: the knob centre at 22 + 20 x 0.875 = 39.5.
  toggle->on = true;
  toggle->progress = 0.5f;
  Draw(*toggle);
  // Each channel is interpolated between the cached off and on colours by the eased fraction.
  // Alpha is 1 because both ends are opaque.
  const D2D1_COLOR_F knobMid = {knobOff.r + (knobOn.r - knobOff.r) * 0.875f, knobOff.g + (knobOn.g - knobOff.g) * 0.875f,
                                knobOff.b + (knobOn.b - knobOff.b) * 0.875f, 1};
  const D2D1_COLOR_F trackMid = {trackOff.r + (trackOn.r - trackOff.r) * 0.875f,
                                 trackOff.g + (trackOn.g - trackOff.g) * 0.875f,
                                 trackOff.b + (trackOn.b - trackOff.b) * 0.875f, 1};
  // x = 39 lies inside the knob, which spans 33.5 to 45.5. x = 30 lies left of it, on the track
  // fill.
  EXPECT_TRUE(Shows(39, 26, knobMid));
  EXPECT_TRUE(Shows(30, 26, trackMid));
}

TEST_F(ToggleDrawTest, OutlineFadesAsTheToggleTurnsOn) {
  // The outline along the track's left edge (x = 12) lands on column 11, left of the fill.
  auto toggle = std::make_shared<ToggleWidget>(L"");
  toggle->rect = {10, 10, 200, 42};
  struct Case {
    float progress;
    float alpha;  // the outline's alpha: 0.45 x (1 - eased progress), none from 0.99 on
  } cases[] = {{0, 0.45f}, {0.2f, 0.45f * (1 - 0.488f)}, {1, 0}};
  for (const Case& c : cases) {
    // on is kept consistent with progress, so progress 0 is drawn as a resting off toggle.
    toggle->on = c.progress > 0;
    toggle->progress = c.progress;
    Draw(*toggle);
    EXPECT_TRUE(Shows(11, 26, theme::Rgba(0, 0, 0, c.alpha))) << c.progress;
  }
}

TEST_F(ToggleDrawTest, ALightToggleKeepsItsLightTrackInTheDarkTheme) {
  auto toggle = std::make_shared<ToggleWidget>(L"");
  toggle->rect = {10, 10, 200, 42};
  const D2D1_COLOR_F lightTrack = theme::kInputBorder();
  theme::SetMode(theme::Dark);
  Draw(*toggle);
  EXPECT_TRUE(Shows(42, 26, lightTrack));
  EXPECT_FALSE(Shows(42, 26, theme::kInputBorder()));
}

}  // namespace
