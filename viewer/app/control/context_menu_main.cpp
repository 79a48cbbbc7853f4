/*
 * Turns key presses and right clicks in the main window into viewer commands. show_context_menu
 * builds a toolkit menu from the row lists in shortcuts.cpp, through build_menu and add_rows, and
 * keeps its id in g_full_menu or g_short_menu. Choosing an item comes back through on_menu_command
 * to run_menu_command. on_window_key maps keys through key_command. Both paths call the same small
 * command helpers, so a key and its menu item do the same thing.
 */
#include "viewer/app/control/context_menu_main.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "toolkit/api/ui_api.h"
#include "viewer/app/control/clipboard_copy.h"
#include "viewer/app/control/menu_icons_svg.h"
#include "viewer/app/control/shortcuts.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/shell/whole_picture.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/windows/secondary_windows.h"

namespace {

// The full menu, rebuilt at each right click while the folder has files; 0 when none exists.
uint64_t g_full_menu = 0;
// The empty-folder menu, built on first use and kept until destroy_context_menus.
uint64_t g_short_menu = 0;

void toast(const char* key, int icon) { ui_toast_ex(g_main.window, tr(key), 2000, 0, icon); }

// Fills a menu in row order; a submenu is built by recursion, themed and only then attached to its
// parent row.
void add_rows(uint64_t menu, const std::vector<MenuRow>& rows) {
  for (const MenuRow& row : rows) {
    switch (row.kind) {
      case MenuRow::Kind::Separator: ui_menu_add_separator(menu); break;
      case MenuRow::Kind::Item:
        // Rows with neither icon nor shortcut take the plain call, which receives tr's result
        // directly.
        if (row.icon == MenuIcon::None && !row.shortcut) {
          ui_menu_add_item(menu, row.id, tr(row.key.c_str()));
        } else {
          // tr may hand back its per-thread miss buffer; the text is copied before the next call.
          const std::wstring text = tr(row.key.c_str());
          ui_menu_add_item_ex(menu, row.id, text.c_str(), row.shortcut, menu_icon_svg(row.icon));
        }
        break;
      case MenuRow::Kind::Submenu: {
        const uint64_t sub = ui_menu_create();
        add_rows(sub, row.submenu);
        ui_menu_set_bg_color(sub, ui_theme_content_bg());
        ui_menu_add_submenu(menu, tr(row.key.c_str()), sub);
        break;
      }
    }
  }
}

// Every menu, top level or submenu, gets the theme's content background after its rows are added.
uint64_t build_menu(const std::vector<MenuRow>& rows) {
  const uint64_t menu = ui_menu_create();
  add_rows(menu, rows);
  ui_menu_set_bg_color(menu, ui_theme_content_bg());
  return menu;
}

void copy_image_command() {
  // Only a failure is announced here; the icons follow copy_file_command's pairing of 1 with
  // success and 2 with failure.
  if (!copy_image()) toast("copy_failed", 2);
}

void copy_file_command() {
  if (copy_file_to_clipboard()) toast("file_copied", 1);
  else toast("file_copy_failed", 2);
}

void wallpaper_command() {
  // Only the Failed answer is shown from here; other answers show nothing.
  if (set_wallpaper() == WallpaperAnswer::Failed) show_wallpaper_answer(false);
}

void save_as_command() {
  // The picture on screen, whose turn and pixels the save takes: not yet the next file while it loads.
  std::wstring path;
  // Nothing happens when shown_file_path finds no picture.
  if (shown_file_path(&path)) save_image_as(path.c_str());
}

void show_in_explorer() {
  wchar_t path[FileList::kDirUnits];
  // Without a current path the command does nothing.
  if (!g_file_list.currentPath(path, FileList::kDirUnits)) return;
  wchar_t params[276];
  // Builds explorer's /select,"path" argument, which opens the folder with the file selected; a
  // negative swprintf result, as when the text does not fit in 276 units, skips the launch.
  if (swprintf(params, 276, L"/select,\"%ls\"", path) < 0) return;
  ShellExecuteW(nullptr, L"open", L"explorer.exe", params, nullptr, SW_SHOWNORMAL);
}

void toggle_minimap() {
  // The new state is the opposite of the current one; the main window is laid out again only when
  // the minimap is being shown.
  const bool hidden = !minimap_hidden();
  minimap_set_hidden(hidden);  // showing it again also puts it back in its corner
  if (!hidden) relayout_main_window();
  // The cached full menu still carries the old show/hide label, so it is destroyed and zeroed; the
  // next right click builds it from the new state.
  if (g_full_menu) ui_menu_destroy(g_full_menu);
  g_full_menu = 0;
  ui_window_invalidate(g_main.window);
}

void exit_command() {
  prepare_exit();
  ui_quit(0);
}

// The action runs first so that borderless_resize_to_image sizes the window to the new zoom or
// rotation.
void then_resize(void (*action)()) {
  action();
  borderless_resize_to_image();
}

}  // namespace

// Ids not listed here, such as the submenu row's -1, reach default and do nothing.
void run_menu_command(int id) {
  switch (id) {
    case kMenuCopyImage: copy_image_command(); break;
    case kMenuCopyFile: copy_file_command(); break;
    case kMenuSaveAs: save_as_command(); break;
    case kMenuPrint: print_image(); break;
    case kMenuOpenFolder: show_in_explorer(); break;
    case kMenuSettings: settings_window_show(); break;
    case kMenuDelete: confirm_delete(); break;
    case kMenuMinimap: toggle_minimap(); break;
    case kMenuBorderless: toggle_borderless(); break;
    case kMenuPin: toggle_pin(); break;
    case kMenuWallpaper: wallpaper_command(); break;
    case kMenuExit: exit_command(); break;
    default: break;
  }
}

// The toolkit's menu callback; the window and the user pointer are not used.
void on_menu_command(uint64_t, int id, void*) { run_menu_command(id); }

void on_window_key(uint64_t, int vk, void*) {
  // The high bit of GetKeyState is set when the key was down at the time this key message was
  // generated.
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (key_command(vk, ctrl, shift)) {
    case KeyCommand::None: break;
    case KeyCommand::CopyImage: copy_image_command(); break;
    case KeyCommand::CopyFile: copy_file_command(); break;
    case KeyCommand::SaveAs: save_as_command(); break;
    case KeyCommand::Print: print_image(); break;
    case KeyCommand::ZoomOut: then_resize(zoom_out); break;
    case KeyCommand::ZoomIn: then_resize(zoom_in); break;
    case KeyCommand::Rotate: then_resize(rotate_cw); break;
    case KeyCommand::Delete: confirm_delete(); break;
    case KeyCommand::Next: show_next(); break;
    case KeyCommand::Prev: show_prev(); break;
    case KeyCommand::Fit: zoom_fit(); break;
    case KeyCommand::Info:
      // Runs only when the list holds at least one file; the request is posted to the main
      // window's queue, so it is handled after this key callback returns.
      if (g_file_list.count() >= 1) PostMessageW(g_main.hwnd, WM_DEFERRED_INFO, 0, 0);
      break;
    // What lies on top closes first (an open menu has closed already: the window takes that key
    // itself); the viewer ends only from the main window with nothing else open.
    case KeyCommand::Exit:
      if (!close_top_secondary_window()) exit_command();
      break;
  }
}

void show_context_menu(uint64_t window, float x, float y, void*) {
  // The short menu's rows never depend on state, so one build serves every empty-folder click.
  if (g_file_list.count() == 0) {
    if (!g_short_menu) g_short_menu = build_menu(short_menu_rows());
    ui_menu_show(window, g_short_menu, x, y);
    return;
  }
  // The full menu's labels depend on the minimap, pin and borderless modes, so the previous menu
  // is destroyed and a new one is built from the current modes at every click.
  if (g_full_menu) ui_menu_destroy(g_full_menu);
  MenuModes modes;
  modes.minimapNeeded = minimap_needed();
  modes.minimapHidden = minimap_hidden();
  modes.pinned = is_pinned();
  modes.borderless = is_borderless();
  g_full_menu = build_menu(full_menu_rows(modes));
  ui_menu_show(window, g_full_menu, x, y);
}

void destroy_context_menus() {
  if (g_full_menu) ui_menu_destroy(g_full_menu);
  if (g_short_menu) ui_menu_destroy(g_short_menu);
  // Zeroing both makes the next right click rebuild either menu, and makes the test getters report
  // 0.
  g_full_menu = g_short_menu = 0;
}

uint64_t full_context_menu() { return g_full_menu; }
uint64_t short_context_menu() { return g_short_menu; }
