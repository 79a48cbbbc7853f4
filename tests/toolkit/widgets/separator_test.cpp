// Separators: their fixed thickness, how the boxes stretch them, and the line they draw.
#include "toolkit/widgets/separator.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/widgets/control_pixels.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/layouts.h"

using controltest::ControlDrawTest;
using controltest::kBackdrop;
using controltest::Near;
using controltest::Str;
using controltest::ToBgr;
using ui::SeparatorWidget;

namespace {

// A plain widget of fixed size, used as the separator's neighbours in the boxes.
std::shared_ptr<ui::Widget> Fixed(float w, float h) {
  auto widget = std::make_shared<ui::Widget>();
  widget->width = w;
  widget->height = h;
  return widget;
}

TEST(SeparatorTest, ThicknessIsOneDipAcrossItsDirection) {
  // The constructor's flag picks the axis: the thickness of 1 goes across it, and the other size
  // stays 0 for a box to fill.
  SeparatorWidget vertical(true), horizontal(false);
  EXPECT_TRUE(vertical.vertical);
  EXPECT_EQ(vertical.width, 1);
  EXPECT_EQ(vertical.height, 0);
  EXPECT_EQ(vertical.SizeHint().width, 1);
  EXPECT_EQ(vertical.SizeHint().height, 0);
  EXPECT_FALSE(horizontal.vertical);
  EXPECT_EQ(horizontal.width, 0);
  EXPECT_EQ(horizontal.height, 1);
  EXPECT_EQ(horizontal.SizeHint().width, 0);
  EXPECT_EQ(horizontal.SizeHint().height, 1);
  EXPECT_FALSE(vertical.focusable);
}

TEST(SeparatorTest, BoxesKeepItThinAndStretchItAlong) {
  auto row = std::make_shared<ui::HBoxWidget>();
  row->rect = D2D1::RectF(0, 0, 300, 40);
  row->gap = 0;
  auto vertical = std::make_shared<SeparatorWidget>(true);
  row->AddChild(Fixed(50, 20));
  row->AddChild(vertical);
  row->AddChild(Fixed(50, 20));
  row->DoLayout();
  // With gap 0 the separator starts where the 50 wide child ends and takes exactly 1, so the next
  // child starts at 51.
  EXPECT_FLOAT_EQ(vertical->rect.left, 50);
  EXPECT_FLOAT_EQ(vertical->rect.right, 51);
  EXPECT_FLOAT_EQ(vertical->rect.top, 0);
  // Across the row it stretches to the row's full 40 despite its height of 0.
  EXPECT_FLOAT_EQ(vertical->rect.bottom, 40);
  EXPECT_FLOAT_EQ(row->Children()[2]->rect.left, 51);

  auto column = std::make_shared<ui::VBoxWidget>();
  column->rect = D2D1::RectF(10, 0, 210, 100);
  column->gap = 0;
  auto horizontal = std::make_shared<SeparatorWidget>(false);
  column->AddChild(Fixed(0, 30));
  column->AddChild(horizontal);
  column->DoLayout();
  // In a column the same happens turned: it is 1 high at 30 and spans the column's full width from
  // 10 to 210.
  EXPECT_FLOAT_EQ(horizontal->rect.top, 30);
  EXPECT_FLOAT_EQ(horizontal->rect.bottom, 31);
  EXPECT_FLOAT_EQ(horizontal->rect.left, 10);
  EXPECT_FLOAT_EQ(horizontal->rect.right, 210);
}

using SeparatorDrawTest = ControlDrawTest;

// Rectangles one pixel off the half put the middle line over one column or row of pixels.
TEST_F(SeparatorDrawTest, DrawsOneLineThroughTheMiddleAndNoBackground) {
  struct Case {
    bool dark, vertical;
    D2D1_RECT_F rect;
    int lineAt;  // the column (vertical) or row (horizontal) of the line
  } cases[] = {
      {false, true, {20, 10, 21, 70}, 20},
      {false, true, {20, 10, 41, 70}, 30},
      {true, true, {100, 0, 111, 90}, 105},
      {false, false, {10, 30, 250, 31}, 30},
      {true, false, {10, 20, 250, 61}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dark " << c.dark << " vertical " << c.vertical << " line at " << c.lineAt);
    theme::SetMode(c.dark ? theme::Dark : theme::Light);
    SeparatorWidget s(c.vertical);
    s.rect = c.rect;
    // A red background would show if drawn, and the count at the end proves it is not.
    s.bgColor = D2D1_COLOR_F{1, 0, 0, 1};
    Draw(s);
    const auto divider = ToBgr(theme::kDivider()), backdrop = ToBgr(kBackdrop);
    if (c.vertical) {
      // The line is sampled one pixel inside each end and at the middle, and the pixels on either
      // side of the middle must stay the backdrop, so the line is one pixel wide.
      const int mid = int(c.rect.top + c.rect.bottom) / 2;
      for (int y : {int(c.rect.top) + 1, mid, int(c.rect.bottom) - 1})
        EXPECT_TRUE(Near(At(c.lineAt, y), divider)) << Str(At(c.lineAt, y)) << " at y " << y;
      EXPECT_TRUE(Near(At(c.lineAt - 1, mid), backdrop));
      EXPECT_TRUE(Near(At(c.lineAt + 1, mid), backdrop));
      // The check above the rect needs two free rows, and the case at top 0 has none.
      if (c.rect.top > 1) {
        EXPECT_TRUE(Near(At(c.lineAt, int(c.rect.top) - 2), backdrop));
      }
    } else {
      const int mid = int(c.rect.left + c.rect.right) / 2;
      for (int x : {int(c.rect.left) + 1, mid, int(c.rect.right) - 1})
        EXPECT_TRUE(Near(At(x, c.lineAt), divider)) << Str(At(x, c.lineAt)) << " at x " << x;
      EXPECT_TRUE(Near(At(mid, c.lineAt - 1), backdrop));
      EXPECT_TRUE(Near(At(mid, c.lineAt + 1), backdrop));
      EXPECT_TRUE(Near(At(int(c.rect.left) - 2, c.lineAt), backdrop));
    }
    EXPECT_EQ(CountNear({1, 0, 0, 1}, 30), 0) << "the background colour is not drawn";
  }
}

}  // namespace
