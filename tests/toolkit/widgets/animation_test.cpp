// Easing curves at fixed points, and property animations stepped by a test clock: values along
// the way, the end with its callback, superseding, cancelling, fades and the manager's results.
#include "toolkit/widgets/animation.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/toggle.h"

using ui::Animation;
using ui::AnimationManager;
using ui::EasingFunction;
using ui::ToggleWidget;
using ui::Widget;

namespace {

// ---- Easing ----

struct EasingCase {
  int curve;
  float t;
  float expected;
};

TEST(EasingTest, CurvesAtFixedPoints) {
  const EasingCase cases[] = {
      {0, 0.3f, 0.3f},          {1, 0.5f, 0.25f},       {2, 0.5f, 0.75f},       {3, 0.25f, 0.125f},
      {3, 0.75f, 0.875f},       {4, 0.5f, 0.125f},      {5, 0.5f, 0.875f},      {6, 0.25f, 0.0625f},
      {6, 0.75f, 0.9375f},      {10, 0.25f, 0.47265625f}, {10, 0.5f, 0.765625f}, {10, 0.8f, 0.94f},
      {10, 0.95f, 0.98453125f},   {9, 0.5f, 0.234375f},   {9, 0.75f, 0.52734375f},
      {7, 0.5f, -0.015625f},    {8, 0.5f, 1.015625f},
      {1, 2.0f, 4.0f},     // no clamping
      {11, 0.3f, 0.3f},    // unknown curves are linear
      {-1, 0.3f, 0.3f},    {11, 7.0f, 7.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << c.curve << " at " << c.t);
    EXPECT_NEAR(ToggleWidget::ApplyEasing(static_cast<EasingFunction>(c.curve), c.t), c.expected, 2e-6f);
  }
}

TEST(EasingTest, EveryCurveRunsFromZeroToOne) {
  for (int curve = 0; curve <= 10; ++curve) {
    SCOPED_TRACE(curve);
    const auto e = static_cast<EasingFunction>(curve);
    EXPECT_NEAR(ToggleWidget::ApplyEasing(e, 0), 0, 1e-6f);
    EXPECT_NEAR(ToggleWidget::ApplyEasing(e, 1), 1, 1e-6f);
  }
  // The elastic curves are exact at their ends, not merely close.
  EXPECT_EQ(ToggleWidget::ApplyEasing(ui::kEaseElasticIn, 0), 0.0f);
  EXPECT_EQ(ToggleWidget::ApplyEasing(ui::kEaseElasticIn, 1), 1.0f);
  EXPECT_EQ(ToggleWidget::ApplyEasing(ui::kEaseElasticOut, 0), 0.0f);
  EXPECT_EQ(ToggleWidget::ApplyEasing(ui::kEaseElasticOut, 1), 1.0f);
}

// The elastic curves use 6.28318 / 3 rather than 2*pi/3; near t = 0.9 the difference shows.
// With 2*pi/3 the values would be -0.25 and 1.125 exactly.
TEST(EasingTest, ElasticInKeepsItsTunedConstant) {
  EXPECT_FLOAT_EQ(ToggleWidget::ApplyEasing(ui::kEaseElasticIn, 0.9f), -0.24999866f);
  EXPECT_NEAR(ToggleWidget::ApplyEasing(ui::kEaseElasticOut, 0.2f), 1.1250005f, 1e-7f);  // not 1.125
}

TEST(EasingTest, InAndOutCurvesAreMirrorImages) {
  const struct {
    EasingFunction in, out;
  } pairs[] = {{ui::kEaseQuadIn, ui::kEaseQuadOut},
               {ui::kEaseCubicIn, ui::kEaseCubicOut},
               {ui::kEaseBounceIn, ui::kEaseBounceOut}};
  for (const auto& p : pairs) {
    for (float t = 0; t <= 1.0f; t += 0.0625f) {
      SCOPED_TRACE(testing::Message() << p.in << " at " << t);
      EXPECT_NEAR(ToggleWidget::ApplyEasing(p.in, t), 1 - ToggleWidget::ApplyEasing(p.out, 1 - t), 1e-5f);
    }
  }
}

// ---- Animations on a test clock ----

uint64_t g_now = 0;
int g_clockReads = 0;
uint64_t TestClock() {
  ++g_clockReads;
  return g_now;
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_clockReads = 0;
    ui::SetAnimationTickSource(TestClock);
    widget = std::make_shared<ui::PanelWidget>();
    other = std::make_shared<ui::PanelWidget>();
  }
  void TearDown() override { ui::SetAnimationTickSource(nullptr); }

  // Moves the clock and ticks the manager once.
  bool TickAt(uint64_t now) {
    g_now = now;
    return manager.Tick();
  }

  AnimationManager manager;
  std::shared_ptr<Widget> widget, other;
  int doneCalls = 0;
};

TEST_F(AnimationTest, StepsFollowTheClockAndTheLastStepEndsIt) {
  manager.Animate(widget.get(), ui::kAnimWidth, 0, 10, 300, ui::kEaseLinear, [this] { ++doneCalls; });
  ASSERT_EQ(manager.animations.size(), 1u);
  EXPECT_EQ(manager.animations[0].startTick, 1000u);
  EXPECT_TRUE(manager.animations[0].running);
  EXPECT_FLOAT_EQ(widget->width, 0);  // nothing written before the first step

  EXPECT_TRUE(TickAt(1150));
  EXPECT_FLOAT_EQ(widget->width, 5);
  EXPECT_FLOAT_EQ(manager.animations[0].progress, 0.5f);
  EXPECT_EQ(doneCalls, 0);

  EXPECT_FALSE(TickAt(1400));  // past the end: the value at progress 1
  EXPECT_FLOAT_EQ(widget->width, 10);
  EXPECT_EQ(doneCalls, 1);
  EXPECT_FALSE(manager.HasActive());

  EXPECT_FALSE(TickAt(2000));
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(AnimationTest, StepsAreEasedBetweenFromAndTo) {
  manager.Animate(widget.get(), ui::kAnimOpacity, 0.2f, 0.6f, 200);  // curve 5 by default
  TickAt(1100);
  EXPECT_FLOAT_EQ(widget->opacity, 0.2f + 0.4f * 0.875f);
}

TEST_F(AnimationTest, EachPropertyWritesItsOwnField) {
  struct Case {
    ui::AnimProperty property;
    float Widget::*field;  // null: a part of rect or bgColor, checked below
  };
  widget->rect = D2D1::RectF(1, 2, 300, 400);
  for (int p = 0; p <= 9; ++p) manager.Animate(widget.get(), static_cast<ui::AnimProperty>(p), 10, 20, 100, ui::kEaseLinear);
  manager.Animate(widget.get(), static_cast<ui::AnimProperty>(-1), 10, 20, 100, ui::kEaseLinear);
  TickAt(1050);
  EXPECT_FLOAT_EQ(widget->opacity, 15);
  EXPECT_FLOAT_EQ(widget->rect.left, 15);
  EXPECT_FLOAT_EQ(widget->rect.top, 15);
  EXPECT_FLOAT_EQ(widget->rect.right, 300);  // the far edges stay
  EXPECT_FLOAT_EQ(widget->rect.bottom, 400);
  EXPECT_FLOAT_EQ(widget->width, 15);
  EXPECT_FLOAT_EQ(widget->height, 15);
  EXPECT_FLOAT_EQ(widget->bgColor.r, 15);
  EXPECT_FLOAT_EQ(widget->bgColor.g, 15);
  EXPECT_FLOAT_EQ(widget->bgColor.b, 15);
  EXPECT_FLOAT_EQ(widget->bgColor.a, 15);
  // The unknown properties wrote nothing anywhere else and still run to their end.
  EXPECT_FLOAT_EQ(widget->minWidth, 0);
  EXPECT_EQ(manager.animations.size(), 11u);
  EXPECT_FALSE(TickAt(1100));
}

TEST_F(AnimationTest, ManagerTickReportsWhatRemainsAndReadsTheClockOnce) {
  EXPECT_FALSE(manager.Tick());
  EXPECT_EQ(g_clockReads, 0);  // an empty manager leaves the clock alone

  manager.Animate(widget.get(), ui::kAnimOpacity, 0, 1, 100);
  manager.Animate(other.get(), ui::kAnimOpacity, 0, 1, 300);
  g_clockReads = 0;
  EXPECT_TRUE(TickAt(1050));
  EXPECT_EQ(g_clockReads, 1);
  EXPECT_TRUE(TickAt(1100));  // the first ends, the second remains
  ASSERT_EQ(manager.animations.size(), 1u);
  EXPECT_EQ(manager.animations[0].target, other.get());
  EXPECT_FALSE(TickAt(1300));
}

TEST_F(AnimationTest, SameWidgetAndPropertySupersedesWithoutCallback) {
  manager.Animate(widget.get(), ui::kAnimOpacity, 1, 0, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  manager.Animate(widget.get(), ui::kAnimWidth, 0, 100, 100, ui::kEaseLinear);
  manager.Animate(other.get(), ui::kAnimOpacity, 0, 1, 100, ui::kEaseLinear);
  TickAt(1050);
  EXPECT_FLOAT_EQ(widget->opacity, 0.5f);

  g_now = 1060;
  manager.Animate(widget.get(), ui::kAnimOpacity, 0.2f, 0.3f, 100, ui::kEaseLinear);
  ASSERT_EQ(manager.animations.size(), 3u);
  EXPECT_FLOAT_EQ(widget->opacity, 0.5f);  // the last written value stays until the new step
  EXPECT_EQ(manager.animations[0].property, ui::kAnimWidth);  // order of the others kept
  EXPECT_EQ(manager.animations[1].target, other.get());
  EXPECT_EQ(manager.animations[2].startTick, 1060u);

  TickAt(1100);
  EXPECT_FLOAT_EQ(widget->width, 100);  // the width animation went on undisturbed
  EXPECT_FLOAT_EQ(other->opacity, 1);
  EXPECT_FLOAT_EQ(widget->opacity, 0.24f);
  TickAt(1200);
  EXPECT_FLOAT_EQ(widget->opacity, 0.3f);
  EXPECT_EQ(doneCalls, 0);
}

TEST_F(AnimationTest, CancelDropsEveryAnimationOfTheWidgetOnly) {
  manager.Animate(widget.get(), ui::kAnimOpacity, 1, 0, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  manager.Animate(widget.get(), ui::kAnimHeight, 0, 50, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  manager.Animate(other.get(), ui::kAnimHeight, 0, 50, 100, ui::kEaseLinear);
  TickAt(1040);
  manager.Cancel(widget.get());
  ASSERT_EQ(manager.animations.size(), 1u);
  EXPECT_EQ(manager.animations[0].target, other.get());
  EXPECT_FLOAT_EQ(widget->opacity, 0.6f);
  EXPECT_FLOAT_EQ(widget->height, 20);
  EXPECT_FALSE(TickAt(1500));
  EXPECT_FLOAT_EQ(widget->opacity, 0.6f);
  EXPECT_EQ(doneCalls, 0);
  manager.Cancel(nullptr);  // nothing of it: no effect
}

TEST_F(AnimationTest, FadeOutHidesAndRestoresOpacityFadeInShowsAtOnce) {
  manager.FadeOut(widget.get(), 200);
  ASSERT_EQ(manager.animations.size(), 1u);
  EXPECT_EQ(manager.animations[0].easing, ui::kEaseCubicOut);
  TickAt(1100);
  EXPECT_TRUE(widget->visible);
  EXPECT_FLOAT_EQ(widget->opacity, 0.125f);  // 1 - 0.875
  EXPECT_FALSE(TickAt(1200));
  EXPECT_FALSE(widget->visible);
  EXPECT_FLOAT_EQ(widget->opacity, 1);

  manager.FadeIn(widget.get(), 200);
  EXPECT_TRUE(widget->visible);
  EXPECT_FLOAT_EQ(widget->opacity, 1);  // until the first step
  TickAt(1200);
  EXPECT_FLOAT_EQ(widget->opacity, 0);
  TickAt(1300);
  EXPECT_FLOAT_EQ(widget->opacity, 0.875f);
  EXPECT_FALSE(TickAt(1400));
  EXPECT_FLOAT_EQ(widget->opacity, 1);
  EXPECT_TRUE(widget->visible);
}

TEST_F(AnimationTest, FadeInSupersedesARunningFadeOut) {
  manager.FadeOut(widget.get(), 200);
  TickAt(1100);
  manager.FadeIn(widget.get(), 200);
  EXPECT_FALSE(TickAt(1400));
  EXPECT_TRUE(widget->visible);  // the fade-out's hiding callback never ran
  EXPECT_FLOAT_EQ(widget->opacity, 1);
}

TEST_F(AnimationTest, NonPositiveDurationsEndAtTheFirstStep) {
  for (float duration : {0.0f, -50.0f}) {
    SCOPED_TRACE(duration);
    doneCalls = 0;
    manager.Animate(widget.get(), ui::kAnimHeight, 3, 7, duration, ui::kEaseLinear, [this] { ++doneCalls; });
    EXPECT_FALSE(TickAt(g_now));
    EXPECT_FLOAT_EQ(widget->height, 7);
    EXPECT_EQ(doneCalls, 1);
  }
}

TEST_F(AnimationTest, NullTargetRunsToItsEndAndCallsBack) {
  manager.Animate(nullptr, ui::kAnimOpacity, 0, 1, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  manager.FadeIn(nullptr, 100);   // replaces the first: same (null) widget, same property
  manager.FadeOut(nullptr, 100);  // and again
  EXPECT_EQ(manager.animations.size(), 1u);
  EXPECT_TRUE(TickAt(1050));
  EXPECT_FALSE(TickAt(1100));
  EXPECT_EQ(doneCalls, 0);

  manager.Animate(nullptr, ui::kAnimWidth, 0, 1, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  EXPECT_FALSE(TickAt(1300));
  EXPECT_EQ(doneCalls, 1);
}

// A callback may chain animations, even one replacing the animation that is calling it. The new
// ones read the clock after the tick did (the clock moves on meanwhile), so they wait for the next
// tick rather than see a negative elapsed time.
TEST_F(AnimationTest, OnDoneMayStartAndCancelAnimations) {
  manager.Animate(widget.get(), ui::kAnimWidth, 0, 10, 100, ui::kEaseLinear, [this] {
    manager.Cancel(other.get());
    g_now += 5;
    manager.Animate(widget.get(), ui::kAnimWidth, 10, 20, 100, ui::kEaseLinear, [this] { ++doneCalls; });
    manager.Animate(widget.get(), ui::kAnimHeight, 0, 10, 100, ui::kEaseLinear, [this] { ++doneCalls; });
  });
  manager.Animate(other.get(), ui::kAnimWidth, 0, 10, 500, ui::kEaseLinear);
  EXPECT_TRUE(TickAt(1100));
  EXPECT_FLOAT_EQ(widget->width, 10);
  EXPECT_FLOAT_EQ(widget->height, 0);
  EXPECT_FLOAT_EQ(other->width, 0);
  ASSERT_EQ(manager.animations.size(), 2u);
  EXPECT_EQ(manager.animations[0].from, 10);
  EXPECT_EQ(manager.animations[0].startTick, 1105u);
  EXPECT_EQ(manager.animations[1].property, ui::kAnimHeight);
  EXPECT_TRUE(TickAt(1155));
  EXPECT_FLOAT_EQ(widget->width, 15);
  EXPECT_FLOAT_EQ(widget->height, 5);
  EXPECT_FALSE(TickAt(1205));
  EXPECT_EQ(doneCalls, 2);
}

TEST_F(AnimationTest, AnimationStepsOnItsOwn) {
  Animation a;
  EXPECT_EQ(a.target, nullptr);
  EXPECT_FLOAT_EQ(a.to, 1);
  EXPECT_FLOAT_EQ(a.durationMs, 300);
  EXPECT_EQ(a.easing, ui::kEaseCubicOut);
  EXPECT_FALSE(a.running);
  a.target = widget.get();
  a.property = ui::kAnimHeight;
  a.easing = ui::kEaseLinear;
  a.Tick(5000);  // not started: nothing
  EXPECT_FLOAT_EQ(widget->height, 0);

  a.onDone = [this] { ++doneCalls; };
  a.Start();
  EXPECT_EQ(a.startTick, 1000u);
  a.Tick(1150);
  EXPECT_FLOAT_EQ(a.progress, 0.5f);
  a.Tick(1300);
  EXPECT_TRUE(a.done);
  EXPECT_FALSE(a.running);
  a.Tick(1400);  // done: nothing more
  EXPECT_EQ(doneCalls, 1);

  a.Start();  // restartable, callback kept
  a.Tick(1300);
  EXPECT_EQ(doneCalls, 2);

  a.Apply(0.25f);
  EXPECT_FLOAT_EQ(widget->height, 0.25f);
}

TEST(AnimationClockTest, ProcessManagerIsOneAndTheClockDefaultsToTheSystem) {
  EXPECT_EQ(&ui::Animations(), &ui::Animations());
  ui::SetAnimationTickSource(nullptr);
  const uint64_t before = GetTickCount64();
  const uint64_t t = ui::AnimationTickCount();
  EXPECT_GE(t, before);
  EXPECT_LE(t, GetTickCount64());
}

}  // namespace
