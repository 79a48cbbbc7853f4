// Flyouts: the popup's size and side (automatic and fixed placements, the fallbacks and the shift
// into the root's bounds), opening, closing and layout, press routing into the content (clicks
// from the content's own release) and the overlay drawing checked through pixels of an offscreen
// render.
#include "toolkit/widgets/flyout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/nav_item.h"

using ui::FlyoutPlacement;
using ui::FlyoutWidget;
using ui::MouseEvent;
using ui::Widget;

namespace {

using testsupport::At;

std::shared_ptr<Widget> Sized(float w, float h) {
  auto widget = std::make_shared<Widget>();
  widget->width = w, widget->height = h;
  return widget;
}

void ExpectRect(const D2D1_RECT_F& got, const D2D1_RECT_F& want) {
  EXPECT_FLOAT_EQ(got.left, want.left);
  EXPECT_FLOAT_EQ(got.top, want.top);
  EXPECT_FLOAT_EQ(got.right, want.right);
  EXPECT_FLOAT_EQ(got.bottom, want.bottom);
}

// root (0, 0, 800, 600) > panel (a smaller box) > flyout; the anchor is a child of the root. The
// flyout's bounds are the root's rectangle, not the panel's.
struct Scene {
  Scene() {
    root->rect = D2D1::RectF(0, 0, 800, 600);
    panel->rect = D2D1::RectF(300, 300, 400, 400);
    root->AddChild(anchor);
    root->AddChild(panel);
    panel->AddChild(flyout);
    flyout->onClosed = [this] { ++closed; };
  }
  void Open(D2D1_RECT_F anchorRect, float contentW, float contentH) {
    anchor->rect = anchorRect;
    content = Sized(contentW, contentH);
    flyout->SetContent(content);
    flyout->Show(anchor.get());
  }
  std::shared_ptr<Widget> root = std::make_shared<Widget>();
  std::shared_ptr<Widget> panel = std::make_shared<Widget>();
  std::shared_ptr<Widget> anchor = std::make_shared<Widget>();
  std::shared_ptr<FlyoutWidget> flyout = std::make_shared<FlyoutWidget>();
  std::shared_ptr<Widget> content;
  int closed = 0;
};

TEST(FlyoutTest, StartsClosedInvisibleAndSizeless) {
  FlyoutWidget f;
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.visible);
  EXPECT_EQ(f.placement, ui::kFlyoutAuto);
  EXPECT_EQ(f.SizeHint().width, 0);
  EXPECT_EQ(f.SizeHint().height, 0);
  EXPECT_EQ(f.Anchor(), nullptr);
  EXPECT_TRUE(f.absolute);
  ExpectRect(f.ComputeRect(), {0, 0, 0, 0});
}

TEST(FlyoutTest, PopupSizeIsTheContentHintAtLeast100By40PlusPadding) {
  struct Case {
    float hintW, hintH, w, h;
  } cases[] = {{80, 20, 116, 56}, {200, 100, 216, 116}, {0, 0, 116, 56}, {100, 40, 116, 56}, {150, 10, 166, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hintW << " x " << c.hintH);
    Scene s;
    s.Open(D2D1::RectF(300, 200, 380, 230), c.hintW, c.hintH);
    const D2D1_RECT_F p = s.flyout->popupRect;
    EXPECT_FLOAT_EQ(p.right - p.left, c.w);
    EXPECT_FLOAT_EQ(p.bottom - p.top, c.h);
    // The content fills the popup less 8 on every side.
    ExpectRect(s.content->rect, {p.left + 8, p.top + 8, p.right - 8, p.bottom - 8});
  }
}

TEST(FlyoutTest, PlacementPicksASideThatFitsOrShiftsIntoTheRoot) {
  struct Case {
    const char* name;
    FlyoutPlacement placement;
    D2D1_RECT_F anchor;
    float contentW, contentH;
    D2D1_RECT_F want;
  } cases[] = {
      {"auto: below, centred", ui::kFlyoutAuto, {100, 100, 180, 130}, 80, 20, {82, 134, 198, 190}},
      {"auto: at the bottom edge goes on top", ui::kFlyoutAuto, {100, 560, 180, 590}, 80, 20, {82, 500, 198, 556}},
      {"auto: tall popup goes right", ui::kFlyoutAuto, {10, 250, 50, 280}, 80, 500, {54, 7, 170, 523}},
      {"auto: nothing fits, bottom shifted up", ui::kFlyoutAuto, {0, 0, 800, 600}, 80, 20, {342, 544, 458, 600}},
      {"top fits", ui::kFlyoutTop, {100, 100, 180, 130}, 80, 20, {82, 40, 198, 96}},
      {"top without room goes to the bottom", ui::kFlyoutTop, {100, 20, 180, 50}, 80, 20, {82, 54, 198, 110}},
      {"bottom fits", ui::kFlyoutBottom, {100, 100, 180, 130}, 80, 20, {82, 134, 198, 190}},
      {"right fits", ui::kFlyoutRight, {100, 100, 180, 130}, 80, 20, {184, 87, 300, 143}},
      {"left fits", ui::kFlyoutLeft, {200, 100, 280, 130}, 80, 20, {80, 87, 196, 143}},
      {"left without room goes right", ui::kFlyoutLeft, {20, 100, 100, 130}, 80, 20, {104, 87, 220, 143}},
      {"left: neither side, shifted right to the edge", ui::kFlyoutLeft, {60, 100, 740, 130}, 80, 20,
       {0, 87, 116, 143}},
      {"right: neither side, shifted left to the edge", ui::kFlyoutRight, {60, 100, 740, 130}, 80, 20,
       {684, 87, 800, 143}},
      {"wider than the root: left edges meet", ui::kFlyoutAuto, {350, 100, 450, 130}, 1000, 20, {0, 134, 1016, 190}},
      {"exactly touching the bounds fits", ui::kFlyoutBottom, {0, 0, 116, 540}, 100, 40, {0, 544, 116, 600}},
      {"out-of-range placement is automatic", FlyoutPlacement(9), {100, 100, 180, 130}, 80, 20, {82, 134, 198, 190}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.flyout->SetPlacement(c.placement);
    s.Open(c.anchor, c.contentW, c.contentH);
    ExpectRect(s.flyout->popupRect, c.want);
    ExpectRect(s.flyout->ComputeRect(), c.want);
  }
}

TEST(FlyoutTest, WithoutParentTheViewportBoundsIt) {
  const D2D1_RECT_F saved = ui::Viewport();
  ui::Viewport() = D2D1::RectF(0, 0, 300, 200);
  auto anchor = Sized(0, 0);
  anchor->rect = D2D1::RectF(100, 150, 180, 180);
  auto flyout = std::make_shared<FlyoutWidget>();
  flyout->SetContent(Sized(80, 20));
  flyout->Show(anchor.get());
  ExpectRect(flyout->popupRect, {82, 90, 198, 146});  // no room below the anchor: on top
  ui::Viewport() = saved;
}

TEST(FlyoutTest, WithoutAnchorOrContentTheRectIsEmpty) {
  Scene s;
  s.flyout->Show(s.anchor.get());
  EXPECT_TRUE(s.flyout->IsOpen());
  ExpectRect(s.flyout->popupRect, {0, 0, 0, 0});
  s.flyout->SetContent(Sized(80, 20));
  s.flyout->Show(nullptr);
  ExpectRect(s.flyout->ComputeRect(), {0, 0, 0, 0});
}

TEST(FlyoutTest, ShowAndHideSwitchStateAndHideAlwaysCallsOnClosed) {
  Scene s;
  s.Open(D2D1::RectF(100, 100, 180, 130), 80, 20);
  EXPECT_TRUE(s.flyout->IsOpen());
  EXPECT_TRUE(s.flyout->visible);
  EXPECT_EQ(s.flyout->Anchor(), s.anchor.get());
  s.flyout->Hide();
  EXPECT_FALSE(s.flyout->IsOpen());
  EXPECT_FALSE(s.flyout->visible);
  EXPECT_EQ(s.flyout->Anchor(), nullptr);
  ExpectRect(s.flyout->popupRect, {82, 134, 198, 190});  // kept while closed
  EXPECT_EQ(s.closed, 1);
  s.flyout->Hide();
  EXPECT_EQ(s.closed, 2);
}

TEST(FlyoutTest, ShowingAnOpenFlyoutReanchorsIt) {
  Scene s;
  s.Open(D2D1::RectF(100, 100, 180, 130), 80, 20);
  auto other = Sized(0, 0);
  other->rect = D2D1::RectF(400, 100, 480, 130);
  s.root->AddChild(other);
  s.flyout->Show(other.get());
  EXPECT_EQ(s.flyout->Anchor(), other.get());
  ExpectRect(s.flyout->popupRect, {382, 134, 498, 190});
  EXPECT_EQ(s.closed, 0);
}

TEST(FlyoutTest, LayoutFollowsTheAnchorOnlyWhileOpen) {
  Scene s;
  auto inner = Sized(0, 0);
  s.Open(D2D1::RectF(100, 100, 180, 130), 80, 20);
  s.content->AddChild(inner);
  s.anchor->rect = D2D1::RectF(200, 100, 280, 130);
  s.flyout->DoLayout();
  ExpectRect(s.flyout->popupRect, {182, 134, 298, 190});
  ExpectRect(s.content->rect, {190, 142, 290, 182});
  ExpectRect(inner->rect, {190, 142, 290, 182});  // the content laid out its own children

  s.flyout->Hide();
  s.anchor->rect = D2D1::RectF(500, 100, 580, 130);
  s.flyout->anchor = s.anchor;  // even with an anchor, a closed flyout lays out nothing
  s.flyout->DoLayout();
  ExpectRect(s.flyout->popupRect, {182, 134, 298, 190});
  ExpectRect(s.content->rect, {190, 142, 290, 182});
}

// The flyout holds its anchor weakly: an anchor removed from the tree and freed while the flyout
// is open is never touched again, and the popup stays where it was.
TEST(FlyoutTest, AnAnchorThatGoesAwayIsNotTouched) {
  Scene s;
  s.Open(D2D1::RectF(100, 100, 180, 130), 80, 20);
  s.root->RemoveChild(s.anchor.get());
  s.anchor.reset();
  EXPECT_EQ(s.flyout->Anchor(), nullptr);
  EXPECT_TRUE(s.flyout->IsOpen());
  s.flyout->DoLayout();
  ExpectRect(s.flyout->popupRect, {82, 134, 198, 190});
  ExpectRect(s.flyout->ComputeRect(), {0, 0, 0, 0});
  s.flyout->Hide();
  EXPECT_EQ(s.closed, 1);
}

// Opening a flyout inside a column must not push the widgets after it down.
TEST(FlyoutTest, OpenFlyoutTakesNoSpaceInItsParentsFlow) {
  auto column = std::make_shared<ui::VBoxWidget>();
  column->rect = D2D1::RectF(0, 0, 400, 300);
  auto first = Sized(0, 30), last = Sized(0, 30);
  auto flyout = std::make_shared<FlyoutWidget>();
  flyout->SetContent(Sized(80, 20));
  column->AddChild(first);
  column->AddChild(flyout);
  column->AddChild(last);
  column->DoLayout();
  const D2D1_RECT_F closedLast = last->rect;
  flyout->Show(first.get());
  column->DoLayout();
  ExpectRect(last->rect, closedLast);
  ExpectRect(flyout->popupRect, {142, 34, 258, 90});  // still placed by its anchor
}

TEST(FlyoutTest, SetContentReplacesTheChild) {
  FlyoutWidget f;
  auto a = Sized(10, 10), b = Sized(20, 20);
  f.SetContent(a);
  ASSERT_EQ(f.Children().size(), 1u);
  EXPECT_EQ(a->Parent(), &f);
  f.SetContent(b);
  ASSERT_EQ(f.Children().size(), 1u);
  EXPECT_EQ(f.Children()[0], b);
  EXPECT_EQ(a->Parent(), nullptr);
  f.SetContent(b);
  EXPECT_EQ(f.Children().size(), 1u);
}

// ---- Mouse ----

struct ItemScene : Scene {
  ItemScene() {
    anchor->rect = D2D1::RectF(100, 100, 180, 130);
    box = Sized(200, 100);
    item = std::make_shared<ui::NavItemWidget>(L"Item", "");
    item->absolute = true;
    item->anchorLeft = 0, item->anchorTop = 0;
    item->width = 200, item->height = 40;
    item->onClick = [this] { ++clicks; };
    box->AddChild(item);
    flyout->SetContent(box);
    flyout->Show(anchor.get());
    // popup (32, 134, 248, 250); box (40, 142, 240, 242); item (40, 142, 240, 182)
  }
  std::shared_ptr<Widget> box;
  std::shared_ptr<ui::NavItemWidget> item;
  int clicks = 0;
};

TEST(FlyoutTest, LayoutOfTheMouseSceneIsWhatTheTestsAssume) {
  ItemScene s;
  ExpectRect(s.flyout->popupRect, {32, 134, 248, 250});
  ExpectRect(s.item->rect, {40, 142, 240, 182});
}

TEST(FlyoutTest, PressAndReleaseInsideClickTheContentOnce) {
  ItemScene s;
  EXPECT_TRUE(s.flyout->OnMouseDown(At(100, 160)));
  EXPECT_TRUE(s.item->pressed);
  EXPECT_EQ(s.flyout->PressedChild(), s.item.get());
  EXPECT_TRUE(s.flyout->OnMouseUp(At(110, 170)));
  EXPECT_EQ(s.clicks, 1);
  EXPECT_FALSE(s.item->pressed);
  EXPECT_EQ(s.flyout->PressedChild(), nullptr);
  EXPECT_TRUE(s.flyout->IsOpen());
}

TEST(FlyoutTest, ReleaseOutsideThePopupLeavesTheChildPressed) {
  ItemScene s;
  s.flyout->OnMouseDown(At(100, 160));
  EXPECT_FALSE(s.flyout->OnMouseUp(At(400, 400)));
  EXPECT_TRUE(s.item->pressed);
  EXPECT_EQ(s.clicks, 0);
  EXPECT_TRUE(s.flyout->IsOpen());
  // The next release inside goes to the pressed child.
  EXPECT_TRUE(s.flyout->OnMouseUp(At(100, 160)));
  EXPECT_FALSE(s.item->pressed);
  EXPECT_EQ(s.clicks, 1);
}

TEST(FlyoutTest, PressOutsideClosesAndIsConsumed) {
  ItemScene s;
  auto below = std::make_shared<ui::NavItemWidget>(L"Below", "");
  below->rect = D2D1::RectF(400, 400, 600, 440);
  int belowClicks = 0;
  below->onClick = [&] { ++belowClicks; };
  s.root->AddChild(below);
  EXPECT_TRUE(s.flyout->OnMouseDown(At(500, 420)));
  EXPECT_FALSE(s.flyout->IsOpen());
  EXPECT_EQ(s.closed, 1);
  EXPECT_FALSE(below->pressed);
  EXPECT_FALSE(s.item->pressed);
  EXPECT_EQ(belowClicks + s.clicks, 0);
  // Closed, it takes nothing.
  EXPECT_FALSE(s.flyout->OnMouseDown(At(100, 160)));
  EXPECT_FALSE(s.flyout->OnMouseUp(At(100, 160)));
  EXPECT_FALSE(s.flyout->OnMouseMove(At(100, 160)));
  EXPECT_EQ(s.closed, 1);
}

TEST(FlyoutTest, PopupEdgesCountAsInside) {
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {{32, 134, true}, {248, 250, true}, {248, 134, true}, {31.9f, 200, false}, {100, 250.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    ItemScene s;
    EXPECT_TRUE(s.flyout->OnMouseDown(At(c.x, c.y)));
    EXPECT_EQ(s.flyout->IsOpen(), c.inside);
    EXPECT_EQ(s.flyout->PressedChild(), nullptr) << "no content widget at the edges";
  }
}

TEST(FlyoutTest, MovesReachTheContentWidgetUnderThePointer) {
  ItemScene s;
  EXPECT_TRUE(s.flyout->OnMouseMove(At(100, 160)));
  EXPECT_TRUE(s.item->hovered);
  EXPECT_TRUE(s.flyout->OnMouseMove(At(100, 245)));  // in the popup, below the item
  EXPECT_FALSE(s.flyout->OnMouseMove(At(400, 400)));
}

TEST(FlyoutTest, WithoutContentPressesInsideAreConsumed) {
  Scene s;
  s.anchor->rect = D2D1::RectF(100, 100, 180, 130);
  s.flyout->Show(s.anchor.get());
  // The popup is empty at (0, 0): a press on its single point is inside, any other outside.
  EXPECT_TRUE(s.flyout->OnMouseMove(At(0, 0)));
  EXPECT_TRUE(s.flyout->OnMouseDown(At(0, 0)));
  EXPECT_TRUE(s.flyout->IsOpen());
  EXPECT_TRUE(s.flyout->OnMouseUp(At(0, 0)));
  EXPECT_TRUE(s.flyout->OnMouseDown(At(50, 50)));
  EXPECT_FALSE(s.flyout->IsOpen());
}

// A click handler that swaps the content away must not leave the flyout touching a dead widget.
TEST(FlyoutTest, ClickThatReplacesTheContentIsSafe) {
  ItemScene s;
  std::weak_ptr<ui::NavItemWidget> weakItem = s.item;
  s.item->onClick = [&s] {
    ++s.clicks;
    s.flyout->SetContent(Sized(10, 10));
    s.box.reset();
    s.item.reset();
  };
  s.flyout->OnMouseDown(At(100, 160));
  EXPECT_TRUE(s.flyout->OnMouseUp(At(100, 160)));
  EXPECT_EQ(s.clicks, 1);
  EXPECT_TRUE(weakItem.expired());
  EXPECT_TRUE(s.flyout->pressedChild.expired());
}

// The flyout holds the widget it pressed no more strongly than the content does: one removed
// between press and release is freed at once and never touched, and the release goes to the
// widget under the pointer instead (which does not click, not having been pressed).
TEST(FlyoutTest, AContentWidgetRemovedBetweenPressAndReleaseIsNeverTouched) {
  ItemScene s;
  auto other = std::make_shared<ui::NavItemWidget>(L"Other", "");
  int otherClicks = 0;
  other->onClick = [&] { ++otherClicks; };
  s.flyout->OnMouseDown(At(100, 160));
  ASSERT_EQ(s.flyout->PressedChild(), s.item.get());
  // Removed and freed, with a widget of the same kind in its place.
  std::weak_ptr<ui::NavItemWidget> weakItem = s.item;
  s.box->RemoveChild(s.item.get());
  s.item.reset();
  EXPECT_TRUE(weakItem.expired());
  EXPECT_EQ(s.flyout->PressedChild(), nullptr);
  other->absolute = true;
  other->anchorLeft = 0, other->anchorTop = 0;
  other->width = 200, other->height = 40;
  s.box->AddChild(other);
  s.flyout->DoLayout();
  EXPECT_TRUE(s.flyout->OnMouseUp(At(100, 160)));
  EXPECT_EQ(s.clicks, 0);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_FALSE(other->pressed);
  EXPECT_TRUE(s.flyout->pressedChild.expired());
  // The next press and release click the new widget as usual.
  s.flyout->OnMouseDown(At(100, 160));
  s.flyout->OnMouseUp(At(100, 160));
  EXPECT_EQ(otherClicks, 1);

  // Removed but still held elsewhere (a flat-interface handle, say): its release still reaches
  // it and clears its pressed state.
  s.flyout->OnMouseDown(At(100, 160));
  s.box->RemoveChild(other.get());
  EXPECT_EQ(s.flyout->PressedChild(), other.get());
  s.flyout->OnMouseUp(At(100, 160));
  EXPECT_FALSE(other->pressed);
  EXPECT_EQ(s.flyout->PressedChild(), nullptr);
}

TEST(FlyoutTest, HandlerMayCloseTheFlyoutFromItsClick) {
  ItemScene s;
  s.item->onClick = [&s] { s.flyout->Hide(); };
  s.flyout->OnMouseDown(At(100, 160));
  EXPECT_TRUE(s.flyout->OnMouseUp(At(100, 160)));
  EXPECT_FALSE(s.flyout->IsOpen());
  EXPECT_FALSE(s.item->pressed);
  EXPECT_EQ(s.closed, 1);
}

// ---- Drawing ----

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Over;
using testsupport::Near;

class FlyoutDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(off.Ok());
    root->rect = D2D1::RectF(0, 0, 200, 150);
    anchor->rect = D2D1::RectF(20, 10, 60, 30);
    anchor->bgColor = D2D1_COLOR_F{0, 0, 1, 1};
    content->width = 100, content->height = 40;
    content->bgColor = D2D1_COLOR_F{1, 0, 0, 1};
    flyout->SetContent(content);
    // A widget after the flyout in tree order, under the popup: the overlay covers it.
    late->absolute = true;
    late->rect = D2D1::RectF(0, 60, 200, 70);
    late->bgColor = D2D1_COLOR_F{0, 1, 0, 1};
    root->AddChild(anchor);
    root->AddChild(flyout);
    root->AddChild(late);
  }
  void TearDown() override { theme::SetMode(theme::Light); }
  void Draw() {
    r.BeginDraw();
    r.Clear(kBackdrop);
    root->DrawTree(r);
    root->DrawOverlays(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  static constexpr D2D1_COLOR_F kBackdrop{0.2f, 0.3f, 0.5f, 1};
  const Bgr backdrop{128, 77, 51};
  std::shared_ptr<Widget> root = std::make_shared<Widget>();
  std::shared_ptr<Widget> anchor = std::make_shared<Widget>();
  std::shared_ptr<Widget> content = std::make_shared<Widget>();
  std::shared_ptr<Widget> late = std::make_shared<Widget>();
  std::shared_ptr<FlyoutWidget> flyout = std::make_shared<FlyoutWidget>();
  ui::Renderer r;
  testsupport::Offscreen off{r, 200, 150};
};

TEST_F(FlyoutDrawTest, ClosedFlyoutDrawsNothing) {
  Draw();
  EXPECT_EQ(Px(80, 65), (Bgr{0, 255, 0}));
  EXPECT_EQ(Px(40, 20), (Bgr{255, 0, 0}));
  EXPECT_TRUE(Near(Px(80, 50), backdrop));
}

TEST_F(FlyoutDrawTest, OpenPopupShowsShadowBodyAndContentOverTheTree) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    theme::SetMode(dark ? theme::Dark : theme::Light);
    flyout->Show(anchor.get());
    // popup (-18, 34, 98, 90) shifted into the root: (0, 34, 116, 90); content (8, 42, 108, 82).
    ExpectRect(flyout->popupRect, {0, 34, 116, 90});
    Draw();
    const Bgr body = dark ? ToBgr(theme::Rgb(43, 43, 43)) : Bgr{255, 255, 255};
    EXPECT_EQ(Px(60, 60), (Bgr{0, 0, 255})) << "content, drawn again on top of the body";
    EXPECT_TRUE(Near(Px(60, 86), body)) << "body below the content";
    EXPECT_TRUE(Near(Px(112, 65), body)) << "body covers the later sibling";
    EXPECT_EQ(Px(150, 65), (Bgr{0, 255, 0})) << "the sibling outside the popup";
    const Bgr shadow = Over(theme::Rgba(0, 0, 0, dark ? 0.4f : 0.15f), backdrop);
    EXPECT_TRUE(Near(Px(117, 50), shadow)) << "shadow right of the popup";
    EXPECT_TRUE(Near(Px(60, 91), shadow)) << "shadow below the popup";
    EXPECT_TRUE(Near(Px(60, 93), backdrop));
    EXPECT_EQ(Px(40, 20), (Bgr{255, 0, 0})) << "the anchor is not covered";
  }
}

TEST_F(FlyoutDrawTest, ContentIsClippedToThePopup) {
  flyout->Show(anchor.get());
  // A child of the content sticking out of the popup (0, 34, 116, 90) on the right.
  auto wide = std::make_shared<Widget>();
  wide->bgColor = D2D1_COLOR_F{1, 0, 1, 1};
  content->AddChild(wide);
  wide->rect = D2D1::RectF(100, 45, 180, 55);
  // The overlay pass alone: the normal pass would draw the child unclipped.
  r.BeginDraw();
  r.Clear(kBackdrop);
  flyout->OnDrawOverlay(r);
  ASSERT_EQ(r.EndDraw(), S_OK);
  ASSERT_TRUE(off.ReadBack());
  EXPECT_EQ(Px(110, 50), (Bgr{255, 0, 255}));
  EXPECT_TRUE(Near(Px(130, 50), backdrop));
  EXPECT_TRUE(Near(Px(150, 20), backdrop));
}

}  // namespace
