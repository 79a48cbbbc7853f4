// Buttons: defaults, setters and size hints, the mouse handlers with and without the window's own
// click handling, and the drawing of both styles in both themes (fill, outline, bottom shade,
// custom background, text colour and the icon's place) checked through pixels of an offscreen
// render. The icon font is missing under Wine, so glyph pixels are never asserted.
#include "toolkit/widgets/button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/mouse_input.h"
#include "tests/toolkit/widgets/control_pixels.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using controltest::Box;
using controltest::Bgr;
using controltest::ControlDrawTest;
using controltest::kBackdrop;
using controltest::Near;
using controltest::Over;
using controltest::Str;
using controltest::ToBgr;
using ui::ButtonWidget;

namespace {

const D2D1_COLOR_F kWhite{1, 1, 0.999f, 1};  // just off white: unlike the backdrop in every channel

// Channels use the 0-255 scale that theme::Rgba takes, while alpha stays 0..1, so Grey(199) is
// opaque #C7C7C7 and White(0.08f) is white at 8 % over whatever lies beneath.
D2D1_COLOR_F Grey(int n, float a = 1) { return theme::Rgba(n, n, n, a); }
D2D1_COLOR_F White(float a) { return theme::Rgba(255, 255, 255, a); }
D2D1_COLOR_F Black(float a) { return theme::Rgba(0, 0, 0, a); }

using testsupport::At;

// A new button is a standard button at font size 14 with no icon and no colour override, and it
// can take focus.
TEST(ButtonTest, StartsFocusableWithItsDefaults) {
  ButtonWidget b(L"OK");
  EXPECT_EQ(b.Text(), L"OK");
  EXPECT_TRUE(b.focusable);
  EXPECT_TRUE(b.icon.empty());
  EXPECT_EQ(b.fontSize, 14);
  EXPECT_EQ(b.type, ui::kButtonStandard);
  EXPECT_FALSE(b.hasTextColor);
  EXPECT_FALSE(b.hasCustomBgColor);
}

TEST(ButtonTest, SettersStoreAndMarkTheirColours) {
  auto b = std::make_shared<ButtonWidget>(L"a");
  b->SetText(L"Save");
  b->SetIcon(L"\uE74E");
  b->SetType(ui::kButtonPrimary);
  // With a shared owner, FontSize hands back that same shared pointer so calls can chain; the
  // unowned button below gets null but still stores the size.
  EXPECT_EQ(b->FontSize(18), b);
  // Each colour setter also raises its has-flag, and the drawing tests below rely on that flag to
  // choose the override over the theme's colour.
  b->SetTextColor({1, 0, 0, 1});
  b->SetCustomBgColor({0, 0, 1, 1});
  EXPECT_EQ(b->Text(), L"Save");
  EXPECT_EQ(b->icon, L"\uE74E");
  EXPECT_EQ(b->type, ui::kButtonPrimary);
  EXPECT_EQ(b->fontSize, 18);
  EXPECT_TRUE(b->hasTextColor);
  EXPECT_EQ(b->textColor.r, 1);
  EXPECT_TRUE(b->hasCustomBgColor);
  EXPECT_EQ(b->customBgColor.b, 1);

  ButtonWidget unowned(L"b");
  EXPECT_EQ(unowned.FontSize(20), nullptr);  // no throw without a shared owner
  EXPECT_EQ(unowned.fontSize, 20);
}

TEST(ButtonTest, SizeHintCountsTextUnitsButNotTheIcon) {
  struct Case {
    std::wstring text, icon;
    float fontSize, width, height, hintW, hintH;
  } cases[] = {
      {L"0123456789", L"", 14, 0, 0, 122, 32},
      {L"0123456789", L"\uE74E\uE74E", 14, 0, 0, 122, 32},
      {L"OK", L"", 14, 0, 0, 60, 32},  // 43.6 is under the minimum
      {L"", L"", 14, 0, 0, 60, 32},
      {L"Apply", L"", 20, 0, 0, 94, 32},
      {L"0123456789", L"", 14, 90, 40, 90, 40},
      {L"0123456789", L"", 14, -1, -1, 122, 32},
  };
  // The hint is max(60, fontSize x units x 0.7 + 24) wide and 32 high. For example, ten digits at
  // 14 give 98 + 24 = 122, "Apply" at 20 gives 70 + 24 = 94, and "OK" gives 43.6, which rises to
  // 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.text.size() << " size " << c.fontSize << " fixed " << c.width);
    ButtonWidget b(c.text);
    b.SetIcon(c.icon);
    b.fontSize = c.fontSize;
    // A positive width and height replace the computed hint, while -1 falls back to it just as 0
    // does; an icon adds nothing here.
    b.width = c.width;
    b.height = c.height;
    const D2D1_SIZE_F hint = b.SizeHint();
    EXPECT_FLOAT_EQ(hint.width, c.hintW);
    EXPECT_FLOAT_EQ(hint.height, c.hintH);
  }
}

TEST(ButtonTest, MouseHandlersTrackStateAndClickOnAReleaseInside) {
  auto b = std::make_shared<ButtonWidget>(L"Go");
  b->rect = D2D1::RectF(10, 10, 110, 42);
  int clicks = 0;
  b->onClick = [&] { ++clicks; };
  enum Kind { kMove, kDown, kUp };
  struct Step {
    Kind kind;
    float x, y;
    bool result, hovered, pressed;
    int clicks;
  } steps[] = {
      {kMove, 50, 20, true, true, false, 0},   {kMove, 110, 20, false, false, false, 0},  // right edge is outside
      {kUp, 50, 20, false, false, false, 0},   // a release without a press
      {kDown, 5, 5, false, false, false, 0},   {kDown, 10, 10, true, false, true, 0},
      {kUp, 60, 30, true, false, false, 1},    {kDown, 60, 30, true, false, true, 1},
      {kMove, 200, 80, false, false, true, 1}, {kUp, 200, 80, false, false, false, 1},  // released outside
      {kDown, 60, 30, true, false, true, 1},   {kUp, 109.9f, 41.9f, true, false, false, 2},
  };
  // Each step acts on the state the step before it left, so the order of the table matters. For
  // example, the press at (10, 10) finds hovered already cleared by the move to x = 110, and a
  // press does not set hovered itself.
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " at " << s.x << ", " << s.y);
    const ui::MouseEvent e = At(s.x, s.y);
    // The move, the press and the release each return whether the button handled the event, and
    // that is compared with the step's result.
    const bool result = s.kind == kMove ? b->OnMouseMove(e) : s.kind == kDown ? b->OnMouseDown(e) : b->OnMouseUp(e);
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(b->hovered, s.hovered);
    EXPECT_EQ(b->pressed, s.pressed);
    EXPECT_EQ(clicks, s.clicks);
  }
}

// The window clears `pressed` and calls onClick itself before it passes the release on, so the
// click must not be reported a second time; without a handler a release is not handled either.
TEST(ButtonTest, ReleaseAfterTheWindowsOwnClickOrWithoutHandlerIsNotHandled) {
  auto b = std::make_shared<ButtonWidget>(L"Go");
  b->rect = D2D1::RectF(0, 0, 100, 32);
  int clicks = 0;
  b->onClick = [&] { ++clicks; };
  ASSERT_TRUE(b->OnMouseDown(At(50, 16)));
  // These two lines do what the window does on a click: clear pressed, then call onClick. The
  // release that follows finds no press and so reports nothing.
  b->pressed = false;
  b->onClick();
  EXPECT_FALSE(b->OnMouseUp(At(50, 16)));
  EXPECT_EQ(clicks, 1);

  b->onClick = nullptr;
  // With no handler, a release inside the button still clears pressed but returns false.
  ASSERT_TRUE(b->OnMouseDown(At(50, 16)));
  EXPECT_FALSE(b->OnMouseUp(At(50, 16)));
  EXPECT_FALSE(b->pressed);
}

TEST(ButtonTest, ClickHandlerMayReplaceItself) {
  auto b = std::make_shared<ButtonWidget>(L"Go");
  b->rect = D2D1::RectF(0, 0, 100, 32);
  std::string trace;
  // The handler swaps onClick while it is still running. The expected trace shows that the running
  // call finishes with its own string and that the next release reaches the replacement.
  b->onClick = [&] {
    auto keep = std::make_shared<std::string>("first");  // state the running handler owns
    b->onClick = [&] { trace += "second "; };
    trace += *keep + " ";
  };
  ASSERT_TRUE(b->OnMouseDown(At(50, 16)));
  EXPECT_TRUE(b->OnMouseUp(At(50, 16)));
  ASSERT_TRUE(b->OnMouseDown(At(50, 16)));
  EXPECT_TRUE(b->OnMouseUp(At(50, 16)));
  EXPECT_EQ(trace, "first second ");
}

// ---- Drawing ----

class ButtonDrawTest : public ControlDrawTest {
 protected:
  // Half-pixel edges put the outline's one-DIP stroke exactly over a row and a column of pixels:
  // the fill covers rows 8..39, the outline rows 8 and 40, the bottom shade row 39.
  std::shared_ptr<ButtonWidget> MakeButton(const std::wstring& text = L"") {
    auto b = std::make_shared<ButtonWidget>(text);
    b->rect = D2D1::RectF(8.5f, 8.5f, 108.5f, 40.5f);
    return b;
  }
  // The colour the glyphs' fully covered pixels reach: the pixel of the text band farthest from
  // the fill.
  Bgr InkOf(const Bgr& fill) const {
    Bgr best = fill;
    // Starting at -1 lets the first pixel win even when it equals the fill, so a band with nothing
    // drawn yields the fill itself. Because the comparison is strict, later ties keep the earlier
    // pixel.
    int bestDistance = -1;
    // The band, columns 12..104 and rows 12..36, lies inside the fill and clear of the outline and
    // the bottom shade, so only text can stand out from the fill.
    for (int y = 12; y < 37; ++y)
      for (int x = 12; x < 105; ++x) {
        const Bgr p = At(x, y);
        const int d = std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) + std::abs(p[2] - fill[2]);
        if (d > bestDistance) {
          bestDistance = d;
          best = p;
        }
      }
    return best;
  }
  void ExpectPixel(int x, int y, const D2D1_COLOR_F& want, const char* where) {
    // Near allows a tolerance of 3 for rounding in blended colours, and the message prints both
    // colours when the check fails.
    EXPECT_TRUE(Near(At(x, y), ToBgr(want), 3)) << where << ": " << Str(At(x, y)) << " want " << Str(ToBgr(want));
  }
};

// Where the text measured with DirectWrite would not fit the guess (ideographs are a whole em
// wide), the hint widens to the text and 12 on either side, or 44 beside an icon; Latin texts keep
// the guess, which is wider than they are.
TEST_F(ButtonDrawTest, SizeHintWidensWhereTheMeasuredTextNeedsIt) {
  struct Case {
    std::wstring text, icon;
    float fontSize;
  } cases[] = {
      {L"\u6E05\u9664\u7F13\u5B58", L"", 14},
      {L"\u68C0\u67E5\u66F4\u65B0\u5E76\u5B89\u88C5", L"", 14},
      {L"\u68C0\u67E5\u66F4\u65B0\u5E76\u5B89\u88C5", L"\uE74E", 14},
      {L"Select none", L"", 14},
      {L"Open-source licences", L"", 16},
      {L"", L"", 14},
  };
  // SizeHint measures text through the active renderer, so that renderer must point at this
  // fixture's renderer before any hint is taken.
  ui::g_activeRenderer = &r;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.text.size() << " icon " << !c.icon.empty());
    ButtonWidget b(c.text);
    b.SetIcon(c.icon);
    b.FontSize(c.fontSize);
    // This is the length-based guess from the plain test above. For seven ideographs at 14 it
    // gives 68.6 + 24 = 92.6.
    const float guess = std::max(60.0f, c.fontSize * float(c.text.size()) * 0.7f + 24);
    const float measured = r.MeasureTextWidth(c.text, c.fontSize, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
    const float band = c.icon.empty() ? 24 : 44;
    // The hint is the wider of the guess and the rounded-up measurement plus the band. For
    // instance, a measured width of 97.3 without an icon would give max(92.6, 98 + 24) = 122.
    EXPECT_FLOAT_EQ(b.SizeHint().width, std::max(guess, std::ceil(measured) + band));
    // Whatever the hint becomes, the measured text still fits inside it once the band is taken
    // off.
    EXPECT_GE(b.SizeHint().width - band, measured);
  }
  // This button is built after the loop while the renderer is still active, and it uses the
  // default size of 14.
  ButtonWidget cjk(L"\u68C0\u67E5\u66F4\u65B0\u5E76\u5B89\u88C5");
  EXPECT_GT(cjk.SizeHint().width, 14 * 7 * 0.7f + 24) << "seven ideographs do not fit the guess";
}

TEST_F(ButtonDrawTest, FillOutlineAndBottomShadeByStyleThemeAndState) {
  const D2D1_COLOR_F lightAccent = theme::MakeLight().accent, darkAccent = theme::MakeDark().accent;
  struct Case {
    bool dark;
    int type;
    bool enabled, hovered, pressed;
    D2D1_COLOR_F fill;
    std::optional<D2D1_COLOR_F> outline, shade;
  } cases[] = {
      // Primary.
      {false, 1, true, false, false, lightAccent, Black(0.16f), Black(0.2f)},
      {false, 1, true, true, false, theme::MakeLight().accentHover, Black(0.16f), Black(0.2f)},
      {false, 1, true, true, true, theme::MakeLight().accentPress, std::nullopt, std::nullopt},
      {false, 1, false, true, true, Grey(199), std::nullopt, std::nullopt},  // #C7C7C7, no outline
      {true, 1, true, false, false, darkAccent, White(0.08f), Black(0.4f)},
      {true, 1, true, false, true, theme::MakeDark().accentPress, std::nullopt, std::nullopt},
      {true, 1, false, false, false, Grey(82), std::nullopt, std::nullopt},
      // Standard, and any unknown type.
      {false, 0, true, false, false, White(0.95f), Black(0.06f), Black(0.14f)},
      {false, 0, true, true, false, Grey(249, 0.97f), Black(0.06f), Black(0.14f)},
      {false, 0, true, true, true, Grey(249, 0.95f), Black(0.06f), std::nullopt},
      {false, 0, false, false, false, Grey(249), Black(0.06f), Black(0.14f)},
      {true, 0, true, false, false, White(0.06f), White(0.09f), White(0.16f)},
      {true, 0, true, true, false, White(0.08f), White(0.09f), White(0.16f)},
      {true, 0, true, false, true, White(0.03f), White(0.09f), std::nullopt},
      {true, 0, false, false, false, White(0.04f), White(0.09f), White(0.16f)},
      {false, 7, true, false, false, White(0.95f), Black(0.06f), Black(0.14f)},
      {true, -1, true, true, false, White(0.08f), White(0.09f), White(0.16f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dark " << c.dark << " type " << c.type << " enabled " << c.enabled
                                    << " hovered " << c.hovered << " pressed " << c.pressed);
    // The theme mode is global, so every case sets it before it builds and draws its button.
    theme::SetMode(c.dark ? theme::Dark : theme::Light);
    auto b = MakeButton();
    b->SetType(ui::ButtonType(c.type));
    b->enabled = c.enabled;
    b->hovered = c.hovered;
    b->pressed = c.pressed;
    Draw(*b);
    // Translucent fills are composited over the backdrop first, and each edge colour is then laid
    // over that result.
    const D2D1_COLOR_F filled = Over(c.fill, kBackdrop);
    ExpectPixel(58, 20, filled, "inside");
    ExpectPixel(58, 8, c.outline ? Over(*c.outline, filled) : filled, "top edge");
    ExpectPixel(8, 24, c.outline ? Over(*c.outline, filled) : filled, "left edge");
    // Row 40 lies just below the fill, so the outline there is seen over the backdrop rather than
    // over the fill.
    ExpectPixel(58, 40, c.outline ? Over(*c.outline, kBackdrop) : kBackdrop, "under the bottom edge");
    // Row 39 is the fill's last row. The shade covers it unless the button is pressed, and a
    // pressed primary button also loses its outline.
    ExpectPixel(58, 39, c.shade ? Over(*c.shade, filled) : filled, "bottom line");
    // Four pixels above the top edge nothing is drawn, so the button casts no shadow above it.
    ExpectPixel(58, 4, kBackdrop, "above");
  }
}

TEST_F(ButtonDrawTest, CustomBackgroundDarkensWithTheStateOverTheStyle) {
  const D2D1_COLOR_F custom{0.2f, 0.4f, 0.6f, 1};
  struct Case {
    int type;
    bool hovered, pressed;
    D2D1_COLOR_F want;
  } cases[] = {
      {0, false, false, {0.2f, 0.4f, 0.6f, 1}},
      {0, true, false, {0.18f, 0.36f, 0.54f, 1}},
      {0, true, true, {0.16f, 0.32f, 0.48f, 1}},
      {1, false, true, {0.16f, 0.32f, 0.48f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " hovered " << c.hovered << " pressed " << c.pressed);
    auto b = MakeButton();
    b->SetType(ui::ButtonType(c.type));
    b->SetCustomBgColor(custom);
    b->hovered = c.hovered;
    b->pressed = c.pressed;
    Draw(*b);
    // Hover scales the custom colour's RGB by 0.9 and press by 0.8, whatever the style: 0.4
    // becomes 0.36 or 0.32.
    ExpectPixel(58, 20, c.want, "inside");
    // An opaque custom fill covers the bottom line too, so no shade shows through it.
    ExpectPixel(58, 39, c.want, "over the bottom line");
  }

  // A translucent tint keeps its alpha and lets the style's fill show through.
  auto b = MakeButton();
  b->SetCustomBgColor({1, 0, 0, 0.5f});
  b->pressed = true;
  Draw(*b);
  // A pressed tint of red at alpha 0.5 becomes 0.8 red with its alpha kept, over the standard
  // pressed fill Grey(249, 0.95).
  ExpectPixel(58, 20, Over({0.8f, 0, 0, 0.5f}, Over(Grey(249, 0.95f), kBackdrop)), "inside");
}

TEST_F(ButtonDrawTest, TextColourByStyleStateAndOverride) {
  struct Case {
    bool dark;
    int type;
    bool enabled, pressed, own;
    D2D1_COLOR_F fill, ink;
  } cases[] = {
      {false, 1, true, false, false, theme::MakeLight().accent, White(1)},
      {false, 1, true, true, false, theme::MakeLight().accentPress, White(0.8f)},
      {false, 1, false, false, false, Grey(199), White(0.5f)},
      {false, 0, true, false, false, White(0.95f), theme::MakeLight().btnText},
      {false, 0, true, true, false, Grey(249, 0.95f), Grey(93)},
      {false, 0, false, false, false, Grey(249), Black(0.36f)},
      {true, 0, true, false, false, White(0.06f), theme::MakeDark().btnText},
      {true, 0, true, true, false, White(0.03f), Grey(200)},
      {true, 0, false, false, false, White(0.04f), White(0.36f)},
      {true, 1, false, false, true, Grey(82), {1, 0, 0, 1}},
      {false, 0, true, true, true, Grey(249, 0.95f), {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dark " << c.dark << " type " << c.type << " enabled " << c.enabled
                                    << " pressed " << c.pressed << " own " << c.own);
    theme::SetMode(c.dark ? theme::Dark : theme::Light);
    auto b = MakeButton(L"HHH");
    // Large H glyphs give solid stems whose fully covered pixels reach the ink colour that InkOf
    // looks for.
    b->FontSize(26);
    b->SetType(ui::ButtonType(c.type));
    b->enabled = c.enabled;
    b->pressed = c.pressed;
    if (c.own) b->SetTextColor({1, 0, 0, 1});
    Draw(*b);
    const D2D1_COLOR_F filled = Over(c.fill, kBackdrop);
    const Bgr ink = InkOf(ToBgr(filled));
    // The ink is composited over the fill before the comparison. A tolerance of 6 allows for
    // anti-aliasing, and the last two cases show that the override beats both the disabled and the
    // pressed colours.
    EXPECT_TRUE(Near(ink, ToBgr(Over(c.ink, filled)), 6)) << Str(ink) << " want " << Str(ToBgr(Over(c.ink, filled)));
  }
}

TEST_F(ButtonDrawTest, TextIsCentredWithoutIconAndStartsAfterTheIconBandWithOne) {
  auto b = MakeButton(L"HHH");
  b->rect = D2D1::RectF(20, 8, 220, 40);
  b->SetTextColor({1, 0, 0, 1});
  b->SetCustomBgColor(kWhite);  // an even ground for finding the text
  Draw(*b, kWhite);
  Box ink = Changed(kWhite, 60, 20, 12, 220, 37);
  ASSERT_FALSE(ink.Empty());
  // The button spans x 20..220 and y 8..40, so centred text sits near (120, 24).
  EXPECT_NEAR(ink.CenterX(), 120, 3) << ink;
  EXPECT_NEAR(ink.CenterY(), 24, 3) << ink;

  b->SetIcon(L"\uE74E");
  Draw(*b, kWhite);
  ink = Changed(kWhite, 60, 31, 12, 220, 37);  // right of the icon band
  ASSERT_FALSE(ink.Empty());
  // With an icon, the text begins 33 to 36 DIPs into the button.
  EXPECT_GE(ink.left, 20 + 33) << ink;
  EXPECT_LE(ink.left, 20 + 36) << ink;
  EXPECT_NEAR(ink.CenterY(), 24, 3) << ink;
  EXPECT_TRUE(Changed(kWhite, 60, 21, 12, 20 + 11, 37).Empty()) << "nothing left of the icon band";

  // A long text stops 11 DIPs before the right edge.
  b->SetText(L"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
  Draw(*b, kWhite);
  ink = Changed(kWhite, 60, 31, 12, 220, 37);
  // A text too long for the button is cut 11 DIPs short of the right edge. The second check shows
  // that it still runs close to that limit instead of being shrunk.
  EXPECT_LE(ink.right, 220 - 11) << ink;
  EXPECT_GT(ink.right, 220 - 30) << ink;
}

}  // namespace
