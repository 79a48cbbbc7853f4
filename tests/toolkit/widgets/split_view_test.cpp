// The split view: the pane's width in the four display modes, where the content starts, routing of
// mouse events to pane and content with the light dismiss of overlay panes, the open and close
// animations on the test clock, and the pane, scrim and clip drawing.
#include "toolkit/widgets/split_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/support/test_clock.h"
#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

using drawcheck::Over;
using ui::MouseEvent;
using ui::SplitViewMode;
using ui::SplitViewWidget;
using ui::Widget;

namespace {

using testsupport::At;

// Records what reaches it.
class Probe : public Widget {
 public:
  // Each handler logs its kind and x through the comma operator, then returns `result`, so tests
  // can make the probe decline events.
  bool OnMouseDown(const MouseEvent& e) override { return log.push_back({'d', e.x}), result; }
  bool OnMouseMove(const MouseEvent& e) override { return log.push_back({'m', e.x}), result; }
  bool OnMouseUp(const MouseEvent& e) override { return log.push_back({'u', e.x}), result; }
  struct Event {
    char kind;
    float x;
    bool operator==(const Event& o) const { return kind == o.kind && x == o.x; }
  };
  std::vector<Event> log;
  bool result = true;
};

class SplitViewTest : public ::testing::Test {
 protected:
  testsupport::TestClock clock{20000};  // installed before SetUp, removed after TearDown

  void SetUp() override {
    view = std::make_shared<SplitViewWidget>();
    // The view is 800 by 600 at (100, 10), so the x positions in later tests are offsets from 100.
    view->rect = D2D1::RectF(100, 10, 900, 610);
    view->SetPane(pane);
    view->SetContent(content);
  }
  // The clock advances before UpdateAnimation, so each step sees exactly `ms` elapsed.
  void Step(uint64_t ms) {
    clock.Advance(ms);
    view->UpdateAnimation();
  }
  std::shared_ptr<SplitViewWidget> view;
  std::shared_ptr<Probe> pane = std::make_shared<Probe>(), content = std::make_shared<Probe>();
};

// ---- State ----

TEST_F(SplitViewTest, DefaultsAreAClosedCompactInlinePane) {
  SplitViewWidget v;
  EXPECT_EQ(v.displayMode, ui::kSplitViewCompactInline);
  EXPECT_FALSE(v.IsPaneOpen());
  EXPECT_EQ(v.openPaneLength, 320);
  EXPECT_EQ(v.compactPaneLength, 48);
  EXPECT_EQ(v.progress, 0);
  EXPECT_TRUE(v.expand);
  // The size hint is 800 by 600 until an explicit width replaces its width.
  EXPECT_EQ(v.SizeHint().width, 800);
  EXPECT_EQ(v.SizeHint().height, 600);
  v.width = 200;
  EXPECT_EQ(v.SizeHint().width, 200);
}

TEST_F(SplitViewTest, PaneAndContentAreChildrenWithThePaneLast) {
  // SetUp set the pane before the content, yet the content comes first and the pane last among the
  // children.
  ASSERT_EQ(view->Children().size(), 2u);
  EXPECT_EQ(view->Children()[0], content);
  EXPECT_EQ(view->Children()[1], pane);
  EXPECT_EQ(pane->Parent(), view.get());

  auto other = std::make_shared<Probe>();
  view->SetContent(other);  // replaces, does not pile up
  ASSERT_EQ(view->Children().size(), 2u);
  EXPECT_EQ(content->Parent(), nullptr);
  EXPECT_EQ(view->content, other);
  // Removing the pane leaves only the content as a child.
  view->SetPane(nullptr);
  ASSERT_EQ(view->Children().size(), 1u);
  EXPECT_EQ(view->pane, nullptr);
}

TEST_F(SplitViewTest, AnOpenOverlayPaneIsHitBeforeTheContentUnderIt) {
  // Open in overlay mode, the pane spans 100 to 420 over content that starts at the view's left.
  view->SetDisplayMode(ui::kSplitViewOverlay)->SetPaneOpenImmediate(true);
  view->DoLayout();
  EXPECT_EQ(view->HitTest(200, 100), pane.get());
  EXPECT_EQ(view->HitTest(600, 100), content.get());
}

TEST_F(SplitViewTest, FluentSettersStoreAndAnUnknownModeIsCompactInline) {
  // Each setter returns the view, so the setters chain.
  EXPECT_EQ(view->SetDisplayMode(ui::kSplitViewInline)->SetOpenPaneLength(200)->SetCompactPaneLength(40), view);
  EXPECT_EQ(view->displayMode, ui::kSplitViewInline);
  EXPECT_EQ(view->openPaneLength, 200);
  EXPECT_EQ(view->compactPaneLength, 40);
  view->SetDisplayMode(static_cast<SplitViewMode>(7));
  EXPECT_EQ(view->displayMode, ui::kSplitViewCompactInline);
}

TEST_F(SplitViewTest, SetPaneOpenReportsChangesAndAnimatesImmediateDoesNeither) {
  std::vector<bool> calls;
  view->onPaneChanged = [&](bool v) { calls.push_back(v); };
  // The pane is already closed, so there is no change to report.
  view->SetPaneOpen(false);
  EXPECT_TRUE(calls.empty());
  view->SetPaneOpen(true);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_TRUE(view->animating);
  // Opening is reported at once, but progress starts at 0 and moves only as the animation steps.
  EXPECT_EQ(view->progress, 0);
  // The immediate setter snaps progress to the end state, stops the animation and reports nothing.
  EXPECT_EQ(view->SetPaneOpenImmediate(false), view);
  EXPECT_FALSE(view->animating);
  EXPECT_EQ(view->progress, 0);
  view->SetPaneOpenImmediate(true);
  EXPECT_EQ(view->progress, 1);
  EXPECT_EQ(calls.size(), 1u);
}

// ---- Geometry ----

TEST_F(SplitViewTest, PaneWidthAndContentEdgeInEveryMode) {
  // Overlay and inline panes are progress * 320 wide. The compact modes grow from the 48 strip: 48
  // + 0.5 * (320 - 48) = 184. Content starts after the pane in the inline modes, at the view's
  // left in overlay, and after the 48 strip in compact overlay at any progress.
  struct Case {
    SplitViewMode mode;
    float progress, paneWidth, contentLeft;  // contentLeft relative to the view's left
  } cases[] = {
      {ui::kSplitViewOverlay, 0, 0, 0},          {ui::kSplitViewOverlay, 1, 320, 0},
      {ui::kSplitViewOverlay, 0.5f, 160, 0},     {ui::kSplitViewInline, 0, 0, 0},
      {ui::kSplitViewInline, 0.5f, 160, 160},    {ui::kSplitViewInline, 1, 320, 320},
      {ui::kSplitViewCompactOverlay, 0, 48, 48}, {ui::kSplitViewCompactOverlay, 1, 320, 48},
      {ui::kSplitViewCompactInline, 0, 48, 48},  {ui::kSplitViewCompactInline, 0.5f, 184, 184},
      {ui::kSplitViewCompactInline, 1, 320, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " progress " << c.progress);
    view->SetDisplayMode(c.mode);
    view->progress = c.progress;
    EXPECT_FLOAT_EQ(view->CurrentPaneWidth(), c.paneWidth);
    view->DoLayout();
    EXPECT_FLOAT_EQ(pane->rect.left, 100);
    EXPECT_FLOAT_EQ(pane->rect.right, 100 + c.paneWidth);
    EXPECT_FLOAT_EQ(pane->rect.top, 10);
    EXPECT_FLOAT_EQ(pane->rect.bottom, 610);
    EXPECT_FLOAT_EQ(content->rect.left, 100 + c.contentLeft);
    EXPECT_FLOAT_EQ(content->rect.right, 900);
    EXPECT_FLOAT_EQ(content->rect.bottom, 610);
  }
}

TEST_F(SplitViewTest, LayoutIgnoresPaddingAndSkipsAMissingPart) {
  view->padding = {10, 10, 10, 10};
  view->SetPane(nullptr);
  view->DoLayout();
  // Without a pane, the content still starts after the 48 strip (100 + 48 = 148), and the padding
  // of 10 moves neither its left nor its top.
  EXPECT_FLOAT_EQ(content->rect.left, 148);
  EXPECT_FLOAT_EQ(content->rect.top, 10);
}

// ---- Input ----

TEST_F(SplitViewTest, PressesGoToThePaneThenLightDismissThenTheContent) {
  // Beside an open overlay or compact overlay pane, a press is a light dismiss: the pane closes,
  // the change is reported once, and the content never sees the press. Inline modes pass that
  // press to the content, and a closed overlay pane lets it through. Every press here counts as
  // handled.
  struct Case {
    const char* name;
    SplitViewMode mode;
    bool open;
    float x;
    bool toPane, toContent, dismissed;
  } cases[] = {
      {"overlay, in the open pane", ui::kSplitViewOverlay, true, 150, true, false, false},
      {"overlay, right of the open pane", ui::kSplitViewOverlay, true, 500, false, false, true},
      {"overlay, closed", ui::kSplitViewOverlay, false, 500, false, true, false},
      {"compact overlay, right of the open pane", ui::kSplitViewCompactOverlay, true, 500, false, false, true},
      {"compact overlay, in the closed strip", ui::kSplitViewCompactOverlay, false, 120, true, false, false},
      {"compact inline, right of the open pane", ui::kSplitViewCompactInline, true, 500, false, true, false},
      {"inline, right of the open pane", ui::kSplitViewInline, true, 500, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pane->log.clear();
    content->log.clear();
    view->SetDisplayMode(c.mode)->SetPaneOpenImmediate(c.open);
    int changes = 0;
    bool last = c.open;
    // Counts the changes and keeps the last reported state, to compare with the expected open
    // state.
    view->onPaneChanged = [&](bool v) { ++changes, last = v; };
    EXPECT_TRUE(view->OnMouseDown(At(c.x, 100)));
    EXPECT_EQ(!pane->log.empty(), c.toPane);
    EXPECT_EQ(!content->log.empty(), c.toContent);
    EXPECT_EQ(changes, c.dismissed ? 1 : 0);
    EXPECT_EQ(view->IsPaneOpen(), c.open && !c.dismissed);
    EXPECT_EQ(last, c.open && !c.dismissed);
  }
}

TEST_F(SplitViewTest, ThePaneAndContentAnswerForThemselves) {
  view->SetPaneOpenImmediate(true);
  pane->result = false;
  content->result = false;
  // The view answers with whatever the pane or the content returned.
  EXPECT_FALSE(view->OnMouseDown(At(150, 100)));
  EXPECT_FALSE(view->OnMouseUp(At(150, 100)));
  EXPECT_FALSE(view->OnMouseDown(At(500, 100)));
  EXPECT_FALSE(view->OnMouseUp(At(500, 100)));
  EXPECT_EQ(pane->log.size(), 2u);
  EXPECT_EQ(content->log.size(), 2u);
  view->SetContent(nullptr);
  // With no content, a press or a move beside the pane is declined.
  EXPECT_FALSE(view->OnMouseDown(At(500, 100)));
  EXPECT_FALSE(view->OnMouseMove(At(500, 100)));
  EXPECT_EQ(pane->log.size(), 2u);  // no content: the pane is not told to drop its hover
}

TEST_F(SplitViewTest, MovesDropTheHoverOfTheSideThePointerLeft) {
  using E = Probe::Event;
  view->SetPaneOpenImmediate(true);  // pane 100..420
  // The side the pointer is not over gets a move at x -1, which drops its hover, while the side
  // under the pointer gets the real position.
  EXPECT_TRUE(view->OnMouseMove(At(150, 100)));
  EXPECT_EQ(content->log, (std::vector<E>{E{'m', -1}}));
  EXPECT_EQ(pane->log, (std::vector<E>{E{'m', 150}}));
  EXPECT_TRUE(view->OnMouseMove(At(420, 100)));  // the pane's right edge is outside it
  EXPECT_EQ(pane->log.back(), (E{'m', -1}));
  EXPECT_EQ(content->log.back(), (E{'m', 420}));
  EXPECT_TRUE(view->OnMouseUp(At(419, 100)));
  EXPECT_EQ(pane->log.back(), (E{'u', 419}));
}

// ---- Animation ----

int StepsToSettle(SplitViewWidget& v, const std::function<void(uint64_t)>& step) {
  int steps = 0;
  // Steps 16 ms at a time until the animation ends, capped at 200 steps so a run that never
  // settles still stops.
  while (v.animating && steps < 200) {
    step(16);
    ++steps;
  }
  return steps;
}

TEST_F(SplitViewTest, OpeningTakesAboutTwiceAsLongAsClosing) {
  auto step = [this](uint64_t ms) { Step(ms); };
  view->SetPaneOpen(true);
  // The first step only records the start time, so progress stays 0.
  Step(0);  // starts the clock, moves nothing
  EXPECT_EQ(view->progress, 0);
  Step(16);
  // Opening eases with a 40 ms constant: after 16 ms progress is 1 - e^(-0.4), about 0.33.
  EXPECT_NEAR(view->progress, 1 - std::exp(-16.0f / 40), 1e-5);
  // The added one counts the Step(16) already taken.
  const int opening = 1 + StepsToSettle(*view, step);
  EXPECT_EQ(view->progress, 1);
  EXPECT_FALSE(view->animating);

  view->SetPaneOpen(false);
  Step(0);
  Step(16);
  // Closing eases with a 20 ms constant, so e^(-0.8), about 0.45, is left after 16 ms.
  EXPECT_NEAR(view->progress, std::exp(-16.0f / 20), 1e-5);
  const int closing = 1 + StepsToSettle(*view, step);
  EXPECT_EQ(view->progress, 0);
  // e^(-t/40) falls under 0.001 after 276 ms, e^(-t/20) after 138 ms: 18 and 9 steps of 16 ms.
  EXPECT_EQ(opening, 18);
  EXPECT_EQ(closing, 9);
}

TEST_F(SplitViewTest, UpdateWithoutAnimationSnapsToTheState) {
  view->paneOpen = true;
  view->progress = 0.3f;
  // With no animation running, an update jumps progress straight to the open state's 1.
  view->UpdateAnimation();
  EXPECT_EQ(view->progress, 1);
}

// ---- Drawing ----

class SplitViewDrawTest : public SplitViewTest {
 protected:
  void SetUp() override {
    SplitViewTest::SetUp();
    ASSERT_TRUE(canvas.Ok());
    // The view is resized to the 600 by 200 canvas with a pane 200 wide, so progress 0.5 gives a
    // pane of 100.
    view->rect = D2D1::RectF(0, 0, 600, 200);
    view->SetOpenPaneLength(200);
    content->bgColor = kBlue;
    pane->bgColor = kGreen;
  }
  void TearDown() override {
    // Restores the light theme that later tests expect, then runs the base teardown.
    theme::SetMode(theme::Light);
    SplitViewTest::TearDown();
  }
  static constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
  static constexpr D2D1_COLOR_F kBlue{0.1f, 0.2f, 0.8f, 1};
  static constexpr D2D1_COLOR_F kGreen{0.1f, 0.7f, 0.2f, 1};
  drawcheck::Canvas canvas{600, 200};
};

TEST_F(SplitViewDrawTest, OverlayPaneLiesOverTheScrimmedContent) {
  view->SetDisplayMode(ui::kSplitViewOverlay);
  view->progress = 0.5f;  // pane 0..100
  view->paneOpen = true;
  view->DoLayout();
  ASSERT_TRUE(canvas.Render(*view, kWhite));
  EXPECT_TRUE(canvas.Is(50, 100, kGreen));
  // At half progress the scrim is black at 0.15, half the 0.3 shown with the fully open pane in
  // the next test.
  EXPECT_TRUE(canvas.Is(300, 100, Over({0, 0, 0, 0.15f}, kBlue)));

  view->progress = 0;  // closed: no pane, no scrim
  view->DoLayout();
  ASSERT_TRUE(canvas.Render(*view, kWhite));
  EXPECT_TRUE(canvas.Is(50, 100, kBlue));
  EXPECT_TRUE(canvas.Is(300, 100, kBlue));
}

TEST_F(SplitViewDrawTest, CompactOverlayKeepsItsStripOutOfTheScrim) {
  view->SetDisplayMode(ui::kSplitViewCompactOverlay)->SetPaneOpenImmediate(true);
  pane->bgColor = {0, 0, 0, 0};  // shows the split view's own pane fill
  view->DoLayout();
  ASSERT_TRUE(canvas.Render(*view, kWhite));
  // At x 20, inside the pane, that fill is the light theme's 243 grey.
  EXPECT_TRUE(canvas.Is(20, 100, theme::Rgb(243, 243, 243)));
  // The content starts at 48 under the open pane; the scrim covers it from there.
  EXPECT_TRUE(canvas.Is(150, 100, Over({0, 0, 0, 0.3f}, kBlue)));
  EXPECT_TRUE(canvas.Is(300, 100, Over({0, 0, 0, 0.3f}, kBlue)));
}

TEST_F(SplitViewDrawTest, InlinePaneIsFilledAndEdgedBesideTheContent) {
  struct Case {
    theme::Mode mode;
    D2D1_COLOR_F fill, edge;
  } cases[] = {{theme::Light, theme::Rgb(243, 243, 243), theme::Rgba(0, 0, 0, 0.06f)},
               {theme::Dark, theme::Rgb(32, 32, 32), theme::Rgba(255, 255, 255, 0.08f)}};
  for (const Case& c : cases) {
    theme::SetMode(c.mode);
    view->SetDisplayMode(ui::kSplitViewCompactInline)->SetPaneOpenImmediate(false);  // 48 wide
    pane->bgColor = {0, 0, 0, 0};
    view->DoLayout();
    ASSERT_TRUE(canvas.Render(*view, kWhite));
    EXPECT_TRUE(canvas.Is(20, 100, c.fill));
    EXPECT_TRUE(canvas.Is(300, 100, kBlue));  // no scrim beside an inline pane
    // The edge line centred on x = 48 shows in the fill's last column, at half or full coverage
    // as the rasteriser rounds it; the content covers the column right of it.
    const int got = canvas.At(47, 100)[1];
    // The edge's green channel, blended at half and at full coverage over the fill, bounds the
    // accepted range, widened by 2 on each side.
    const int half = drawcheck::ToBgr(Over({c.edge.r, c.edge.g, c.edge.b, c.edge.a / 2}, c.fill))[1];
    const int full = drawcheck::ToBgr(Over(c.edge, c.fill))[1];
    EXPECT_GE(got, std::min(half, full) - 2);
    EXPECT_LE(got, std::max(half, full) + 2);
  }
}

TEST_F(SplitViewDrawTest, PaneDrawingIsClippedToItsCurrentWidth) {
  view->SetDisplayMode(ui::kSplitViewOverlay);
  view->progress = 0.5f;
  auto wide = std::make_shared<Widget>();
  wide->bgColor = kGreen;
  wide->width = 300;
  wide->height = 200;
  pane->bgColor = {0, 0, 0, 0};
  pane->AddChild(wide);
  // The child's rect is set after layout to 300 wide, so it spills past the pane whatever the
  // layout gave it.
  view->DoLayout();
  wide->rect = D2D1::RectF(0, 0, 300, 200);  // wider than the 100 DIP pane
  ASSERT_TRUE(canvas.Render(*view, kWhite));
  EXPECT_TRUE(canvas.Is(90, 100, kGreen));
  // Past the pane's current right edge at 100, the child is clipped away.
  EXPECT_FALSE(canvas.Is(150, 100, kGreen, 30));
}

// Fills its rectangle in the overlay pass, as a drop-down would, and counts the calls.
class OverlayProbe : public Widget {
 public:
  explicit OverlayProbe(D2D1_COLOR_F c) : colour(c) {}
  // Counts each call, so the test can tell whether the two passes drew it twice.
  void OnDrawOverlay(ui::Renderer& r) override {
    ++calls;
    r.FillRect(rect, colour);
  }
  D2D1_COLOR_F colour;
  int calls = 0;
};

// The window draws the tree, then the overlays of the whole tree: the split view has drawn its
// children's overlays in the first pass (the content's under the scrim and the pane), so the
// second pass must not draw them again over everything.
TEST_F(SplitViewDrawTest, ChildOverlaysAreDrawnOnceAcrossTheWindowsTwoPasses) {
  constexpr D2D1_COLOR_F kRed{0.9f, 0.1f, 0.1f, 1};
  view->SetDisplayMode(ui::kSplitViewOverlay);
  view->progress = 0.5f;  // pane 0..100
  view->paneOpen = true;
  auto inContent = std::make_shared<OverlayProbe>(kRed), inPane = std::make_shared<OverlayProbe>(kRed);
  content->AddChild(inContent);
  pane->AddChild(inPane);
  view->DoLayout();
  // Placed after layout: one probe in the scrimmed content, one inside the pane's 0 to 100.
  inContent->rect = D2D1::RectF(300, 50, 350, 100);
  inPane->rect = D2D1::RectF(20, 50, 80, 100);
  ASSERT_TRUE(canvas.Render(kWhite, [&](ui::Renderer& r) {
    view->DrawTree(r);
    view->DrawOverlays(r);
  }));
  EXPECT_EQ(inContent->calls, 1);
  EXPECT_EQ(inPane->calls, 1);
  EXPECT_TRUE(canvas.Is(325, 75, Over({0, 0, 0, 0.15f}, kRed)));  // under the scrim
  // The pane's overlay lies above the scrim, so it shows unblended.
  EXPECT_TRUE(canvas.Is(50, 75, kRed));
}

TEST_F(SplitViewDrawTest, HiddenSplitViewDrawsNothing) {
  view->visible = false;
  // Even an open pane draws nothing while the view is hidden.
  view->SetPaneOpenImmediate(true);
  ASSERT_TRUE(canvas.Render(*view, kWhite));
  EXPECT_TRUE(canvas.Is(50, 100, kWhite));
}

}  // namespace
