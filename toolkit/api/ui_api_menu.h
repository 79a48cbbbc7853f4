// Context menus and toasts of the flat interface. A menu is created empty, filled, and shown in a
// window at a point in DIPs; the chosen item comes back asynchronously, through the message loop,
// to the window's menu callback (ui_window_on_menu). A toast is a short notice the window draws
// over its content for a while; it needs no object.
//
// Menu ids never repeat. The registry holds one reference to each menu; a window holds another
// while the menu is open in it and a parent menu one for each submenu, so ui_menu_destroy makes
// the id invalid without closing a menu that is open or used as a submenu.
#pragma once

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

// Toast positions and icons.
typedef enum UiToastPosition { UI_TOAST_TOP = 0, UI_TOAST_CENTER = 1, UI_TOAST_BOTTOM = 2 } UiToastPosition;
typedef enum UiToastIcon {
  UI_TOAST_ICON_NONE = 0,
  UI_TOAST_ICON_SUCCESS = 1,
  UI_TOAST_ICON_ERROR = 2,
  UI_TOAST_ICON_WARNING = 3
} UiToastIcon;

BEXA_FLAT uint64_t ui_menu_create(void);
BEXA_FLAT void ui_menu_destroy(uint64_t menu);
// An enabled item; a null text does nothing. The same id may serve several items.
BEXA_FLAT void ui_menu_add_item(uint64_t menu, int id, const wchar_t* text);
// As ui_menu_add_item with a shortcut text shown at the right (null: none; display only) and an
// icon from UTF-8 SVG text (null or empty: none), parsed at once with any open window's renderer;
// without a window, or when it does not parse, the item has no icon.
BEXA_FLAT void ui_menu_add_item_ex(uint64_t menu, int id, const wchar_t* text, const wchar_t* shortcut,
                                   const char* svgIcon);
BEXA_FLAT void ui_menu_add_separator(uint64_t menu);
// An item opening `submenu`; nothing unless both ids are valid and the text is not null.
BEXA_FLAT void ui_menu_add_submenu(uint64_t menu, const wchar_t* text, uint64_t submenu);
// Every item with that id; disabled items are dimmed and cannot be chosen.
BEXA_FLAT void ui_menu_set_enabled(uint64_t menu, int id, int enabled);
BEXA_FLAT void ui_menu_set_bg_color(uint64_t menu, UiColor color);
// Opens the menu at the window point (x, y) in DIPs, closing any menu open in that window first.
BEXA_FLAT void ui_menu_show(uint64_t window, uint64_t menu, float x, float y);
// Closes the menu open in the window, if any, and repaints.
BEXA_FLAT void ui_menu_close(uint64_t window);

// A toast replaces the window's current one at once. Duration 0 or less means 2000 ms; position
// and icon as UiToastPosition (any other position: bottom) and UiToastIcon. A null text does nothing.
BEXA_FLAT void ui_toast(uint64_t window, const wchar_t* text, int durationMs);
BEXA_FLAT void ui_toast_at(uint64_t window, const wchar_t* text, int durationMs, int position);
BEXA_FLAT void ui_toast_ex(uint64_t window, const wchar_t* text, int durationMs, int position, int icon);
