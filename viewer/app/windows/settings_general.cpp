// The general page: language, dark mode, smooth magnification, minimap, colour management and the
// on-disk cache.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "decoder/color.h"
#include "shared/settings/settings.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/main/language_switch.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/app/windows/settings_pages.h"
#include "viewer/app/windows/settings_window.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/load_road.h"

namespace {

// Byte limits of the cache choices, indexed like kCacheLimitGb and the combo box entries: 2ULL <<
// 30 is 2,147,483,648 bytes. The whole-GB value is what set.ini stores.
constexpr uint64_t kCacheLimits[3] = {2ULL << 30, 5ULL << 30, 10ULL << 30};
constexpr int kCacheLimitGb[3] = {2, 5, 10};

// Handle of the cache statistics label, 0 until build_settings_general runs. set_stats_text and
// on_cache_clear write to it.
uint64_t g_cache_stats = 0;

uint64_t page_box(float gap) {
  const uint64_t page = ui_vbox();
  ui_widget_set_expand(page, 1);
  ui_widget_set_padding_uniform(page, 16);
  ui_widget_set_gap(page, gap);
  return page;
}

// One setting: its label, an expanding spacer and the control.
void add_row(uint64_t page, const char* key, uint64_t control) {
  const uint64_t row = ui_hbox();
  ui_widget_set_gap(row, 8);
  ui_widget_set_height(row, 28);
  ui_widget_add_child(row, settings_label(key));
  const uint64_t spacer = ui_spacer(0);
  ui_widget_set_expand(spacer, 1);
  ui_widget_add_child(row, spacer);
  ui_widget_add_child(row, control);
  ui_widget_add_child(page, row);
}

// The handler travels as the callback's user pointer, and the captureless lambda casts it back.
// One lambda therefore serves every toggle, and each handler receives a plain bool.
uint64_t toggle(bool on, void (*handler)(bool)) {
  const uint64_t t = ui_toggle(L"");
  ui_toggle_set_on_immediate(t, on ? 1 : 0);
  ui_toggle_on_changed(
      t, [](uint64_t, int value, void* user) { reinterpret_cast<void (*)(bool)>(user)(value != 0); },
      reinterpret_cast<void*>(handler));
  return t;
}

// Shows binary megabytes with one decimal and the entry count. For example, 3,145,728 bytes and 4
// entries give "3.0 MB (4)".
void set_stats_text(uint64_t totalBytes, int entries) {
  wchar_t text[64];
  swprintf(text, 64, L"%.1f MB (%d)", static_cast<double>(totalBytes) / 1048576.0, entries);
  ui_label_set_text(g_cache_stats, text);
}

void invalidate_if(uint64_t window) {
  if (window) ui_window_invalidate(window);
}

}  // namespace

void add_page_heading(uint64_t page, const char* key) {
  const uint64_t heading = settings_label(key);
  ui_label_set_font_size(heading, 16);
  ui_label_set_bold(heading, 1);
  ui_widget_add_child(page, heading);
  ui_widget_add_child(page, ui_separator());
}

uint64_t settings_page_box(float gap) { return page_box(gap); }

// Traces: exactly 5 GB returns 1. For 3 GB, 2 GB is smaller, so the result is 0. For 20 GB, every
// entry is smaller, so the result is 2. For 1 GB, none is smaller, so the result stays 0.
int cache_limit_index(uint64_t limit_bytes) {
  int chosen = 0;
  for (int i = 0; i < 3; ++i) {
    if (kCacheLimits[i] == limit_bytes) return i;
    if (kCacheLimits[i] < limit_bytes) chosen = i;
  }
  return chosen;
}

// Rows appear in the order they are added. The language combo box lists language_name(i) in index
// order, so the selected index is the one select_language receives.
uint64_t build_settings_general() {
  const uint64_t page = page_box(12);
  add_page_heading(page, "settings_general");

  std::vector<const wchar_t*> names;
  for (int i = 0; i < language_count(); ++i) names.push_back(language_name(i));
  const uint64_t languages = ui_combobox(names.data(), static_cast<int>(names.size()));
  ui_widget_set_width(languages, 140);
  ui_combobox_set_selected(languages, current_language());
  ui_combobox_on_changed(languages, [](uint64_t, int index, void*) { on_language_changed(index); }, nullptr);
  add_row(page, "settings_language", languages);

  // Theme mode 0 is dark, matching on_dark_mode_changed, which writes 0 when switched on.
  add_row(page, "settings_dark_mode", toggle(ui_theme_get_mode() == 0, on_dark_mode_changed));
  // The last argument of settings_get_int is the value used when set.ini holds no entry: antialias
  // starts off, the image profile on and the monitor profile off.
  add_row(page, "settings_antialias", toggle(settings_get_int(L"general", L"antialias", 0) != 0, on_antialias_changed));
  add_row(page, "settings_minimap_show", toggle(!minimap_hidden(), on_minimap_show_changed));
  add_row(page, "settings_icc_use_image", toggle(settings_get_int(L"color", L"useImageIcc", 1) != 0, on_icc_image_changed));
  add_row(page, "settings_icc_use_monitor",
          toggle(settings_get_int(L"color", L"useMonitorIcc", 0) != 0, on_icc_monitor_changed));
  ui_widget_add_child(page, ui_separator());

  const wchar_t* sizes[3] = {L"2 GB", L"5 GB", L"10 GB"};
  const uint64_t limit = ui_combobox(sizes, 3);
  ui_widget_set_width(limit, 100);
  // A limit that matches no entry still selects one through cache_limit_index, so the box always
  // shows a choice.
  ui_combobox_set_selected(limit, cache_limit_index(image_cache().maxSize()));
  ui_combobox_on_changed(limit, [](uint64_t, int index, void*) { on_cache_limit_changed(index); }, nullptr);
  add_row(page, "cache_limit", limit);

  const uint64_t contents = ui_hbox();
  ui_widget_set_gap(contents, 8);
  g_cache_stats = ui_label(L"");
  uint64_t total = 0;
  int entries = 0;
  // The statistics are read once, when the page is built. Afterwards the label changes only
  // through on_cache_clear or callers of settings_cache_stats_label.
  image_cache().stats(&total, &entries);
  set_stats_text(total, entries);
  const uint64_t clear = settings_button("cache_clear");
  ui_widget_set_height(clear, 24);
  ui_widget_on_click(clear, [](uint64_t, void*) { on_cache_clear(); }, nullptr);
  ui_widget_add_child(contents, g_cache_stats);
  ui_widget_add_child(contents, clear);
  add_row(page, "cache_current", contents);
  return make_scroll_page(page);
}

uint64_t settings_cache_stats_label() { return g_cache_stats; }

void on_language_changed(int index) {
  select_language(index);
  settings_set_string(L"general", L"lang", language_code(current_language()));
  apply_language();
  apply_info_language();
  apply_settings_language();
}

// The main title bar and the info window's title bar carry a custom background colour, so each is
// recoloured explicitly here.
void on_dark_mode_changed(bool on) {
  ui_theme_set_mode(on ? 0 : 1);
  settings_set_int(L"general", L"theme", on ? 0 : 1);
  ui_titlebar_set_bg_color(g_main.titlebar, ui_theme_content_bg());
  apply_info_theme();
  destroy_context_menus();
  invalidate_if(g_main.window);
  invalidate_if(settings_window());
}

void on_antialias_changed(bool on) {
  settings_set_int(L"general", L"antialias", on ? 1 : 0);
  if (g_main.image_view) {
    ui_image_set_antialias(g_main.image_view, on ? 1 : 0);
    invalidate_if(g_main.window);
  }
}

// Returning when nothing changed avoids a needless relayout and settings write. Only showing the
// minimap calls relayout_main_window.
void on_minimap_show_changed(bool on) {
  const bool hidden = !on;
  if (hidden == minimap_hidden()) return;
  minimap_set_hidden(hidden);  // showing it again also puts it back in its corner
  if (!hidden) relayout_main_window();
  settings_set_int(L"minimap", L"hidden", hidden ? 1 : 0);
  destroy_context_menus();
  invalidate_if(g_main.window);
}

// The config is copied, changed and set back, so its other fields stay as they were. load_current
// then decodes the current image again under the new colour rules. on_icc_monitor_changed follows
// the same steps.
void on_icc_image_changed(bool on) {
  settings_set_int(L"color", L"useImageIcc", on ? 1 : 0);
  color::Config config = color::config();
  config.useImageIcc = on;
  color::set_config(config);
  load_current();
}

void on_icc_monitor_changed(bool on) {
  settings_set_int(L"color", L"useMonitorIcc", on ? 1 : 0);
  color::Config config = color::config();
  config.useMonitorIcc = on;
  color::set_config(config);
  load_current();
}

// Any index outside 0..2, such as a negative one, is ignored before it could index the tables.
void on_cache_limit_changed(int index) {
  if (index < 0 || index > 2) return;
  image_cache().setMaxSize(kCacheLimits[index]);
  settings_set_int(L"cache", L"maxGB", kCacheLimitGb[index]);
}

// The label is set straight to zero rather than read back from the cache statistics.
void on_cache_clear() {
  image_cache().clear();
  ui_label_set_text(g_cache_stats, L"0 MB (0)");
  ui_toast_ex(settings_window(), tr("cache_cleared"), 2000, 1, 1);
}
