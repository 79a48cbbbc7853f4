// ui::MenuBarWidget: a horizontal bar of menu titles. Pressing a title opens its ui::ContextMenu as
// a popup window just below the title; pressing it again closes it; while one is open, moving onto
// another title switches to that title's menu. A chosen command is posted to the owner window by
// the popup itself (WM_APP+100); the bar takes no part in that.
//
// The window stores its handle in every menu bar of its tree when its root is set (not inside
// title bars). Without the handle the bar highlights titles but opens no menus.
//
// Ownership: the bar shares its menus with whoever built them. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/api/ui_export.h"
#include "toolkit/widgets/widget.h"

namespace ui {

class ContextMenu;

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
  std::shared_ptr<MenuBarWidget> SetHwnd(HWND hwnd);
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
  HWND ownerHwnd = nullptr;

 private:
  std::shared_ptr<MenuBarWidget> Self();
  void OpenPopup(int32_t index);
  // A popup that closed by itself (a command chosen, a press elsewhere) leaves no title open.
  void ForgetClosedPopup();

  bool popupShown = false;  // the open title's popup was actually shown
};

}  // namespace ui
