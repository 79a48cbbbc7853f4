// The main window's part of the language switch.
#include "toolkit/markup/ui_markup.h"
#include "viewer/app/language_scan.h"
#include "viewer/app/language_table.h"
#include "viewer/app/later_features.h"
#include "viewer/app/main_markup.h"
#include "viewer/app/main_window.h"
#include "viewer/app/view_actions.h"

// Loads the built language text into the main markup and applies it, then refreshes the title,
// drops the context menus and lays the main window out again, in that order.
void apply_language() {
  ui::UiMarkup& markup = main_markup();
  markup.LoadLanguageString(build_language_text());
  markup.ApplyLanguage();
  update_title();
  destroy_context_menus();
  relayout_main_window();
}
