// Theme colour names in markup values: look-up, resolution to the current theme's value, and the
// conversion of plain colours. Needs the Windows headers, so it runs under Wine only.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/markup/markup_theme_colors.h"
#include "toolkit/render/theme.h"

namespace ui {
namespace {

// Exact float equality holds here because the values are copied from the theme slots, not
// recomputed.
bool SameColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Each test ends by switching back to Light, so a test that selects Dark cannot change the mode
// seen by later tests.
class ThemeColors : public ::testing::Test {
 protected:
  void TearDown() override { theme::SetMode(theme::Light); }
};

TEST_F(ThemeColors, NamesReachTheirThemeSlots) {
  struct Case {
    const char* name;
    // Returns the theme slot by reference, so the address of what it returns identifies the slot.
    const D2D1_COLOR_F& (*accessor)();
  };
  const Case cases[] = {
      {"theme.titleBarBg", &theme::kTitleBarBg},     {"theme.titleBarText", &theme::kTitleBarText},
      {"theme.windowBg", &theme::kWindowBg},         {"theme.windowBorder", &theme::kWindowBorder},
      {"theme.toolbarBg", &theme::kToolbarBg},       {"theme.statusBarBg", &theme::kStatusBarBg},
      {"theme.statusBarText", &theme::kStatusBarText}, {"theme.contentBg", &theme::kContentBg},
      {"theme.contentText", &theme::kContentText},   {"theme.btnNormal", &theme::kBtnNormal},
      {"theme.btnHover", &theme::kBtnHover},         {"theme.btnPress", &theme::kBtnPress},
      {"theme.btnText", &theme::kBtnText},           {"theme.accent", &theme::kAccent},
      {"theme.accentHover", &theme::kAccentHover},   {"theme.sidebarBg", &theme::kSidebarBg},
      {"theme.sidebarItemHover", &theme::kSidebarItemHover}, {"theme.sidebarText", &theme::kSidebarText},
      {"theme.divider", &theme::kDivider},           {"theme.inputBg", &theme::kInputBg},
      {"theme.inputBorder", &theme::kInputBorder},
  };
  // ThemeColorTable writes the entry count through its argument; the table's order must match the
  // cases row for row.
  size_t count = 0;
  const ThemeColorName* table = ThemeColorTable(count);
  ASSERT_EQ(count, std::size(cases));
  for (size_t i = 0; i < count; ++i) {
    EXPECT_STREQ(table[i].name, cases[i].name);
    EXPECT_EQ(FindThemeColor(cases[i].name), cases[i].accessor) << cases[i].name;
    // The accessor reads the live slot: its address is the theme's own.
    EXPECT_EQ(&FindThemeColor(cases[i].name)(), &cases[i].accessor()) << cases[i].name;
  }
  // Look-up is exact and case-sensitive. A changed case, a trailing space, a missing "theme."
  // prefix, the bare prefix and the empty string all give nullptr.
  for (const char* other : {"theme.Accent", "theme.accent ", "accent", "theme.", "theme.closeBtnHover", ""}) {
    EXPECT_EQ(FindThemeColor(other), nullptr) << other;
  }
}

TEST_F(ThemeColors, ResolveCopiesTheCurrentValue) {
  theme::SetMode(theme::Light);
  D2D1_COLOR_F light{};
  ASSERT_TRUE(ResolveColor("theme.accent", light));
  EXPECT_TRUE(SameColor(light, theme::kAccent()));

  theme::SetMode(theme::Dark);
  D2D1_COLOR_F dark{};
  ASSERT_TRUE(ResolveColor("theme.windowBg", dark));
  EXPECT_TRUE(SameColor(dark, theme::kWindowBg()));
  // Keeps a second copy to compare against after the mode switches back.
  D2D1_COLOR_F darkBg = dark;
  theme::SetMode(theme::Light);
  // A resolved colour is a copy: the mode change does not reach it.
  EXPECT_TRUE(SameColor(dark, darkBg));
  // The check relies on Light and Dark having different window backgrounds.
  EXPECT_FALSE(SameColor(dark, theme::kWindowBg()));
}

TEST_F(ThemeColors, ResolvePlainColorsAndFailures) {
  D2D1_COLOR_F c{};
  // A plain colour with three components gets alpha 1, and 2 is kept as-is rather than clamped to
  // 1.
  ASSERT_TRUE(ResolveColor("2, 0.5, 0", c));
  EXPECT_TRUE(SameColor(c, D2D1_COLOR_F{2.0f, 0.5f, 0.0f, 1.0f}));

  const D2D1_COLOR_F before{0.1f, 0.2f, 0.3f, 0.4f};
  // On failure the output keeps its earlier value. That covers unknown or wrongly cased theme
  // names, two components, an empty string and a colour name.
  for (const char* value : {"theme.Accent", "theme.nothing", "1,0", "", "red"}) {
    D2D1_COLOR_F kept = before;
    EXPECT_FALSE(ResolveColor(value, kept)) << value;
    EXPECT_TRUE(SameColor(kept, before)) << value;
  }
}

}  // namespace
}  // namespace ui
