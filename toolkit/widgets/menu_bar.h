// ui::MenuBarWidget: a horizontal bar of menu titles. Pressing a title opens its menu just below
// the title; pressing it again closes it; while one is open, moving onto another title switches to
// that title's menu. A chosen command goes from the menu to the window; the bar takes no part in
// that.
//
// The menus are the window layer's (ui::ContextMenu, popup windows of their own), which a widget
// does not reach: the bar only holds them and asks its host, ui::MenuBarHost, to open, close and
// look at them. The window installs itself as the host of every menu bar of its tree when its root
// is set (not inside title bars); it alone knows its scale and its place on the screen. Without a
// host the bar highlights titles but opens no menus.
//
// Ownership: the bar shares its menus with whoever built them. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class ContextMenu;

// What a menu bar asks of the window that shows it.
struct MenuBarHost {
  // Opens the menu with its top-left corner at a point of the window's client area, in DIPs;
  // false when it could not be shown.
  std::function<bool(ContextMenu& menu, float x, float y)> openMenu;
  // Closes it with its open submenus.
  std::function<void(ContextMenu& menu)> closeMenu;
  // Whether it is still open: a menu closes by itself when a command is chosen or on a press
  // elsewhere.
  std::function<bool(const ContextMenu& menu)> isMenuOpen;
};

class BEXA_API MenuBarWidget : public Widget {
 public:
  const char* TypeName() const override { return "MenuBar"; }
  struct Menu {
    std::wstring title;
    std::shared_ptr<ContextMenu> menu;
    float x = 0;      // left edge of the title's cell, set by DoLayout
    float width = 0;  // width of the cell, set by DoLayout
  };

  MenuBarWidget();
  ~MenuBarWidget() override;

  void AddMenu(const std::wstring& title, std::shared_ptr<ContextMenu> menu);
  std::shared_ptr<MenuBarWidget> SetHost(MenuBarHost newHost);
  bool HasHost() const { return bool(host.openMenu); }
  // The title under the point, or -1. The bar's bottom edge still counts; a title's right edge
  // belongs to the next title.
  int32_t MenuHitTest(float x, float y) const;
  std::shared_ptr<MenuBarWidget> CloseOpenMenu();

  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  void DoLayout() override;

  std::vector<Menu> menus;
  int32_t hoverIndex = -1;
  int32_t openIndex = -1;

 private:
  std::shared_ptr<MenuBarWidget> Self();
  void OpenPopup(int32_t index);
  bool PopupOpen(const Menu& m) const;
  // A popup that closed by itself (a command chosen, a press elsewhere) leaves no title open.
  void ForgetClosedPopup();

  bool popupShown = false;  // the open title's popup was actually shown
  MenuBarHost host;
};

}  // namespace ui
