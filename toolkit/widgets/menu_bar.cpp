// ui::MenuBarWidget: title cells, drawing, and which title is open.
#include "toolkit/widgets/menu_bar.h"

#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

namespace ui {

namespace {

// The first title's cell starts this many DIPs right of the bar's left edge.
constexpr float kFirstTitleInset = 4;
constexpr float kTitlePadding = 32;
constexpr float kCharWidth = 14 * 0.65f;  // 9.0999994 in single precision
constexpr float kTitleFontSize = 14;

}  // namespace

// Only the height is set; the width hint stays 0, so the bar's width comes from its parent's
// layout.
MenuBarWidget::MenuBarWidget() { height = 30; }

MenuBarWidget::~MenuBarWidget() = default;

// weak_from_this().lock() is empty when no shared_ptr owns the bar, so the chaining setters then
// return null.
std::shared_ptr<MenuBarWidget> MenuBarWidget::Self() {
  return std::static_pointer_cast<MenuBarWidget>(weak_from_this().lock());
}

// The new cell keeps x and width at 0 until the next DoLayout, and a zero-width cell never matches
// in MenuHitTest.
void MenuBarWidget::AddMenu(const std::wstring& title, std::shared_ptr<ContextMenu> menu) {
  Menu m;
  m.title = title;
  m.menu = std::move(menu);
  menus.push_back(std::move(m));
}

std::shared_ptr<MenuBarWidget> MenuBarWidget::SetHost(MenuBarHost newHost) {
  host = std::move(newHost);
  return Self();
}

// The scan returns the first matching cell. DoLayout packs cells edge to edge, so at most one
// matches.
int32_t MenuBarWidget::MenuHitTest(float x, float y) const {
  if (y < rect.top || y > rect.bottom) return -1;
  for (size_t i = 0; i < menus.size(); ++i)
    if (menus[i].x <= x && x < menus[i].x + menus[i].width) return int32_t(i);
  return -1;
}

// The host is asked to close only when the index is in range, the entry has a menu and closeMenu
// is set. The open and shown state is cleared in every case.
std::shared_ptr<MenuBarWidget> MenuBarWidget::CloseOpenMenu() {
  if (openIndex >= 0 && size_t(openIndex) < menus.size() && menus[size_t(openIndex)].menu && host.closeMenu)
    host.closeMenu(*menus[size_t(openIndex)].menu);
  openIndex = -1;
  popupShown = false;
  return Self();
}

// This acts only on a popup that was actually shown. A host without isMenuOpen makes PopupOpen
// false, so such a popup is forgotten at the next event.
void MenuBarWidget::ForgetClosedPopup() {
  if (!popupShown || openIndex < 0 || size_t(openIndex) >= menus.size()) return;
  if (PopupOpen(menus[size_t(openIndex)])) return;
  openIndex = -1;
  popupShown = false;
}

bool MenuBarWidget::PopupOpen(const Menu& m) const {
  return m.menu && host.isMenuOpen && host.isMenuOpen(*m.menu);
}

// The menu's corner is the cell's bottom-left corner.
void MenuBarWidget::OpenPopup(int32_t index) {
  // popupShown is cleared first so every early return leaves it false. When the menu or openMenu
  // is missing, openIndex stays set: the title draws as open, and ForgetClosedPopup leaves it
  // alone.
  popupShown = false;
  const Menu& m = menus[size_t(index)];
  if (!m.menu || !host.openMenu) return;
  // Passing rect.bottom as y places the menu's top edge on the bar's bottom edge.
  popupShown = host.openMenu(*m.menu, m.x, rect.bottom);
  // A popup that could not be made leaves no title open.
  if (!popupShown) openIndex = -1;
}

// Cells are packed left to right with no limit at rect.right. For example, "File" has 4 units, so
// its width is 32 + 9.1 × 4 = 68.4, and the next cell starts at left + 4 + 68.4 = left + 72.4.
void MenuBarWidget::DoLayout() {
  float x = rect.left + kFirstTitleInset;
  for (Menu& m : menus) {
    m.x = x;
    m.width = kTitlePadding + kCharWidth * float(m.title.size());
    x += m.width;
  }
}

D2D1_SIZE_F MenuBarWidget::SizeHint() const { return D2D1::SizeF(0, height); }

void MenuBarWidget::OnDraw(Renderer& r) {
  // Run first so that a popup that closed by itself stops drawing its title as open.
  ForgetClosedPopup();
  r.FillRect(rect, theme::kToolbarBg());
  for (size_t i = 0; i < menus.size(); ++i) {
    const Menu& m = menus[i];
    const D2D1_RECT_F cell = D2D1::RectF(m.x, rect.top, m.x + m.width, rect.bottom);
    D2D1_COLOR_F text = theme::kBtnText();
    // The open title's accent fill wins over hover for the same cell.
    if (int32_t(i) == openIndex) {
      r.FillRect(cell, theme::kAccent());
      text = D2D1::ColorF(1, 1, 1, 1);
    } else if (int32_t(i) == hoverIndex) {
      r.FillRect(cell, theme::kBtnHover());
    }
    r.DrawTextW(m.title, cell, text, kTitleFontSize, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_FONT_WEIGHT_NORMAL,
                DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
  }
  // A 1-DIP divider sits along the bar's bottom edge.
  r.FillRect(D2D1::RectF(rect.left, rect.bottom - 1, rect.right, rect.bottom), theme::kDivider());
}

bool MenuBarWidget::OnMouseMove(const MouseEvent& e) {
  ForgetClosedPopup();
  const int32_t old = hoverIndex;
  hoverIndex = MenuHitTest(e.x, e.y);
  // Titles switch only while one is open. Moving off every title keeps the open menu.
  if (openIndex >= 0 && hoverIndex >= 0 && hoverIndex != openIndex) {
    CloseOpenMenu();
    // CloseOpenMenu reset openIndex to -1, so it is set again after it.
    openIndex = hoverIndex;
    OpenPopup(openIndex);
  }
  return hoverIndex != old;
}

// A press that misses every title returns false and leaves any open menu as it is.
bool MenuBarWidget::OnMouseDown(const MouseEvent& e) {
  ForgetClosedPopup();
  const int32_t i = MenuHitTest(e.x, e.y);
  if (i < 0) return false;
  // A second press on the open title closes it.
  if (i == openIndex) {
    CloseOpenMenu();
    return true;
  }
  CloseOpenMenu();
  openIndex = i;
  OpenPopup(i);
  return true;
}

// The release is consumed over any title, whether or not a menu is open.
bool MenuBarWidget::OnMouseUp(const MouseEvent& e) { return MenuHitTest(e.x, e.y) >= 0; }

}  // namespace ui
