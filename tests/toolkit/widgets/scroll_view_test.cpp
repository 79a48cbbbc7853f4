// Scroll views: the content swap, how far the content is measured to reach, the two-pass layout
// that shifts it, the thumb's geometry, the wheel, strip presses and thumb drags, and the thumb
// and clipped content checked through pixels of an offscreen render.
#include "toolkit/widgets/scroll_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::ScrollViewWidget;
using ui::Widget;

namespace {

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Over;
using testsupport::Near;

using testsupport::HoverAt;

// A child placed `bottom` DIPs below its parent's top, 10 high.
std::shared_ptr<Widget> Reaching(Widget& parent, float bottom) {
  auto child = std::make_shared<Widget>();
  child->absolute = true;
  // The child's bottom lands exactly at `bottom`: anchorTop sits 10 above it and the height of 10
  // fills the gap, so Reaching(parent, 600) spans 590 to 600 below the parent's top.
  child->anchorTop = bottom - 10;
  child->height = 10;
  parent.AddChild(child);
  return child;
}

// A view at (20, 50)-(220, 50 + visible) whose content reaches `reach` below its top.
struct View {
  // With the defaults the content reaches 600 in a view 300 high, so the offset's range in the
  // tests below runs from 0 to 600 - 300 = 300.
  explicit View(float visible = 300, float reach = 600) {
    view = std::make_shared<ScrollViewWidget>();
    view->rect = D2D1::RectF(20, 50, 220, 50 + visible);
    content = std::make_shared<Widget>();
    last = Reaching(*content, reach);
    view->SetContent(content);
    view->DoLayout();
  }
  std::shared_ptr<ScrollViewWidget> view;
  std::shared_ptr<Widget> content, last;
};

TEST(ScrollViewTest, SetContentReplacesEveryChildWithoutLayout) {
  ScrollViewWidget view;
  auto stray = std::make_shared<Widget>();
  view.AddChild(stray);
  auto a = std::make_shared<Widget>();
  a->rect = D2D1::RectF(1, 2, 3, 4);
  // SetContent drops the stray child and adopts `a` without laying it out, which is why a's rect
  // keeps its bottom of 4.
  view.SetContent(a);
  ASSERT_EQ(view.Children().size(), 1u);
  EXPECT_EQ(view.Children()[0], a);
  EXPECT_EQ(view.content, a);
  EXPECT_EQ(a->Parent(), &view);
  EXPECT_EQ(stray->Parent(), nullptr);
  EXPECT_EQ(a->rect.bottom, 4);

  view.SetContent(a);  // the same content again stays the only child
  EXPECT_EQ(view.Children().size(), 1u);
  EXPECT_EQ(a->Parent(), &view);

  view.SetContent(nullptr);
  EXPECT_TRUE(view.Children().empty());
  EXPECT_EQ(view.content, nullptr);
  EXPECT_EQ(a->Parent(), nullptr);
}

TEST(ScrollViewTest, ScrollbarNeededOnlyPastVisiblePlusOne) {
  // contentHeight never falls below the 300 visible (a reach of 100 still gives 300), and a
  // scrollbar appears only past 300 + 1: 301 gets none, 301.5 gets one.
  struct Case {
    float reach;
    float contentHeight;
    bool scrollbar;
  } cases[] = {{100, 300, false}, {300, 300, false}, {301, 301, false}, {301.5f, 301.5f, true}, {600, 600, true}};
  for (const Case& c : cases) {
    View v(300, c.reach);
    EXPECT_FLOAT_EQ(v.view->contentHeight, c.contentHeight) << c.reach;
    EXPECT_EQ(v.view->NeedsScrollbar(), c.scrollbar) << c.reach;
  }
  ScrollViewWidget fresh;
  fresh.rect = D2D1::RectF(0, 0, 100, 100);
  EXPECT_FALSE(fresh.NeedsScrollbar());
}

TEST(ScrollViewTest, MeasuresVisibleDescendantsOnly) {
  View v(300, 400);
  // Hidden children, and the visible children of hidden ones, do not count.
  auto hidden = Reaching(*v.content, 900);
  hidden->visible = false;
  auto box = std::make_shared<Widget>();
  box->visible = false;
  v.content->AddChild(box);
  Reaching(*box, 1200);
  // The content's own height does not count either: only its descendants' rects.
  v.content->height = 2000;
  v.view->DoLayout();
  EXPECT_FLOAT_EQ(v.view->contentHeight, 400);

  // A visible grandchild deep in the tree does.
  box->visible = true;
  // Anchored at the content's top, the box puts its child's bottom 1200 below the content's top,
  // and that becomes the measured reach.
  box->absolute = true;
  box->anchorTop = 0;
  box->height = 50;
  v.view->DoLayout();
  EXPECT_FLOAT_EQ(v.view->contentHeight, 1200);
}

TEST(ScrollViewTest, LayoutShiftsTheContentByTheOffset) {
  View v;
  EXPECT_EQ(v.content->rect.top, 50);
  EXPECT_EQ(v.content->rect.bottom, 650);
  EXPECT_EQ(v.content->rect.left, 20);
  EXPECT_EQ(v.content->rect.right, 220);  // the full width: no gutter for the thumb
  // SetScrollY only stores the offset; the content moves on the next DoLayout.
  v.view->SetScrollY(120);
  EXPECT_EQ(v.view->ScrollY(), 120);
  EXPECT_EQ(v.last->rect.bottom, 650);  // moved only by the next layout
  v.view->DoLayout();
  // The second pass places the content at the view's top minus the offset, 50 - 120 = -70.
  EXPECT_EQ(v.content->rect.top, 50 - 120);
  EXPECT_EQ(v.last->rect.bottom, 650 - 120);
  EXPECT_FLOAT_EQ(v.view->contentHeight, 600);  // the second pass does not re-measure the shift
}

TEST(ScrollViewTest, SetScrollYClampsAtOnce) {
  View v;
  // The range is contentHeight minus the visible height, 600 - 300 = 300; NaN and -infinity land
  // on 0, while +infinity and 1e9 land on 300.
  struct Case {
    float value, expected;
  } cases[] = {{-5, 0}, {0, 0}, {299.5f, 299.5f}, {300, 300}, {1e9f, 300}, {NAN, 0}, {-INFINITY, 0}, {INFINITY, 300}};
  for (const Case& c : cases) {
    v.view->SetScrollY(c.value);
    EXPECT_EQ(v.view->ScrollY(), c.expected) << c.value;
  }
  // When the view grows, a later layout pulls the offset back into the new range.
  v.view->SetScrollY(300);
  // Growing the view to 500 shrinks the range to 600 - 500 = 100, so the layout pulls the stored
  // 300 down to 100.
  v.view->rect.bottom = 50 + 500;
  v.view->DoLayout();
  EXPECT_EQ(v.view->ScrollY(), 100);
  EXPECT_EQ(v.content->rect.top, 50 - 100);
}

TEST(ScrollViewTest, ThumbGeometry) {
  // The thumb's right edge sits 2 in from the view's (218 for 220), and it is visible * visible /
  // contentHeight high but at least 20: 300 * 300 / 600 = 150. Its top travels over the visible
  // height minus its own, so scroll 150 of 300 puts it at 50 + 0.5 * 150 = 125, and the 20 high
  // thumb at the end of a 29700 range sits at 50 + 280 = 330.
  struct Case {
    float visible, reach, scroll;
    bool hover;
    D2D1_RECT_F thumb;
  } cases[] = {
      {300, 600, 0, false, {213, 50, 218, 200}},
      {300, 600, 300, false, {213, 200, 218, 350}},
      {300, 600, 150, false, {213, 125, 218, 275}},
      {300, 600, 0, true, {209, 50, 218, 200}},
      {300, 30000, 0, false, {213, 50, 218, 70}},  // never shorter than 20
      {300, 30000, 29700, false, {213, 330, 218, 350}},
      {300, 300, 0, false, {0, 0, 0, 0}},  // no scrollbar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visible << " over " << c.reach << " at " << c.scroll);
    View v(c.visible, c.reach);
    v.view->SetScrollY(c.scroll);
    v.view->thumbHover = c.hover;
    // Hovering widens the thumb leftward from 5 to 9, keeping its right edge at 218.
    EXPECT_EQ(v.view->ThumbWidth(), c.hover ? 9 : 5);
    const D2D1_RECT_F t = v.view->ThumbRect();
    EXPECT_FLOAT_EQ(t.left, c.thumb.left);
    EXPECT_FLOAT_EQ(t.top, c.thumb.top);
    EXPECT_FLOAT_EQ(t.right, c.thumb.right);
    EXPECT_FLOAT_EQ(t.bottom, c.thumb.bottom);
  }
}

TEST(ScrollViewTest, WheelScrollsThirtySixANotchWithinRange) {
  View v;
  // Each 120 of delta is one notch of 36, and a negative delta scrolls down: 36, 72, back to 36,
  // then clamped at 0 and at 300.
  struct Step {
    float delta, scroll;
  } steps[] = {{-120, 36}, {-120, 72}, {120, 36}, {240, 0}, {120, 0}, {-1200, 300}, {-120, 300}};
  for (const Step& s : steps) {
    EXPECT_TRUE(v.view->OnMouseWheel(HoverAt(100, 100, s.delta))) << s.delta;  // handled even when clamped
    EXPECT_FLOAT_EQ(v.view->ScrollY(), s.scroll) << s.delta;
    EXPECT_FLOAT_EQ(v.content->rect.top, 50 - s.scroll);
  }
  EXPECT_FALSE(v.view->OnMouseWheel(HoverAt(100, 350, 120)));  // bottom edge is outside
  EXPECT_FALSE(v.view->OnMouseWheel(HoverAt(19, 100, 120)));
  EXPECT_EQ(v.view->ScrollY(), 300);
}

// A view without a scrollbar declines the wheel, so the window offers it to an enclosing one.
TEST(ScrollViewTest, NestedViewWithoutScrollbarLeavesTheWheelToItsParent) {
  View outer(300, 600);
  auto inner = std::make_shared<ScrollViewWidget>();
  auto innerContent = std::make_shared<Widget>();
  // The inner content reaches 50 inside an inner view 100 high, so the inner view has nothing to
  // scroll.
  Reaching(*innerContent, 50);
  inner->SetContent(innerContent);
  inner->absolute = true;
  inner->anchorTop = 20;
  inner->height = 100;
  outer.content->AddChild(inner);
  outer.view->DoLayout();
  ASSERT_FALSE(inner->NeedsScrollbar());
  EXPECT_FALSE(inner->OnMouseWheel(HoverAt(100, 100, -120)));
  EXPECT_TRUE(outer.view->OnMouseWheel(HoverAt(100, 100, -120)));
  EXPECT_FLOAT_EQ(outer.view->ScrollY(), 36);
  // The inner view moves with the outer content: 50 for the outer top, plus 20 for its anchor,
  // minus the 36 scrolled.
  EXPECT_FLOAT_EQ(inner->rect.top, 50 + 20 - 36);
}

TEST(ScrollViewTest, StripPressJumpsToCentreTheThumb) {
  // The strip runs from x 208 up to, but not including, 218. A press off the thumb centres it on
  // the pointer: (y - top - 75) / (300 - 150) * 300, so y 250 gives 250. A press on the thumb,
  // bottom edge included, keeps the offset, and every taken press starts a drag.
  struct Case {
    const char* name;
    float scrollBefore, x, y;
    bool taken;
    float scrollAfter;
  } cases[] = {
      {"below the thumb", 0, 210, 50 + 290, true, 300},  // (290 - 75) / 150 * 300 = 430, clamped
      {"below, in range", 0, 210, 50 + 200, true, 250},  // (200 - 75) / 150 * 300
      {"above the thumb", 300, 210, 60, true, 0},
      {"on the thumb", 0, 210, 120, true, 0},
      {"thumb's bottom edge", 0, 210, 200, true, 0},
      {"strip's left edge", 0, 208, 120, true, 0},
      {"left of the strip", 0, 207.9f, 340, false, 0},
      {"the last two DIPs", 0, 218, 340, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View v;
    v.view->SetScrollY(c.scrollBefore);
    v.view->DoLayout();
    EXPECT_EQ(v.view->OnMouseDown(HoverAt(c.x, c.y)), c.taken);
    EXPECT_EQ(v.view->thumbDragging, c.taken);
    EXPECT_FLOAT_EQ(v.view->ScrollY(), c.scrollAfter);
    EXPECT_FLOAT_EQ(v.content->rect.top, 50 - c.scrollAfter);
    if (c.taken) {
      // The drag starts from the press point and from the offset after any jump.
      EXPECT_EQ(v.view->dragStartY, c.y);
      EXPECT_FLOAT_EQ(v.view->dragStartScroll, c.scrollAfter);
    }
  }
}

TEST(ScrollViewTest, ViewWithoutScrollbarTakesNoPress) {
  View v(300, 300);
  EXPECT_FALSE(v.view->OnMouseDown(HoverAt(210, 100)));
  EXPECT_FALSE(v.view->thumbDragging);
}

TEST(ScrollViewTest, DragMovesContentInProportionAndReleaseEnds) {
  View v;
  ASSERT_TRUE(v.view->OnMouseDown(HoverAt(212, 100)));  // on the thumb (50..200)
  // A move scrolls by (y - dragStartY) * 300 / (300 - 150), twice the pointer's travel: 175 gives
  // 150 and 130 gives 60. After that the offset clamps at 300 and at 0.
  struct Step {
    float y, scroll;
  } steps[] = {{175, 150}, {130, 60}, {1000, 300}, {-500, 0}, {100, 0}};
  for (const Step& s : steps) {
    // Far outside the view too: the captured drag goes on.
    EXPECT_TRUE(v.view->OnMouseMove(HoverAt(500, s.y))) << s.y;
    EXPECT_FLOAT_EQ(v.view->ScrollY(), s.scroll) << s.y;
    EXPECT_FLOAT_EQ(v.content->rect.top, 50 - s.scroll);
  }
  // The pointer is outside the view, yet the thumb keeps its 9 wide hover width while the drag
  // lasts.
  EXPECT_FALSE(v.view->hovered);
  EXPECT_EQ(v.view->ThumbWidth(), 9);
  EXPECT_TRUE(v.view->OnMouseUp(HoverAt(500, 100)));
  EXPECT_FALSE(v.view->thumbDragging);
  EXPECT_FALSE(v.view->OnMouseUp(HoverAt(500, 100)));
}

TEST(ScrollViewTest, ViewTooShortForItsThumbIgnoresDragAndJump) {
  View v(15, 100);  // thumb 20 high in a 15 high view
  ASSERT_TRUE(v.view->NeedsScrollbar());
  EXPECT_TRUE(v.view->OnMouseDown(HoverAt(210, 64)));
  EXPECT_TRUE(v.view->thumbDragging);
  // A 20 high thumb has no room to travel in 15, so neither the press nor the drag moves the
  // offset, though both are taken.
  EXPECT_EQ(v.view->ScrollY(), 0);
  EXPECT_TRUE(v.view->OnMouseMove(HoverAt(210, 200)));
  EXPECT_EQ(v.view->ScrollY(), 0);
}

TEST(ScrollViewTest, HoverFollowsTheStrip) {
  // thumbHover holds only inside the strip, x 208 up to 218. The view's bottom edge at y 350 is
  // outside it, so that move is not handled at all.
  View v;
  struct Step {
    float x, y;
    bool result, thumbHover;
  } steps[] = {
      {210, 300, true, true},  {100, 300, true, false}, {208, 60, true, true},
      {218, 60, true, false},  {210, 350, false, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(v.view->OnMouseMove(HoverAt(s.x, s.y)), s.result) << s.x << ", " << s.y;
    EXPECT_EQ(v.view->thumbHover, s.thumbHover) << s.x << ", " << s.y;
  }
  View plain(300, 300);
  EXPECT_TRUE(plain.view->OnMouseMove(HoverAt(210, 100)));
  EXPECT_FALSE(plain.view->thumbHover);
}

TEST(ScrollViewTest, WithoutContentNothingScrolls) {
  ScrollViewWidget view;
  view.rect = D2D1::RectF(0, 0, 100, 100);
  view.DoLayout();
  EXPECT_EQ(view.contentHeight, 0);
  EXPECT_FALSE(view.OnMouseWheel(HoverAt(50, 50, -120)));
  // x 92 lies where a strip would be in a view 100 wide, but without content there is none.
  EXPECT_FALSE(view.OnMouseDown(HoverAt(92, 50)));
  EXPECT_EQ(view.ThumbRect().bottom, 0);
}

class ScrollViewDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  // Cases switch to the dark theme, so restoring light keeps later tests on the default.
  void TearDown() override { theme::SetMode(theme::Light); }
  // Clears to the backdrop, draws the widget tree and reads the pixels back for Px.
  void Draw(Widget& w) {
    r.BeginDraw();
    r.Clear(kBackdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  // A backdrop unlike every widget colour used here shows where nothing was drawn, which the clip
  // checks rely on.
  static constexpr D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};
  static constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
  static constexpr D2D1_COLOR_F kRed{1, 0, 0, 1};
  static constexpr D2D1_COLOR_F kGrey{0.5f, 0.5f, 0.5f, 1};
  ui::Renderer r;
  testsupport::Offscreen off{r, 240, 400};
};

TEST_F(ScrollViewDrawTest, ThumbColourByStateInBothThemes) {
  struct Case {
    bool dark, hover, dragging;
    D2D1_COLOR_F thumb;
  } cases[] = {
      {false, false, false, theme::Rgba(0, 0, 0, 0.28f)},
      {false, true, false, theme::Rgba(0, 0, 0, 0.45f)},
      {false, true, true, D2D1_COLOR_F{}},  // the accent, read under the case's theme
      {true, false, false, theme::Rgba(255, 255, 255, 0.38f)},
      {true, true, false, theme::Rgba(255, 255, 255, 0.55f)},
      {true, false, true, D2D1_COLOR_F{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dark " << c.dark << " hover " << c.hover << " dragging " << c.dragging);
    theme::SetMode(c.dark ? theme::Dark : theme::Light);
    View v;
    v.view->bgColor = kGrey;  // both themes' thumbs show on it
    v.view->thumbHover = c.hover;
    v.view->thumbDragging = c.dragging;
    Draw(*v.view);
    // A dragged thumb is the opaque accent. Otherwise its translucent colour is blended over the
    // grey background.
    const Bgr expected = c.dragging ? ToBgr(theme::kAccent()) : ToBgr(Over(c.thumb, kGrey));
    EXPECT_TRUE(Near(Px(215, 120), expected));
    EXPECT_TRUE(Near(Px(215, 260), ToBgr(kGrey)));  // below the thumb: no track
    EXPECT_TRUE(Near(Px(205, 120), ToBgr(kGrey)));
    // x 211 is covered only by the 9 wide thumb (209 to 218), so it matches the thumb colour
    // exactly when the thumb is hovered or dragged.
    EXPECT_EQ(Near(Px(211, 120), expected), c.hover || c.dragging);  // 9 wide instead of 5
  }
}

TEST_F(ScrollViewDrawTest, ContentIsClippedAndTheThumbLiesOverIt) {
  View v;
  v.view->bgColor = kWhite;
  auto band = std::make_shared<Widget>();  // a red band 100 wide over the whole content height
  band->bgColor = kRed;
  band->absolute = true;
  band->anchorTop = 0;
  band->width = 100;
  band->height = 600;
  v.content->AddChild(band);
  // At offset 100 the band spans -50 to 550 and overflows the view at both ends, while the thumb
  // runs from 50 + 100 / 300 * 150 = 100 to 250.
  v.view->SetScrollY(100);
  v.view->DoLayout();
  Draw(*v.view);
  off.SavePng(testsupport::ScreenshotPath(L"scroll_view.png"));
  EXPECT_TRUE(Near(Px(60, 55), ToBgr(kRed)));
  EXPECT_TRUE(Near(Px(60, 345), ToBgr(kRed)));
  EXPECT_TRUE(Near(Px(60, 45), ToBgr(kBackdrop)));  // clipped above the view
  EXPECT_TRUE(Near(Px(60, 355), ToBgr(kBackdrop)));  // and below it
  EXPECT_TRUE(Near(Px(215, 120), ToBgr(Over(theme::Rgba(0, 0, 0, 0.28f), kWhite))));

  // Content drawn opaquely over the right edge does not hide the thumb.
  band->width = 200;
  v.view->DoLayout();
  Draw(*v.view);
  EXPECT_TRUE(Near(Px(215, 120), ToBgr(Over(theme::Rgba(0, 0, 0, 0.28f), kRed))));
  EXPECT_TRUE(Near(Px(205, 120), ToBgr(kRed)));  // beside the thumb: the content

  v.view->visible = false;
  Draw(*v.view);
  EXPECT_TRUE(Near(Px(60, 200), ToBgr(kBackdrop)));
}

TEST_F(ScrollViewDrawTest, WithoutContentTheBackgroundStillShows) {
  ScrollViewWidget view;
  view.rect = D2D1::RectF(10, 10, 110, 110);
  view.bgColor = kRed;
  view.DoLayout();
  Draw(view);
  EXPECT_TRUE(Near(Px(60, 60), ToBgr(kRed)));
  // x 105 is where the thumb would lie (103 to 108 for a view ending at 110), but without content
  // the background stays there.
  EXPECT_TRUE(Near(Px(105, 60), ToBgr(kRed)));  // no thumb
}

}  // namespace
