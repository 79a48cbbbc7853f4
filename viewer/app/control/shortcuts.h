// The main window's keyboard shortcuts and the rows of its context menu as plain tables: which
// command a key press means (virtual-key code with the Ctrl and Shift states), and which rows the
// full and the short menu hold for the current modes. No Windows calls; context_menu_main.cpp
// runs the commands and builds the toolkit menus from the rows.
#pragma once

#include <string>
#include <vector>

// Menu command ids (the context menu's items; the keys reuse the first four and the last).
enum MenuId {
  kMenuCopyImage = 1001,
  kMenuCopyFile = 1002,
  kMenuSaveAs = 1003,
  kMenuPrint = 1004,
  kMenuOpenFolder = 1005,
  kMenuSettings = 1006,
  kMenuDelete = 1007,
  kMenuMinimap = 1008,
  kMenuBorderless = 1009,
  kMenuPin = 1010,
  kMenuWallpaper = 1011,
  kMenuExit = 1012,
};

enum class KeyCommand { None, CopyImage, CopyFile, SaveAs, Print, ZoomOut, ZoomIn, Rotate, Delete, Next, Prev, Fit, Info, Exit };

// The first matching row of the key table: C, S and P only with Ctrl (C with Shift copies the
// file); the other keys whatever Ctrl and Shift are.
KeyCommand key_command(int virtual_key, bool ctrl, bool shift);

enum class MenuIcon { None, CopyImage, CopyFile, Save, Print, Folder, Settings, Delete, Minimap, Pin, Borderless, Exit };

struct MenuRow {
  enum class Kind { Item, Separator, Submenu } kind = Kind::Item;
  int id = 0;
  std::string key;          // language key of the text
  const wchar_t* shortcut;  // display only; null for none
  MenuIcon icon = MenuIcon::None;
  std::vector<MenuRow> submenu;
};

struct MenuModes {
  bool minimapNeeded = false;
  bool minimapHidden = false;
  bool pinned = false;
  bool borderless = false;
};

// With files in the folder: copy, copy file, Save As, print; folder; settings; delete; the
// minimap row when it is needed; pin, borderless; "more" with the wallpaper; exit.
std::vector<MenuRow> full_menu_rows(const MenuModes& modes);
// With an empty folder: settings and exit.
std::vector<MenuRow> short_menu_rows();
