/*
 * Maps theme colour names to accessor functions of the theme module through one fixed table,
 * searched in order by exact comparison. ResolveColor tries that table before reading the value as
 * numbers, so a theme name is never parsed as a colour.
 */
#include "toolkit/markup/markup_theme_colors.h"

#include <iterator>

#include "toolkit/render/theme.h"

namespace ui {
namespace {

const ThemeColorName kThemeColors[] = {
    {"theme.titleBarBg", &theme::kTitleBarBg},
    {"theme.titleBarText", &theme::kTitleBarText},
    {"theme.windowBg", &theme::kWindowBg},
    {"theme.windowBorder", &theme::kWindowBorder},
    {"theme.toolbarBg", &theme::kToolbarBg},
    {"theme.statusBarBg", &theme::kStatusBarBg},
    {"theme.statusBarText", &theme::kStatusBarText},
    {"theme.contentBg", &theme::kContentBg},
    {"theme.contentText", &theme::kContentText},
    {"theme.btnNormal", &theme::kBtnNormal},
    {"theme.btnHover", &theme::kBtnHover},
    {"theme.btnPress", &theme::kBtnPress},
    {"theme.btnText", &theme::kBtnText},
    {"theme.accent", &theme::kAccent},
    {"theme.accentHover", &theme::kAccentHover},
    {"theme.sidebarBg", &theme::kSidebarBg},
    {"theme.sidebarItemHover", &theme::kSidebarItemHover},
    {"theme.sidebarText", &theme::kSidebarText},
    {"theme.divider", &theme::kDivider},
    {"theme.inputBg", &theme::kInputBg},
    {"theme.inputBorder", &theme::kInputBorder},
};

}  // namespace

const ThemeColorName* ThemeColorTable(size_t& count) {
  count = std::size(kThemeColors);
  return kThemeColors;
}

ThemeColorAccessor FindThemeColor(std::string_view name) {
  for (const ThemeColorName& row : kThemeColors) {
    // Compares whole strings, case included, so a prefix such as "theme.btn" matches nothing.
    if (name == row.name) return row.accessor;
  }
  return nullptr;
}

bool ResolveColor(std::string_view value, D2D1_COLOR_F& out) {
  if (const ThemeColorAccessor accessor = FindThemeColor(value)) {
    // Calls the accessor now. `out` gets the colour of the current theme mode and does not follow
    // later changes.
    out = accessor();
    return true;
  }
  MarkupColor c;
  if (!ParseColor(value, c)) return false;
  out = ToD2DColor(c);
  return true;
}

}  // namespace ui
