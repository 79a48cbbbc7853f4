// Combo boxes: selection rules, where the drop-down list goes inside the viewport, the box's own
// mouse handlers, the window's look at presses while the list is open, and the box and list
// drawing checked through pixels of an offscreen render.
#include "toolkit/widgets/combo_box.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::ComboBoxWidget;

namespace {

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Over;
using testsupport::Near;

using testsupport::HoverAt;

std::vector<std::wstring> Items(int n) {
  std::vector<std::wstring> items;
  for (int i = 0; i < n; ++i) items.push_back(L"Item " + std::to_wstring(i));
  return items;
}

// Every test gets the viewport it sets and leaves the one it found.
class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = ui::Viewport(); }
  void TearDown() override {
    ui::Viewport() = saved;
    theme::SetMode(theme::Light);
  }

  // A box at (10, 40)-(160, 72) in a 400 x 600 viewport: the list fits below.
  std::shared_ptr<ComboBoxWidget> Make(int count) {
    ui::Viewport() = D2D1::RectF(0, 0, 400, 600);
    auto box = std::make_shared<ComboBoxWidget>(Items(count));
    box->rect = D2D1::RectF(10, 40, 160, 72);
    box->onSelectionChanged = [this](int i) { calls.push_back(i); };
    return box;
  }

  D2D1_RECT_F saved{};
  std::vector<int> calls;
};

TEST_F(ComboBoxTest, StartsClosedWithTheFirstItemAndIsFocusable) {
  ComboBoxWidget box(Items(3));
  EXPECT_TRUE(box.focusable);
  EXPECT_EQ(box.SelectedIndex(), 0);
  EXPECT_EQ(box.SelectedText(), L"Item 0");
  EXPECT_EQ(box.ItemCount(), 3u);
  EXPECT_FALSE(box.IsOpen());
  EXPECT_EQ(box.hoverIndex, -1);
  EXPECT_EQ(box.ItemHeight(), 28);

  ComboBoxWidget empty({});
  EXPECT_EQ(empty.SelectedIndex(), 0);  // out of range: nothing shown
  EXPECT_EQ(empty.SelectedText(), L"");
}

TEST_F(ComboBoxTest, SizeHintFallsBackTo150By32) {
  struct Case {
    float width, height, hintW, hintH;
  } cases[] = {{0, 0, 150, 32}, {200, 40, 200, 40}, {-3, 28, 150, 28}, {90, 0, 90, 32}};
  for (const Case& c : cases) {
    ComboBoxWidget box(Items(2));
    box.width = c.width;
    box.height = c.height;
    EXPECT_EQ(box.SizeHint().width, c.hintW) << c.width;
    EXPECT_EQ(box.SizeHint().height, c.hintH) << c.height;
  }
}

TEST_F(ComboBoxTest, SetSelectedIndexTakesOnlyIndicesInRangeAndNeverCalls) {
  auto box = Make(3);
  struct Step {
    int index, expected;
  } steps[] = {{2, 2}, {3, 2}, {-1, 2}, {0, 0}, {1000, 0}, {1, 1}};
  for (const Step& s : steps) {
    box->SetSelectedIndex(s.index);
    EXPECT_EQ(box->SelectedIndex(), s.expected) << s.index;
  }
  EXPECT_EQ(box->SelectedText(), L"Item 1");
  EXPECT_TRUE(calls.empty());

  // An index set behind the box's back shows nothing and names no text.
  box->selectedIndex = 7;
  EXPECT_EQ(box->SelectedText(), L"");
}

TEST_F(ComboBoxTest, DropdownGoesBelowThenAboveThenBelowCut) {
  struct Case {
    const char* name;
    D2D1_RECT_F viewport, box;
    D2D1_RECT_F list;
  } cases[] = {
      // Five rows of 28: 140 high, 142 with the gap.
      {"fits below exactly", {0, 0, 300, 214}, {10, 40, 160, 72}, {10, 74, 160, 214}},
      {"goes above", {0, 0, 300, 192}, {10, 150, 160, 72 + 100}, {10, 8, 160, 148}},
      {"above exactly at the top", {0, 6, 300, 192}, {10, 148, 160, 172}, {10, 6, 160, 146}},
      {"below, cut at the viewport bottom", {0, 0, 300, 192}, {10, 40, 160, 72}, {10, 74, 160, 192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Viewport() = c.viewport;
    ComboBoxWidget box(Items(5));
    box.rect = c.box;
    const D2D1_RECT_F d = box.DropdownRect();
    EXPECT_FLOAT_EQ(d.left, c.list.left);
    EXPECT_FLOAT_EQ(d.top, c.list.top);
    EXPECT_FLOAT_EQ(d.right, c.list.right);
    EXPECT_FLOAT_EQ(d.bottom, c.list.bottom);
  }
}

// With 120 DIPs under the box the list (142 with its gap) goes above when there is room, else it
// is cut at the viewport's bottom and its fifth row is only partly there.
TEST_F(ComboBoxTest, CutListReachesOnlyTheRowsItShows) {
  ui::Viewport() = D2D1::RectF(0, 0, 300, 192);
  auto box = std::make_shared<ComboBoxWidget>(Items(5));
  box->rect = D2D1::RectF(10, 40, 160, 72);
  const D2D1_RECT_F d = box->DropdownRect();
  EXPECT_FLOAT_EQ(d.bottom - d.top, 118);
  EXPECT_EQ(box->ListRowAt(50, 74 + 4 * 28 + 1), 4);  // the visible part of the fifth row
  EXPECT_EQ(box->ListRowAt(50, 192), -1);             // past the cut
  EXPECT_EQ(box->ListRowAt(50, 73.9f), -1);           // in the gap
  EXPECT_EQ(box->ListRowAt(160, 80), -1);             // right edge is outside
  EXPECT_EQ(box->ListRowAt(10, 80), 0);
}

TEST_F(ComboBoxTest, PressOpensAndAReleaseOnTheBoxLeavesItOpen) {
  auto box = Make(4);
  EXPECT_FALSE(box->OnMouseDown(HoverAt(5, 50)));  // outside the box
  EXPECT_FALSE(box->IsOpen());
  EXPECT_TRUE(box->OnMouseDown(HoverAt(50, 50)));
  EXPECT_TRUE(box->IsOpen());
  EXPECT_FALSE(box->OnMouseUp(HoverAt(50, 50)));
  EXPECT_TRUE(box->IsOpen());
  EXPECT_EQ(box->SelectedIndex(), 0);
  // A second press on the box does not toggle it closed by itself.
  EXPECT_TRUE(box->OnMouseDown(HoverAt(50, 50)));
  EXPECT_TRUE(box->IsOpen());
  EXPECT_TRUE(calls.empty());
}

TEST_F(ComboBoxTest, MovesTrackTheListRowOnlyWhileOpen) {
  auto box = Make(4);  // list at (10, 74)-(160, 186)
  struct Step {
    bool open;
    float x, y;
    bool result, hovered;
    int hoverIndex;
  } steps[] = {
      {false, 50, 50, true, true, -1},   {false, 50, 80, false, false, -1},  // closed: no rows
      {true, 50, 80, true, false, 0},    {true, 50, 74 + 2 * 28, true, false, 2},
      {true, 50, 185.9f, true, false, 3}, {true, 50, 186, true, false, -1},
      {true, 300, 100, true, false, -1}, {true, 50, 50, true, true, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "open " << s.open << " at " << s.x << ", " << s.y);
    box->open = s.open;
    EXPECT_EQ(box->OnMouseMove(HoverAt(s.x, s.y)), s.result);
    EXPECT_EQ(box->hovered, s.hovered);
    EXPECT_EQ(box->hoverIndex, s.hoverIndex);
  }
}

TEST_F(ComboBoxTest, PressDragOntoARowAndReleaseSelectsIt) {
  auto box = Make(4);
  box->OnMouseDown(HoverAt(50, 50));
  box->OnMouseMove(HoverAt(50, 74 + 2 * 28 + 5));
  EXPECT_TRUE(box->OnMouseUp(HoverAt(50, 74 + 2 * 28 + 5)));
  EXPECT_FALSE(box->IsOpen());
  EXPECT_EQ(box->SelectedIndex(), 2);
  EXPECT_EQ(calls, std::vector<int>{2});
  EXPECT_EQ(box->hoverIndex, -1);

  // Opening again and releasing at once picks nothing: the old hover row is gone.
  box->OnMouseDown(HoverAt(50, 50));
  EXPECT_FALSE(box->OnMouseUp(HoverAt(50, 50)));
  EXPECT_TRUE(box->IsOpen());
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ComboBoxTest, ReleaseWithoutCallbackStillSelects) {
  auto box = Make(3);
  box->onSelectionChanged = nullptr;
  box->OnMouseDown(HoverAt(50, 50));
  box->OnMouseMove(HoverAt(50, 74 + 28 + 1));
  EXPECT_TRUE(box->OnMouseUp(HoverAt(50, 74 + 28 + 1)));
  EXPECT_EQ(box->SelectedIndex(), 1);
}

TEST_F(ComboBoxTest, WindowPressWhileOpen) {
  struct Case {
    const char* name;
    float x, y;
    bool consumed;
    int selected;
    std::vector<int> calls;
  } cases[] = {
      {"third row", 50, 74 + 2 * 28 + 3, true, 2, {2}},
      {"first row's top edge", 10, 74, true, 0, {0}},
      {"the box itself", 50, 50, true, 1, {}},
      {"elsewhere", 300, 300, false, 1, {}},
      {"the gap between box and list", 50, 73, false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    auto box = Make(4);
    box->SetSelectedIndex(1);
    box->OnMouseDown(HoverAt(50, 50));
    box->hoverIndex = 3;
    EXPECT_EQ(box->PreviewPress(c.x, c.y), c.consumed);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(box->hoverIndex, -1);
    EXPECT_EQ(box->SelectedIndex(), c.selected);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(ComboBoxTest, ClosedBoxTakesNoWindowPress) {
  auto box = Make(4);
  EXPECT_FALSE(box->PreviewPress(50, 50));
  EXPECT_FALSE(box->PreviewPress(50, 80));
  EXPECT_EQ(box->SelectedIndex(), 0);
  EXPECT_TRUE(calls.empty());
}

// An empty list has no rows: a press where the list would be is outside it and only closes.
TEST_F(ComboBoxTest, EmptyListOpensAndClosesWithoutSelecting) {
  auto box = Make(0);
  EXPECT_TRUE(box->OnMouseDown(HoverAt(50, 50)));
  const D2D1_RECT_F d = box->DropdownRect();
  EXPECT_FLOAT_EQ(d.top, d.bottom);
  box->OnMouseMove(HoverAt(50, 74));
  EXPECT_EQ(box->hoverIndex, -1);
  EXPECT_FALSE(box->OnMouseUp(HoverAt(50, 74)));
  EXPECT_FALSE(box->PreviewPress(50, 74));
  EXPECT_FALSE(box->IsOpen());
  EXPECT_TRUE(calls.empty());
}

class ComboBoxDrawTest : public ComboBoxTest {
 protected:
  void SetUp() override {
    ComboBoxTest::SetUp();
    ASSERT_TRUE(off.Ok());
  }
  void Draw(ComboBoxWidget& box) {
    r.BeginDraw();
    r.Clear(kBackdrop);
    box.DrawTree(r);
    box.DrawOverlays(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Pixels of the rectangle (whole pixels) within `tolerance` of the colour.
  int CountIn(int l, int t, int rt, int b, const Bgr& c, int tolerance) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < rt; ++x)
        if (Near(Px(x, y), c, tolerance)) ++n;
    return n;
  }

  static constexpr D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};
  ui::Renderer r;
  testsupport::Offscreen off{r, 200, 240};
};

TEST_F(ComboBoxDrawTest, ClosedBoxShowsItsTextAndNoList) {
  auto box = Make(3);
  ui::Viewport() = D2D1::RectF(0, 0, 200, 240);
  Draw(*box);
  const Bgr rest = ToBgr(Over(theme::Rgba(255, 255, 255, 0.95f), kBackdrop));
  EXPECT_TRUE(Near(Px(60, 44), rest));
  EXPECT_TRUE(Near(Px(5, 50), ToBgr(kBackdrop)));
  // Dark text pixels of "Item 0" between left + 10 and right - 28.
  EXPECT_GT(CountIn(20, 42, 132, 70, ToBgr(theme::kBtnText()), 60), 10);
  EXPECT_TRUE(Near(Px(60, 120), ToBgr(kBackdrop)));  // no list
  // The bottom line, one pixel above the bottom, is darker than the background over it.
  bool line = false;
  for (int y = 69; y <= 71; ++y) line = line || Px(80, y)[1] < rest[1] - 20;
  EXPECT_TRUE(line);

  box->hovered = true;
  Draw(*box);
  EXPECT_TRUE(Near(Px(60, 44), ToBgr(Over(theme::Rgba(249, 249, 249, 0.97f), kBackdrop))));

  // With nothing selected no text is drawn.
  box->selectedIndex = -1;
  box->hovered = false;
  Draw(*box);
  EXPECT_EQ(CountIn(20, 42, 132, 70, ToBgr(theme::kBtnText()), 60), 0);
}

TEST_F(ComboBoxDrawTest, OpenListShowsRowsHoverAndSelectionPill) {
  auto box = Make(4);
  ui::Viewport() = D2D1::RectF(0, 0, 200, 240);
  box->SetSelectedIndex(1);
  box->OnMouseDown(HoverAt(50, 50));
  box->OnMouseMove(HoverAt(100, 74 + 2 * 28 + 10));  // hover row 2
  ASSERT_EQ(box->hoverIndex, 2);
  Draw(*box);
  off.SavePng(testsupport::ScreenshotPath(L"combo_box_open.png"));

  EXPECT_TRUE(Near(Px(60, 44), ToBgr(theme::Rgba(255, 255, 255, 1))));  // open box background
  const Bgr white{255, 255, 255};
  // List background: row 0, right part clear of text.
  EXPECT_TRUE(Near(Px(150, 80), white));
  // Hover row filled from left + 4 to right - 4.
  const Bgr hover = ToBgr(Over(theme::Rgba(0, 0, 0, 0.04f), D2D1_COLOR_F{1, 1, 1, 1}));
  EXPECT_TRUE(Near(Px(150, 74 + 2 * 28 + 3), hover, 1));
  EXPECT_TRUE(Near(Px(150, 74 + 3 * 28 + 3), white, 1));
  // The pill of the selected row 1 at left + 5 .. left + 8, from y + 8 to y + 20.
  const int rowTop = 74 + 28;
  EXPECT_TRUE(Near(Px(16, rowTop + 14), ToBgr(theme::kAccent())));
  EXPECT_TRUE(Near(Px(16, 74 + 14), white));  // no pill on row 0
  EXPECT_TRUE(Near(Px(16, rowTop + 4), white));
  // Row texts start at left + 16.
  for (int row = 0; row < 4; ++row)
    EXPECT_GT(CountIn(26, 74 + row * 28, 140, 74 + (row + 1) * 28, ToBgr(theme::kBtnText()), 60), 10) << row;
  // Nothing beyond the list.
  EXPECT_TRUE(Near(Px(100, 190), ToBgr(kBackdrop)));
}

TEST_F(ComboBoxDrawTest, CutListIsClippedToTheViewport) {
  auto box = Make(8);
  ui::Viewport() = D2D1::RectF(0, 0, 200, 160);  // neither below (298) nor above fits
  box->OnMouseDown(HoverAt(50, 50));
  Draw(*box);
  EXPECT_TRUE(Near(Px(150, 150), ToBgr(theme::Rgb(255, 255, 255))));
  // Rows past the viewport's bottom are clipped away: no text and no list below it.
  EXPECT_EQ(CountIn(10, 162, 160, 240, ToBgr(theme::kBtnText()), 60), 0);
  EXPECT_TRUE(Near(Px(100, 200), ToBgr(kBackdrop)));
}

TEST_F(ComboBoxDrawTest, DarkListColours) {
  theme::SetMode(theme::Dark);
  auto box = Make(2);
  ui::Viewport() = D2D1::RectF(0, 0, 200, 240);
  box->OnMouseDown(HoverAt(50, 50));
  Draw(*box);
  EXPECT_TRUE(Near(Px(150, 80), ToBgr(theme::Rgb(43, 43, 43))));
  EXPECT_TRUE(Near(Px(60, 44), ToBgr(Over(theme::Rgba(255, 255, 255, 0.03f), kBackdrop))));
}

}  // namespace
