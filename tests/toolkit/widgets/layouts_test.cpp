// The layout containers: boxes (distribution, flexible shares, clamps, alignment, absolute
// children, size hints), the grid, the stack, the spacer and the panel. Worked numbers as tables,
// and property checks over generated configurations: the row is the column transposed, flow
// children stay in the content box and never overlap, grid cells never overlap.
#include "toolkit/widgets/layouts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

using ui::GridWidget;
using ui::HBoxWidget;
using ui::PanelWidget;
using ui::SpacerWidget;
using ui::StackWidget;
using ui::VBoxWidget;
using ui::Widget;

namespace {

// Tolerance for every rect check; layout works in floats, and some expected values, such as 142/3,
// are not exact.
constexpr float kEps = 1e-3f;
// Put on children that layout must leave alone; checks compare against it exactly, so any write by
// layout shows.
const D2D1_RECT_F kUntouched{-7, -7, -7, -7};

// A widget whose size hint is set apart from its fixed size, as text measures it for a label.
class Hinted : public Widget {
 public:
  Hinted(float w, float h) : hint{w, h} {}
  D2D1_SIZE_F SizeHint() const override { return hint; }
  // Public so BuildBox can swap its width and height when it turns a column item into a row item.
  D2D1_SIZE_F hint;
};

// A panel with a fixed width and height; a 0 leaves that axis unfixed, so the box uses the hint or
// its default there.
std::shared_ptr<Widget> Fixed(float w, float h) {
  auto p = std::make_shared<PanelWidget>();
  p->width = w;
  p->height = h;
  return p;
}

// Gives a container its rect at the origin; DoLayout places children inside this rect, so it
// stands for the size a parent would have given.
template <class T>
std::shared_ptr<T> Sized(float w, float h) {
  auto box = std::make_shared<T>();
  box->rect = D2D1::RectF(0, 0, w, h);
  return box;
}

// Returns the child so a test can add it and keep a handle in one step.
std::shared_ptr<Widget> Add(Widget& parent, std::shared_ptr<Widget> child) {
  parent.AddChild(child);
  return child;
}

float Top(const Widget& w) { return w.rect.top; }
float Height(const Widget& w) { return w.rect.bottom - w.rect.top; }
float Width(const Widget& w) { return w.rect.right - w.rect.left; }

// Each edge is checked on its own, so a failure names the edge that is off.
void ExpectRect(const Widget& w, float l, float t, float r, float b) {
  EXPECT_NEAR(w.rect.left, l, kEps);
  EXPECT_NEAR(w.rect.top, t, kEps);
  EXPECT_NEAR(w.rect.right, r, kEps);
  EXPECT_NEAR(w.rect.bottom, b, kEps);
}

// ---- Boxes: worked numbers ----

// A column 300 high holding three 50-high items with gap 4 leaves 142 DIPs over.
struct JustifyCase {
  int32_t justify;
  std::array<float, 3> tops;
};

TEST(BoxLayoutTest, JustifyPlacesFixedItemsInTheLeftoverSpace) {
  // Space-around splits the 142 left over into three equal shares of 47.33, one per item, half on
  // each side, so the first top is 23.67.
  const float around = 142.0f / 3;
  // Default gap 4: center shifts every item by 142 / 2 = 71; space-between puts 71 extra into each
  // of the two gaps, so 50 + 4 + 71 = 125; end shifts every item by 142.
  const JustifyCase cases[] = {
      {ui::kJustifyStart, {0, 54, 108}},
      {ui::kJustifyCenter, {71, 125, 179}},
      {ui::kJustifyEnd, {142, 196, 250}},
      {ui::kJustifySpaceBetween, {0, 125, 250}},
      {ui::kJustifySpaceAround, {around / 2, around / 2 + 54 + around, around / 2 + 108 + 2 * around}},
      {99, {0, 54, 108}},  // unknown: start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.justify);
    auto box = Sized<VBoxWidget>(100, 300);
    box->justify = c.justify;
    // No width, so each item stretches across the 100-wide column under the default cross
    // alignment.
    for (int i = 0; i < 3; ++i) Add(*box, Fixed(0, 50));
    box->DoLayout();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Top(*box->Children()[i]), c.tops[i], kEps) << "item " << i;
      EXPECT_NEAR(Height(*box->Children()[i]), 50, kEps);
    }
  }
}

TEST(BoxLayoutTest, SpaceBetweenWithOneItemKeepsItAtTheStart) {
  auto box = Sized<VBoxWidget>(100, 300);
  box->justify = ui::kJustifySpaceBetween;
  auto only = Add(*box, Fixed(0, 50));
  box->DoLayout();
  EXPECT_NEAR(Top(*only), 0, kEps);
}

TEST(BoxLayoutTest, ExpandingItemTakesTheFreeSpaceAndJustifyIsIgnored) {
  // Every justify value gives the same rects, because the expanding item leaves no free space for
  // justify to place.
  for (int32_t justify : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(justify);
    auto box = Sized<VBoxWidget>(100, 300);
    box->justify = justify;
    auto a = Add(*box, Fixed(0, 50));
    auto grow = Add(*box, std::make_shared<PanelWidget>());
    // No height and expand set make it flexible; it gets what the two fixed items and the two
    // default gaps of 4 leave over.
    grow->expand = true;
    auto b = Add(*box, Fixed(0, 50));
    box->DoLayout();
    ExpectRect(*a, 0, 0, 100, 50);
    ExpectRect(*grow, 0, 54, 100, 246);  // 300 - 100 - 8 = 192
    ExpectRect(*b, 0, 250, 100, 300);
  }
}

TEST(BoxLayoutTest, FlexibleItemsShareByWeightAndAClampLeavesTheRestEmpty) {
  // Shares go by flex weight: 200 * 1/4 = 50 and 200 * 3/4 = 150. With the second capped at 100,
  // the first keeps its 50, and the 50 freed stays empty instead of going back to the first item.
  struct Case {
    float secondMax;
    float first, second;
  } cases[] = {{FLT_MAX, 50, 150}, {100, 50, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondMax);
    auto box = Sized<VBoxWidget>(100, 200);
    box->gap = 0;
    box->justify = ui::kJustifyEnd;  // flexible items present: never applied
    auto one = Add(*box, std::make_shared<PanelWidget>());
    auto three = Add(*box, std::make_shared<PanelWidget>());
    one->expand = three->expand = true;
    three->flex = 3;
    three->maxHeight = c.secondMax;
    box->DoLayout();
    EXPECT_NEAR(Top(*one), 0, kEps);
    EXPECT_NEAR(Height(*one), c.first, kEps);
    EXPECT_NEAR(Top(*three), c.first, kEps);
    EXPECT_NEAR(Height(*three), c.second, kEps);
  }
}

TEST(BoxLayoutTest, ExpandWithAFixedSizeIsAFixedItem) {
  auto box = Sized<VBoxWidget>(100, 300);
  box->justify = ui::kJustifyEnd;  // applies: no item is flexible
  // A fixed height wins over expand, so nothing is flexible and justify end pushes the 30-high
  // item down to 300 - 30 = 270.
  auto item = Add(*box, Fixed(0, 30));
  item->expand = true;
  box->DoLayout();
  ExpectRect(*item, 0, 270, 100, 300);
}

TEST(BoxLayoutTest, FixedItemsOverflowAndFlexibleOnesShrinkToTheirMinimum) {
  auto box = Sized<VBoxWidget>(100, 100);
  auto a = Add(*box, Fixed(0, 80));
  auto grow = Add(*box, std::make_shared<PanelWidget>());
  grow->expand = true;
  grow->minHeight = 10;
  auto b = Add(*box, Fixed(0, 80));
  // Fixed items keep 80 each even though 80 + 80 + 8 of gaps already exceeds the 100-high box. The
  // flexible item drops to its minHeight of 10 at 80 + 4, and b starts at 84 + 10 + 4 = 98 and
  // ends past the bottom at 178.
  box->DoLayout();
  EXPECT_NEAR(Top(*grow), 84, kEps);
  EXPECT_NEAR(Height(*grow), 10, kEps);
  ExpectRect(*b, 0, 98, 100, 178);
  EXPECT_NEAR(Height(*a), 80, kEps);
}

TEST(BoxLayoutTest, FixedSizesAndHintsAreClamped) {
  auto box = Sized<VBoxWidget>(100, 300);
  box->gap = 0;
  auto tall = Add(*box, Fixed(0, 90));
  tall->maxHeight = 40;
  auto hinted = Add(*box, std::make_shared<Hinted>(0, 5));
  hinted->minHeight = 20;
  // Clamps apply to fixed sizes and to hints alike: the fixed 90 is cut to maxHeight 40, and the
  // hint of 5 is raised to minHeight 20 directly below it, since the gap is 0.
  box->DoLayout();
  EXPECT_NEAR(Height(*tall), 40, kEps);
  EXPECT_NEAR(Top(*hinted), 40, kEps);
  EXPECT_NEAR(Height(*hinted), 20, kEps);
}

// Each row: the item's cross settings and where it lands across a 200-wide column with margins
// 10 and 30 on its sides (avail 160).
struct CrossCase {
  int32_t crossAlign;
  float fixedWidth, hintWidth;
  float left, width;
};

TEST(BoxLayoutTest, CrossAlignmentAndDefaultSizes) {
  // Stretch fills the 160 between the margins. The other alignments use the hint width and place
  // the item at 10, at 10 + (160 - 100) / 2 = 40, or at 10 + 60 = 70.
  const CrossCase cases[] = {
      {ui::kCrossStretch, 0, 0, 10, 160},   // stretch ignores the hint...
      {ui::kCrossStretch, 0, 100, 10, 160},
      {ui::kCrossStretch, 50, 100, 10, 50},  // ...but not a fixed width
      {ui::kCrossStart, 0, 100, 10, 100},
      {ui::kCrossStart, 0, 0, 10, 160},  // no hint: the available width
      {ui::kCrossCenter, 0, 100, 40, 100},
      {ui::kCrossEnd, 0, 100, 70, 100},
      {42, 0, 100, 10, 100},  // unknown: start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crossAlign " << c.crossAlign << " fixed " << c.fixedWidth << " hint "
                                    << c.hintWidth);
    auto box = Sized<VBoxWidget>(200, 300);
    box->crossAlign = c.crossAlign;
    auto item = std::make_shared<Hinted>(c.hintWidth, 0);
    item->width = c.fixedWidth;
    // Margins are left, top, right, bottom: 10 and 30 across, and 5 on top, which moves the item's
    // top down to 5.
    item->margin = {10, 5, 30, 0};
    box->AddChild(item);
    box->DoLayout();
    EXPECT_NEAR(item->rect.left, c.left, kEps);
    EXPECT_NEAR(Width(*item), c.width, kEps);
    EXPECT_NEAR(Top(*item), 5, kEps);
    EXPECT_NEAR(Height(*item), 24, kEps);  // no height, zero hint
  }
}

TEST(BoxLayoutTest, RowDefaultsItemsTo60WideAndCentresAcross) {
  auto row = Sized<HBoxWidget>(300, 100);
  row->crossAlign = ui::kCrossCenter;
  auto plain = Add(*row, std::make_shared<Hinted>(0, 0));
  auto hinted = Add(*row, std::make_shared<Hinted>(0, 40));
  // Along a row, an item with no width and zero hint gets 60, not the column's 24. The hinted item
  // follows after the gap at 64 and, being 40 high, is centred at (100 - 40) / 2 = 30.
  row->DoLayout();
  ExpectRect(*plain, 0, 0, 60, 100);  // zero hint across: the available height
  ExpectRect(*hinted, 64, 30, 124, 70);
}

TEST(BoxLayoutTest, PaddingMarginsAndGapsAlongTheMainAxis) {
  auto box = Sized<VBoxWidget>(100, 300);
  box->rect = D2D1::RectF(20, 40, 120, 340);
  // Padding is left, top, right, bottom, so the content box runs 25..113 across and starts at 40 +
  // 6 = 46 down.
  box->padding = {5, 6, 7, 8};
  box->gap = 3;
  auto a = Add(*box, Fixed(0, 10));
  a->margin = {0, 2, 0, 4};
  auto b = Add(*box, Fixed(0, 10));
  b->margin = {1, 5, 2, 0};
  box->DoLayout();
  // a sits at 46 + 2 = 48. b starts after a's bottom margin 4, the gap 3 and its own top margin 5,
  // and its side margins 1 and 2 pull it in from 25 and 113.
  ExpectRect(*a, 25, 48, 113, 58);
  ExpectRect(*b, 26, 58 + 4 + 3 + 5, 111, 80);
}

TEST(BoxLayoutTest, PercentagesAreOfTheContentBoxAndOnlyForFlowItems) {
  auto box = Sized<VBoxWidget>(320, 220);
  box->padding = {10, 10, 10, 10};
  box->crossAlign = ui::kCrossStart;
  auto flow = Add(*box, std::make_shared<PanelWidget>());
  flow->percentWidth = 50;
  flow->percentHeight = 25;
  auto placed = Add(*box, std::make_shared<PanelWidget>());
  placed->absolute = true;
  placed->percentWidth = 50;
  box->DoLayout();
  // Layout writes percentages of the 300 x 200 content box, inside padding 10, into width and
  // height: 50% of 300 and 25% of 200.
  EXPECT_FLOAT_EQ(flow->width, 150);
  EXPECT_FLOAT_EQ(flow->height, 50);
  ExpectRect(*flow, 10, 10, 160, 60);
  // The absolute child's percentage is not applied, so its width stays 0; with no anchors it spans
  // the full content width of 300.
  EXPECT_FLOAT_EQ(placed->width, 0);
  EXPECT_NEAR(Width(*placed), 300, kEps);
}

TEST(BoxLayoutTest, InvisibleChildrenAreSkippedAndUntouched) {
  auto box = Sized<VBoxWidget>(100, 300);
  auto a = Add(*box, Fixed(0, 50));
  auto hidden = Add(*box, Fixed(0, 50));
  hidden->visible = false;
  // Its height stays 50 instead of being set from the percentage, which shows the hidden child is
  // skipped entirely.
  hidden->percentHeight = 50;
  hidden->rect = kUntouched;
  auto b = Add(*box, Fixed(0, 50));
  box->DoLayout();
  EXPECT_NEAR(Top(*b), 54, kEps);  // one gap, not two
  EXPECT_EQ(hidden->rect.left, kUntouched.left);
  EXPECT_EQ(hidden->rect.bottom, kUntouched.bottom);
  EXPECT_FLOAT_EQ(hidden->height, 50);
  EXPECT_NEAR(Top(*a), 0, kEps);
}

// Absolute children sit on their anchors; the column and the row differ only in the default
// height, which is 24 in a column and the content height in a row.
TEST(BoxLayoutTest, AbsoluteChildrenFollowAnchorsOutsideTheFlow) {
  // -1 marks an unset anchor. The content box is 10..210 across and 20..120 down. An unanchored
  // absolute child fills the content width at the content top. A right or bottom anchor measures
  // in from that content edge: bottom 8 puts the bottom at 112 and the top at 112 minus the
  // height; right 7 puts the right edge at 203 and the left at 203 - 200.
  struct Case {
    bool row;
    float anchorLeft, anchorTop, anchorRight, anchorBottom;
    float l, t, r, b;
  } cases[] = {
      {false, -1, -1, -1, -1, 10, 20, 210, 44},
      {true, -1, -1, -1, -1, 10, 20, 210, 120},
      {false, 5, 6, -1, -1, 15, 26, 215, 50},
      {false, 5, -1, 7, 8, 15, 88, 215, 112},  // left beats right
      {true, -1, -1, 7, 8, 3, 12, 203, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.row ? "row " : "column ") << c.anchorLeft << "," << c.anchorTop << ","
                                    << c.anchorRight << "," << c.anchorBottom);
    std::shared_ptr<Widget> box;
    if (c.row)
      box = std::make_shared<HBoxWidget>();
    else
      box = std::make_shared<VBoxWidget>();
    box->rect = D2D1::RectF(0, 0, 220, 130);
    box->padding = {10, 20, 10, 10};
    auto flow = Add(*box, Fixed(30, 30));
    auto placed = Add(*box, std::make_shared<Hinted>(0, 0));
    placed->absolute = true;
    placed->margin = {50, 50, 50, 50};  // margins do not apply
    placed->anchorLeft = c.anchorLeft;
    placed->anchorTop = c.anchorTop;
    placed->anchorRight = c.anchorRight;
    placed->anchorBottom = c.anchorBottom;
    box->DoLayout();
    ExpectRect(*placed, c.l, c.t, c.r, c.b);
    EXPECT_NEAR(flow->rect.left, 10, kEps);  // the flow ignores it
    EXPECT_NEAR(flow->rect.top, 20, kEps);
  }
}

TEST(BoxLayoutTest, ChildrenAreLaidOutInTurn) {
  auto outer = Sized<VBoxWidget>(200, 200);
  auto inner = std::make_shared<HBoxWidget>();
  inner->height = 50;
  outer->AddChild(inner);
  auto leaf = Add(*inner, Fixed(20, 0));
  // One DoLayout on the outer column also lays out the inner row, which got its 50 height from the
  // column; the leaf then fills that height at its fixed width of 20.
  outer->DoLayout();
  ExpectRect(*leaf, 0, 0, 20, 50);
}

// ---- Boxes: size hints ----

TEST(BoxLayoutTest, ColumnSizeHintSumsHintsAndTakesTheWidest) {
  auto box = std::make_shared<VBoxWidget>();
  box->padding = {1, 2, 3, 4};
  auto a = Add(*box, std::make_shared<Hinted>(80, 30));
  a->height = 500;  // only hints count
  Add(*box, std::make_shared<Hinted>(120, 0));
  auto hidden = Add(*box, std::make_shared<Hinted>(999, 999));
  hidden->visible = false;
  // Hints add up along the column and the widest one counts across, plus padding 4 across and 6
  // down. The child with no height hint counts as 24, one gap of 4 joins the two visible children,
  // and the hidden child counts for nothing.
  D2D1_SIZE_F hint = box->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 120 + 4);
  EXPECT_FLOAT_EQ(hint.height, 30 + 24 + 4 + 6);

  // Margins add to a child's hint: 80 + 50 across and 30 + 1 + 2 down.
  a->margin = {50, 1, 0, 2};
  hint = box->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 130 + 4);
  EXPECT_FLOAT_EQ(hint.height, 33 + 24 + 4 + 6);

  // Once the box has its own width and height, those are its hint, whatever the children are.
  box->width = 77;
  box->height = 66;
  hint = box->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 77);
  EXPECT_FLOAT_EQ(hint.height, 66);
}

TEST(BoxLayoutTest, RowSizeHintMirrorsWithSixtyWideDefault) {
  auto row = std::make_shared<HBoxWidget>();
  row->gap = 2;
  auto a = Add(*row, std::make_shared<Hinted>(0, 30));
  auto b = Add(*row, std::make_shared<Hinted>(500, 0));
  b->maxWidth = 100;
  auto placed = Add(*row, std::make_shared<Hinted>(10, 45));
  placed->absolute = true;  // counted too
  // Along the row: 60 for the child with zero hint, the 500 hint cut to maxWidth 100, and the
  // absolute child's 10, joined by two gaps of 2. Across, the tallest is the absolute child's 45.
  const D2D1_SIZE_F hint = row->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 60 + 100 + 10 + 2 * 2);
  EXPECT_FLOAT_EQ(hint.height, 45);
  // With no children there is no default and no gap to add, so the hint is 0.
  EXPECT_FLOAT_EQ(std::make_shared<HBoxWidget>()->SizeHint().width, 0);
  (void)a;
}

TEST(BoxLayoutTest, GapIsFluentAndSafeWithoutASharedOwner) {
  auto box = std::make_shared<VBoxWidget>();
  // When a shared_ptr owns the box, Gap returns that box so calls can chain. A box with no shared
  // owner gets nullptr back, and its gap is still set.
  EXPECT_EQ(box->Gap(9).get(), box.get());
  EXPECT_FLOAT_EQ(box->gap, 9);
  HBoxWidget loose;
  EXPECT_EQ(loose.Gap(3), nullptr);
  EXPECT_FLOAT_EQ(loose.gap, 3);
}

// ---- Boxes: properties over generated configurations ----

// Small deterministic generator, so a failing configuration can be replayed from its seed.
class Lcg {
 public:
  // The odd multiplier spreads nearby seeds apart before the first step; the +1 means seed 0 does
  // not start at state 0.
  explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    // A 32-bit linear congruential step with wrap-around. The low bits of such a generator repeat
    // quickly, so only the top 24 bits are returned.
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  // One of 10000 evenly spaced values, from lo up to but not including hi.
  float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 10000) / 10000.0f; }
  // Both ends are included: Int(0, 2) returns 0, 1 or 2.
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
  // True for percent of the 100 values of Int(0, 99): Chance(15) succeeds on 0 through 14.
  bool Chance(int percent) { return Int(0, 99) < percent; }

 private:
  uint32_t state_;
};

// A column described axis-free: main = along the box, cross = across it.
struct ItemSpec {
  bool visible = true, expand = false;
  float flex = 1;
  float main = 0, cross = 0;          // fixed sizes, 0 = none
  float hintMain = 0, hintCross = 0;  // size hint
  // FLT_MAX means no cap; the flow test treats a flexible item as unclamped only while its
  // maxHeight is still FLT_MAX.
  float mainMax = FLT_MAX, crossMin = 0;
  float lead = 0, trail = 0, crossLead = 0, crossTrail = 0;  // margins
};

// A whole box in the same axis-free terms; main and cross are its outer sizes, padding included.
struct BoxShape {
  float main = 0, cross = 0, gap = 0;
  float padLead = 0, padTrail = 0, padCrossLead = 0, padCrossTrail = 0;
  int32_t crossAlign = 0, justify = 0;
  std::vector<ItemSpec> items;
};

// Draws a box from a seed and sizes it along the main axis so the fixed items always fit, which
// the containment checks of the flow test rely on.
BoxShape RandomBox(uint32_t seed) {
  Lcg g(seed);
  BoxShape s;
  s.gap = g.Range(0, 8);
  s.crossAlign = g.Int(0, 4);
  s.justify = g.Int(0, 5);
  s.padLead = g.Range(0, 10);
  s.padTrail = g.Range(0, 10);
  s.padCrossLead = g.Range(0, 10);
  s.padCrossTrail = g.Range(0, 10);
  s.cross = g.Range(120, 400);
  // Zero items can be drawn, so the empty box is covered too.
  const int n = g.Int(0, 6);
  float needed = 0;  // main space that fixed items and margins take at most
  int shown = 0;
  for (int i = 0; i < n; ++i) {
    ItemSpec it;
    it.visible = !g.Chance(15);
    it.lead = g.Chance(50) ? g.Range(0, 6) : 0;
    it.trail = g.Chance(50) ? g.Range(0, 6) : 0;
    it.crossLead = g.Chance(50) ? g.Range(0, 10) : 0;
    it.crossTrail = g.Chance(50) ? g.Range(0, 10) : 0;
    // Always a hint along the box: the default sizes (24 in a column, 60 in a row) are not
    // mirror images and have tables of their own.
    it.hintMain = g.Range(1, 40);
    // Across, everything fits: the content is at least 120 - 20 wide and margins take up to 20.
    it.hintCross = g.Chance(50) ? g.Range(1, 70) : 0;
    if (g.Chance(40)) it.cross = g.Range(1, 70);
    if (g.Chance(20)) it.crossMin = g.Range(0, 20);
    switch (g.Int(0, 2)) {
      case 0:
        it.main = g.Range(1, 60);
        break;
      case 1:
        it.expand = true;
        it.flex = g.Range(0.5f, 3);
        break;
      default:
        break;  // sized by its hint or the default
    }
    if (g.Chance(20)) it.mainMax = g.Range(5, 50);
    if (it.visible) {
      // Each visible fixed item is counted at 60, which its fixed main size (under 60) and its
      // hint (under 40) never exceed. Flexible items count 0, since no minimum is set for them.
      // Margins count for both kinds.
      needed += it.lead + it.trail + (it.expand ? 0 : std::max({it.main, it.hintMain, 60.0f}));
      ++shown;
    }
    s.items.push_back(it);
  }
  // n visible items are joined by n - 1 gaps.
  if (shown > 1) needed += s.gap * static_cast<float>(shown - 1);
  // Up to 120 DIPs beyond the need are left free, so justify and flexible shares have room to act.
  s.main = needed + s.padLead + s.padTrail + g.Range(0, 120);
  return s;
}

// Swaps each horizontal setting with its vertical partner. Rect, hint, percentages and anchors are
// left alone; the items built here set no percentages or anchors.
void Transpose(Widget& w) {
  std::swap(w.width, w.height);
  std::swap(w.minWidth, w.minHeight);
  std::swap(w.maxWidth, w.maxHeight);
  std::swap(w.margin.left, w.margin.top);
  std::swap(w.margin.right, w.margin.bottom);
  std::swap(w.padding.left, w.padding.top);
  std::swap(w.padding.right, w.padding.bottom);
}

// Builds the shape as a column; `row` builds the same thing turned a quarter, as a row.
template <class Box>
std::shared_ptr<Box> BuildBox(const BoxShape& s, bool row) {
  // The column's origin is (3, 5) and the row's is (5, 3), so each coordinate of one maps onto the
  // other with x and y swapped.
  auto box = std::make_shared<Box>();
  box->rect = D2D1::RectF(3, 5, 3 + s.cross, 5 + s.main);
  box->gap = s.gap;
  box->crossAlign = s.crossAlign;
  box->justify = s.justify;
  // Padding and margins are given as left, top, right, bottom, with main running top to bottom.
  box->padding = {s.padCrossLead, s.padLead, s.padCrossTrail, s.padTrail};
  for (const ItemSpec& it : s.items) {
    auto c = std::make_shared<Hinted>(it.hintCross, it.hintMain);
    c->visible = it.visible;
    c->expand = it.expand;
    c->flex = it.flex;
    c->width = it.cross;
    c->height = it.main;
    c->maxHeight = it.mainMax;
    c->minWidth = it.crossMin;
    c->margin = {it.crossLead, it.lead, it.crossTrail, it.trail};
    // Every child gets the marker, so invisible ones can be checked as untouched in both
    // orientations.
    c->rect = kUntouched;
    if (row) {
      Transpose(*c);
      // Transpose does not touch the hint, so it is swapped here.
      std::swap(c->hint.width, c->hint.height);
      std::swap(c->rect.left, c->rect.top);
      std::swap(c->rect.right, c->rect.bottom);
    }
    box->AddChild(c);
  }
  // The box is turned after its children are added, and its rect is set anew because it was first
  // built as the column's.
  if (row) {
    Transpose(*box);
    box->rect = D2D1::RectF(5, 3, 5 + s.main, 3 + s.cross);
  }
  return box;
}

TEST(BoxLayoutTest, RowIsTheColumnTurnedAQuarter) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    const BoxShape shape = RandomBox(seed);
    auto column = BuildBox<VBoxWidget>(shape, false);
    auto row = BuildBox<HBoxWidget>(shape, true);
    column->DoLayout();
    row->DoLayout();
    // The size hints must match transposed, and so must every child's rect, including invisible
    // children, whose marker reads the same either way.
    EXPECT_FLOAT_EQ(column->SizeHint().width, row->SizeHint().height);
    EXPECT_FLOAT_EQ(column->SizeHint().height, row->SizeHint().width);
    for (size_t i = 0; i < shape.items.size(); ++i) {
      const D2D1_RECT_F a = column->Children()[i]->rect, b = row->Children()[i]->rect;
      EXPECT_NEAR(a.left, b.top, kEps) << "item " << i;
      EXPECT_NEAR(a.top, b.left, kEps) << "item " << i;
      EXPECT_NEAR(a.right, b.bottom, kEps) << "item " << i;
      EXPECT_NEAR(a.bottom, b.right, kEps) << "item " << i;
    }
  }
}

TEST(BoxLayoutTest, FlowItemsStayInsideInOrderAndNeverOverlap) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    const BoxShape shape = RandomBox(seed);
    auto box = BuildBox<VBoxWidget>(shape, false);
    box->DoLayout();
    // The content box edges, inside the padding.
    const float T = box->ContentTop(), B = box->ContentBottom(), L = box->ContentLeft(), R = box->ContentRight();
    const Widget* prev = nullptr;
    bool anyFlex = false, flexUnclamped = true;
    for (const auto& child : box->Children()) {
      const Widget& c = *child;
      if (!c.visible) {
        EXPECT_EQ(c.rect.top, kUntouched.top);
        continue;
      }
      // Counted as flexible only with no fixed height, since a fixed height makes an expanding
      // item a fixed one.
      if (c.expand && c.height <= 0) {
        anyFlex = true;
        flexUnclamped = flexUnclamped && c.maxHeight == FLT_MAX;
      }
      // Each margin box stays inside the content box, a rect may be empty but never inverted, and
      // each item starts no earlier than the previous margin box plus the gap.
      EXPECT_GE(c.rect.top - c.margin.top, T - kEps);
      EXPECT_LE(c.rect.bottom + c.margin.bottom, B + kEps);
      EXPECT_GE(c.rect.left - c.margin.left, L - kEps);
      EXPECT_LE(c.rect.right + c.margin.right, R + kEps);
      EXPECT_GE(c.rect.bottom, c.rect.top);
      if (prev) {
        EXPECT_GE(c.rect.top - c.margin.top, prev->rect.bottom + prev->margin.bottom + box->gap - kEps);
      }
      prev = &c;
    }
    // Unclamped flexible items take all the free space, so the flow ends at the content edge.
    if (anyFlex && flexUnclamped) {
      // prev is set here because anyFlex is set only for visible items. Summed float shares can
      // drift slightly, so the tolerance is looser than kEps.
      EXPECT_NEAR(prev->rect.bottom + prev->margin.bottom, B, 1e-2f);
    }
  }
}

// ---- Grid ----

TEST(GridLayoutTest, SpansThatDoNotFitStartANewRow) {
  // By default there are two columns of (200 - 4) / 2 = 98 and a gap of 4. The span-2 item does
  // not fit in the one column left beside a, so it opens row two at 24 + 4 = 28 across both
  // columns, and c starts row three at 56.
  auto grid = Sized<GridWidget>(200, 300);
  auto a = Add(*grid, std::make_shared<PanelWidget>());
  auto wide = Add(*grid, std::make_shared<PanelWidget>());
  wide->gridColumnSpan = 2;
  auto c = Add(*grid, std::make_shared<PanelWidget>());
  grid->DoLayout();
  ExpectRect(*a, 0, 0, 98, 24);
  ExpectRect(*wide, 0, 28, 200, 52);
  ExpectRect(*c, 0, 56, 98, 80);
}

TEST(GridLayoutTest, ColumnCountAndSpansAreClamped) {
  // A column is (100 - 4 * (columns - 1)) / columns wide, and a span of k covers k columns plus k
  // - 1 gaps. With 4 columns that gives 22, 3 * 22 + 2 * 4 = 74, and 4 * 22 + 3 * 4 = 100.
  struct Case {
    int32_t columns, span;
    float width;
  } cases[] = {
      {0, 1, 100},   // no columns: one
      {-3, 4, 100},  // a span never exceeds the columns
      {4, 0, 22},    // a span below one is one: (100 - 12) / 4
      {4, 9, 100},
      {4, 3, 74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns, span " << c.span);
    auto grid = Sized<GridWidget>(100, 100);
    grid->columns = c.columns;
    auto item = Add(*grid, std::make_shared<PanelWidget>());
    item->gridColumnSpan = c.span;
    grid->DoLayout();
    EXPECT_NEAR(item->rect.left, 0, kEps);
    EXPECT_NEAR(Width(*item), c.width, kEps);
  }
}

TEST(GridLayoutTest, RowsAreAsHighAsTheirTallestCellAndMayPassTheBottom) {
  auto grid = Sized<GridWidget>(210, 60);
  grid->rect = D2D1::RectF(10, 20, 220, 80);
  // Gap sets both the row gap and the column gap.
  grid->Gap(10);
  EXPECT_FLOAT_EQ(grid->rowGap, 10);
  EXPECT_FLOAT_EQ(grid->columnGap, 10);
  auto shortFixed = Add(*grid, Fixed(0, 20));
  auto tall = Add(*grid, std::make_shared<Hinted>(0, 40));
  tall->margin = {2, 3, 4, 5};
  auto next = Add(*grid, std::make_shared<PanelWidget>());
  auto clamped = Add(*grid, Fixed(500, 0));
  clamped->maxWidth = 30;
  clamped->maxHeight = 10;
  grid->DoLayout();
  // Columns of (210 - 10) / 2 = 100; the first row is 3 + 40 + 5 high.
  ExpectRect(*shortFixed, 10, 20, 110, 40);
  // The tall cell sits inside its margins: 110 + 10 + 2 = 122 to 220 - 4 = 216, and from 20 + 3 =
  // 23 down for its hint of 40. The short fixed cell stays 20 high instead of filling the row.
  ExpectRect(*tall, 122, 23, 216, 63);
  ExpectRect(*next, 10, 78, 110, 102);  // past the grid's bottom at 80
  // The fixed width 500 is cut to maxWidth 30 and the height to maxHeight 10, both measured from
  // the cell's top-left corner.
  ExpectRect(*clamped, 120, 78, 150, 88);
}

TEST(GridLayoutTest, InvisibleChildrenTakeNoCell) {
  auto grid = Sized<GridWidget>(100, 100);
  grid->Gap(0);
  auto a = Add(*grid, std::make_shared<PanelWidget>());
  auto hidden = Add(*grid, std::make_shared<PanelWidget>());
  hidden->visible = false;
  hidden->rect = kUntouched;
  auto b = Add(*grid, std::make_shared<PanelWidget>());
  grid->DoLayout();
  // With gap 0 and two 50-wide columns, b takes the second cell as if the hidden child were not
  // there.
  ExpectRect(*b, 50, 0, 100, 24);
  EXPECT_EQ(hidden->rect.top, kUntouched.top);
  (void)a;
}

TEST(GridLayoutTest, SizeHintCountsOneCellPerChildWhateverTheSpans) {
  auto grid = std::make_shared<GridWidget>();
  grid->padding = {1, 2, 3, 4};
  Add(*grid, std::make_shared<Hinted>(50, 20));
  auto wide = Add(*grid, std::make_shared<Hinted>(70, 30));
  wide->gridColumnSpan = 2;
  Add(*grid, std::make_shared<Hinted>(0, 0));
  D2D1_SIZE_F hint = grid->SizeHint();
  // Each child counts as one cell, and every column takes the widest hint, 70, even the span-2
  // child's. So the width is 2 * 70 plus one gap of 4 plus padding 4. The rows are the tallest
  // hint in each, 30 and then 24 for the zero hint, plus a gap of 4 and padding 6.
  EXPECT_FLOAT_EQ(hint.width, 2 * 70 + 4 + 4);
  EXPECT_FLOAT_EQ(hint.height, 30 + 24 + 4 + 6);
  grid->columns = 0;
  // Columns 0 is treated as one column, so the three children stack: 20 + 30 + 24 with two gaps of
  // 4.
  hint = grid->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 70 + 4);
  EXPECT_FLOAT_EQ(hint.height, 20 + 30 + 24 + 2 * 4 + 6);
  // An own width overrides the width hint only.
  grid->width = 11;
  EXPECT_FLOAT_EQ(grid->SizeHint().width, 11);
}

// Edges that only touch do not count; the overlap must exceed kEps on both axes.
bool Overlap(const D2D1_RECT_F& a, const D2D1_RECT_F& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) > kEps &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > kEps;
}

TEST(GridLayoutTest, CellsStayInTheColumnsAndNeverOverlap) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    Lcg g(seed);
    // Only 50 high, so rows often pass the bottom; for that reason cells are bounded only across,
    // not down.
    auto grid = Sized<GridWidget>(g.Range(100, 400), 50);
    grid->padding = {g.Range(0, 10), g.Range(0, 10), g.Range(0, 10), 0};
    grid->columns = g.Int(1, 4);
    grid->rowGap = g.Range(0, 8);
    grid->columnGap = g.Range(0, 8);
    const int n = g.Int(1, 10);
    for (int i = 0; i < n; ++i) {
      auto c = std::make_shared<Hinted>(g.Range(0, 50), g.Chance(50) ? g.Range(0, 50) : 0);
      // Spans from -1 to 5 exercise both clamps: up to one and down to the column count.
      c->gridColumnSpan = g.Int(-1, 5);
      if (g.Chance(30)) c->height = g.Range(1, 40);
      if (g.Chance(30)) c->margin = {g.Range(0, 5), g.Range(0, 5), g.Range(0, 5), g.Range(0, 5)};
      c->visible = !g.Chance(10);
      grid->AddChild(c);
    }
    grid->DoLayout();
    std::vector<D2D1_RECT_F> cells;
    float lastTop = -FLT_MAX;
    for (const auto& child : grid->Children()) {
      if (!child->visible) continue;
      const D2D1_RECT_F r = child->rect;
      EXPECT_GE(r.left, grid->ContentLeft() - kEps);
      EXPECT_LE(r.right, grid->ContentRight() + kEps);
      EXPECT_GE(r.top - child->margin.top, lastTop - kEps);  // rows only go down
      lastTop = r.top - child->margin.top;
      for (const D2D1_RECT_F& other : cells) EXPECT_FALSE(Overlap(r, other));
      cells.push_back(r);
    }
  }
}

// ---- Stack ----

class StackLayoutTest : public ::testing::Test {
 protected:
  // With padding {1, 2, 3, 4} the content box is 1..197 across and 2..96 down. The callback
  // records each index it receives, in order.
  void SetUp() override {
    stack = Sized<StackWidget>(200, 100);
    stack->padding = {1, 2, 3, 4};
    for (int i = 0; i < 3; ++i) pages.push_back(Add(*stack, std::make_shared<PanelWidget>()));
    stack->onActiveChanged = [this](int i) { reported.push_back(i); };
  }
  // Each page's visible flag, in page order.
  std::vector<bool> Visibility() const {
    std::vector<bool> v;
    for (const auto& p : pages) v.push_back(p->visible);
    return v;
  }

  std::shared_ptr<StackWidget> stack;
  std::vector<std::shared_ptr<Widget>> pages;
  std::vector<int> reported;
};

TEST_F(StackLayoutTest, SetActiveIndexShowsOnePageAndReportsIt) {
  stack->SetActiveIndex(1);
  EXPECT_EQ(stack->ActiveIndex(), 1);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, true, false}));
  stack->SetActiveIndex(1);  // reported again
  // SetActiveIndex reports every call, even one that repeats the current index.
  EXPECT_EQ(reported, (std::vector<int>{1, 1}));
}

TEST_F(StackLayoutTest, OutOfRangeIndexChangesNothing) {
  stack->SetActiveIndex(1);
  // 3 is one past the last page; none of these indices changes the page or calls the callback.
  for (int bad : {3, -1, 1000}) stack->SetActiveIndex(bad);
  EXPECT_EQ(stack->ActiveIndex(), 1);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(reported, (std::vector<int>{1}));
}

TEST_F(StackLayoutTest, EveryPageFillsTheContentBoxAndOnlyTheActiveOneIsLaidOut) {
  // Fixed sizes, margins and absolute anchors are all ignored, because every page is set to the
  // content box.
  pages[0]->width = 20;
  pages[0]->height = 20;
  pages[1]->margin = {9, 9, 9, 9};
  pages[2]->absolute = true;
  pages[2]->anchorLeft = 30;
  auto inner = Add(*pages[2], std::make_shared<PanelWidget>());
  inner->rect = kUntouched;
  // activeIndex is set directly, not through SetActiveIndex, so layout alone has to apply it.
  stack->activeIndex = 1;
  stack->DoLayout();
  for (const auto& p : pages) ExpectRect(*p, 1, 2, 197, 96);
  // Only the active page's children are laid out, so the inactive page's child keeps the marker.
  EXPECT_EQ(inner->rect.top, kUntouched.top);
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, true, false}));

  stack->activeIndex = 2;
  stack->DoLayout();
  // A panel lays its child over its whole content box, so inner takes the page's rect.
  ExpectRect(*inner, 1, 2, 197, 96);
  EXPECT_TRUE(reported.empty());  // layout reports nothing
}

TEST_F(StackLayoutTest, LayoutAppliesTheIndexToPagesAddedLater) {
  stack->SetActiveIndex(2);
  auto late = Add(*stack, std::make_shared<PanelWidget>());
  // A page added after SetActiveIndex stays visible until the next layout applies the index.
  EXPECT_TRUE(late->visible);
  stack->DoLayout();
  EXPECT_FALSE(late->visible);

  stack->activeIndex = 7;  // beyond the pages: all hidden
  stack->DoLayout();
  EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(late->visible);
}

TEST_F(StackLayoutTest, SizeHintIsTheLargestPageHiddenOnesIncluded) {
  pages[0]->width = 40;
  pages[0]->height = 10;
  pages[2]->width = 5;
  pages[2]->height = 70;
  pages[2]->visible = false;
  // The hint is the largest width and height over all pages, hidden page 2 included, plus padding
  // 4 across and 6 down; the two maxima may come from different pages.
  D2D1_SIZE_F hint = stack->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 40 + 4);
  EXPECT_FLOAT_EQ(hint.height, 70 + 6);
  // An own height overrides only the height; the width still comes from the pages.
  stack->height = 12;
  hint = stack->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 44);
  EXPECT_FLOAT_EQ(hint.height, 12);
}

// The stack shows its page whatever its own opacity: pages fade themselves.
TEST_F(StackLayoutTest, DrawsOnlyTheActivePageAtFullOpacity) {
  const D2D1_COLOR_F kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};
  pages[0]->bgColor = kBlue;
  pages[1]->bgColor = kRed;
  // No padding, so the active page covers the stack's whole 200 x 100 rect.
  stack->padding = {};
  stack->SetActiveIndex(1);
  stack->DoLayout();
  // The stack's own opacity, even 0, does not fade the page.
  for (float opacity : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(opacity);
    stack->opacity = opacity;
    ui::Renderer r;
    testsupport::Offscreen off(r, 220, 120);
    ASSERT_TRUE(off.Ok());
    r.BeginDraw();
    r.Clear(kWhite);
    stack->DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
    // (100, 50) lies inside the page; (210, 110) lies outside the 200 x 100 stack and keeps the
    // white clear colour.
    EXPECT_EQ(off.Pixel(100, 50), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(off.Pixel(210, 110), (std::array<int, 4>{255, 255, 255, 255}));
  }
  stack->opacity = 1;
  // A hidden stack draws nothing, so its centre stays white.
  stack->visible = false;
  ui::Renderer r;
  testsupport::Offscreen off(r, 220, 120);
  ASSERT_TRUE(off.Ok());
  r.BeginDraw();
  r.Clear(kWhite);
  stack->DrawTree(r);
  ASSERT_EQ(r.EndDraw(), S_OK);
  ASSERT_TRUE(off.ReadBack());
  EXPECT_EQ(off.Pixel(100, 50), (std::array<int, 4>{255, 255, 255, 255}));
}

// ---- Spacer and panel ----

TEST(SpacerLayoutTest, ZeroSizeExpandsAndAPositiveSizeIsAFixedSquare) {
  auto column = Sized<VBoxWidget>(100, 300);
  column->crossAlign = ui::kCrossStart;
  Add(*column, Fixed(0, 50));
  // A size of 0 or less makes an expanding spacer; a positive size fixes it as a square of that
  // side.
  auto grow = Add(*column, std::make_shared<SpacerWidget>(0));
  auto square = Add(*column, std::make_shared<SpacerWidget>(16));
  // Never added to the column; only its expand flag is checked.
  auto negative = std::make_shared<SpacerWidget>(-4);
  column->DoLayout();
  EXPECT_TRUE(grow->expand);
  EXPECT_TRUE(negative->expand);
  EXPECT_FALSE(square->expand);
  // The expanding spacer takes 300 - 50 - 16 minus two gaps of 4. The square then sits at the
  // bottom, 16 wide, because crossAlign start uses its hint.
  EXPECT_NEAR(Height(*grow), 300 - 50 - 16 - 8, kEps);
  ExpectRect(*square, 0, 284, 16, 300);
  EXPECT_FLOAT_EQ(square->SizeHint().width, 16);
  EXPECT_FLOAT_EQ(grow->SizeHint().height, 0);
}

TEST(PanelLayoutTest, ColourConstructorSetsTheBackgroundAndChildrenFillIt) {
  const D2D1_COLOR_F green{0, 1, 0, 0.5f};
  auto panel = std::make_shared<PanelWidget>(green);
  EXPECT_FLOAT_EQ(panel->bgColor.g, 1);
  EXPECT_FLOAT_EQ(panel->bgColor.a, 0.5f);
  // A default panel has a fully transparent background.
  EXPECT_FLOAT_EQ(PanelWidget().bgColor.a, 0);
  panel->rect = D2D1::RectF(0, 0, 80, 60);
  panel->padding = {5, 5, 5, 5};
  auto child = Add(*panel, std::make_shared<PanelWidget>());
  child->margin = {10, 10, 10, 10};  // margins count in boxes and grids only
  panel->DoLayout();
  // The child fills the 80 x 60 panel inside padding 5, giving 5..75 by 5..55.
  ExpectRect(*child, 5, 5, 75, 55);
}

}  // namespace
