// Check boxes: the state animation stepped by a test clock (forward, reversed half-way, repeated
// and immediate sets), the hit area and the mouse handlers with their callback, size hints, and
// the box's fill, blend and hover look checked through pixels of an offscreen render.
#include "toolkit/widgets/check_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/state_control_support.h"

using statetest::HoverAt;
using statetest::TestClock;
using ui::CheckBoxWidget;

namespace {

TEST(CheckBoxTest, StartsUncheckedAndFocusable) {
  CheckBoxWidget box(L"Loop");
  EXPECT_EQ(box.Text(), L"Loop");
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(box.progress, 0);
  EXPECT_EQ(box.lastTick, 0u);
  EXPECT_FALSE(box.animating);
  EXPECT_EQ(box.durationMs, 200);
  EXPECT_EQ(box.easing, ui::kEaseCubicOut);
  EXPECT_TRUE(box.focusable);
}

TEST(CheckBoxTest, SetTextChainsAndGivesNullWithoutSharedOwner) {
  auto box = std::make_shared<CheckBoxWidget>(L"a");
  EXPECT_EQ(box->SetText(L"bc"), box);
  EXPECT_EQ(box->Text(), L"bc");
  CheckBoxWidget plain(L"a");
  EXPECT_EQ(plain.SetText(L"x"), nullptr);
  EXPECT_EQ(plain.Text(), L"x");
}

TEST(CheckBoxTest, AnimatedCheckRunsFor200MsFromTheFirstStep) {
  TestClock clock;
  CheckBoxWidget box(L"");
  box.SetChecked(true);
  EXPECT_TRUE(box.Checked());
  EXPECT_TRUE(box.animating);
  EXPECT_EQ(box.progress, 0);
  // The first step only records the tick: time before it does not count.
  struct Step {
    uint64_t now;
    float progress;
    bool animating;
  } steps[] = {{1000, 0, true}, {1050, 0.25f, true}, {1100, 0.5f, true}, {1199, 0.995f, true}, {1200, 1, false}};
  for (const Step& s : steps) {
    clock.Set(s.now);
    box.UpdateAnimation();
    EXPECT_FLOAT_EQ(box.progress, s.progress) << "at " << s.now;
    EXPECT_EQ(box.animating, s.animating) << "at " << s.now;
  }
  // Idle steps keep the end.
  clock.Advance(500);
  box.UpdateAnimation();
  EXPECT_EQ(box.progress, 1);
  EXPECT_FALSE(box.animating);
}

TEST(CheckBoxTest, ReversedHalfWayReturnsInTheTimeItRan) {
  TestClock clock;
  CheckBoxWidget box(L"");
  box.SetChecked(true);
  box.UpdateAnimation();
  clock.Advance(100);
  box.UpdateAnimation();
  ASSERT_FLOAT_EQ(box.progress, 0.5f);

  box.SetChecked(false);
  EXPECT_FALSE(box.Checked());
  EXPECT_TRUE(box.animating);
  EXPECT_EQ(box.lastTick, 0u);
  EXPECT_FLOAT_EQ(box.progress, 0.5f);  // left where it was
  box.UpdateAnimation();
  clock.Advance(50);
  box.UpdateAnimation();
  EXPECT_FLOAT_EQ(box.progress, 0.25f);
  clock.Advance(60);  // overshoots: clamped at 0 and finished
  box.UpdateAnimation();
  EXPECT_EQ(box.progress, 0);
  EXPECT_FALSE(box.animating);
}

TEST(CheckBoxTest, ALongGapBetweenStepsEndsTheAnimationAtOnce) {
  TestClock clock;
  CheckBoxWidget box(L"");
  box.SetChecked(true);
  box.UpdateAnimation();
  clock.Advance(5000);
  box.UpdateAnimation();
  EXPECT_EQ(box.progress, 1);
  EXPECT_FALSE(box.animating);
}

TEST(CheckBoxTest, SettingTheCurrentStateChangesNothing) {
  CheckBoxWidget box(L"");
  box.lastTick = 1234;
  box.progress = 0.2f;
  box.SetChecked(false);
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(box.animating);
  EXPECT_EQ(box.lastTick, 1234u);
  EXPECT_EQ(box.progress, 0.2f);
}

TEST(CheckBoxTest, ImmediateSetJumpsToTheEndEvenForTheSameState) {
  TestClock clock;
  CheckBoxWidget box(L"");
  box.SetChecked(true);
  box.UpdateAnimation();
  clock.Advance(40);
  box.UpdateAnimation();
  box.SetCheckedImmediate(true);
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(box.progress, 1);
  EXPECT_FALSE(box.animating);

  box.progress = 0.3f;  // out of step with the state
  box.SetCheckedImmediate(true);
  EXPECT_EQ(box.progress, 1);
  box.SetCheckedImmediate(false);
  EXPECT_EQ(box.progress, 0);
  EXPECT_FALSE(box.Checked());
}

TEST(CheckBoxTest, StepWithoutAnimationSnapsProgressToTheState) {
  TestClock clock;
  CheckBoxWidget box(L"");
  box.checked = true;
  box.UpdateAnimation();
  EXPECT_EQ(box.progress, 1);
  box.checked = false;
  box.UpdateAnimation();
  EXPECT_EQ(box.progress, 0);
}

TEST(CheckBoxTest, SizeHintReservesTheLabelByItsLength) {
  struct Case {
    const wchar_t* text;
    float width, height, hintW, hintH;
  } cases[] = {
      {L"", 0, 0, 36, 32},
      // 4 x 14 x 0.65 in single precision is 36.399998, not 36.4.
      {L"abcd", 0, 0, 20 + 8 + 36.399998f + 8, 32},
      {L"abcd", 120, 40, 120, 40},
      {L"\U0001F600", 0, 0, 20 + 8 + 2 * 9.0999994f + 8, 32},  // two UTF-16 units
  };
  for (const Case& c : cases) {
    CheckBoxWidget box(c.text);
    box.width = c.width;
    box.height = c.height;
    const D2D1_SIZE_F hint = box.SizeHint();
    EXPECT_EQ(hint.width, c.hintW) << c.width;
    EXPECT_EQ(hint.height, c.hintH) << c.width;
  }
}

TEST(CheckBoxTest, ReleaseTogglesOnlyInsideTheBoxAndEstimatedLabel) {
  CheckBoxWidget box(L"Ab");  // hit area right end: 10 + 3 + 20 + 8 + 18.199999 + 8 = 67.2
  box.rect = {10, 0, 200, 32};
  box.padding.left = 3;
  EXPECT_FLOAT_EQ(box.ContentRight_(), 67.2f);
  std::vector<bool> calls;
  box.onToggle = [&](bool on) { calls.push_back(on); };
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {10, 0, true},   {40, 16, true},    {67.1f, 31.9f, true},  // label text counts
      {67.2f, 16, false}, {150, 16, false},                       // right of the estimated text end
      {9.9f, 16, false},  {40, 32, false},  {40, -0.1f, false},
  };
  bool expected = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(box.OnMouseMove(HoverAt(c.x, c.y)), c.inside);
    EXPECT_EQ(box.hovered, c.inside);
    EXPECT_EQ(box.OnMouseUp(HoverAt(c.x, c.y)), c.inside);
    if (c.inside) expected = !expected;
    EXPECT_EQ(box.Checked(), expected);
  }
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(box.animating);
}

TEST(CheckBoxTest, PressAloneAndSettersNeverCallBack) {
  CheckBoxWidget box(L"x");
  box.rect = {0, 0, 100, 32};
  int calls = 0;
  box.onToggle = [&](bool) { ++calls; };
  EXPECT_FALSE(box.OnMouseDown(HoverAt(5, 5)));
  box.SetChecked(true);
  box.SetCheckedImmediate(false);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(box.Checked());
}

// ---- Drawing ----

class CheckBoxDrawTest : public statetest::DrawFixture {
 protected:
  // The box spans (12, 16)-(32, 36); (14, 26) is inside it, clear of the check mark's square.
  std::shared_ptr<CheckBoxWidget> Make(float progress, bool checked) {
    auto box = std::make_shared<CheckBoxWidget>(L"");
    box->rect = {10, 10, 200, 42};
    box->checked = checked;
    box->progress = progress;
    return box;
  }
};

TEST_F(CheckBoxDrawTest, FillFollowsTheEasedProgressAndHover) {
  const D2D1_COLOR_F accent = theme::kAccent(), accentHover = theme::kAccentHover();
  // Curve 5 at 0.5 is 0.875: 87.5 % of the accent over the faint base (black at 0.02), alpha
  // blended too: 0.02 + 0.98 x 0.875.
  const D2D1_COLOR_F half{accent.r * 0.875f, accent.g * 0.875f, accent.b * 0.875f, 0.02f + 0.98f * 0.875f};
  struct Case {
    float progress;
    bool hovered;
    D2D1_COLOR_F fill;
  } cases[] = {
      {1, false, accent},
      {1, true, accentHover},
      {0.5f, false, half},
      {0, false, theme::Rgba(0, 0, 0, 0.02f)},
      {0, true, theme::Rgba(0, 0, 0, 0.05f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "progress " << c.progress << " hovered " << c.hovered);
    auto box = Make(c.progress, c.progress > 0);
    box->hovered = c.hovered;
    Draw(*box);
    EXPECT_TRUE(Shows(14, 26, c.fill));
    EXPECT_TRUE(Shows(22, 18, c.fill));
    EXPECT_TRUE(Shows(10, 26, statetest::kBackdrop));  // left of the box and its outline
    EXPECT_TRUE(Shows(34, 26, statetest::kBackdrop));  // between the box and the label
  }
}

TEST_F(CheckBoxDrawTest, UncheckedBoxHasAnOutlineInEitherTheme) {
  for (theme::Mode mode : {theme::Light, theme::Dark}) {
    theme::SetMode(mode);
    SCOPED_TRACE(mode == theme::Dark ? "dark" : "light");
    auto box = Make(0, false);
    Draw(*box);
    const D2D1_COLOR_F base = mode == theme::Dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.02f);
    EXPECT_TRUE(Shows(22, 26, base));
    // The outline runs along the box's left edge at x = 12, over column 11 or 12 depending on
    // how the rasteriser rounds: one of them is neither the backdrop nor the inner fill.
    auto plain = [&](int x) { return Shows(x, 26, statetest::kBackdrop, 6) || Shows(x, 26, base, 6); };
    EXPECT_TRUE(!plain(11) || !plain(12));
    EXPECT_TRUE(plain(16));
  }
}

TEST_F(CheckBoxDrawTest, AnimatedCheckDrawsTheHalfWayBlendAt100Ms) {
  TestClock clock;
  auto box = Make(0, false);
  box->SetChecked(true);
  box->UpdateAnimation();
  clock.Advance(100);
  box->UpdateAnimation();
  Draw(*box);
  const D2D1_COLOR_F accent = theme::kAccent();
  EXPECT_TRUE(Shows(14, 26, {accent.r * 0.875f, accent.g * 0.875f, accent.b * 0.875f, 0.8775f}));
  off.SavePng(testsupport::ScreenshotPath(L"check_box_half.png"));
}

}  // namespace
