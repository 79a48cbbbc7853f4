// The main window's built-in markup document and the one facade that holds it for the whole run.
// The document describes the title bar, the content stack (image view, empty-state hint,
// minimap, navigation arrows) and the toolbar; its icon buttons get their SVGs after loading
// (icons_svg.h) and its "@key" texts come from the current language.
#pragma once

namespace ui {
class UiMarkup;
}

extern const char kMainWindowMarkup[];

// Lives until the process ends; the handles of its named widgets are made once at start-up.
ui::UiMarkup& main_markup();
