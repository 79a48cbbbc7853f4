// The key table and the context menu's rows. No Windows calls: also built natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/app/control/shortcuts.h"

namespace {

using KC = KeyCommand;

// A virtual-key code, the Ctrl and Shift states, and the command key_command must give for them.
struct KeyCase {
  int vk;
  bool ctrl;
  bool shift;
  KeyCommand command;
};

TEST(KeyTable, CtrlRowsFirstThenTheKeysWhateverTheModifiers) {
  // Keys bound with Ctrl need Ctrl, and give None without it. Shift picks between two Ctrl rows on
  // one key but not on the SaveAs key. Keys bound without Ctrl map whatever the modifiers, as
  // Rotate with Ctrl and Exit with Ctrl and Shift show. Unbound keys give None.
  const KeyCase cases[] = {
      {0x43, true, false, KC::CopyImage}, {0x43, true, true, KC::CopyFile},  {0x43, false, false, KC::None},
      {0x43, false, true, KC::None},      {0x53, true, false, KC::SaveAs},   {0x53, true, true, KC::SaveAs},
      {0x53, false, false, KC::None},     {0x50, true, false, KC::Print},    {0x50, false, true, KC::None},
      {0xBD, false, false, KC::ZoomOut},  {0x6D, true, false, KC::ZoomOut},  {0xBB, false, true, KC::ZoomIn},
      {0x6B, false, false, KC::ZoomIn},   {0x52, false, false, KC::Rotate},  {0x52, true, false, KC::Rotate},
      {0x2E, false, false, KC::Delete},   {0x27, false, false, KC::Next},    {0x27, true, false, KC::Next},
      {0x25, false, true, KC::Prev},      {0x24, false, false, KC::Fit},     {0x09, false, false, KC::Info},
      {0x1B, false, false, KC::Exit},     {0x1B, true, true, KC::Exit},      {0x41, true, false, KC::None},
      {0x0D, false, false, KC::None},     {0x20, false, false, KC::None},    {0x26, false, false, KC::None},
  };
  for (const KeyCase& c : cases) {
    // The vk is printed as a number, so a failing row is found by its code.
    EXPECT_EQ(key_command(c.vk, c.ctrl, c.shift), c.command) << "vk " << c.vk << " ctrl " << c.ctrl << " shift " << c.shift;
  }
}

// "id:key" for items, "-" for separators, "[key: ...]" for a submenu.
std::string describe(const std::vector<MenuRow>& rows) {
  std::string out;
  for (const MenuRow& r : rows) {
    if (!out.empty()) out += ' ';
    switch (r.kind) {
      case MenuRow::Kind::Separator: out += '-'; break;
      case MenuRow::Kind::Item: out += std::to_string(r.id) + ":" + r.key; break;
      // A submenu is described recursively, its rows joined inside the brackets.
      case MenuRow::Kind::Submenu: out += "[" + r.key + ": " + describe(r.submenu) + "]"; break;
    }
  }
  return out;
}

TEST(ContextMenuRows, TheFullMenuNamesTheModesAndOmitsAnUnneededMinimap) {
  // Default modes leave out the minimap row (1008) and its separator, and offer the enable and
  // enter texts. Pin (1010) comes before borderless (1009), whatever the ids.
  MenuModes modes;
  EXPECT_EQ(describe(full_menu_rows(modes)),
            "1001:menu_copy_image 1002:menu_copy_file 1003:menu_save_as 1004:menu_print - 1005:menu_open_folder - "
            "1006:menu_settings - 1007:menu_delete - 1010:menu_pin_enable 1009:menu_borderless_enter "
            "[menu_more: 1011:menu_set_wallpaper] - 1012:menu_exit");
  // minimapNeeded adds the 1008 row between separators; pinned and borderless swap the two keys to
  // disable and exit.
  modes.minimapNeeded = true;
  modes.pinned = true;
  modes.borderless = true;
  EXPECT_EQ(describe(full_menu_rows(modes)),
            "1001:menu_copy_image 1002:menu_copy_file 1003:menu_save_as 1004:menu_print - 1005:menu_open_folder - "
            "1006:menu_settings - 1007:menu_delete - 1008:menu_minimap_hide - 1010:menu_pin_disable "
            "1009:menu_borderless_exit [menu_more: 1011:menu_set_wallpaper] - 1012:menu_exit");
  // With the minimap hidden, the same id carries the show text.
  modes.minimapHidden = true;
  EXPECT_NE(describe(full_menu_rows(modes)).find("1008:menu_minimap_show"), std::string::npos);
}

TEST(ContextMenuRows, ShortcutTextsAndIcons) {
  const std::vector<MenuRow> rows = full_menu_rows(MenuModes{});
  auto shortcut = [&rows](int id) -> std::wstring {
    for (const MenuRow& r : rows) {
      if (r.id == id) return r.shortcut ? r.shortcut : L"<none>";
    }
    return L"<missing>";
  };
  EXPECT_EQ(shortcut(kMenuCopyImage), L"Ctrl+C");
  EXPECT_EQ(shortcut(kMenuCopyFile), L"Ctrl+Shift+C");
  EXPECT_EQ(shortcut(kMenuSaveAs), L"Ctrl+S");
  EXPECT_EQ(shortcut(kMenuPrint), L"Ctrl+P");
  EXPECT_EQ(shortcut(kMenuDelete), L"Delete");
  EXPECT_EQ(shortcut(kMenuExit), L"Esc");
  EXPECT_EQ(shortcut(kMenuOpenFolder), L"<none>");
  EXPECT_EQ(shortcut(kMenuPin), L"<none>");
  for (const MenuRow& r : rows) {
    if (r.kind == MenuRow::Kind::Item) {
      EXPECT_NE(r.icon, MenuIcon::None) << r.key;
    }
  }
  // The menu ends with submenu, separator, exit, so the third row from the end is the submenu and
  // at(0) is its first item.
  EXPECT_EQ(rows[rows.size() - 3].submenu.at(0).icon, MenuIcon::None);  // the wallpaper row has none

  // The short menu keeps only settings and exit, split by one separator.
  EXPECT_EQ(describe(short_menu_rows()), "1006:menu_settings - 1012:menu_exit");
}

}  // namespace
