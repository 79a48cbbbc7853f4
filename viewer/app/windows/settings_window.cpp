/*
 * Builds the settings window once, from the built-in markup plus four pages made by code, and
 * keeps everything in one state object that is never freed. settings_window_show builds the window
 * on its first call, then shows it, centres it and raises it. select_settings_page shows one page,
 * marks the matching nav item and lays the window out again. The window procedure is replaced so
 * that closing the window hides it and does not destroy it; Escape hides it too. A language change
 * reloads the markup's texts, and labels and buttons made through settings_label or
 * settings_button carry their key, so they are translated again.
 */
#include "viewer/app/windows/settings_window.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/nav_item.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/text/text_fit.h"
#include "viewer/app/windows/about_page.h"
#include "viewer/app/windows/secondary_windows.h"
#include "viewer/app/windows/settings_pages.h"

namespace {

// kNavIds, kNavIcons and SettingsWindowState::pages share one index: page i has the nav item
// kNavIds[i] and the icon kNavIcons[i].
constexpr int kPageCount = 4;

const char* const kNavIds[kPageCount] = {"nav_general", "nav_file_assoc", "nav_thumb_assoc", "nav_about"};

// One filled path each, drawn in the item's colour.
const char* const kNavIcons[kPageCount] = {
    // an H between two vertical bars
    R"(<svg viewBox="0 0 24 24"><path fill="currentColor" d="M3 4h2v16H3zM19 4h2v16h-2zM8 6h2v5h4V6h2v12h-2v-5h-4v5H8z"/></svg>)",
    // a sheet with a folded corner and a tick mark
    R"(<svg viewBox="0 0 24 24"><path fill="currentColor" d="M6 2h8l6 6v14H6zM14 3.5V8h4.5zM8.6 14.4l1.4-1.4 2 2 4-4 1.4 1.4-5.4 5.4z"/></svg>)",
    // a framed picture with two mountains
    R"(<svg viewBox="0 0 24 24"><path fill="currentColor" d="M3 4h18v16H3zM5 6v10.5l4-5 3 3.5 2.5-3L19 17V6zM5 18h14l-4.5-6-2.5 3-3-3.5z"/></svg>)",
    // a filled circle with an "i"
    R"(<svg viewBox="0 0 24 24"><path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20zM11 10h2v7h-2zM11 6.5h2v2h-2z"/></svg>)",
};

struct SettingsWindowState {
  uint64_t window = 0;
  HWND hwnd = nullptr;
  bool visible = false;
  int page = 0;
  ui::UiMarkup markup;
  uint64_t pages[kPageCount] = {};
  // The toolkit's procedure, returned when the window was subclassed. It is set only when both
  // this window and the main window existed at build time.
  WNDPROC toolkit_proc = nullptr;
};

SettingsWindowState& state() {
  // Because the object is never deleted, no destructor runs at process exit, and the markup tree
  // and handles stay valid for as long as anything can reach them.
  static SettingsWindowState* s = new SettingsWindowState;  // lives until the process ends
  return *s;
}

// Installed only through the subclassing in build_settings_window. WM_CLOSE hides the window and
// clears visible, so the built pages survive for the next show; every other message goes on to the
// toolkit's procedure.
LRESULT CALLBACK settings_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    hide_secondary_window(hwnd);
    state().visible = false;
    return 0;
  }
  return CallWindowProcW(state().toolkit_proc, hwnd, message, wparam, lparam);
}

// Escape closes what lies on top: this window, or a debug or licences window above it.
void on_settings_key(uint64_t, int virtual_key, void*) {
  if (virtual_key == VK_ESCAPE && !close_top_secondary_window()) hide_settings_window();
}

void set_text_key(uint64_t handle, const char* key) {
  // Putting the key on the widget lets a later language pass translate it again. A handle the
  // table does not know is ignored.
  if (ui::Widget* w = ui::GetContext()->handles.LookupRaw(handle)) w->textKey = key;
}

// Widens the navigation column (never narrows it) until every item's text column holds the
// longest text the item has in any language. Returns how much it grew.
float fit_navigation_column() {
  SettingsWindowState& s = state();
  ui::Widget* sidebar = s.markup.FindById("sidebar");
  if (!sidebar) return 0;
  float widest = 0;
  for (const char* id : kNavIds) {
    if (auto* item = s.markup.FindByIdAs<ui::NavItemWidget>(id)) {
      widest = std::max(widest, widest_language_text(item->textKey.c_str(), ui::NavItemWidget::kTextSize, 400));
    }
  }
  const float needed = sidebar->padding.left + sidebar->padding.right + ui::NavItemWidget::WidthForText(widest);
  // This test also returns 0 when needed is NaN. Example: needed 190 against a width of 168 sets
  // the width to 190 and returns 22.
  if (!(needed > sidebar->width)) return 0;
  const float grown = needed - sidebar->width;
  sidebar->width = needed;
  return grown;
}

bool build_settings_window() {
  SettingsWindowState& s = state();
  // If the markup does not load, no window is created and window stays 0, so the next
  // settings_window_show tries again.
  if (!s.markup.LoadStringW(kSettingsWindowMarkup)) return false;
  s.markup.LoadLanguageString(build_language_text());
  s.markup.ApplyLanguage();
  for (int i = 0; i < kPageCount; ++i) {
    if (auto* item = s.markup.FindByIdAs<ui::NavItemWidget>(kNavIds[i])) {
      item->SetSvgIcon(kNavIcons[i]);
      // i is captured by value, so each item selects its own page.
      item->onClick = [i] { select_settings_page(i); };
    }
  }
  // The window grows with the navigation column, so the pages keep the room the document gives.
  const float grown = fit_navigation_column();
  const ui::WindowHints& hints = s.markup.Hints();
  UiWindowDesc desc{};
  desc.title = tr("settings_title");
  // If the hints give no size, 720 by 480 is used. The growth is rounded up: 21.3 grown on a width
  // of 720 gives 742.
  desc.width = (hints.width > 0 ? hints.width : 720) + static_cast<int32_t>(std::ceil(grown));
  desc.height = hints.height > 0 ? hints.height : 480;
  // The window is created without being activated; settings_window_show brings it forward itself.
  desc.noActivate = 1;
  s.window = ui_window_create(&desc);
  if (!s.window) return false;
  s.hwnd = ui_window_hwnd(s.window);

  ui::HandleTable& handles = ui::GetContext()->handles;
  const uint64_t root = handles.Insert(s.markup.Root());
  uint64_t panel = 0;
  if (ui::Widget* content = s.markup.FindById("content_panel")) {
    // The markup's tree owns the panel: the handle only borrows it.
    panel = handles.Insert(std::shared_ptr<ui::Widget>(content, [](ui::Widget*) {}));
  }
  s.pages[0] = build_settings_general();
  s.pages[1] = build_settings_file_assoc();
  s.pages[2] = build_settings_thumb();
  s.pages[3] = build_about_page();
  for (int i = 0; i < kPageCount; ++i) {
    ui_widget_add_child(panel, s.pages[i]);
    // Only page 0 starts visible, which matches the nav item the markup marks as selected.
    ui_widget_set_visible(s.pages[i], i == 0);
  }
  ui_window_set_root(s.window, root);
  ui_window_on_key(s.window, on_settings_key, nullptr);
  // Without an owner, both the owner link and the subclass are skipped, and the window keeps the
  // toolkit's own close handling.
  if (s.hwnd && g_main.hwnd) {
    // On a top-level window, GWLP_HWNDPARENT sets the owner, which keeps this window above the
    // main window.
    SetWindowLongPtrW(s.hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(g_main.hwnd));
    s.toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(s.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(settings_wnd_proc)));
  }
  // Run after the root is set, so its relayout reaches the page that was just made visible.
  select_settings_page(0);
  return true;
}

}  // namespace

void settings_window_show() {
  SettingsWindowState& s = state();
  // A failed build shows nothing, and the next call tries again.
  if (!s.window && !build_settings_window()) return;
  ui_window_show(s.window);
  s.visible = true;
  RECT main{}, own{};
  if (s.hwnd && g_main.hwnd && GetWindowRect(g_main.hwnd, &main) && GetWindowRect(s.hwnd, &own)) {
    // Centred on the main window. Example: a main window from 100 to 1100 and a width of 720 give
    // x = 100 + (1000 - 720) / 2 = 240.
    const int x = main.left + ((main.right - main.left) - (own.right - own.left)) / 2;
    const int y = main.top + ((main.bottom - main.top) - (own.bottom - own.top)) / 2;
    // Kept within the work area by the toolkit, wherever the main window lies.
    ui_window_set_position(s.window, x, y);
    // The z-order follows is_pinned: HWND_TOPMOST when it is true, HWND_TOP otherwise.
    SetWindowPos(s.hwnd, is_pinned() ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  if (s.hwnd) SetForegroundWindow(s.hwnd);
}

void select_settings_page(int page) {
  SettingsWindowState& s = state();
  // Out-of-range values leave the current page, the visibility and the nav marks unchanged.
  if (page < 0 || page >= kPageCount) return;
  s.page = page;
  for (int i = 0; i < kPageCount; ++i) ui_widget_set_visible(s.pages[i], i == page);
  for (int i = 0; i < kPageCount; ++i) {
    if (auto* item = s.markup.FindByIdAs<ui::NavItemWidget>(kNavIds[i])) item->SetSelected(i == page);
  }
  relayout_settings_window();
}

int selected_settings_page() { return state().page; }
uint64_t settings_window() { return state().window; }
bool settings_window_visible() { return state().visible; }

void hide_settings_window() {
  SettingsWindowState& s = state();
  // There is nothing to hide before the first build or when the window is already hidden.
  if (!s.window || !s.visible) return;
  hide_secondary_window(s.hwnd);
  s.visible = false;
}

void relayout_settings_window() {
  if (!state().window) return;
  if (ui::UiWindowImpl* window = ui::GetContext()->GetWindow(state().window)) {
    window->LayoutRoot();
    window->Invalidate();
  }
}

void apply_settings_language() {
  SettingsWindowState& s = state();
  // Before the build this does nothing, because build_settings_window loads the language text
  // itself.
  if (!s.window) return;
  s.markup.LoadLanguageString(build_language_text());
  s.markup.ApplyLanguage();
  if (s.hwnd) SetWindowTextW(s.hwnd, tr("settings_title"));
  relayout_settings_window();
}

uint64_t settings_label(const char* key) {
  const uint64_t label = ui_label(tr(key));
  set_text_key(label, key);
  return label;
}

uint64_t settings_button(const char* key) {
  const uint64_t button = ui_button(tr(key));
  set_text_key(button, key);
  return button;
}

uint64_t make_scroll_page(uint64_t page) {
  const uint64_t scroll = ui_scroll_view();
  ui_widget_set_expand(scroll, 1);
  ui_scroll_set_content(scroll, page);
  return scroll;
}

// The ids sidebar, content_panel and nav_* must match the FindById lookups and kNavIds. The empty
// svg attributes are filled by SetSvgIcon, and width and height are read back as hints when the
// window is sized.
const char kSettingsWindowMarkup[] = R"(<ui version="1" width="720" height="480" resizable="false">
  <VBox gap="0" expand="true">
    <TitleBar id="stitlebar" title="@settings_title" showMin="false" showMax="false" showIcon="false"/>
    <HBox expand="true" gap="0">
      <VBox id="sidebar" width="168" padding="6,8,6,8" gap="2">
        <NavItem id="nav_general" svg="" text="@settings_general" selected="true"/>
        <NavItem id="nav_file_assoc" svg="" text="@settings_file_assoc"/>
        <NavItem id="nav_thumb_assoc" svg="" text="@settings_thumb_assoc"/>
        <NavItem id="nav_about" svg="" text="@settings_about"/>
        <Spacer/>
      </VBox>
      <Separator vertical="true"/>
      <Panel id="content_panel" expand="true" bg="0,0,0,0"/>
    </HBox>
  </VBox>
</ui>
)";
