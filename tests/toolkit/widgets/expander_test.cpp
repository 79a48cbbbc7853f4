// The expander: measuring and stacking its content under the header, the size hint following the
// shown openness, toggling by the header's press and release with the fold animation stepped on
// the test clock, forwarding of mouse events to the content, and the chevron and clip drawing.
#include "toolkit/widgets/expander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/support/test_clock.h"
#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

using drawcheck::Over;
using ui::ExpanderWidget;
using ui::MouseEvent;
using ui::Widget;

namespace {

using testsupport::At;

// A child that records the events it gets and answers `result`.
class Probe : public Widget {
 public:
  explicit Probe(float h) { height = h; }
  bool OnMouseDown(const MouseEvent&) override { return ++downs, result; }
  bool OnMouseMove(const MouseEvent&) override { return ++moves, result; }
  bool OnMouseUp(const MouseEvent&) override { return ++ups, result; }
  int downs = 0, moves = 0, ups = 0;
  bool result = true;
};

class HintOnly : public Widget {
 public:
  explicit HintOnly(float h) : hint(h) {}
  D2D1_SIZE_F SizeHint() const override { return D2D1::SizeF(0, hint); }
  float hint;
};

class ExpanderTest : public ::testing::Test {
 protected:
  testsupport::TestClock clock{10000};  // installed before SetUp, removed after TearDown

  void SetUp() override {
    e = std::make_shared<ExpanderWidget>(L"Section");
    e->rect = D2D1::RectF(0, 0, 300, 200);
  }
  void Step(uint64_t ms) {
    clock.Advance(ms);
    e->UpdateAnimation();
  }
  std::shared_ptr<ExpanderWidget> e;
};

// ---- State ----

TEST_F(ExpanderTest, DefaultsAreExpandedAndAtRest) {
  EXPECT_EQ(e->header, L"Section");
  EXPECT_TRUE(e->IsExpanded());
  EXPECT_EQ(e->progress, 1);
  EXPECT_FALSE(e->animating);
  EXPECT_EQ(e->headerHeight, 40);
  EXPECT_EQ(e->lastTick, 0u);
}

TEST_F(ExpanderTest, SetExpandedStartsTheAnimationAndReportsOnlyChanges) {
  std::vector<bool> calls;
  e->onExpandedChanged = [&](bool v) { calls.push_back(v); };
  e->SetExpanded(true);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(e->animating);
  e->lastTick = 5;
  e->SetExpanded(false);
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_TRUE(e->animating);
  EXPECT_EQ(e->lastTick, 0u);
  EXPECT_EQ(e->progress, 1);  // moved only by the animation
  e->Toggle();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(ExpanderTest, SetExpandedImmediateJumpsSilently) {
  int calls = 0;
  e->onExpandedChanged = [&](bool) { ++calls; };
  e->SetExpanded(false);
  EXPECT_EQ(e->SetExpandedImmediate(false), e);
  EXPECT_EQ(e->progress, 0);
  EXPECT_FALSE(e->animating);
  e->SetExpandedImmediate(true);
  EXPECT_EQ(e->progress, 1);
  EXPECT_TRUE(e->IsExpanded());
  EXPECT_EQ(calls, 1);  // only the animated change
}

// ---- Measuring and layout ----

TEST_F(ExpanderTest, HintFollowsTheOpenness) {
  e->AddChild(std::make_shared<Widget>());  // no fixed height, no hint: 24
  e->Children()[0]->visible = false;        // hidden children do not count
  e->AddChild(std::make_shared<Probe>(30));
  e->AddChild(std::make_shared<HintOnly>(50));
  e->DoLayout();
  EXPECT_FLOAT_EQ(e->contentHeight, 84);
  EXPECT_FLOAT_EQ(e->SizeHint().height, 128);
  EXPECT_FLOAT_EQ(e->SizeHint().width, 300);
  e->progress = 0.5f;
  EXPECT_FLOAT_EQ(e->SizeHint().height, 40 + 44);
  e->SetExpandedImmediate(false);
  EXPECT_FLOAT_EQ(e->SizeHint().height, 40);
  e->width = 120;
  e->height = 70;
  EXPECT_FLOAT_EQ(e->SizeHint().width, 120);
  EXPECT_FLOAT_EQ(e->SizeHint().height, 70);
}

TEST_F(ExpanderTest, ChildrenWithoutAHintCount24AndNoChildrenLeaveTheHeader) {
  EXPECT_FLOAT_EQ(e->SizeHint().height, 40);
  e->DoLayout();
  EXPECT_FLOAT_EQ(e->contentHeight, 0);
  e->AddChild(std::make_shared<Widget>());
  e->DoLayout();
  EXPECT_FLOAT_EQ(e->contentHeight, 24);
  EXPECT_FLOAT_EQ(e->SizeHint().height, 40 + 28);
}

TEST_F(ExpanderTest, StacksVisibleChildrenUnderTheHeaderAtFullHeight) {
  e->rect = D2D1::RectF(10, 20, 310, 60);  // shorter than its content: nothing is squeezed
  e->padding = {5, 6, 7, 0};               // x 15, y from 66, width 288
  auto stretched = std::make_shared<Probe>(30);
  stretched->expand = true;
  stretched->width = 50;  // expand wins
  auto fixed = std::make_shared<Probe>(20);
  fixed->width = 100;
  auto hidden = std::make_shared<Probe>(500);
  hidden->visible = false;
  auto percent = std::make_shared<Probe>(10);
  percent->percentWidth = 50;
  percent->percentHeight = 50;
  auto plain = std::make_shared<Probe>(16);
  for (auto& c : {stretched, fixed, hidden, percent, plain}) e->AddChild(c);
  e->DoLayout();
  EXPECT_FLOAT_EQ(e->contentHeight, 30 + 20 + 10 + 16 + 3 * 4);  // 88
  struct Case {
    Widget* w;
    D2D_RECT_F want;
  } cases[] = {
      {stretched.get(), {15, 66, 303, 96}},
      {fixed.get(), {15, 100, 115, 120}},
      {percent.get(), {15, 124, 159, 124 + 44}},  // half of the 88 content height
      {plain.get(), {15, 172, 303, 188}},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.w->rect.left, c.want.left);
    EXPECT_FLOAT_EQ(c.w->rect.top, c.want.top);
    EXPECT_FLOAT_EQ(c.w->rect.right, c.want.right);
    EXPECT_FLOAT_EQ(c.w->rect.bottom, c.want.bottom);
  }
  // A percentage height shrinks with the openness; the others stay at full height.
  e->progress = 0.25f;
  e->DoLayout();
  EXPECT_FLOAT_EQ(percent->rect.bottom - percent->rect.top, 11);
  EXPECT_FLOAT_EQ(plain->rect.bottom - plain->rect.top, 16);
}

// ---- Input and animation ----

TEST_F(ExpanderTest, HeaderClickCollapsesOnReleaseAndTheFoldEasesOut) {
  auto child = std::make_shared<Probe>(60);
  e->AddChild(child);
  e->DoLayout();
  std::vector<bool> calls;
  e->onExpandedChanged = [&](bool v) { calls.push_back(v); };

  EXPECT_TRUE(e->OnMouseDown(At(100, 10)));
  EXPECT_TRUE(calls.empty());  // nothing on the press
  EXPECT_TRUE(e->OnMouseUp(At(100, 10)));
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_TRUE(e->animating);

  Step(16);  // the first step only starts the clock
  EXPECT_EQ(e->progress, 1);
  float expected = 1;
  int steps = 0;
  while (e->animating && steps < 100) {
    Step(16);
    ++steps;
    if (e->animating) {
      expected += (0 - expected) * (1 - std::exp(-16.0f / 30));
      EXPECT_NEAR(e->progress, expected, 1e-5) << "step " << steps;
    }
  }
  EXPECT_FALSE(e->animating);
  EXPECT_EQ(e->progress, 0);
  EXPECT_EQ(calls.size(), 1u);
  // 1 - e^(-t/30) reaches 0.999 after about 207 ms: 13 steps of 16 ms, then one that snaps.
  EXPECT_EQ(steps, 14);
}

TEST_F(ExpanderTest, ContentGetsEventsOnlyWhileMoreThanHalfOpen) {
  auto child = std::make_shared<Probe>(60);  // (0, 40)-(300, 100)
  auto other = std::make_shared<Probe>(20);  // (0, 104)-(300, 124)
  e->AddChild(child);
  e->AddChild(other);
  e->DoLayout();

  EXPECT_TRUE(e->OnMouseDown(At(50, 70)));
  EXPECT_EQ(child->downs, 1);
  EXPECT_EQ(other->downs, 0);
  child->result = false;
  EXPECT_FALSE(e->OnMouseUp(At(50, 70)));  // the child's own answer
  EXPECT_EQ(child->ups, 1);
  EXPECT_TRUE(e->OnMouseMove(At(50, 70)));  // inside the expander
  EXPECT_EQ(child->moves, 1);
  EXPECT_EQ(other->moves, 1);  // every visible child gets moves
  EXPECT_FALSE(e->headerHovered);
  EXPECT_FALSE(e->OnMouseMove(At(50, 500)));
  EXPECT_FALSE(e->OnMouseDown(At(50, 102)));  // between the children

  e->progress = 0.5f;
  EXPECT_FALSE(e->OnMouseDown(At(50, 70)));
  EXPECT_FALSE(e->OnMouseUp(At(50, 70)));
  EXPECT_TRUE(e->OnMouseMove(At(50, 70)));
  EXPECT_EQ(child->downs, 1);
  EXPECT_EQ(child->ups, 1);
  EXPECT_EQ(child->moves, 2);  // the earlier move at (50, 500) went to the children too

  EXPECT_TRUE(e->OnMouseMove(At(299, 39.5f)));
  EXPECT_TRUE(e->headerHovered);
  EXPECT_TRUE(e->OnMouseMove(At(300, 20)) == e->Contains(300, 20));
  EXPECT_FALSE(e->headerHovered);  // the band's right edge is outside
}

TEST_F(ExpanderTest, ReversingMidwayContinuesFromTheCurrentOpenness) {
  e->SetExpanded(false);
  Step(0);
  for (int i = 0; i < 3; ++i) Step(16);
  const float midway = e->progress;
  ASSERT_GT(midway, 0.1f);
  ASSERT_LT(midway, 0.9f);
  e->SetExpanded(true);
  Step(16);
  EXPECT_FLOAT_EQ(e->progress, midway);  // a new start: the first step has no time
  Step(16);
  EXPECT_NEAR(e->progress, midway + (1 - midway) * (1 - std::exp(-16.0f / 30)), 1e-5);
}

TEST_F(ExpanderTest, UpdateWithoutAnimationSnapsToTheState) {
  e->expanded = false;
  e->progress = 0.7f;
  e->UpdateAnimation();
  EXPECT_EQ(e->progress, 0);
}

// ---- Drawing ----

class ExpanderDrawTest : public ExpanderTest {
 protected:
  void SetUp() override {
    ExpanderTest::SetUp();
    ASSERT_TRUE(canvas.Ok());
    child = std::make_shared<Widget>();
    child->height = 60;
    child->bgColor = kRed;
    e->AddChild(child);
    e->DoLayout();
  }
  void TearDown() override {
    theme::SetMode(theme::Light);
    ExpanderTest::TearDown();
  }
  // Bounding box of the chevron's ink in its 12 DIP box at (12, 14).
  D2D_RECT_F ChevronInk() const {
    D2D_RECT_F box{1e9f, 1e9f, -1e9f, -1e9f};
    for (int y = 10; y < 30; ++y)
      for (int x = 8; x < 28; ++x)
        if (!canvas.Is(x, y, kWhite, 60)) {
          box.left = std::min(box.left, float(x));
          box.top = std::min(box.top, float(y));
          box.right = std::max(box.right, float(x + 1));
          box.bottom = std::max(box.bottom, float(y + 1));
        }
    return box;
  }

  static constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
  static constexpr D2D1_COLOR_F kRed{0.9f, 0.1f, 0.1f, 1};
  drawcheck::Canvas canvas{300, 200};
  std::shared_ptr<Widget> child;
};

TEST_F(ExpanderDrawTest, ChevronPointsDownWhenExpandedAndRightWhenCollapsed) {
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  const D2D_RECT_F open = ChevronInk();
  EXPECT_GT(open.right - open.left, open.bottom - open.top);  // wide: pointing down
  EXPECT_GT(open.bottom, 22);                                 // its tip below the centre (18, 20)

  e->SetExpandedImmediate(false);
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  const D2D_RECT_F closed = ChevronInk();
  EXPECT_GT(closed.bottom - closed.top, closed.right - closed.left);  // tall: pointing right
  EXPECT_GT(closed.right, 20);
}

TEST_F(ExpanderDrawTest, ContentIsClippedToTheShownOpenness) {
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  EXPECT_TRUE(canvas.Is(150, 45, kRed));
  EXPECT_TRUE(canvas.Is(150, 98, kRed));

  e->progress = 0.5f;  // clip to 30 of the 60
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  EXPECT_TRUE(canvas.Is(150, 68, kRed));
  EXPECT_TRUE(canvas.Is(150, 72, kWhite));

  e->SetExpandedImmediate(false);
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  EXPECT_TRUE(canvas.Is(150, 45, kWhite));
}

TEST_F(ExpanderDrawTest, HoveredHeaderIsShadedAndADividerClosesIt) {
  struct Case {
    theme::Mode mode;
    D2D1_COLOR_F backdrop, hover, line;
  } cases[] = {
      {theme::Light, kWhite, theme::Rgba(0, 0, 0, 0.03f), theme::Rgba(0, 0, 0, 0.04f)},
      {theme::Dark, {0, 0, 0, 1}, theme::Rgba(255, 255, 255, 0.05f), theme::Rgba(255, 255, 255, 0.06f)},
  };
  e->SetExpandedImmediate(false);
  for (const Case& c : cases) {
    theme::SetMode(c.mode);
    e->headerHovered = false;
    ASSERT_TRUE(canvas.Render(*e, c.backdrop));
    EXPECT_TRUE(canvas.Is(250, 5, c.backdrop, 0));
    e->headerHovered = true;
    ASSERT_TRUE(canvas.Render(*e, c.backdrop));
    EXPECT_TRUE(canvas.Is(250, 5, Over(c.hover, c.backdrop), 1));
    // The 1 DIP line centred on y = 40 lands in row 39, row 40 or both as the rasteriser rounds.
    const bool inRow39 = !drawcheck::Near(canvas.At(250, 39), canvas.At(250, 30), 0);
    const bool inRow40 = !drawcheck::Near(canvas.At(250, 40), canvas.At(250, 60), 0);
    EXPECT_TRUE(inRow39 || inRow40) << "no divider line";
    EXPECT_TRUE(canvas.Is(250, 37, Over(c.hover, c.backdrop), 1));
    EXPECT_TRUE(canvas.Is(250, 42, c.backdrop, 0));
  }
}

TEST_F(ExpanderDrawTest, HiddenExpanderDrawsNothing) {
  e->visible = false;
  e->headerHovered = true;
  ASSERT_TRUE(canvas.Render(*e, kWhite));
  EXPECT_TRUE(canvas.Is(150, 45, kWhite));
  EXPECT_EQ(ChevronInk().right, -1e9f);
}

}  // namespace
