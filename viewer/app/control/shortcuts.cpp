/*
 * Holds the viewer's keyboard map and the rows of its two context menus. key_command maps a
 * virtual key and the Ctrl and Shift states to a KeyCommand. full_menu_rows and short_menu_rows
 * list items by id, text key, shortcut label and icon. The shortcut labels are display text only,
 * so they must be kept in line with key_command by hand.
 */
#include "viewer/app/control/shortcuts.h"

namespace {

MenuRow item(int id, const char* key, const wchar_t* shortcut, MenuIcon icon) {
  MenuRow row;
  row.id = id;
  row.key = key;
  row.shortcut = shortcut;
  row.icon = icon;
  return row;
}

MenuRow separator() {
  MenuRow row;
  row.kind = MenuRow::Kind::Separator;
  row.shortcut = nullptr;
  return row;
}

}  // namespace

KeyCommand key_command(int vk, bool ctrl, bool shift) {
  // Ctrl combinations are checked first; 0x43, 0x53 and 0x50 are the virtual keys of C, S and P,
  // and Shift matters only with C. Without Ctrl these letters fall through to None.
  if (ctrl && vk == 0x43) return shift ? KeyCommand::CopyFile : KeyCommand::CopyImage;
  if (ctrl && vk == 0x53) return KeyCommand::SaveAs;
  if (ctrl && vk == 0x50) return KeyCommand::Print;
  // The remaining keys ignore Ctrl and Shift, so Ctrl+R still rotates and Shift+Right still goes
  // to the next file.
  switch (vk) {
    case 0xBD:  // VK_OEM_MINUS
    case 0x6D:  // VK_SUBTRACT
      return KeyCommand::ZoomOut;
    case 0xBB:  // VK_OEM_PLUS
    case 0x6B:  // VK_ADD
      return KeyCommand::ZoomIn;
    case 0x52: return KeyCommand::Rotate;  // R
    case 0x2E: return KeyCommand::Delete;
    case 0x27: return KeyCommand::Next;    // right arrow
    case 0x25: return KeyCommand::Prev;    // left arrow
    case 0x24: return KeyCommand::Fit;     // Home
    case 0x09: return KeyCommand::Info;    // Tab
    case 0x1B: return KeyCommand::Exit;
    default: return KeyCommand::None;
  }
}

std::vector<MenuRow> full_menu_rows(const MenuModes& m) {
  std::vector<MenuRow> rows;
  rows.push_back(item(kMenuCopyImage, "menu_copy_image", L"Ctrl+C", MenuIcon::CopyImage));
  rows.push_back(item(kMenuCopyFile, "menu_copy_file", L"Ctrl+Shift+C", MenuIcon::CopyFile));
  rows.push_back(item(kMenuSaveAs, "menu_save_as", L"Ctrl+S", MenuIcon::Save));
  rows.push_back(item(kMenuPrint, "menu_print", L"Ctrl+P", MenuIcon::Print));
  rows.push_back(separator());
  rows.push_back(item(kMenuOpenFolder, "menu_open_folder", nullptr, MenuIcon::Folder));
  rows.push_back(separator());
  rows.push_back(item(kMenuSettings, "menu_settings", nullptr, MenuIcon::Settings));
  rows.push_back(separator());
  rows.push_back(item(kMenuDelete, "menu_delete", L"Delete", MenuIcon::Delete));
  // The minimap row and its separator appear only when the minimap is needed, and its label offers
  // the opposite of the current state.
  if (m.minimapNeeded) {
    rows.push_back(separator());
    rows.push_back(item(kMenuMinimap, m.minimapHidden ? "menu_minimap_show" : "menu_minimap_hide", nullptr,
                        MenuIcon::Minimap));
  }
  rows.push_back(separator());
  // These labels also offer the change from the current mode: when pinned, the row shows the
  // disable text.
  rows.push_back(item(kMenuPin, m.pinned ? "menu_pin_disable" : "menu_pin_enable", nullptr, MenuIcon::Pin));
  rows.push_back(item(kMenuBorderless, m.borderless ? "menu_borderless_exit" : "menu_borderless_enter", nullptr,
                      MenuIcon::Borderless));
  MenuRow more;
  more.kind = MenuRow::Kind::Submenu;
  // The submenu row gets -1, which run_menu_command ignores.
  more.id = -1;
  more.key = "menu_more";
  more.shortcut = nullptr;
  more.submenu.push_back(item(kMenuWallpaper, "menu_set_wallpaper", nullptr, MenuIcon::None));
  rows.push_back(more);
  rows.push_back(separator());
  rows.push_back(item(kMenuExit, "menu_exit", L"Esc", MenuIcon::Exit));
  return rows;
}

// The empty-folder menu: settings and exit only, with no rows that depend on state.
std::vector<MenuRow> short_menu_rows() {
  return {item(kMenuSettings, "menu_settings", nullptr, MenuIcon::Settings), separator(),
          item(kMenuExit, "menu_exit", L"Esc", MenuIcon::Exit)};
}
