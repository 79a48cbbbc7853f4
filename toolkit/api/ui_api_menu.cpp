// Context menus and toasts of the flat interface.
#include "toolkit/api/ui_api_menu.h"

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/window/context_menu.h"

using namespace ui::flat;

namespace {

// Id 0 returns null without asking the context. The shared_ptr keeps the menu alive for the
// caller's statement even if it is removed meanwhile.
std::shared_ptr<ui::ContextMenu> Menu(uint64_t menu) {
  return menu ? Ctx().GetMenu(menu) : nullptr;
}

// Used when the caller passes a duration of 0 or less.
constexpr int kDefaultToastMs = 2000;

}  // namespace

uint64_t ui_menu_create(void) { return Ctx().RegisterMenu(std::make_shared<ui::ContextMenu>()); }

void ui_menu_destroy(uint64_t menu) {
  // Id 0 is skipped without reaching the registry.
  if (menu) Ctx().RemoveMenu(menu);
}

void ui_menu_add_item(uint64_t menu, int id, const wchar_t* text) {
  const auto m = Menu(menu);
  if (m && text) m->AddItem(id, text);
}

void ui_menu_add_item_ex(uint64_t menu, int id, const wchar_t* text, const wchar_t* shortcut, const char* svgIcon) {
  const auto m = Menu(menu);
  if (!m || !text) return;
  // Any window's renderer will do: the parsed icon is geometry, drawn later by the popup's own.
  ui::UiWindowImpl* any = Ctx().FirstWindow();
  // A null shortcut and a null icon both become empty strings. With no window the renderer is
  // null, and the item gets no icon.
  m->AddItemEx(id, text, TextOrEmpty(shortcut), svgIcon ? std::string(svgIcon) : std::string(),
               any ? any->GetRenderer() : nullptr);
}

void ui_menu_add_separator(uint64_t menu) {
  if (const auto m = Menu(menu)) m->AddSeparator();
}

void ui_menu_add_submenu(uint64_t menu, const wchar_t* text, uint64_t submenu) {
  const auto m = Menu(menu), sub = Menu(submenu);
  // The submenu is handed over as a shared_ptr, so the parent's reference keeps it alive after
  // ui_menu_destroy.
  if (m && sub && text) m->AddSubmenu(text, sub);
}

void ui_menu_set_enabled(uint64_t menu, int id, int enabled) {
  if (const auto m = Menu(menu)) m->SetEnabled(id, enabled != 0);
}

void ui_menu_set_bg_color(uint64_t menu, UiColor color) {
  if (const auto m = Menu(menu)) m->SetBgColor(ToD2D(color));
}

void ui_menu_show(uint64_t window, uint64_t menu, float x, float y) {
  ui::UiWindowImpl* w = Win(window);
  const auto m = Menu(menu);
  if (w && m) w->ShowMenu(m, x, y);
}

void ui_menu_close(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->CloseMenu();
}

void ui_toast(uint64_t window, const wchar_t* text, int durationMs) {
  ui_toast_ex(window, text, durationMs, UI_TOAST_TOP, UI_TOAST_ICON_NONE);
}

void ui_toast_at(uint64_t window, const wchar_t* text, int durationMs, int position) {
  ui_toast_ex(window, text, durationMs, position, UI_TOAST_ICON_NONE);
}

void ui_toast_ex(uint64_t window, const wchar_t* text, int durationMs, int position, int icon) {
  ui::UiWindowImpl* w = Win(window);
  if (!w || !text) return;
  // An icon kind the window does not know would leave an empty gap before the text.
  const int kind = icon >= UI_TOAST_ICON_SUCCESS && icon <= UI_TOAST_ICON_WARNING ? icon : UI_TOAST_ICON_NONE;
  // Example: durationMs 0 or -5 becomes 2000; 1500 stays 1500.
  w->ShowToast(text, durationMs > 0 ? durationMs : kDefaultToastMs, position, kind);
}
