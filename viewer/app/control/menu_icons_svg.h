// The context menu's single-colour SVG icons (24-unit grid, stroked), drawn in the menu's text
// colour; the pin row uses the pin button's icon.
#pragma once

#include "viewer/app/control/shortcuts.h"

// The SVG text of a menu icon; null for MenuIcon::None.
const char* menu_icon_svg(MenuIcon icon);
