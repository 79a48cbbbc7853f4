// Markup colours meet the theme here: the theme colour names ("theme.accent" and the rest) with
// their accessors of the current theme, and the conversion of a plain markup colour to the
// renderer's colour. The only markup module that needs the Windows headers (through the theme).
#pragma once

#include <d2d1.h>

#include <string_view>

#include "toolkit/markup/markup_values.h"

namespace ui {

// Returns the current theme's value of one colour; calling it at each draw follows a change of
// the theme mode.
using ThemeColorAccessor = const D2D1_COLOR_F& (*)();

struct ThemeColorName {
  const char* name;
  ThemeColorAccessor accessor;
};

// The theme colour names in their fixed order; `count` receives the number of rows.
const ThemeColorName* ThemeColorTable(size_t& count);

// The accessor for a theme colour name (compared exactly, case included), or null.
ThemeColorAccessor FindThemeColor(std::string_view name);

inline D2D1_COLOR_F ToD2DColor(const MarkupColor& c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }

// A theme colour name gives a copy of that colour's current value; anything else is read as a
// colour (ParseColor). Returns false and leaves `out` alone when the value is no colour.
bool ResolveColor(std::string_view value, D2D1_COLOR_F& out);

}  // namespace ui
