// ui::ContextMenu: items, metrics, opening and closing, and the automation members. The popup
// window itself is context_menu_popup.cpp.
#include "toolkit/window/context_menu.h"

#include <algorithm>

#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

constexpr float kItemHeight = 32;
constexpr float kSeparatorHeight = 9;
constexpr float kPad = 4;  // above the first row and below the last
constexpr float kMinWidth = 180;

// Separator rows are 9 DIPs high; every other row is 32.
float RowHeight(const MenuItem& item) { return item.separator ? kSeparatorHeight : kItemHeight; }

// Moves the rectangle (sx, sy, w, h) inside the work area of the monitor at its corner: first
// back from the right and bottom edges, then forward from the left and top ones, so a menu larger
// than the area keeps its top-left corner visible.
void ClampToWorkArea(int& sx, int& sy, int w, int h) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const HMONITOR monitor = MonitorFromPoint(POINT{sx, sy}, MONITOR_DEFAULTTONEAREST);
  // Without monitor information the position is kept unchanged.
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return;
  const RECT& area = info.rcWork;
  // Area right 1920, sx 1800 and w 200 give sx = 1720.
  if (sx + w > area.right) sx = area.right - w;
  if (sy + h > area.bottom) sy = area.bottom - h;
  if (sx < area.left) sx = area.left;
  if (sy < area.top) sy = area.top;
}

UINT DpiOf(HWND window) {
  // A null window, or a reported DPI of 0, counts as 96.
  const UINT dpi = window ? GetDpiForWindow(window) : 96;
  return dpi ? dpi : 96;
}

}  // namespace

bool ContextMenu::popupClassRegistered_ = false;
bool ContextMenu::suppressAutoClose_ = false;

ContextMenu::ContextMenu() = default;

// Closing here also destroys the popup window and any open submenu.
ContextMenu::~ContextMenu() { Close(); }

// ---- Building ----

void ContextMenu::AddItem(int id, const std::wstring& text) {
  MenuItem item;
  item.id = id;
  item.text = text;
  items.push_back(std::move(item));
}

void ContextMenu::AddItemEx(int id, const std::wstring& text, const std::wstring& shortcut, const std::string& svg,
                            Renderer* renderer) {
  MenuItem item;
  item.id = id;
  item.text = text;
  item.shortcut = shortcut;
  // An icon is kept only when both an SVG and a renderer are given; hasIcon then follows whether
  // the parse succeeded.
  if (!svg.empty() && renderer) {
    item.icon = renderer->ParseSvgIcon(svg);
    item.hasIcon = item.icon.valid;
  }
  items.push_back(std::move(item));
}

void ContextMenu::AddSeparator() {
  MenuItem item;
  item.separator = true;
  items.push_back(std::move(item));
}

void ContextMenu::AddSubmenu(const std::wstring& text, std::shared_ptr<ContextMenu> submenu) {
  MenuItem item;
  item.id = -1;
  item.text = text;
  item.submenu = std::move(submenu);
  items.push_back(std::move(item));
}

void ContextMenu::SetEnabled(int id, bool enabled) {
  for (MenuItem& item : items)
    if (item.id == id) item.enabled = enabled;
}

void ContextMenu::SetBgColor(const D2D1_COLOR_F& color) {
  bgColor = color;
  hasBgColor = true;
}

// ---- Queries and metrics ----

int ContextMenu::ItemIdAt(int index) const {
  // A separator reports -1, the same as an index out of range.
  if (index < 0 || index >= ItemCount() || items[index].separator) return -1;
  return items[index].id;
}

bool ContextMenu::ItemEnabled(int index) const {
  return index >= 0 && index < ItemCount() && !items[index].separator && items[index].enabled;
}

bool ContextMenu::ItemIsSeparator(int index) const {
  return index >= 0 && index < ItemCount() && items[index].separator;
}

int ContextMenu::FindIndexById(int id) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (!items[i].separator && items[i].id == id) return i;
  return -1;
}

std::shared_ptr<ContextMenu> ContextMenu::SubmenuAt(int index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return items[index].submenu;
}

bool ContextMenu::HasAnyIcon() const {
  return std::any_of(items.begin(), items.end(), [](const MenuItem& i) { return i.hasIcon; });
}

float ContextMenu::MenuWidth() const {
  size_t text = 0, shortcut = 0;
  bool anyShortcut = false, anySubmenu = false;
  for (const MenuItem& item : items) {
    if (item.separator) continue;
    text = std::max(text, item.text.size());
    shortcut = std::max(shortcut, item.shortcut.size());
    anyShortcut = anyShortcut || !item.shortcut.empty();
    anySubmenu = anySubmenu || item.submenu != nullptr;
  }
  const float iconColumn = HasAnyIcon() ? 32.0f : 12.0f;
  // The width is an estimate from character counts, and the longest text and longest shortcut may
  // come from different rows. With texts up to 20 units, a 6-unit shortcut, icons and no submenu:
  // 32 + 150 + 63 + 0 + 24 = 269.
  const float t = 7.5f * float(text);
  const float s = anyShortcut ? 24 + 6.5f * float(shortcut) : 0;
  const float a = anySubmenu ? 20.0f : 0;
  // Never narrower than 180 DIPs.
  return std::max(kMinWidth, iconColumn + t + s + a + 8 + 16);
}

float ContextMenu::MenuHeight() const {
  float h = 2 * kPad;
  // Three items and one separator give 8 + 96 + 9 = 113.
  for (const MenuItem& item : items) h += RowHeight(item);
  return h;
}

D2D_RECT_F ContextMenu::Bounds() const { return D2D1::RectF(x, y, x + MenuWidth(), y + MenuHeight()); }

bool ContextMenu::Contains(float px, float py) const {
  const D2D_RECT_F b = Bounds();
  return px >= b.left && px < b.right && py >= b.top && py < b.bottom;
}

D2D_RECT_F ContextMenu::ItemRect(int index) const {
  float top = y + kPad;
  // A negative or too large index gives a zero-height rect, at the top or below the last row.
  for (int i = 0; i < index && i < ItemCount(); ++i) top += RowHeight(items[i]);
  const float h = (index >= 0 && index < ItemCount()) ? RowHeight(items[index]) : 0;
  return D2D1::RectF(x, top, x + MenuWidth(), top + h);
}

int ContextMenu::HitTest(float px, float py) const {
  // Points inside the padding rows fall through to -1. Separator indices are returned like any
  // other row.
  if (!Contains(px, py)) return -1;
  float top = y + kPad;
  for (int i = 0; i < ItemCount(); ++i) {
    const float bottom = top + RowHeight(items[i]);
    if (py >= top && py < bottom) return i;
    top = bottom;
  }
  return -1;
}

// ---- Opening and closing ----

bool ContextMenu::ShowPopup(HWND owner, int screenX, int screenY) {
  Open(owner, screenX, screenY, {});
  // True only if the popup window was created.
  return visible;
}

void ContextMenu::Open(HWND owner, int screenX, int screenY, std::weak_ptr<ContextMenu> parent) {
  // A menu shared between several places may still be open in one of them.
  if (visible || popupHwnd) Close();
  ownerHwnd = owner;
  // At 144 DPI the scale is 1.5, so a 180 DIP menu is 270 pixels wide.
  const float s = float(DpiOf(owner)) / 96.0f;
  const int w = int(MenuWidth() * s), h = int(MenuHeight() * s);
  ClampToWorkArea(screenX, screenY, w, h);
  // Metrics are then in the popup's own client DIPs, starting at 0, 0.
  x = y = 0;
  hoverIndex = openSubmenuIndex = clickedItemId = -1;
  parentMenu = std::move(parent);
  visible = true;
  // If creation fails, the menu returns to closed and forgets its parent.
  if (!CreatePopupWindow(owner, screenX, screenY, w, h)) {
    visible = false;
    parentMenu.reset();
  }
}

void ContextMenu::Close() {
  visible = false;
  hoverIndex = -1;
  // Submenus close first, then this window, then the parent is told.
  CloseOpenSubmenu();
  DestroyPopupWindow();
  DetachFromParent();
  parentMenu.reset();
}

void ContextMenu::CloseOpenSubmenu() {
  const int row = openSubmenuIndex;
  // Cleared before the submenu's Close, so its DetachFromParent finds nothing left to reset.
  openSubmenuIndex = -1;
  if (auto sub = SubmenuAt(row)) sub->Close();
}

void ContextMenu::DetachFromParent() {
  const auto parent = parentMenu.lock();
  // The parent's open row is reset only if it still shows this menu.
  if (parent && parent->SubmenuAt(parent->openSubmenuIndex).get() == this) parent->openSubmenuIndex = -1;
}

bool ContextMenu::IsSelfOrAncestor(const ContextMenu* menu) const {
  // Walks up through the weak parent links; if this menu is not shared-owned, only the final
  // comparison applies.
  for (auto p = weak_from_this().lock(); p; p = p->parentMenu.lock())
    if (p.get() == menu) return true;
  return menu == this;
}

void ContextMenu::OpenSubmenuAt(int row) {
  CloseOpenSubmenu();
  const auto sub = SubmenuAt(row);
  // A menu that contains itself, directly or further up, would make the cascade a cycle.
  if (!sub || IsSelfOrAncestor(sub.get()) || !popupHwnd) return;
  RECT r{};
  GetWindowRect(popupHwnd, &r);
  // The submenu's top is aligned with its row, converted to pixels, at the popup's right edge;
  // Open may still clamp it into the work area.
  const int top = r.top + int(ItemRect(row).top * PopupScale());
  sub->Open(ownerHwnd ? ownerHwnd : popupHwnd, r.right, top, weak_from_this());
  // The row is recorded only when the submenu actually opened.
  if (sub->IsVisible()) openSubmenuIndex = row;
}

std::vector<HWND> ContextMenu::CascadeWindows() const {
  std::vector<HWND> windows;
  // Collects this menu and its open descendants first, then its ancestors, nearest first.
  for (const ContextMenu* m = this; m; m = m->SubmenuAt(m->openSubmenuIndex).get())
    if (m->popupHwnd) windows.push_back(m->popupHwnd);
  for (auto p = parentMenu.lock(); p; p = p->parentMenu.lock())
    if (p->popupHwnd) windows.push_back(p->popupHwnd);
  return windows;
}

// ---- Automation ----

void ContextMenu::PostChosen(int id) const {
  // Nothing is posted without an owner; the id is widened through INT_PTR so negative ids survive.
  if (ownerHwnd) PostMessageW(ownerHwnd, kMsgMenuChosen, WPARAM(INT_PTR(id)), 0);
}

bool ContextMenu::SimulateClickIndex(int index) {
  if (!ItemEnabled(index)) return false;
  clickedItemId = items[index].id;
  PostChosen(clickedItemId);
  Close();
  return true;
}

// The menu reached by following the first count - 1 entries of the path through enabled submenu
// rows; a count of 0 or 1 is the start itself.
ContextMenu* ContextMenu::Walk(ContextMenu* start, const int* path, int count) {
  // A negative count, or a null path with a positive count, fails.
  if (count < 0 || (!path && count > 0)) return nullptr;
  ContextMenu* m = start;
  // Stops before the last entry. With path {2, 0} and count 2 it returns the submenu of row 2, and
  // the caller then looks up row 0 in it.
  for (int i = 0; i + 1 < count; ++i) {
    const int row = path[i];
    // ItemEnabled bounds-checks the row before `items[row]` is read.
    if (!m->ItemEnabled(row) || !m->items[row].submenu) return nullptr;
    m = m->items[row].submenu.get();
  }
  return m;
}

int ContextMenu::ItemCountAtPath(const int* path, int depth) const {
  if (!path || depth < 0) return -1;
  // depth + 1 follows all `depth` entries; depth 0 is this menu itself.
  const ContextMenu* m = Walk(const_cast<ContextMenu*>(this), path, depth + 1);
  return m ? m->ItemCount() : -1;
}

int ContextMenu::ItemIdAtPath(const int* path, int length) const {
  if (length <= 0) return -1;
  const ContextMenu* m = Walk(const_cast<ContextMenu*>(this), path, length);
  return m ? m->ItemIdAt(path[length - 1]) : -1;
}

bool ContextMenu::HasSubmenuAtPath(const int* path, int length) const {
  if (length <= 0) return false;
  const ContextMenu* m = Walk(const_cast<ContextMenu*>(this), path, length);
  return m && m->SubmenuAt(path[length - 1]) != nullptr;
}

bool ContextMenu::SimulateClickPath(const int* path, int count) {
  if (!path || count <= 0) return false;
  ContextMenu* m = Walk(this, path, count);
  if (!m || !m->ItemEnabled(path[count - 1])) return false;
  // The id is stored on the menu holding the item, but it is posted through this menu's owner;
  // closing this menu also closes its open submenus.
  m->clickedItemId = m->items[path[count - 1]].id;
  PostChosen(m->clickedItemId);
  Close();
  return true;
}

}  // namespace ui
