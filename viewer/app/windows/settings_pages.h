// The general, file-association and thumbnail pages of the settings window, each built once with
// the window, and their handlers. Every control acts at once: the change reaches the running
// viewer and set.ini in the same step. The two check-box pages apply their selection through the
// shell integration (settings_shell_calls.h) when Apply is pressed.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <vector>

// The pages, already wrapped for scrolling.
uint64_t build_settings_general();
uint64_t build_settings_file_assoc();
uint64_t build_settings_thumb();

// Shared by the page builders: an expanding VBox with padding 16 and the gap; the page's heading
// (font size 16, bold) and a separator.
uint64_t settings_page_box(float gap);
void add_page_heading(uint64_t page, const char* key);

// Handlers of the general page.
void on_language_changed(int index);
void on_dark_mode_changed(bool on);
void on_antialias_changed(bool on);
void on_minimap_show_changed(bool on);
void on_icc_image_changed(bool on);
void on_icc_monitor_changed(bool on);
void on_cache_limit_changed(int index);
void on_cache_clear();
// Handlers of the check-box pages.
void on_assoc_select_all();
void on_assoc_deselect_all();
void apply_file_assoc();
void thumb_select_all();
void thumb_deselect_all();
void apply_thumb_provider();

// The entry of "2 GB", "5 GB", "10 GB" a cache limit selects: an equal entry, else the last
// smaller one, else the first.
int cache_limit_index(uint64_t limit_bytes);
// Whether an extension's association box starts ticked: the viewer's ProgID is listed under the
// extension's Open With entries, which is exactly what Apply writes and removes.
bool association_ticked(const wchar_t* extension);
// The widget handles of the pages, for tests (0 before the window is built).
uint64_t settings_cache_stats_label();
const std::vector<uint64_t>& settings_assoc_boxes();
const std::vector<uint64_t>& settings_thumb_boxes();
