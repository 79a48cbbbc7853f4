#include "viewer/app/control/menu_icons_svg.h"

#include "viewer/app/main/icons_svg.h"

#define TV_MENU_ICON(body)                                                                     \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"                           \
  "<g fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\">" body "</g></svg>"

namespace {

// A picture frame with a hill, behind a second frame.
const char kCopyImage[] = TV_MENU_ICON("<path d=\"M8 8h12v12H8z\"/><path d=\"M4 16V4h12\"/>"
                                       "<path d=\"M9 18l4-4 3 3 2-2 2 2\"/>");
// Two sheets, the front one with a folded corner.
const char kCopyFile[] = TV_MENU_ICON("<path d=\"M9 7h7l4 4v10H9z\"/><path d=\"M16 7v4h4\"/><path d=\"M5 17V3h8\"/>");
// A floppy disk.
const char kSave[] = TV_MENU_ICON("<path d=\"M4 4h13l3 3v13H4z\"/><path d=\"M8 4v5h7V4\"/><path d=\"M8 20v-6h8v6\"/>");
// A printer.
const char kPrint[] = TV_MENU_ICON("<path d=\"M7 9V3h10v6\"/><path d=\"M5 17H3V9h18v8h-2\"/><path d=\"M7 14h10v7H7z\"/>");
const char kFolder[] = TV_MENU_ICON("<path d=\"M3 5.5h6l2 2.5h10v11.5H3z\"/>");
// A cog: a ring with eight spokes.
const char kSettings[] = TV_MENU_ICON("<circle cx=\"12\" cy=\"12\" r=\"3.2\"/><circle cx=\"12\" cy=\"12\" r=\"7\"/>"
                                      "<path d=\"M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1"
                                      "M4.9 19.1L7 17M17 7l2.1-2.1\"/>");
// A bin with a lid.
const char kDelete[] = TV_MENU_ICON("<path d=\"M4 6h16\"/><path d=\"M9 6V3h6v3\"/><path d=\"M6 6l1 15h10l1-15\"/>"
                                    "<path d=\"M10 10v7M14 10v7\"/>");
// A large frame with a small one in its corner.
const char kMinimap[] = TV_MENU_ICON("<path d=\"M3 4h18v16H3z\"/><path d=\"M13 13h6v5h-6z\"/>");
// Four corner marks: the picture without its frame.
const char kBorderless[] = TV_MENU_ICON("<path d=\"M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5\"/>");
// A door with an arrow leaving it.
const char kExit[] = TV_MENU_ICON("<path d=\"M10 3H4v18h6\"/><path d=\"M9 12h12\"/><path d=\"M17 8l4 4-4 4\"/>");

}  // namespace

const char* menu_icon_svg(MenuIcon icon) {
  switch (icon) {
    case MenuIcon::CopyImage: return kCopyImage;
    case MenuIcon::CopyFile: return kCopyFile;
    case MenuIcon::Save: return kSave;
    case MenuIcon::Print: return kPrint;
    case MenuIcon::Folder: return kFolder;
    case MenuIcon::Settings: return kSettings;
    case MenuIcon::Delete: return kDelete;
    case MenuIcon::Minimap: return kMinimap;
    case MenuIcon::Pin: return icons::kPin;
    case MenuIcon::Borderless: return kBorderless;
    case MenuIcon::Exit: return kExit;
    case MenuIcon::None: break;
  }
  return nullptr;
}
