// Navigation items: construction and setters, the click from the item's own release, the lazy
// icon parse, and drawing (fills, indicator bar, icon placement and colour, glyph fallback, the
// text column) checked through pixels of an offscreen render.
#include "toolkit/widgets/nav_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::MouseEvent;
using ui::NavItemWidget;

namespace {

// Both icons share a 24x24 viewBox. The square fills it, and the left-half path covers only x
// 0..12, so the drawing tests can tell them apart by whether the right half of the icon area gets
// ink.
const char kSquareSvg[] = R"(<svg viewBox="0 0 24 24"><path d="M0 0H24V24H0Z"/></svg>)";
const char kLeftHalfSvg[] = R"(<svg viewBox="0 0 24 24"><path d="M0 0H12V24H0Z"/></svg>)";

using testsupport::At;

// A new item keeps the text and SVG source as given but does not parse yet. Parsing waits for the
// first draw, as the parse test below shows, so svgIcon is still invalid here.
TEST(NavItemTest, ConstructorStoresTextAndSvgAndSetsDefaults) {
  NavItemWidget item(L"General", kSquareSvg);
  EXPECT_EQ(item.Text(), L"General");
  EXPECT_EQ(item.svg, kSquareSvg);
  EXPECT_TRUE(item.glyph.empty());
  EXPECT_FALSE(item.parsed);
  EXPECT_FALSE(item.svgIcon.valid);
  EXPECT_FALSE(item.IsSelected());
  EXPECT_TRUE(item.focusable);
  EXPECT_EQ(item.height, 40);
}

// A zero or negative width or height counts as unset and falls back per axis, while a positive one
// passes through. For example, width 48 with height 0 gives 48 x 40. Empty text keeps the width
// default at 200.
TEST(NavItemTest, SizeHintFallsBackTo200By40) {
  struct Case {
    float width, height, hintW, hintH;
  } cases[] = {{0, 0, 200, 40}, {0, 0, 200, 40}, {48, 0, 48, 40}, {0, 32, 200, 32}, {-2, -2, 200, 40}};
  for (const Case& c : cases) {
    NavItemWidget item(L"", "");
    item.width = c.width, item.height = c.height;
    EXPECT_EQ(item.SizeHint().width, c.hintW);
    EXPECT_EQ(item.SizeHint().height, c.hintH);
  }
}

// SetText and SetGlyph only store their argument. SetSelected and SetSvgIcon also return the
// item's own shared pointer so calls can chain.
TEST(NavItemTest, SettersStoreAndTheFluentOnesChain) {
  auto item = std::make_shared<NavItemWidget>(L"A", "");
  item->SetText(L"Colour management");
  item->SetGlyph(L"\xE713");
  EXPECT_EQ(item->Text(), L"Colour management");
  EXPECT_EQ(item->glyph, L"\xE713");
  EXPECT_EQ(item->SetSelected(true)->SetSvgIcon(kSquareSvg), item);
  EXPECT_TRUE(item->IsSelected());
  EXPECT_EQ(item->svg, kSquareSvg);

  // An item not held by a shared_ptr still applies the change, but returns null, so chaining works
  // only on shared items.
  NavItemWidget unowned(L"", "");
  EXPECT_EQ(unowned.SetSelected(true), nullptr);
  EXPECT_TRUE(unowned.IsSelected());
}

TEST(NavItemTest, ReleaseAfterItsOwnPressClicksOnce) {
  auto item = std::make_shared<NavItemWidget>(L"A", "");
  item->rect = D2D1::RectF(0, 0, 200, 40);
  int clicks = 0;
  item->onClick = [&] { ++clicks; };

  // The rect is half-open: x 200 is the right edge and counts as outside, so that move returns
  // false and clears hovered.
  EXPECT_TRUE(item->OnMouseMove(At(10, 10)));
  EXPECT_TRUE(item->hovered);
  EXPECT_FALSE(item->OnMouseMove(At(200, 10)));
  EXPECT_FALSE(item->hovered);

  // Row 40 is the bottom edge and lies outside, so this press is not taken and pressed stays
  // false.
  EXPECT_FALSE(item->OnMouseDown(At(10, 40)));
  EXPECT_FALSE(item->pressed);
  EXPECT_TRUE(item->OnMouseDown(At(10, 10)));
  EXPECT_TRUE(item->pressed);
  // The release only has to land inside the rect, not on the press point. It clears pressed and
  // runs onClick once.
  EXPECT_TRUE(item->OnMouseUp(At(190, 30)));
  EXPECT_FALSE(item->pressed);
  EXPECT_EQ(clicks, 1);

  // A second release, or one after the window already cleared `pressed`, clicks nothing.
  EXPECT_FALSE(item->OnMouseUp(At(190, 30)));
  EXPECT_EQ(clicks, 1);

  // Released outside: no click, pressed cleared.
  item->OnMouseDown(At(10, 10));
  EXPECT_FALSE(item->OnMouseUp(At(250, 30)));
  EXPECT_FALSE(item->pressed);
  EXPECT_EQ(clicks, 1);

  // Without a handler the release is not handled.
  item->onClick = nullptr;
  item->OnMouseDown(At(10, 10));
  EXPECT_FALSE(item->OnMouseUp(At(10, 10)));
  // pressed is cleared even when no handler runs.
  EXPECT_FALSE(item->pressed);
}

// Replacing onClick from inside its own call must leave that call intact and take effect from the
// next release, so each handler runs exactly once.
TEST(NavItemTest, ClickHandlerMayReplaceItself) {
  auto item = std::make_shared<NavItemWidget>(L"A", "");
  item->rect = D2D1::RectF(0, 0, 200, 40);
  int first = 0, second = 0;
  item->onClick = [&] {
    ++first;
    item->onClick = [&] { ++second; };
  };
  item->OnMouseDown(At(10, 10));
  EXPECT_TRUE(item->OnMouseUp(At(10, 10)));
  item->OnMouseDown(At(10, 10));
  item->OnMouseUp(At(10, 10));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// ---- Drawing ----

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Over;
using testsupport::Near;

// Renders into a 240x60 offscreen target and reads the pixels back. TearDown restores the light
// theme and clears the global active renderer so later tests start without either.
class NavItemDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void TearDown() override {
    theme::SetMode(theme::Light);
    ui::g_activeRenderer = nullptr;
  }
  // The draw clears to the backdrop first, so any pixel far from it was painted by the widget.
  // EndDraw must succeed before ReadBack copies the pixels.
  void Draw(ui::Widget& w, const D2D1_COLOR_F& backdrop = kBackdrop) {
    r.BeginDraw();
    r.Clear(backdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  // The offscreen pixel bytes come in blue, green, red order.
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Scans the half-open rectangle [x0, x1) x [y0, y1) with a tolerance of 8 per channel.
  bool AnyInk(int x0, int y0, int x1, int y1, const Bgr& bg) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!Near(Px(x, y), bg, 8)) return true;
    return false;
  }
  // The icon's columns on row `y`: first and last pixel near `color`, or -1.
  std::array<int, 2> Span(int y, const Bgr& color) const {
    int first = -1, last = -1;
    for (int x = 0; x < off.Width(); ++x)
      if (Near(Px(x, y), color, 6)) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  // Items span rows 10..50, so their vertical middle is row 30, and their left edge is x 10.
  std::shared_ptr<NavItemWidget> MakeItem(const std::wstring& text, const std::string& svg, float width) {
    auto item = std::make_shared<NavItemWidget>(text, svg);
    item->rect = D2D1::RectF(10, 10, 10 + width, 50);
    return item;
  }

  static constexpr D2D1_COLOR_F kBackdrop{0.2f, 0.3f, 0.5f, 1};
  // kBackdrop scaled to bytes and rounded: 0.5 x 255 = 127.5 gives 128 blue, 0.3 gives 77 green,
  // 0.2 gives 51 red.
  const Bgr backdrop{128, 77, 51};
  ui::Renderer r;
  testsupport::Offscreen off{r, 240, 60};
};

// The hint stays 200 wide until the text column (from 48 to 8 before the right edge) needs more,
// and then holds the measured text, rounded up to whole DIPs.
TEST_F(NavItemDrawTest, SizeHintWidensToHoldItsMeasuredText) {
  // SizeHint measures its text through the global renderer, so it is set here; TearDown clears it.
  ui::g_activeRenderer = &r;
  for (const std::wstring text : {std::wstring(L"File associations"),
                                  std::wstring(L"Colour management and thumbnail providers"), std::wstring()}) {
    SCOPED_TRACE(testing::Message() << "units " << text.size());
    NavItemWidget item(text, "");
    const float measured = r.MeasureTextWidth(text, 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
    const float hint = item.SizeHint().width;
    // If the measured width were 300.2, the hint would be max(200, 48 + 301 + 8) = 357. The empty
    // string measures 0 and gets 200.
    EXPECT_FLOAT_EQ(hint, std::max(200.0f, 48 + std::ceil(measured) + 8));
    EXPECT_GE(hint - 48 - 8, measured);
    // WidthForText is the same sum without the 200 floor.
    EXPECT_FLOAT_EQ(NavItemWidget::WidthForText(measured), 48 + std::ceil(measured) + 8);
  }
  NavItemWidget wide(L"Colour management and thumbnail providers", "");
  ASSERT_GT(wide.SizeHint().width, 200);
  wide.width = 150;
  EXPECT_EQ(wide.SizeHint().width, 150);  // a fixed width stands
}

// The icon is 16 DIPs wide. Width 200 centres it in the first 48, (48 - 16) / 2 = 16. Width 40
// centres it in the whole item, (40 - 16) / 2 = 12. Width 16 leaves no offset.
TEST_F(NavItemDrawTest, IconIsCentredInTheFirst48DipsOrTheWholeNarrowItem) {
  struct Case {
    float width;
    int iconLeft;
  } cases[] = {{200, 10 + 16}, {40, 10 + 12}, {48, 10 + 16}, {16, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto item = MakeItem(L"", kSquareSvg, c.width);
    Draw(*item);
    const auto span = Span(30, ToBgr(theme::kBtnText()));
    EXPECT_EQ(span[0], c.iconLeft);
    // The last inked column is left + 15, a span of 16 pixels.
    EXPECT_EQ(span[1], c.iconLeft + 15);
    // Rows mid - 8 .. mid + 7 (mid = 30).
    EXPECT_TRUE(Near(Px(c.iconLeft + 8, 22), ToBgr(theme::kBtnText()), 6));
    EXPECT_TRUE(Near(Px(c.iconLeft + 8, 37), ToBgr(theme::kBtnText()), 6));
    // Rows 20 and 39 lie outside the icon's 16 rows, 22..37.
    EXPECT_TRUE(Near(Px(c.iconLeft + 8, 20), backdrop));
    EXPECT_TRUE(Near(Px(c.iconLeft + 8, 39), backdrop));
  }
}

// The fill is transparent only when neither selected nor hovered. Selection gives the same fill
// whether or not the item is hovered.
TEST_F(NavItemDrawTest, FillsIndicatorAndIconColourFollowState) {
  for (bool dark : {false, true}) {
    theme::SetMode(dark ? theme::Dark : theme::Light);
    struct Case {
      bool selected, hovered;
      D2D1_COLOR_F fill;
    } cases[] = {
        {false, false, D2D1_COLOR_F{0, 0, 0, 0}},
        {false, true, dark ? theme::Rgba(255, 255, 255, 0.05f) : theme::Rgba(0, 0, 0, 0.03f)},
        {true, false, dark ? theme::Rgba(255, 255, 255, 0.07f) : theme::Rgba(0, 0, 0, 0.04f)},
        {true, true, dark ? theme::Rgba(255, 255, 255, 0.07f) : theme::Rgba(0, 0, 0, 0.04f)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "dark " << dark << " selected " << c.selected << " hovered " << c.hovered);
      auto item = MakeItem(L"", kSquareSvg, 200);
      item->SetSelected(c.selected);
      item->hovered = c.hovered;
      Draw(*item);
      // Over composites the translucent fill onto the backdrop to give the expected pixel.
      const Bgr fill = Over(c.fill, backdrop);
      EXPECT_TRUE(Near(Px(100, 30), fill));
      EXPECT_TRUE(Near(Px(20, 14), fill));
      // x 5 lies left of the item, where only the backdrop shows.
      EXPECT_TRUE(Near(Px(5, 30), backdrop));
      // Indicator bar: x 13..16, rows 22..38.
      const Bgr accent = ToBgr(theme::kAccent());
      EXPECT_EQ(Near(Px(14, 30), accent, 6), c.selected);
      EXPECT_EQ(Near(Px(14, 24), accent, 6), c.selected);
      EXPECT_TRUE(Near(Px(14, 20), fill)) << "above the bar";
      EXPECT_TRUE(Near(Px(17, 30), fill)) << "right of the bar";
      // (34, 30) lies inside the icon at x 26..41, so it checks the icon's colour: accent when
      // selected, button text otherwise.
      EXPECT_TRUE(Near(Px(34, 30), c.selected ? accent : ToBgr(theme::kBtnText()), 6)) << "icon colour";
    }
  }
}

// Thirty W's overflow the column, which runs from 10 + 48 = 58 to 10 + 200 - 8 = 202, so the clip
// shows on both sides.
TEST_F(NavItemDrawTest, TextStartsAt48AndIsClippedBefore8FromTheRight) {
  theme::SetMode(theme::Dark);
  auto item = MakeItem(L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "", 200);
  Draw(*item);
  EXPECT_TRUE(AnyInk(58, 20, 120, 40, backdrop));
  EXPECT_FALSE(AnyInk(40, 12, 58, 48, backdrop)) << "left of the text column";
  EXPECT_FALSE(AnyInk(202, 12, 215, 48, backdrop)) << "inside the 8 DIP right margin";
}

// There is no icon source, so only text could ink. Width 40 ends the column at 42, before its
// start at 58. Width 56 ends it exactly at 58, leaving it zero wide.
TEST_F(NavItemDrawTest, ItemsTooNarrowForTheTextColumnDrawNoText) {
  for (float width : {40.0f, 56.0f}) {
    auto item = MakeItem(L"WWWW", "", width);
    Draw(*item);
    EXPECT_FALSE(AnyInk(0, 0, off.Width(), off.Height(), backdrop)) << width;
  }
  auto item = MakeItem(L"WWWW", "", 57);  // right - 8 = left + 49: one DIP of text
  Draw(*item);
  EXPECT_TRUE(AnyInk(58, 20, 60, 40, backdrop));
}

// The first draw parses the SVG and sets parsed. Until then svgIcon stays invalid.
TEST_F(NavItemDrawTest, ParsesOnceAndKeepsTheOldIconForAnEmptyText) {
  auto item = MakeItem(L"", kSquareSvg, 200);
  Draw(*item);
  EXPECT_TRUE(item->parsed);
  ASSERT_TRUE(item->svgIcon.valid);
  const Bgr ink = ToBgr(theme::kBtnText());
  // The icon covers x 26..41. The right half of the 24-unit viewBox maps to x 34..41, and the left
  // half to 26..33.
  EXPECT_TRUE(Near(Px(38, 30), ink, 6));  // right half of the square

  item->SetSvgIcon(kLeftHalfSvg);
  // SetSvgIcon only clears parsed and stores the source; the reparse happens on the next draw.
  EXPECT_FALSE(item->parsed);
  EXPECT_TRUE(item->svgIcon.valid) << "the old icon stays until the next draw";
  Draw(*item);
  EXPECT_TRUE(item->parsed);
  EXPECT_TRUE(Near(Px(30, 30), ink, 6));
  EXPECT_TRUE(Near(Px(38, 30), backdrop)) << "the new icon is the left half";

  // An empty text is never parsed: the left half keeps showing.
  item->SetSvgIcon("");
  Draw(*item);
  EXPECT_FALSE(item->parsed);
  EXPECT_TRUE(Near(Px(30, 30), ink, 6));
}

// The icon font is missing under Wine, so a glyph draws nothing here and only its precedence
// below a valid icon can be seen.
TEST_F(NavItemDrawTest, ValidIconWinsOverTheGlyphAndNothingDrawsWithoutEither) {
  const Bgr ink = ToBgr(theme::kBtnText());
  struct Case {
    const char* svg;
    const wchar_t* glyph;
    bool square;
  } cases[] = {
      {"", L"", false},
      {"not svg at all", L"", false},
      {kSquareSvg, L"\xE713", true},
      {kSquareSvg, L"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.svg << " / glyph " << (c.glyph[0] ? "set" : "empty"));
    auto item = MakeItem(L"", c.svg, 200);
    item->SetGlyph(c.glyph);
    Draw(*item);
    // This area covers the whole icon region, so an absent or unparsable SVG without a glyph
    // leaves it blank.
    if (!c.square) EXPECT_FALSE(AnyInk(20, 18, 48, 42, backdrop));
    // (27, 23) and (40, 36) sit near opposite corners of the 16x16 square, so both are inked only
    // when the full square is drawn.
    EXPECT_EQ(Near(Px(27, 23), ink, 6) && Near(Px(40, 36), ink, 6), c.square);
  }
}

}  // namespace
