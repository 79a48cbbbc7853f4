#include "viewer/app/later_features.h"

// Each body stands in for a feature that is not written yet; see the header.
void refresh_info_if_visible() {}
void update_minimap_thumbnail(const uint8_t*, int, int) {}

int thumb_apply_from_list_file(const wchar_t*) { return 2; }
void register_all_file_associations() {}
void unregister_all_file_associations() {}
void notify_association_changed() {}
void version_check_async() {}
void image_cache_prepare(uint64_t) {}
void minimap_load_settings() {}
void minimap_attach(uint64_t, uint64_t) {}
void minimap_end_pan() {}

void show_info_window() {}
void on_save_done(WPARAM, LPARAM) {}
void on_psd_converted(uint32_t) {}
int drag_out_check(uint64_t, float, float) { return 0; }

uint64_t settings_window() { return 0; }
uint64_t info_window() { return 0; }
void settings_window_show() {}
void select_settings_page(int) {}
int apply_thumbnails_elevated_all(bool) { return 2; }
ImageCacheFigures image_cache_figures() { return {}; }
std::string image_cache_list_json() { return "[]"; }
void image_cache_clear() {}
bool image_cache_query(const wchar_t*, int*, int*, uint64_t*) { return false; }
bool large_image_tile_stats(char*, size_t) { return false; }
bool minimap_needed() { return false; }
bool minimap_hidden() { return false; }
void minimap_set_hidden(bool) {}
void minimap_reset_offset() {}
void save_image_as(const wchar_t*) {}
void print_image() {}
bool set_wallpaper() { return false; }
