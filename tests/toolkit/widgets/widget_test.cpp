// ui::Widget: defaults, the base layout with percentages and anchors, drawing passes, hit testing,
// search, focus collection and the parent links.
#include "toolkit/widgets/widget.h"

#include <gtest/gtest.h>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

using ui::Widget;

namespace {

// Builds a bare widget whose rect comes from the four edges; with no arguments the rect is empty
// at the origin.
std::shared_ptr<Widget> Make(float l = 0, float t = 0, float r = 0, float b = 0) {
  auto w = std::make_shared<Widget>();
  w->rect = D2D1::RectF(l, t, r, b);
  return w;
}

// Counts each OnDraw and then calls the base version, so the widget still draws as usual while the
// test can see which passes reached it.
struct Counting : Widget {
  int draws = 0;
  void OnDraw(ui::Renderer& r) override {
    ++draws;
    Widget::OnDraw(r);
  }
};

// The layout cases below treat a -1 percent or anchor as not set, and FLT_MAX leaves maxWidth with
// no limit.
TEST(WidgetTest, Defaults) {
  Widget w;
  EXPECT_TRUE(w.visible && w.enabled && w.tabStop);
  EXPECT_FALSE(w.focusable || w.expand || w.absolute || w.hitTransparent);
  EXPECT_EQ(w.opacity, 1);
  EXPECT_EQ(w.flex, 1);
  EXPECT_EQ(w.percentWidth, -1);
  EXPECT_EQ(w.anchorLeft, -1);
  EXPECT_EQ(w.anchorBottom, -1);
  EXPECT_EQ(w.maxWidth, FLT_MAX);
  EXPECT_EQ(w.tabIndex, -1);
  EXPECT_EQ(w.gridColumnSpan, 1);
  EXPECT_EQ(w.gridRowSpan, 1);
  EXPECT_EQ(w.SizeHint().width, 0);
  EXPECT_EQ(w.SizeHint().height, 0);
  EXPECT_EQ(w.Parent(), nullptr);
}

// A 10-wide rect minus 8 of padding on each side gives −6, which is clamped to 0. The edges are
// not clamped: ContentLeft is 10 + 8 = 18 and ContentRight is 20 − 8 = 12, so right lies left of
// left.
TEST(WidgetTest, ContentBoxClampsOnlyItsSize) {
  auto w = Make(10, 10, 20, 20);
  w->padding = {8, 8, 8, 8};
  EXPECT_EQ(w->ContentWidth(), 0);
  EXPECT_EQ(w->ContentHeight(), 0);
  EXPECT_EQ(w->ContentRight(), 12);
  EXPECT_EQ(w->ContentLeft(), 18);
}

// The parent is 320×240 with padding {10, 20, 10, 20}, so the content box is (10, 20)-(310, 220).
// Worked cases: 50% of the 300 width is 150, giving right = 160. Right and bottom anchors of 5
// give right = 305 and bottom = 215, and the 40×30 size is measured back from there. A width set
// without a height is ignored and the child fills the box.
TEST(WidgetTest, BaseLayoutTable) {
  struct Case {
    const char* name;
    void (*setup)(Widget&);
    D2D1_RECT_F expected;
  } cases[] = {
      {"width only fills the content box", [](Widget& c) { c.width = 50; }, {10, 20, 310, 220}},
      {"fixed size sits at the origin", [](Widget& c) { c.width = 50, c.height = 20; }, {10, 20, 60, 40}},
      {"absolute without size is content-wide and 24 high", [](Widget& c) { c.absolute = true; },
       {10, 20, 310, 44}},
      {"left anchor wins over right",
       [](Widget& c) { c.absolute = true, c.width = 40, c.anchorLeft = 10, c.anchorRight = 10; },
       {20, 20, 60, 44}},
      {"right and bottom anchors",
       [](Widget& c) { c.absolute = true, c.width = 40, c.height = 30, c.anchorRight = 5, c.anchorBottom = 5; },
       {265, 185, 305, 215}},
      {"percent width of the content box", [](Widget& c) { c.percentWidth = 50, c.height = 10; },
       {10, 20, 160, 30}},
      {"margins and clamps play no part",
       [](Widget& c) { c.margin = {5, 5, 5, 5}, c.maxWidth = 10, c.width = 50, c.height = 20; },
       {10, 20, 60, 40}},
  };
  // Each case gets a fresh parent and child, so no state carries from one case to the next.
  for (const Case& k : cases) {
    auto parent = Make(0, 0, 320, 240);
    parent->padding = {10, 20, 10, 20};
    auto child = std::make_shared<Widget>();
    k.setup(*child);
    parent->AddChild(child);
    parent->DoLayout();
    EXPECT_EQ(child->rect.left, k.expected.left) << k.name;
    EXPECT_EQ(child->rect.top, k.expected.top) << k.name;
    EXPECT_EQ(child->rect.right, k.expected.right) << k.name;
    EXPECT_EQ(child->rect.bottom, k.expected.bottom) << k.name;
  }
}

// The hidden child keeps its old rect because layout skips it. mid fills the root's 100×100, and
// layout recurses into it, placing leaf inside mid's 10-unit padding at 10..90.
TEST(WidgetTest, LayoutSkipsInvisibleChildrenAndRecurses) {
  auto root = Make(0, 0, 100, 100);
  auto hidden = std::make_shared<Widget>();
  hidden->visible = false;
  hidden->rect = D2D1::RectF(1, 2, 3, 4);
  auto mid = std::make_shared<Widget>();
  mid->padding = {10, 10, 10, 10};
  auto leaf = std::make_shared<Widget>();
  mid->AddChild(leaf);
  root->AddChild(hidden);
  root->AddChild(mid);
  root->DoLayout();
  EXPECT_EQ(hidden->rect.right, 3);
  EXPECT_EQ(leaf->rect.left, 10);
  EXPECT_EQ(leaf->rect.right, 90);
}

// Later siblings are tested first: overlay was added after button, so at (45, 45) the badge wins
// even though that point is inside button. A hitTransparent widget is never returned itself, but
// its children still are.
TEST(WidgetTest, HitTesting) {
  auto root = Make(0, 0, 100, 100);
  auto button = Make(10, 10, 50, 50);
  auto overlay = Make(0, 0, 100, 100);
  overlay->hitTransparent = true;
  auto badge = Make(40, 40, 60, 60);
  overlay->AddChild(badge);
  root->AddChild(button);
  root->AddChild(overlay);

  EXPECT_EQ(root->HitTest(45, 45), badge.get());   // the transparent panel's own child first
  EXPECT_EQ(root->HitTest(20, 20), button.get());  // then falls through to the earlier sibling
  EXPECT_EQ(root->HitTest(80, 80), root.get());
  EXPECT_EQ(root->HitTest(100, 50), nullptr);  // right and bottom edges are outside
  // x = 50 is button's right edge, which counts as outside.
  EXPECT_EQ(button->HitTest(50, 20), nullptr);

  // A widget with opacity 0, or one that is disabled, is skipped, so the point falls through to
  // the root.
  button->opacity = 0;
  EXPECT_EQ(root->HitTest(20, 20), root.get());
  button->opacity = 1;
  button->enabled = false;
  EXPECT_EQ(root->HitTest(20, 20), root.get());
}

// The search is pre-order: a widget first, then its children in order. a1, a child of a, is found
// before its later sibling b. A widget whose id was never set matches the empty string, so a is
// returned for "".
TEST(WidgetTest, FindByIdIsDepthFirstWithTheWidgetFirst) {
  auto root = Make();
  root->id = "x";
  auto a = Make(), a1 = Make(), b = Make();
  a1->id = "dup";
  b->id = "dup";
  a->AddChild(a1);
  root->AddChild(a);
  root->AddChild(b);
  EXPECT_EQ(root->FindById("x"), root.get());
  EXPECT_EQ(root->FindById("dup"), a1.get());
  EXPECT_EQ(root->FindById(""), a.get());  // the first widget whose id is empty
  EXPECT_EQ(root->FindById("none"), nullptr);
}

// A hidden or disabled container removes its whole subtree from focus collection, even though f1
// and f2 are focusable. tabStop = false drops noStop on its own, which leaves only f3.
TEST(WidgetTest, FocusCollection) {
  auto root = Make();
  auto hiddenBox = Make(), disabledBox = Make(), plainBox = Make();
  hiddenBox->visible = false;
  disabledBox->enabled = false;
  auto f1 = Make(), f2 = Make(), f3 = Make(), noStop = Make();
  for (auto* f : {&f1, &f2, &f3, &noStop}) (*f)->focusable = true;
  noStop->tabStop = false;
  hiddenBox->AddChild(f1);
  disabledBox->AddChild(f2);
  plainBox->AddChild(f3);
  plainBox->AddChild(noStop);
  root->AddChild(hiddenBox);
  root->AddChild(disabledBox);
  root->AddChild(plainBox);
  std::vector<Widget*> out;
  root->CollectFocusable(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], f3.get());
}

// RemoveChild clears the child's parent link. Destroying the parent while the test still holds the
// child also leaves Parent() null.
TEST(WidgetTest, ParentLinks) {
  auto parent = Make();
  auto child = Make();
  parent->AddChild(child);
  EXPECT_EQ(child->Parent(), parent.get());
  parent->RemoveChild(child.get());
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_TRUE(parent->Children().empty());
  parent->RemoveChild(child.get());  // not a child: nothing happens

  parent->AddChild(child);
  parent.reset();  // destroyed while the child is held here
  EXPECT_EQ(child->Parent(), nullptr);
}

// A widget added to a second parent without being removed from the first keeps its new parent
// when the first one lets go of it.
TEST(WidgetTest, OldParentDoesNotClearANewParentLink) {
  // Adding to second moves the parent link without first removing the child from first. After
  // that, neither RemoveChild nor destruction of first may clear the link, because it no longer
  // names first.
  auto first = Make(), second = Make(), child = Make();
  first->AddChild(child);
  second->AddChild(child);
  first->RemoveChild(child.get());
  EXPECT_EQ(child->Parent(), second.get());
  first->AddChild(child);
  second->AddChild(child);
  first.reset();
  EXPECT_EQ(child->Parent(), second.get());
}

// The child list held the only shared reference, so RemoveChild is given a raw pointer to a widget
// that is freed during the removal itself.
TEST(WidgetTest, RemovingTheLastReferenceIsSafe) {
  auto parent = Make();
  parent->AddChild(Make());
  Widget* raw = parent->Children()[0].get();
  parent->RemoveChild(raw);  // the list held the only reference
  EXPECT_TRUE(parent->Children().empty());
}

// The subtree is drawn at opacity 1 and 0.5 but skipped at 0 and when invisible, giving two draws
// each for the root and the child. EndDraw returning S_OK shows that whatever the 0.5 pass pushed
// was popped.
TEST(WidgetTest, OpacityDecidesWhetherASubtreeIsDrawn) {
  ui::Renderer r;
  testsupport::Offscreen off(r, 40, 40);
  ASSERT_TRUE(off.Ok());
  auto root = std::make_shared<Counting>();
  auto child = std::make_shared<Counting>();
  root->AddChild(child);
  r.BeginDraw();
  root->DrawTree(r);
  root->opacity = 0.5f;
  root->DrawTree(r);
  root->opacity = 0;
  root->DrawTree(r);
  root->opacity = 1;
  root->visible = false;
  root->DrawTree(r);
  EXPECT_EQ(r.EndDraw(), S_OK);  // layers stayed balanced
  EXPECT_EQ(root->draws, 2);
  EXPECT_EQ(child->draws, 2);
}

TEST(WidgetTest, BackgroundFollowsStateColours) {
  // Pixels are read as B, G, R, A, so base blue reads {255, 0, 0, 255}. The cases show the
  // precedence: a disabled function, when present, wins; otherwise pressed beats hover, and hover
  // beats the base colour. A disabled widget with no disabled function still shows its pressed
  // colour, or the base colour when not pressed.
  const D2D1_COLOR_F base{0, 0, 1, 1}, hover{0, 1, 0, 1}, press{1, 0, 0, 1}, disabled{1, 1, 0, 1};
  struct Case {
    bool enabled, pressed, hovered, withDisabledFn;
    std::array<int, 4> bgra;
  } cases[] = {
      {true, false, false, true, {255, 0, 0, 255}},    {true, false, true, true, {0, 255, 0, 255}},
      {true, true, true, true, {0, 0, 255, 255}},      {false, false, false, true, {0, 255, 255, 255}},
      {false, true, false, false, {0, 0, 255, 255}},   {false, false, false, false, {255, 0, 0, 255}},
  };
  ui::Renderer r;
  testsupport::Offscreen off(r, 10, 10);
  ASSERT_TRUE(off.Ok());
  for (const Case& c : cases) {
    auto w = Make(0, 0, 10, 10);
    w->bgColor = base;
    w->stateColors.hover = [&] { return hover; };
    w->stateColors.pressed = [&] { return press; };
    if (c.withDisabledFn) w->stateColors.disabled = [&] { return disabled; };
    w->enabled = c.enabled;
    w->pressed = c.pressed;
    w->hovered = c.hovered;
    r.BeginDraw();
    r.Clear({1, 1, 1, 1});
    w->DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
    EXPECT_EQ(off.Pixel(5, 5), c.bgra) << c.enabled << c.pressed << c.hovered << c.withDisabledFn;
  }
}

// ShowFocusRing() is a process-wide flag. A focused widget draws nothing while it is false, and
// more than 40 non-white pixels once it is set. The flag is cleared at the end so later tests
// start without rings.
TEST(WidgetTest, FocusRingOnlyAfterKeyboardFocus) {
  ui::Renderer r;
  testsupport::Offscreen off(r, 40, 40);
  ASSERT_TRUE(off.Ok());
  auto w = Make(10, 10, 30, 30);
  w->focusable = true;
  w->SetFocused(true);
  auto ringPixels = [&] {
    r.BeginDraw();
    r.Clear({1, 1, 1, 1});
    w->DrawTree(r);
    EXPECT_EQ(r.EndDraw(), S_OK);
    EXPECT_TRUE(off.ReadBack());
    // Pixels within 8 of white count as background; the rest are ring.
    return 40 * 40 - off.CountNear(255, 255, 255, 8);
  };
  ui::ShowFocusRing() = false;
  EXPECT_EQ(ringPixels(), 0);
  ui::ShowFocusRing() = true;
  EXPECT_GT(ringPixels(), 40);
  ui::ShowFocusRing() = false;
}

}  // namespace
