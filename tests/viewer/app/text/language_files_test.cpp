// The language files that ship beside the program: both load, and each gives a real text for
// every key the viewer looks up (main window, context menu, debug, information and settings
// windows).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "viewer/app/text/language_scan.h"
#include "viewer/app/text/language_table.h"

namespace {

// Every key the viewer looks up. tr answers a key that a file lacks with the key itself, so each
// key must have its own entry in both files.
const char* const kKeys[] = {
    "open_image", "hint", "tip_prev", "tip_next", "tip_info", "tip_open", "tip_zoom_out", "tip_zoom_in",
    "tip_actual_size", "tip_fit", "tip_rotate_ccw", "tip_rotate_cw", "app_title", "file_index_empty",
    "open_failed", "deleted", "delete_fail", "delete_confirm", "delete_confirm_hint", "dialog_ok", "dialog_cancel", "copied", "copy_failed",
    "file_copied", "file_copy_failed", "wallpaper_set_ok", "wallpaper_set_failed", "menu_copy_image",
    "menu_copy_file", "menu_save_as", "menu_print", "menu_open_folder", "menu_settings", "menu_delete",
    "menu_minimap_show", "menu_minimap_hide", "menu_pin_enable", "menu_pin_disable", "menu_borderless_enter",
    "menu_borderless_exit", "menu_more", "menu_set_wallpaper", "menu_exit", "debug_title", "debug_copy",
    "debug_copied", "info_title", "info_key_name", "info_key_type", "info_key_size", "info_key_dims",
    "info_key_mtime", "info_key_dpix", "info_key_dpiy", "info_key_bpp", "info_key_date", "info_key_make",
    "info_key_model", "info_key_lens", "info_key_fnum", "info_key_maxap", "info_key_expo", "info_key_expcomp",
    "info_key_iso", "info_key_focal", "info_key_meter", "info_key_flash", "info_key_wb", "info_key_prog",
    "info_meter_0", "info_meter_1", "info_meter_2", "info_meter_3", "info_meter_4", "info_meter_5",
    "info_meter_6", "info_prog_0", "info_prog_1", "info_prog_2", "info_prog_3", "info_prog_4", "info_prog_5",
    "info_prog_6", "info_prog_7", "info_prog_8", "info_flash_yes", "info_flash_no", "info_wb_auto",
    "info_wb_manual", "settings_title", "settings_general", "settings_file_assoc", "settings_thumb_assoc",
    "settings_about", "settings_language", "settings_dark_mode", "settings_antialias", "settings_minimap_show",
    "settings_icc_use_image", "settings_icc_use_monitor", "cache_limit", "cache_current", "cache_clear",
    "cache_cleared", "assoc_hint", "assoc_select_all", "assoc_deselect_all", "assoc_apply", "assoc_updated",
    "thumb_hint", "thumb_apply", "thumb_applied", "thumb_install_failed", "about_version", "about_framework",
    "about_copyright", "about_debug_info", "about_licenses", "licenses_title", "licenses_copy",
    "licenses_copied"};

// The lang folder sits beside the running test executable. Writing a NUL over the last backslash
// cuts the module path down to its folder.
std::wstring lang_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  *wcsrchr(path, L'\\') = L'\0';
  return std::wstring(path) + L"\\lang";
}

TEST(LanguageFiles, BothShippedLanguagesGiveEveryKeyARealText) {
  // scan_languages gives 0 when languages load and -1 when none do, as the last test shows;
  // exactly the two shipped files must load.
  ASSERT_EQ(scan_languages(lang_folder().c_str()), 0);
  ASSERT_EQ(language_count(), 2);
  for (const wchar_t* code : {L"zh-CN", L"en-US"}) {
    const int i = find_language(code);
    ASSERT_GE(i, 0) << "missing language";
    select_language(i);
    // Both failure shapes are caught: an empty text, and the key returned unchanged as tr's
    // fallback for a miss.
    for (const char* key : kKeys) {
      const std::wstring text = tr(key);
      const std::wstring as_key(key, key + strlen(key));
      EXPECT_FALSE(text.empty()) << key;
      EXPECT_NE(text, as_key) << key << " has no text";
    }
  }
  EXPECT_STREQ(language_name(find_language(L"en-US")), L"English");
  EXPECT_STREQ(language_name(find_language(L"zh-CN")), L"简体中文");
  select_language(find_language(L"zh-CN"));
  // tr gives a wide C string from the selected language; EXPECT_STREQ compares its contents, not
  // the pointer.
  EXPECT_STREQ(tr("open_image"), L"打开图片");
  // The table is global state; clearing it lets the next test start with no languages.
  clear_languages();
}

TEST(LanguageFiles, AFolderWithoutLanguagesLoadsNone) {
  // A missing folder loads nothing, and every tr then falls back to the key itself.
  EXPECT_EQ(scan_languages(L"Z:\\no\\such\\folder"), -1);
  EXPECT_EQ(language_count(), 0);
  EXPECT_STREQ(tr("app_title"), L"app_title");
}

}  // namespace
