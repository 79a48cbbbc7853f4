/*
 * Builds the updater window's widget tree through the toolkit's C API and implements UpdateView on
 * it. build_updater_ui lays out a title bar and a content column: version card, check button row,
 * changelog heading, read-only text area, and a row with the official-site and update buttons. It
 * stores the handles the view later writes in UpdaterWidgets. The two action buttons start
 * disabled, as in Idle, until apply_ui_state enables them through set_buttons_enabled. Each
 * FlatUpdaterView method maps to toolkit calls on those stored handles.
 */
#include "updater/updater_window.h"

#include <windows.h>

#include <string>

#include "updater/update_types.h"

namespace updater {
namespace {

uint64_t button_row() {
  uint64_t row = ui_hbox();
  ui_widget_set_gap(row, 8);
  ui_widget_set_height(row, 32);
  // Each row starts with a spacer, and the buttons the caller adds come after it.
  ui_widget_add_child(row, ui_spacer(0));
  return row;
}

uint64_t make_button(const wchar_t* text, bool primary, float width, UiClickCallback click,
                     void* user) {
  uint64_t button = ui_button(text);
  if (primary) ui_button_set_type(button, 1);
  ui_widget_set_width(button, width);
  ui_widget_on_click(button, click, user);
  return button;
}

}  // namespace

uint64_t build_info_card(UpdaterWidgets* widgets) {
  uint64_t card = ui_vbox();
  ui_widget_set_bg_color(card, ui_theme_sidebar_bg());
  ui_widget_set_padding_uniform(card, 14);
  ui_widget_set_gap(card, 6);

  const std::string number = kProgramVersion;  // digits and dots only
  // Each byte of the version becomes one wchar_t, which keeps the text unchanged only for ASCII.
  const std::wstring version = std::wstring(L"软件版本：") + std::wstring(number.begin(), number.end()) + L" build " +
                               std::to_wstring(kProgramBuild);
  widgets->version_label = ui_label(version.c_str());
  ui_label_set_font_size(widgets->version_label, 14);
  // The card starts with the Idle texts; apply_ui_state later replaces the latest-version line.
  widgets->latest_label = ui_label(text::kLatestWaiting);
  ui_label_set_font_size(widgets->latest_label, 14);
  ui_widget_add_child(card, widgets->version_label);
  ui_widget_add_child(card, widgets->latest_label);
  return card;
}

uint64_t build_updater_ui(const UpdaterClicks& clicks, UpdaterWidgets* widgets) {
  uint64_t root = ui_vbox();
  ui_widget_set_expand(root, 1);
  ui_widget_set_gap(root, 0);

  uint64_t title = ui_titlebar(L"TalvoView 版本更新");
  ui_titlebar_show_buttons(title, 0, 0, 1);
  ui_titlebar_show_icon(title, 0);
  ui_widget_add_child(root, title);

  uint64_t content = ui_vbox();
  ui_widget_set_expand(content, 1);
  ui_widget_set_padding(content, 16, 14, 16, 16);
  ui_widget_set_gap(content, 10);
  ui_widget_add_child(root, content);

  ui_widget_add_child(content, build_info_card(widgets));

  uint64_t check_row = button_row();
  widgets->check_button =
      make_button(L"检查更新", true, 110, clicks.on_check, clicks.user);
  ui_widget_add_child(check_row, widgets->check_button);
  ui_widget_add_child(content, check_row);

  widgets->changelog_heading = ui_label(L"更新日志");
  ui_label_set_font_size(widgets->changelog_heading, 14);
  ui_label_set_bold(widgets->changelog_heading, 1);
  ui_widget_add_child(content, widgets->changelog_heading);

  // The text area starts with the same kWaiting body that the Idle state sets.
  widgets->text_area = ui_text_area(L"");
  ui_text_area_set_read_only(widgets->text_area, 1);
  ui_text_area_set_text(widgets->text_area, text::kWaiting);
  ui_widget_set_expand(widgets->text_area, 1);
  ui_widget_add_child(content, widgets->text_area);

  uint64_t action_row = button_row();
  widgets->official_site_button =
      make_button(L"官网下载", false, 110, clicks.on_official_site, clicks.user);
  // Disabled at creation, so no click reaches the workflow before a state enables the button.
  ui_widget_set_enabled(widgets->official_site_button, 0);
  widgets->update_button = make_button(L"一键更新", true, 120, clicks.on_update, clicks.user);
  ui_widget_set_enabled(widgets->update_button, 0);
  ui_widget_add_child(action_row, widgets->official_site_button);
  ui_widget_add_child(action_row, widgets->update_button);
  ui_widget_add_child(content, action_row);
  return root;
}

void FlatUpdaterView::set_latest_version_text(const std::wstring& text) {
  ui_label_set_text(widgets_.latest_label, text.c_str());
}

void FlatUpdaterView::set_body_text(const std::wstring& text) {
  ui_text_area_set_text(widgets_.text_area, text.c_str());
}

void FlatUpdaterView::set_buttons_enabled(bool check, bool official_site, bool update) {
  ui_widget_set_enabled(widgets_.check_button, check ? 1 : 0);
  ui_widget_set_enabled(widgets_.official_site_button, official_site ? 1 : 0);
  ui_widget_set_enabled(widgets_.update_button, update ? 1 : 0);
}

void FlatUpdaterView::show() {
  // Besides the toolkit's own show, the Win32 handle is shown, raised and brought to the
  // foreground, because in automatic mode the window first appears from a timer tick with no user
  // action.
  ui_window_show(window_);
  HWND hwnd = ui_window_hwnd(window_);
  if (!hwnd) return;
  ShowWindow(hwnd, SW_SHOW);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

void FlatUpdaterView::invalidate() {
  // A new label text may change the label's measured height.
  ui_window_relayout(window_);
  ui_window_invalidate(window_);
}

// The exit code goes to ui_quit; run_updater_app returns whatever ui_run returns.
void FlatUpdaterView::quit(int exit_code) { ui_quit(exit_code); }

}  // namespace updater
