// ui::ContextMenu, the toolkit's pop-up menu: a vertical list of items (label, optional shortcut
// text, optional single-colour SVG icon, enabled or not), separators and submenu items. An open
// menu lives in a top-most popup window of its own ("UiBexa_MenuPopup") that never takes
// activation and is drawn by a renderer of its own; a submenu opens as a further popup beside the
// row that was hovered. Choosing an item posts WM_APP+100 with the item's id to the owner window.
// There is no keyboard handling: menus are driven by the mouse and by the automation members.
//
// Ownership: menus are always held by std::shared_ptr. A submenu is held by its parent's item
// (and by whoever else shares it); the submenu reaches the parent that opened it only through a
// weak reference that is set when it opens as a submenu and dropped when it closes or opens
// again, so a submenu shared by several menus never walks into one that has been destroyed. An
// open menu owns its popup window; dropping the last reference closes it.
//
// Files: items, metrics, opening and closing, automation (context_menu.cpp); the popup window,
// its painting, mouse input and self-closing timer (context_menu_popup.cpp).
//
// UI thread only; the popups belong to the thread that shows the menu. Nothing throws.
#pragma once

#include <windows.h>
#include <d2d1_1.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/svg_icon.h"

namespace ui {

class ContextMenu;

// One row of a menu. Moved, never copied, into the menu.
struct MenuItem {
  int id = 0;  // -1 for submenu items, 0 for separators
  std::wstring text;
  std::wstring shortcut;  // display only
  SvgIcon icon;
  bool hasIcon = false;
  bool enabled = true;
  bool separator = false;
  std::shared_ptr<ContextMenu> submenu;
};

class BEXA_API ContextMenu : public std::enable_shared_from_this<ContextMenu> {
 public:
  ContextMenu();
  // Closes the menu first, with its open submenus and its popup window.
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  // ---- Building; allowed while open (an open popup keeps its size until shown again) ----
  void AddItem(int id, const std::wstring& text);
  // The icon is parsed only when `svg` is not empty and a renderer is given; an icon that does not
  // parse is dropped and the item has none.
  void AddItemEx(int id, const std::wstring& text, const std::wstring& shortcut, const std::string& svg,
                 Renderer* renderer);
  void AddSeparator();
  void AddSubmenu(const std::wstring& text, std::shared_ptr<ContextMenu> submenu);
  // Every row of this menu with that id, separators (0) and submenu items (-1) included.
  void SetEnabled(int id, bool enabled);
  void SetBgColor(const D2D1_COLOR_F& color);

  // ---- Showing and closing ----
  // Opens the menu with its top-left corner at a screen pixel, kept inside the work area of the
  // monitor there. `owner` receives WM_APP+100. An open menu is closed first. When the popup
  // cannot be created the menu stays closed and the result is false, so that whoever showed it
  // does not keep it as its open menu.
  bool ShowPopup(HWND owner, int screenX, int screenY);
  // Closes the menu, its open submenu (recursively) and its popup. Keeps ClickedItemId.
  void Close();

  // ---- Queries ----
  bool IsVisible() const { return visible; }
  int ItemCount() const { return int(items.size()); }
  int ClickedItemId() const { return clickedItemId; }
  int ItemIdAt(int index) const;  // -1 out of range or for a separator
  bool ItemEnabled(int index) const;
  bool ItemIsSeparator(int index) const;
  int FindIndexById(int id) const;  // first non-separator row with that id, or -1
  std::shared_ptr<ContextMenu> SubmenuAt(int index) const;
  bool HasAnyIcon() const;
  // Metrics in DIPs, estimated from character counts: nothing is measured with the font.
  float MenuWidth() const;
  float MenuHeight() const;
  D2D_RECT_F Bounds() const;
  bool Contains(float px, float py) const;
  D2D_RECT_F ItemRect(int index) const;
  int HitTest(float px, float py) const;  // the row, separators included; -1 outside and in margins

  // State of an open menu, for the window, the automation and tests.
  int HoverIndex() const { return hoverIndex; }
  int OpenSubmenuIndex() const { return openSubmenuIndex; }
  HWND PopupWindow() const { return popupHwnd; }
  HWND OwnerWindow() const { return ownerHwnd; }
  std::shared_ptr<ContextMenu> ParentMenu() const { return parentMenu.lock(); }

  // ---- Automation (paths are row indices, one per level, starting in this menu) ----
  bool SimulateClickIndex(int index);
  bool SimulateClickPath(const int* path, int count);
  int ItemCountAtPath(const int* path, int depth) const;
  int ItemIdAtPath(const int* path, int length) const;
  bool HasSubmenuAtPath(const int* path, int length) const;
  // Off keeps every open popup open whatever is clicked or activated; the owner's own closing
  // paths still work.
  static void SetAutoClose(bool on) { suppressAutoClose_ = !on; }
  static bool AutoClose() { return !suppressAutoClose_; }

  // ---- Mouse, in the menu's DIPs (the popup's client area) ----
  void HandleMouseMove(float px, float py);
  bool HandleMouseDown(float px, float py);
  // true when the menu closed: an item was chosen or the point was outside.
  bool HandleMouseUp(float px, float py);

 private:
  friend class ContextMenuTestAccess;

  void Open(HWND owner, int screenX, int screenY, std::weak_ptr<ContextMenu> parent);
  // Lets the menu that opened this one forget its open row when that row names this menu.
  void DetachFromParent();
  bool IsSelfOrAncestor(const ContextMenu* menu) const;
  void OpenSubmenuAt(int row);
  void CloseOpenSubmenu();
  // Popup windows of the open cascade: this one, the open submenus below and the menus above.
  std::vector<HWND> CascadeWindows() const;
  static ContextMenu* Walk(ContextMenu* start, const int* path, int count);
  void PostChosen(int id) const;

  // context_menu_popup.cpp
  static bool RegisterPopupClass();
  bool CreatePopupWindow(HWND owner, int screenX, int screenY, int width, int height);
  void DestroyPopupWindow();
  void PaintPopup();
  void Draw(Renderer& r);
  void DrawItem(Renderer& r, const MenuItem& item, int index, float top, float iconColumn);
  static LRESULT CALLBACK PopupWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool OnPopupMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnPopupMouseUp(float px, float py);
  void OnPopupDestroyed(HWND hwnd);
  void AutoCloseTick();
  float PopupScale() const;
  void RepaintPopup() const;

  std::vector<MenuItem> items;
  bool visible = false;
  float x = 0, y = 0;
  int hoverIndex = -1;
  int openSubmenuIndex = -1;
  int clickedItemId = -1;
  D2D1_COLOR_F bgColor{0, 0, 0, 0};
  bool hasBgColor = false;
  HWND popupHwnd = nullptr;  // owned while open
  bool targetReady = false;  // the renderer draws into the current popup
  Renderer renderer;
  HWND ownerHwnd = nullptr;
  std::weak_ptr<ContextMenu> parentMenu;

  static bool popupClassRegistered_;
  static bool suppressAutoClose_;
};

}  // namespace ui
