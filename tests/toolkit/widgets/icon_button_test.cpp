// Icon buttons: defaults and size hints, the mouse handlers, the lazy icon parse, and the two
// styles' backgrounds, outline and icon checked through pixels of an offscreen render.
#include "toolkit/widgets/icon_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::IconButtonWidget;

namespace {

// Shapes that fill known parts of a 24 x 24 view box.
const char kSquareSvg[] = R"(<svg viewBox="0 0 24 24"><path d="M0 0H24V24H0Z"/></svg>)";
const char kLeftHalfSvg[] = R"(<svg viewBox="0 0 24 24"><path d="M0 0H12V24H0Z"/></svg>)";
const char kRightHalfSvg[] = R"(<svg viewBox="0 0 24 24"><path d="M12 0H24V24H12Z"/></svg>)";

const D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};  // unlike every theme colour used here
const D2D1_COLOR_F kRed{1, 0, 0, 1};

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Near;

std::shared_ptr<IconButtonWidget> MakeButton(const std::string& svg, bool ghost, D2D1_RECT_F rect) {
  auto button = std::make_shared<IconButtonWidget>(svg, ghost);
  button->rect = rect;
  return button;
}

class IconButtonDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void TearDown() override { theme::SetMode(theme::Light); }

  void Draw(ui::Widget& w, const D2D1_COLOR_F& backdrop = kBackdrop) {
    r.BeginDraw();
    r.Clear(backdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr At(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Whether the pixel has moved from `under` toward the divider colour, as the outline's
  // (possibly partial) coverage makes it.
  bool OutlineAt(int x, int y, const Bgr& under) const {
    const Bgr p = At(x, y), divider = ToBgr(theme::kDivider());
    if (Near(p, under, 3)) return false;
    for (int i = 0; i < 3; ++i)
      if (p[i] < std::min(under[i], divider[i]) - 2 || p[i] > std::max(under[i], divider[i]) + 2) return false;
    return true;
  }

  ui::Renderer r;
  testsupport::Offscreen off{r, 48, 48};
};

TEST(IconButtonTest, StartsWithItsDefaultsAndNothingParsed) {
  IconButtonWidget b(kSquareSvg, true);
  EXPECT_EQ(b.svg, kSquareSvg);
  EXPECT_TRUE(b.ghost);
  EXPECT_FALSE(b.hasIconColor);
  EXPECT_EQ(b.iconPadding, 6);
  EXPECT_EQ(b.cornerRadius, 4);
  EXPECT_FALSE(b.parsed);
  EXPECT_FALSE(b.svgIcon.valid);
  EXPECT_FALSE(b.focusable);
}

TEST(IconButtonTest, SizeHintFallsBackTo32PerAxis) {
  struct Case {
    float width, height, hintW, hintH;
  } cases[] = {{0, 0, 32, 32}, {48, 48, 48, 48}, {40, 0, 40, 32}, {0, 20, 32, 20}, {-5, -5, 32, 32}};
  for (const Case& c : cases) {
    IconButtonWidget b("", false);
    b.width = c.width;
    b.height = c.height;
    const D2D1_SIZE_F hint = b.SizeHint();
    EXPECT_EQ(hint.width, c.hintW) << c.width << " x " << c.height;
    EXPECT_EQ(hint.height, c.hintH) << c.width << " x " << c.height;
  }
}

TEST(IconButtonTest, SettersChainAndSetSvgForgetsTheParsedIcon) {
  auto b = std::make_shared<IconButtonWidget>(kSquareSvg, false);
  const D2D1_COLOR_F green{0, 1, 0, 1};
  EXPECT_EQ(b->SetGhost(true)->SetIconPadding(10)->SetIconColor(green), b);
  EXPECT_TRUE(b->ghost);
  EXPECT_EQ(b->iconPadding, 10);
  EXPECT_TRUE(b->hasIconColor);
  EXPECT_EQ(b->iconColor.g, 1);

  b->parsed = true;
  b->svgIcon.valid = true;
  b->svgIcon.viewBoxWidth = 16;
  b->SetSvg(kLeftHalfSvg);
  EXPECT_EQ(b->svg, kLeftHalfSvg);
  EXPECT_FALSE(b->parsed);
  EXPECT_FALSE(b->svgIcon.valid);
  EXPECT_EQ(b->svgIcon.viewBoxWidth, 24);
  EXPECT_EQ(b->svgIcon.viewBoxHeight, 24);
}

// A button made without a shared owner must not throw from its fluent setters.
TEST(IconButtonTest, FluentSetterWithoutSharedOwnerGivesNull) {
  IconButtonWidget b("", false);
  EXPECT_EQ(b.SetGhost(true), nullptr);
  EXPECT_TRUE(b.ghost);
}

TEST(IconButtonTest, MouseHandlersFollowThePointerAndNeverClick) {
  auto b = MakeButton("", true, {10, 10, 42, 42});
  int clicks = 0;
  b->onClick = [&] { ++clicks; };
  enum Kind { kMove, kDown, kUp };
  struct Step {
    Kind kind;
    float x, y;
    bool result, hovered, pressed;
  } steps[] = {
      {kMove, 20, 20, true, true, false},   {kMove, 42, 20, false, false, false},  // right edge is outside
      {kDown, 5, 5, false, false, false},   {kDown, 10, 10, true, false, true},
      {kMove, 60, 60, false, false, true},  {kUp, 60, 60, false, false, false},
      {kDown, 41.9f, 41.9f, true, false, true}, {kUp, 30, 30, true, false, false},
  };
  for (const Step& s : steps) {
    const ui::MouseEvent e = testsupport::HoverAt(s.x, s.y);
    const bool result = s.kind == kMove ? b->OnMouseMove(e) : s.kind == kDown ? b->OnMouseDown(e) : b->OnMouseUp(e);
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " at " << s.x << ", " << s.y);
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(b->hovered, s.hovered);
    EXPECT_EQ(b->pressed, s.pressed);
  }
  EXPECT_EQ(clicks, 0);
}

TEST_F(IconButtonDrawTest, BackgroundAndOutlineByStyleAndState) {
  const Bgr backdrop = ToBgr(kBackdrop);
  struct Case {
    bool ghost, hovered, pressed;
    D2D1_COLOR_F fill;
    bool outline;
  } cases[] = {
      {true, false, false, kBackdrop, false},
      {true, true, false, theme::kBtnHover(), false},
      {true, false, true, theme::kBtnPress(), false},
      {true, true, true, theme::kBtnPress(), false},
      // The light theme's normal fill is transparent: at rest only the outline shows.
      {false, false, false, kBackdrop, true},
      {false, true, false, theme::kBtnHover(), true},
      {false, false, true, theme::kBtnPress(), true},
      {false, true, true, theme::kBtnPress(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ghost " << c.ghost << " hovered " << c.hovered << " pressed " << c.pressed);
    // Half-pixel edges put the 0.5 outline over pixel centres: Wine does not antialias, and a
    // stroke between two centres would draw nothing there.
    auto b = MakeButton("", c.ghost, {8.5f, 8.5f, 40.5f, 40.5f});
    b->hovered = c.hovered;
    b->pressed = c.pressed;
    Draw(*b);
    EXPECT_TRUE(Near(At(12, 12), ToBgr(c.fill)));  // inside the corner, clear of the icon square
    EXPECT_TRUE(Near(At(24, 24), ToBgr(c.fill)));
    EXPECT_TRUE(Near(At(2, 2), backdrop));

    // Over a backdrop of the fill's own colour only the outline can show.
    Draw(*b, c.fill);
    EXPECT_EQ(OutlineAt(24, 8, ToBgr(c.fill)), c.outline) << "top edge";
    EXPECT_EQ(OutlineAt(8, 24, ToBgr(c.fill)), c.outline) << "left edge";
    EXPECT_EQ(OutlineAt(40, 24, ToBgr(c.fill)), c.outline) << "right edge";
  }
}

TEST_F(IconButtonDrawTest, ParsesOnceAtTheFirstDrawAndAgainAfterSetSvg) {
  auto b = MakeButton(kSquareSvg, true, {8, 8, 40, 40});
  Draw(*b);
  EXPECT_TRUE(b->parsed);
  EXPECT_TRUE(b->svgIcon.valid);
  // Writing the text behind the button's back is not seen: the parsed icon stays.
  b->svg = "";
  Draw(*b);
  EXPECT_TRUE(b->svgIcon.valid);
  b->SetSvg("");
  Draw(*b);
  EXPECT_TRUE(b->parsed);  // a failed parse counts as parsed
  EXPECT_FALSE(b->svgIcon.valid);
  b->SetSvg("<svg><unclosed");
  Draw(*b);
  EXPECT_TRUE(b->parsed);
  EXPECT_FALSE(b->svgIcon.valid);
}

// The filled-square icon covers exactly the rectangle inside the padding.
TEST_F(IconButtonDrawTest, IconFillsTheSquareInsideThePadding) {
  struct Case {
    D2D1_RECT_F rect;
    float padding;
    int first, last;  // first and last pixel column and row of the icon
  } cases[] = {{{8, 8, 40, 40}, 6, 14, 33}, {{0, 0, 48, 48}, 12, 12, 35}, {{0, 0, 48, 48}, 0, 0, 47}};
  const Bgr text = ToBgr(theme::kBtnText());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "padding " << c.padding << " first " << c.first);
    auto b = MakeButton(kSquareSvg, true, c.rect);
    b->SetIconPadding(c.padding);
    Draw(*b);
    for (int p : {c.first, c.last}) {
      EXPECT_TRUE(Near(At(p, p), text));
      EXPECT_TRUE(Near(At(c.first, p), text));
    }
    EXPECT_TRUE(Near(At(24, 24), text));
    if (c.first > 0) {
      EXPECT_FALSE(Near(At(c.first - 1, 24), text, 40));
      EXPECT_FALSE(Near(At(c.last + 1, 24), text, 40));
      EXPECT_FALSE(Near(At(24, c.first - 1), text, 40));
    }
  }
}

TEST_F(IconButtonDrawTest, IconColourHoldsInEveryStateAndLeavesTheBackgroundAlone) {
  struct Case {
    bool ghost, hovered, pressed;
    D2D1_COLOR_F fill;
  } cases[] = {{true, false, false, kBackdrop},
               {true, true, false, theme::kBtnHover()},
               {false, false, true, theme::kBtnPress()},
               {true, true, true, theme::kBtnPress()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ghost " << c.ghost << " hovered " << c.hovered << " pressed " << c.pressed);
    auto b = MakeButton(kSquareSvg, c.ghost, {8, 8, 40, 40});
    b->SetIconColor(kRed);
    b->hovered = c.hovered;
    b->pressed = c.pressed;
    Draw(*b);
    EXPECT_TRUE(Near(At(24, 24), ToBgr(kRed)));
    EXPECT_TRUE(Near(At(11, 11), ToBgr(c.fill)));
  }
}

TEST_F(IconButtonDrawTest, NewSvgShowsAtTheNextDrawAndEmptyTextDrawsNoIcon) {
  auto b = MakeButton(kLeftHalfSvg, true, {8, 8, 40, 40});
  b->SetIconColor(kRed);
  const Bgr red = ToBgr(kRed), backdrop = ToBgr(kBackdrop);
  Draw(*b);
  EXPECT_TRUE(Near(At(18, 24), red));
  EXPECT_TRUE(Near(At(30, 24), backdrop));

  b->SetSvg(kRightHalfSvg);
  Draw(*b);
  EXPECT_TRUE(Near(At(18, 24), backdrop));
  EXPECT_TRUE(Near(At(30, 24), red));

  b->SetSvg("");
  Draw(*b);
  EXPECT_EQ(off.CountNear(0, 0, 255, 60), 0);
}

}  // namespace
