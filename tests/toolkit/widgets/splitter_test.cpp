// The splitter: how it shares its content box between two panes (ratio, bar, the panes' minimum
// and maximum sizes), dragging the bar by its own input methods, and the bar's drawing.
#include "toolkit/widgets/splitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/mouse_input.h"
#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"

using ui::MouseEvent;
using ui::SplitterWidget;
using ui::Widget;

namespace {

using testsupport::At;

// Checks each edge on its own with EXPECT_FLOAT_EQ. A failure names the edge that is off, and the
// remaining edges are still checked.
void ExpectRect(const Widget& w, D2D_RECT_F want) {
  EXPECT_FLOAT_EQ(w.rect.left, want.left);
  EXPECT_FLOAT_EQ(w.rect.top, want.top);
  EXPECT_FLOAT_EQ(w.rect.right, want.right);
  EXPECT_FLOAT_EQ(w.rect.bottom, want.bottom);
}

// A splitter at (0, 0)-(505, 305) with two plain panes.
struct Split {
  // The sizes leave round extents beside the 5-wide bar: 505 - 5 = 500 across for side-by-side
  // panes and 305 - 5 = 300 for stacked ones. At the default ratio 0.3 the side bar sits at
  // 150..155.
  explicit Split(bool vertical) : s(std::make_shared<SplitterWidget>(vertical)) {
    s->rect = D2D1::RectF(0, 0, 505, 305);
    s->AddChild(a);
    s->AddChild(b);
  }
  std::shared_ptr<SplitterWidget> s;
  // a and b are built by their member initialisers before the constructor body runs, so AddChild
  // receives live widgets. a becomes the first pane and b the second.
  std::shared_ptr<Widget> a = std::make_shared<Widget>(), b = std::make_shared<Widget>();
};

// ---- State ----

TEST(SplitterTest, ConstructorKeepsTheOrientationAndDefaults) {
  SplitterWidget side(false), stacked(true);
  EXPECT_FALSE(side.IsVertical());
  EXPECT_TRUE(stacked.IsVertical());
  EXPECT_FLOAT_EQ(side.Ratio(), 0.3f);
  EXPECT_EQ(side.thickness, 5);
  EXPECT_FALSE(side.IsDragging());
  EXPECT_EQ(side.dragOffset, 0);
}

// Ratios are held in [0.05, 0.95], and a value just below the floor, 0.049, still lands on 0.05.
// Each call returns the shared pointer that holds the splitter, which allows chaining.
TEST(SplitterTest, SetRatioClampsAndChains) {
  auto s = std::make_shared<SplitterWidget>(false);
  struct Case {
    float in, want;
  } cases[] = {{1.5f, 0.95f}, {0, 0.05f}, {-3, 0.05f}, {0.5f, 0.5f}, {0.95f, 0.95f}, {0.049f, 0.05f}};
  for (const Case& c : cases) {
    EXPECT_EQ(s->SetRatio(c.in), s);
    EXPECT_FLOAT_EQ(s->Ratio(), c.want) << c.in;
  }
  SplitterWidget onStack(true);  // not held by a shared pointer: no result, no throw
  EXPECT_EQ(onStack.SetRatio(0.4f), nullptr);
  // The returned pointer is null, yet the ratio is still stored.
  EXPECT_FLOAT_EQ(onStack.Ratio(), 0.4f);
}

// ---- Layout ----

TEST(SplitterLayoutTest, SharesTheExtentBesideTheBarByRatio) {
  // Side by side, 0.3 of 500 gives a 150-wide first pane, then the bar, then the second pane from
  // 155 to the right edge.
  Split side(false);
  side.s->DoLayout();
  ExpectRect(*side.a, {0, 0, 150, 305});
  ExpectRect(*side.b, {155, 0, 505, 305});

  Split stacked(true);
  // Stacked at 0.5, the first pane is 0.5 of 300 = 150 tall and the second starts at 155, below
  // the bar.
  stacked.s->SetRatio(0.5f);
  stacked.s->DoLayout();
  ExpectRect(*stacked.a, {0, 0, 505, 150});
  ExpectRect(*stacked.b, {0, 155, 505, 305});
}

TEST(SplitterLayoutTest, WorksInTheContentBox) {
  Split side(false);
  // The rect is 515 x 315. Padding of 5 left and right and 10 on top leaves the fixture's 505 x
  // 305 box, so the split is still 150, shifted by the content origin.
  side.s->rect = D2D1::RectF(100, 50, 615, 365);
  side.s->padding = {5, 10, 5, 0};  // content (105, 60), 505 x 305
  side.s->DoLayout();
  ExpectRect(*side.a, {105, 60, 255, 365});
  ExpectRect(*side.b, {260, 60, 610, 365});
}

// Traced with avail 500: "min" raises 150 to 200, and "max" caps 300 at 250. "second's min" lowers
// 450 to 500 - 120 = 380. "crossed" raises 150 to 300, then the second's minimum pulls it back to
// 200. A second minimum of 600 would give -100, which is held at 0.
TEST(SplitterLayoutTest, FirstPaneKeepsItsLimitsAndLeavesTheSecondItsMinimum) {
  struct Case {
    const char* name;
    float ratio, aMin, aMax, bMin, bMax;
    float want;  // first pane's width; avail is 500
  } cases[] = {
      {"min", 0.3f, 200, FLT_MAX, 0, FLT_MAX, 200},
      {"max", 0.6f, 0, 250, 0, FLT_MAX, 250},
      {"second's min", 0.9f, 0, FLT_MAX, 120, FLT_MAX, 380},
      {"second's max is not applied", 0.3f, 0, FLT_MAX, 0, 100, 150},
      {"crossed: the second keeps its minimum", 0.3f, 300, FLT_MAX, 300, FLT_MAX, 200},
      {"second wider than all: the first is empty", 0.3f, 0, FLT_MAX, 600, FLT_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Split sp(false);
    sp.s->SetRatio(c.ratio);
    sp.a->minWidth = c.aMin;
    sp.a->maxWidth = c.aMax;
    sp.b->minWidth = c.bMin;
    sp.b->maxWidth = c.bMax;
    sp.s->DoLayout();
    ExpectRect(*sp.a, {0, 0, c.want, 305});
    // The second pane starts 5 past the first one's right edge and takes all that is left. Its own
    // limits therefore never change this check.
    ExpectRect(*sp.b, {c.want + 5, 0, 505, 305});
  }
}

// The 3-wide box gives an extent of 3 - 5 = -2, held at 0. The first pane is empty, and the second
// starts after the bar at 5, past the splitter's own right edge.
TEST(SplitterLayoutTest, ABoxSmallerThanTheBarGivesNoNegativePane) {
  Split sp(false);
  sp.s->rect = D2D1::RectF(0, 0, 3, 100);
  sp.s->DoLayout();
  ExpectRect(*sp.a, {0, 0, 0, 100});
  EXPECT_FLOAT_EQ(sp.b->rect.left, 5);
}

TEST(SplitterLayoutTest, PanesAreLaidOutWhateverTheirVisibilityUnlessBothAreHidden) {
  const D2D_RECT_F untouched{1, 2, 3, 4};
  struct Case {
    bool aVisible, bVisible, laidOut;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    Split sp(false);
    auto extra = std::make_shared<Widget>();
    sp.s->AddChild(extra);
    sp.a->visible = c.aVisible;
    sp.b->visible = c.bVisible;
    // A sentinel rect on every child makes any write by the layout visible.
    sp.a->rect = sp.b->rect = extra->rect = untouched;
    sp.s->DoLayout();
    if (c.laidOut) {
      ExpectRect(*sp.a, {0, 0, 150, 305});
      ExpectRect(*sp.b, {155, 0, 505, 305});
    } else {
      ExpectRect(*sp.a, untouched);
      ExpectRect(*sp.b, untouched);
    }
    ExpectRect(*extra, untouched);  // a third child is never laid out
  }
}

TEST(SplitterLayoutTest, LaysOutThePanesOwnChildren) {
  Split sp(false);
  auto inner = std::make_shared<Widget>();
  sp.b->AddChild(inner);
  sp.s->DoLayout();
  // The inner widget receives the second pane's full rect, which shows that the layout goes on
  // into each pane's children.
  ExpectRect(*inner, {155, 0, 505, 305});
}

TEST(SplitterLayoutTest, WithOneChildItIsAPlainContainer) {
  auto s = std::make_shared<SplitterWidget>(false);
  s->rect = D2D1::RectF(0, 0, 505, 305);
  auto only = std::make_shared<Widget>();
  s->AddChild(only);
  s->DoLayout();
  // With no second pane there is no bar. The only child fills the box, and a press or move where
  // the bar would be (x 152) is not claimed.
  ExpectRect(*only, {0, 0, 505, 305});
  EXPECT_FALSE(s->OnMouseDown(At(152, 10)));
  EXPECT_FALSE(s->OnMouseMove(At(152, 10)));
}

// ---- Input ----

TEST(SplitterInputTest, PressStartsADragOnlyOnTheBarEdgesIncluded) {
  // Side by side, 505 wide: the bar runs from 150 to 155; a press tests only the axis.
  struct Case {
    float x, y;
    bool drags;
  } cases[] = {{150, 10, true}, {155, 10, true}, {152.5f, 10, true}, {149, 10, false},
               {156, 10, false}, {152, 900, true}};
  // dragOffset is the distance from the bar's start at the press, so 152.5 gives 2.5. Both edges,
  // 150 and 155, count. y 900, far below the splitter, still drags because only x is tested.
  for (const Case& c : cases) {
    Split sp(false);
    EXPECT_EQ(sp.s->OnMouseDown(At(c.x, c.y)), c.drags) << c.x << ", " << c.y;
    EXPECT_EQ(sp.s->IsDragging(), c.drags);
    if (c.drags) EXPECT_FLOAT_EQ(sp.s->dragOffset, c.x - 150);
  }
}

TEST(SplitterInputTest, HoverClaimsTheBarWithinTheContentBoxAcross) {
  struct Case {
    bool vertical;
    float x, y;
    bool claims;
  } cases[] = {
      {false, 150, 0, true},    {false, 155, 305, true}, {false, 152, 306, false}, {false, 149.5f, 10, false},
      {true, 0, 90, true},      {true, 505, 95, true},   {true, 506, 93, false},   {true, 10, 96, false},
  };
  for (const Case& c : cases) {
    // Unlike a press, hover also checks the across axis against the content box. A point one past
    // 505 or 305 is not claimed.
    Split sp(c.vertical);  // side: bar x 150..155; stacked: avail 300, bar y 90..95
    EXPECT_EQ(sp.s->OnMouseMove(At(c.x, c.y)), c.claims)
        << (c.vertical ? "stacked " : "side ") << c.x << ", " << c.y;
  }
}

TEST(SplitterInputTest, DragFollowsThePointerKeepingWhereTheBarWasTaken) {
  Split sp(false);
  ASSERT_TRUE(sp.s->OnMouseDown(At(152, 10)));  // 2 into the bar
  // The bar's start follows the pointer minus the 2 taken at the press: 252 - 2 = 250, and 250 /
  // 500 = 0.5.
  EXPECT_TRUE(sp.s->OnMouseMove(At(252, 10)));
  EXPECT_FLOAT_EQ(sp.s->Ratio(), 250.0f / 500);
  ExpectRect(*sp.a, {0, 0, 250, 305});  // laid out again at once
  ExpectRect(*sp.b, {255, 0, 505, 305});
  EXPECT_TRUE(sp.s->OnMouseUp(At(252, 10)));
  EXPECT_FALSE(sp.s->IsDragging());
  EXPECT_FALSE(sp.s->OnMouseUp(At(252, 10)));  // nothing to end
  // After release the bar is at 250..255. A move at 400 is neither a drag nor over the bar, so it
  // leaves the ratio alone.
  EXPECT_FALSE(sp.s->OnMouseMove(At(400, 10)));
  EXPECT_FLOAT_EQ(sp.s->Ratio(), 0.5f);
}

TEST(SplitterInputTest, DragStopsAtTheRatioBoundsAndThePanesMinimums) {
  struct Case {
    const char* name;
    bool vertical;
    float aMin, bMin, to;
    float want;
  } cases[] = {
      {"beyond the end", false, 0, 0, 2000, 0.95f},
      {"before the start", false, 0, 0, -50, 0.05f},
      {"second pane's minimum", false, 0, 200, 2000, 0.6f},
      {"first pane's minimum", false, 100, 0, 0, 0.2f},
      {"stacked, second pane's minimum", true, 0, 150, 2000, 0.5f},
      {"crossed minimums stay within the ratio bounds", false, 400, 400, 250, 0.2f},
  };
  // Traced with avail 500: a target of 2000 gives 4, clamped to 0.95. A second minimum of 200
  // stops the bar at 300, giving 0.6. A first minimum of 100 holds it at 100, giving 0.2. Stacked,
  // 300 - 150 = 150 of 300 gives 0.5. With crossed minimums of 400, the second's limit applies
  // last, giving 100 / 500 = 0.2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Split sp(c.vertical);
    if (c.vertical) {
      sp.s->rect = D2D1::RectF(0, 0, 305, 305);  // avail 300
      sp.a->minHeight = c.aMin;
      sp.b->minHeight = c.bMin;
    } else {
      sp.a->minWidth = c.aMin;
      sp.b->minWidth = c.bMin;
    }
    // The press lands on the bar's start, 0.3 of the extent, so the offset is 0 and the move
    // target is the bar's start itself.
    const float bar = c.vertical ? 90 : 150;
    ASSERT_TRUE(sp.s->OnMouseDown(c.vertical ? At(10, bar) : At(bar, 10)));
    sp.s->OnMouseMove(c.vertical ? At(10, c.to) : At(c.to, 10));
    EXPECT_FLOAT_EQ(sp.s->Ratio(), c.want);
  }
}

TEST(SplitterInputTest, DraggingASplitterNoLargerThanItsBarKeepsTheRatio) {
  Split sp(false);
  ASSERT_TRUE(sp.s->OnMouseDown(At(151, 10)));
  // The shrunk box leaves an extent of 0. The move is still claimed as part of the drag, yet the
  // ratio stays 0.3 and the pane edges stay finite.
  sp.s->rect = D2D1::RectF(0, 0, 5, 305);  // shrunk under the drag
  EXPECT_TRUE(sp.s->OnMouseMove(At(300, 10)));
  EXPECT_FLOAT_EQ(sp.s->Ratio(), 0.3f);
  EXPECT_TRUE(std::isfinite(sp.a->rect.right));
}

// ---- Drawing ----

TEST(SplitterDrawTest, BarIsDividerColouredAndAccentWhileDraggingPlacedByRatioAlone) {
  drawcheck::Canvas canvas(505, 100);
  ASSERT_TRUE(canvas.Ok());
  const D2D1_COLOR_F white{1, 1, 1, 1};
  Split sp(false);
  sp.s->rect = D2D1::RectF(0, 0, 505, 100);
  sp.s->DoLayout();
  // The plain panes draw nothing, so only the bar at 150..155 differs from the white clear. Pixels
  // 148 and 157 lie just outside it.
  ASSERT_TRUE(canvas.Render(*sp.s, white));
  EXPECT_TRUE(canvas.Is(152, 50, theme::kDivider()));
  EXPECT_TRUE(canvas.Is(148, 50, white));
  EXPECT_TRUE(canvas.Is(157, 50, white));

  // The press starts a drag, and the next render draws the bar in the accent colour.
  sp.s->OnMouseDown(At(152, 50));
  ASSERT_TRUE(canvas.Render(*sp.s, white));
  EXPECT_TRUE(canvas.Is(152, 50, theme::kAccent()));

  // A first pane held at 300 wide does not move the bar, which the ratio alone places.
  sp.s->OnMouseUp(At(152, 50));
  // The first pane now spans 0..300 and the second starts at 305. The bar is still drawn at
  // 150..155, and the gap at 302 stays white.
  sp.a->minWidth = 300;
  sp.s->DoLayout();
  ASSERT_TRUE(canvas.Render(*sp.s, white));
  EXPECT_TRUE(canvas.Is(152, 50, theme::kDivider()));
  EXPECT_TRUE(canvas.Is(302, 50, white));
}

TEST(SplitterDrawTest, StackedBarRunsAcrossAndWithOneChildThereIsNone) {
  drawcheck::Canvas canvas(200, 205);
  ASSERT_TRUE(canvas.Ok());
  const D2D1_COLOR_F white{1, 1, 1, 1};
  auto s = std::make_shared<SplitterWidget>(true);
  s->rect = D2D1::RectF(0, 0, 200, 205);  // avail 200, bar 60..65
  s->AddChild(std::make_shared<Widget>());
  // With a single child, nothing is drawn across the bar's row.
  ASSERT_TRUE(canvas.Render(*s, white));
  EXPECT_TRUE(canvas.Is(100, 62, white));
  // The second child is added without a new layout, yet the render draws the bar across the full
  // 200 width. It is checked near both ends and just above and below.
  s->AddChild(std::make_shared<Widget>());
  ASSERT_TRUE(canvas.Render(*s, white));
  EXPECT_TRUE(canvas.Is(2, 62, theme::kDivider()));
  EXPECT_TRUE(canvas.Is(197, 62, theme::kDivider()));
  EXPECT_TRUE(canvas.Is(100, 58, white));
  EXPECT_TRUE(canvas.Is(100, 67, white));
}

}  // namespace
