/*
 * The rebuilt language text is loaded into the markup before ApplyLanguage uses it. Then the
 * title, the context menus and the layout follow the new language.
 */
#include "viewer/app/main/language_switch.h"

#include "toolkit/markup/ui_markup.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/text/language_table.h"

void apply_language() {
  ui::UiMarkup& markup = main_markup();
  markup.LoadLanguageString(build_language_text());
  markup.ApplyLanguage();
  update_title();
  destroy_context_menus();
  relayout_main_window();
}
