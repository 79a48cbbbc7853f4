/*
 * Checks the process-wide theme, which holds two colour sets chosen by SetMode. Accessor functions
 * return references into whichever set is current. The tests also cover the default, Latin and CJK
 * font families and the colour helpers. Every test starts in light mode, and TearDown restores the
 * mode, fonts and render mode afterwards. Colours are compared byte for byte, so the expected
 * values must match to the last float bit.
 */
#include "toolkit/render/theme.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exact bitwise equality with no tolerance. Two colours that differ only by float rounding count
// as different.
bool Same(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Builds expected colours from 0 to 255 codes by dividing by 255, the same arithmetic the theme
// must use for the bytes to match. For example, 0xFA becomes 250/255.
D2D1_COLOR_F Code(int r, int g, int b, float a = 1) { return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// The theme is process-wide; every test leaves it as it found it (light, default fonts).
class ThemeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    theme::SetMode(theme::Light);
    theme::SetDefaultFontFamily(nullptr);
    theme::SetCjkFonts(nullptr, nullptr);
    theme::SetTextRenderMode(theme::kTextGrayscaleNatural);
  }
};

TEST_F(ThemeTest, StartsLight) {
  EXPECT_FALSE(theme::IsDark());
  EXPECT_EQ(theme::CurrentMode(), theme::Light);
  EXPECT_TRUE(Same(theme::kWindowBg(), Code(255, 255, 255)));
  EXPECT_EQ(theme::GetTextRenderMode(), 0);
}

TEST_F(ThemeTest, SlotsOfBothColourSets) {
  struct Case {
    // Each slot is a function returning a reference into the current colour set. The same table
    // therefore checks both modes once SetMode has run.
    const D2D1_COLOR_F& (*slot)();
    D2D1_COLOR_F light, dark;
  } cases[] = {
      {theme::kTitleBarBg, Code(0xFA, 0xFA, 0xFA), Code(0x1F, 0x1F, 0x1F)},
      {theme::kWindowBg, Code(0xFF, 0xFF, 0xFF), Code(0x29, 0x29, 0x29)},
      {theme::kWindowBorder, Code(0xD1, 0xD1, 0xD1), Code(0x47, 0x47, 0x47)},
      {theme::kToolbarBg, Code(0xF5, 0xF5, 0xF5), Code(0x14, 0x14, 0x14)},
      {theme::kContentText, Code(0x42, 0x42, 0x42), Code(0xD6, 0xD6, 0xD6)},
      {theme::kBtnNormal, Code(0, 0, 0, 0), Code(0, 0, 0, 0)},
      {theme::kBtnHover, Code(0xF5, 0xF5, 0xF5), Code(0xFF, 0xFF, 0xFF, 0.08f)},
      {theme::kBtnPress, Code(0xE0, 0xE0, 0xE0), Code(0xFF, 0xFF, 0xFF, 0.04f)},
      {theme::kCloseBtnHover, Code(0xD1, 0x34, 0x38), Code(0xD1, 0x34, 0x38)},
      {theme::kAccent, Code(0x0F, 0x6C, 0xBD), Code(0x11, 0x5E, 0xA3)},
      {theme::kAccentHover, Code(0x11, 0x5E, 0xA3), Code(0x0F, 0x6C, 0xBD)},
      {theme::kSidebarItemHover, Code(0xF5, 0xF5, 0xF5), Code(0xFF, 0xFF, 0xFF, 0.08f)},
      {theme::kDivider, Code(0xD1, 0xD1, 0xD1), Code(0x42, 0x42, 0x42)},
      {theme::kInputBg, Code(0xFF, 0xFF, 0xFF), Code(0x14, 0x14, 0x14)},
      {theme::kInputBorder, Code(0xD1, 0xD1, 0xD1), Code(0x42, 0x42, 0x42)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Same(c.slot(), c.light));
  theme::SetMode(theme::Dark);
  for (const Case& c : cases) EXPECT_TRUE(Same(c.slot(), c.dark));
  // accentPress has no accessor in the table, so it is read from Current() directly.
  EXPECT_TRUE(Same(theme::Current().accentPress, Code(0x0E, 0x47, 0x75)));
}

// The reference is taken while in light mode but reads the dark value after the switch. This shows
// the accessors point at storage rewritten in place rather than at a copy.
TEST_F(ThemeTest, HeldReferenceFollowsModeSwitch) {
  const D2D1_COLOR_F& accent = theme::kAccent();
  theme::SetMode(theme::Dark);
  EXPECT_TRUE(theme::IsDark());
  EXPECT_TRUE(Same(accent, Code(0x11, 0x5E, 0xA3)));
}

// After dark mode, returning to light must make Current() byte-equal to a fresh MakeLight(), so no
// dark value survives in any slot, slot43 included.
TEST_F(ThemeTest, BackToLightRestoresEverySlot) {
  theme::SetMode(theme::Dark);
  EXPECT_TRUE(Same(theme::Current().slot43, Code(0, 0, 0, 0.24f)));
  theme::SetMode(theme::Light);
  const theme::ColorSet light = theme::MakeLight();
  EXPECT_EQ(std::memcmp(&theme::Current(), &light, sizeof light), 0);
  EXPECT_TRUE(Same(theme::Current().slot36, Code(0x70, 0x70, 0x70)));
}

TEST_F(ThemeTest, FontFamilies) {
  EXPECT_STREQ(theme::DefaultFontFamily(), L"Segoe UI");
  // An empty default family is kept as an empty string rather than replaced. Only null restores
  // "Segoe UI".
  theme::SetDefaultFontFamily(L"");
  ASSERT_NE(theme::DefaultFontFamily(), nullptr);
  EXPECT_STREQ(theme::DefaultFontFamily(), L"");
  theme::SetDefaultFontFamily(nullptr);
  EXPECT_STREQ(theme::DefaultFontFamily(), L"Segoe UI");

  EXPECT_EQ(theme::LatinFontFamily(), nullptr);
  theme::SetCjkFonts(nullptr, L"Microsoft YaHei UI");
  EXPECT_EQ(theme::LatinFontFamily(), nullptr);
  EXPECT_STREQ(theme::CjkFontFamily(), L"Microsoft YaHei UI");
  // Unlike the default family, empty strings here clear the CJK family back to null.
  theme::SetCjkFonts(L"", L"");
  EXPECT_EQ(theme::CjkFontFamily(), nullptr);
}

// Rgb divides by 255 without clamping, so 300 gives a channel above 1 and -5 gives a negative one.
TEST_F(ThemeTest, ColourHelpersDoNotClamp) {
  EXPECT_TRUE(Same(theme::Rgb(255, 0, 128), D2D1_COLOR_F{1, 0, 128 / 255.0f, 1}));
  EXPECT_TRUE(Same(theme::Rgba(0, 0, 0, 0.4f), D2D1_COLOR_F{0, 0, 0, 0.4f}));
  EXPECT_TRUE(Same(theme::Rgb(300, -5, 0), D2D1_COLOR_F{300 / 255.0f, -5 / 255.0f, 0, 1}));
}

// Reading gNN as NN percent of 255, the halves round up: 25.5 becomes 26, 76.5 becomes 77, and
// 127.5 becomes 128. The value 249.9 becomes 250.
TEST_F(ThemeTest, GreysRoundHalfUp) {
  EXPECT_EQ(theme::grey::g10.r, 26 / 255.0f);
  EXPECT_EQ(theme::grey::g30.g, 77 / 255.0f);
  EXPECT_EQ(theme::grey::g50.b, 128 / 255.0f);
  EXPECT_EQ(theme::grey::g98.r, 250 / 255.0f);
}

}  // namespace
