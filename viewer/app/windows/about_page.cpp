/*
 * Builds the About page of the settings window and runs its three buttons. One starts the updater
 * process beside the program, one opens the debug window, and one opens the licenses window. At
 * most one licenses window is tracked in g_licenses: reopening hides the old one and builds a new
 * one. When a settings window exists, the new window is made its owned window and subclassed so
 * that Close and Escape hide it. Copying puts the narrow license text on the clipboard.
 */
#include "viewer/app/windows/about_page.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "shared/win/unique_handle.h"
#include "toolkit/api/ui_api.h"
#include "version/program_version.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/text/language_table.h"
#include "viewer/app/text/text_fit.h"
#include "viewer/app/windows/info_reader.h"
#include "viewer/app/windows/secondary_windows.h"
#include "viewer/app/windows/settings_pages.h"
#include "viewer/app/windows/settings_window.h"

namespace {

// Toolkit handle of the tracked licenses window; 0 when none is open.
uint64_t g_licenses = 0;
WNDPROC g_licenses_toolkit_proc = nullptr;

// Hides rather than destroys the window, then forgets it.
void hide_licenses(HWND hwnd) {
  hide_secondary_window(hwnd);
  g_licenses = 0;
}

// Each opening subclasses its own window; the saved toolkit procedure is the same for all of them.
LRESULT CALLBACK licenses_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Escape closes what lies on top: this window, or one above it.
  if (message == WM_KEYDOWN && wparam == VK_ESCAPE && close_top_secondary_window()) return 0;
  // Reached only when no secondary window above this one took the Escape.
  if (message == WM_CLOSE || (message == WM_KEYDOWN && wparam == VK_ESCAPE)) {
    hide_licenses(hwnd);
    return 0;
  }
  return CallWindowProcW(g_licenses_toolkit_proc, hwnd, message, wparam, lparam);
}

// 140 wide, or wider when the button's text in some language needs it (12 on either side).
uint64_t about_button(uint64_t button, const char* key, void (*action)()) {
  float width = 140;
  // Example: a widest text of 130.2 DIPs gives 131 + 24 = 155; 100 DIPs gives 124, so the width
  // stays 140. A null key keeps 140.
  if (key) width = std::max(width, std::ceil(widest_language_text(key, 14, 400)) + 24);
  ui_widget_set_width(button, width);
  // The action's function pointer rides in the user pointer and is cast back on each click.
  ui_widget_on_click(button, [](uint64_t, void* user) { reinterpret_cast<void (*)()>(user)(); },
                     reinterpret_cast<void*>(action));
  return button;
}

}  // namespace

uint64_t build_about_page() {
  const uint64_t page = settings_page_box(12);
  add_page_heading(page, "settings_about");
  const uint64_t name = settings_label("app_title");
  ui_label_set_font_size(name, 18);
  ui_label_set_bold(name, 1);
  ui_widget_add_child(page, name);
  // The version line carries no key: it keeps the language it was built in.
  wchar_t version[128];
  // The translated prefix, then the narrow version string through %hs, then the build number.
  swprintf(version, 128, L"%ls%hs (Build %d)", tr("about_version"), kProgramVersion, kProgramBuild);
  ui_widget_add_child(page, ui_label(version));
  ui_widget_add_child(page, settings_label("about_framework"));
  ui_widget_add_child(page, settings_label("about_copyright"));
  ui_widget_add_child(page, ui_separator());
  // No key is passed, so this button keeps the 140 width.
  ui_widget_add_child(page, about_button(ui_button(L"\u68C0\u67E5\u66F4\u65B0"), nullptr, launch_updater_manual));
  ui_widget_add_child(page, about_button(settings_button("about_debug_info"), "about_debug_info", show_debug_window));
  ui_widget_add_child(page, about_button(settings_button("about_licenses"), "about_licenses", show_licenses_window));
  return make_scroll_page(page);
}

void launch_updater_manual() {
  wchar_t folder[260];
  // A result of 260 or more means the path was cut, so nothing is launched.
  const DWORD n = GetModuleFileNameW(nullptr, folder, 260);
  if (n == 0 || n >= 260) return;
  // The backslash is kept, so the executable name can be appended directly.
  if (wchar_t* slash = wcsrchr(folder, L'\\')) slash[1] = L'\0';
  wchar_t command[324];
  if (swprintf(command, 324, L"\"%lstalvo-view-updater.exe\" --manual", folder) < 0) return;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, which is why command is a writable
  // array.
  if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    // Nothing waits for the updater: its handles go back at once.
    win::UniqueHandle thread(pi.hThread);
    win::UniqueHandle process(pi.hProcess);
  }
}

void show_licenses_window() {
  // The old window is hidden and forgotten, not reused; every call builds a fresh window.
  if (g_licenses) {
    if (HWND old = ui_window_hwnd(g_licenses)) ShowWindow(old, SW_HIDE);
    g_licenses = 0;
  }
  const std::wstring text = utf8_to_wide(kLicensesText);
  UiWindowDesc desc{};
  desc.title = tr("licenses_title");
  desc.width = 560;
  desc.height = 520;
  desc.resizable = 1;
  // Created without activation; activate_secondary_window at the end brings it forward once it is
  // shown.
  desc.noActivate = 1;
  const uint64_t window = ui_window_create(&desc);
  if (!window) return;

  const uint64_t root = ui_vbox();
  ui_widget_set_expand(root, 1);
  ui_widget_set_gap(root, 0);
  const uint64_t bar = ui_titlebar(tr("licenses_title"));
  ui_titlebar_show_buttons(bar, 0, 0, 1);
  ui_titlebar_show_icon(bar, 0);
  ui_widget_add_child(root, bar);

  const uint64_t body = ui_vbox();
  ui_widget_set_expand(body, 1);
  ui_widget_set_padding_uniform(body, 10);
  ui_widget_set_gap(body, 8);
  const uint64_t area = ui_text_area(L"");
  ui_widget_set_expand(area, 1);
  ui_text_area_set_text(area, text.c_str());
  ui_text_area_set_read_only(area, 1);
  ui_widget_add_child(body, area);
  const uint64_t buttons = ui_hbox();
  ui_widget_set_gap(buttons, 8);
  ui_widget_set_height(buttons, 32);
  const uint64_t spacer = ui_spacer(0);
  ui_widget_set_expand(spacer, 1);
  ui_widget_add_child(buttons, spacer);
  const uint64_t copy = ui_button(tr("licenses_copy"));
  ui_widget_set_width(copy, 100);
  ui_widget_on_click(copy, [](uint64_t, void*) { copy_licenses_text(); }, nullptr);
  ui_widget_add_child(buttons, copy);
  ui_widget_add_child(body, buttons);
  ui_widget_add_child(root, body);
  ui_window_set_root(window, root);

  const HWND hwnd = ui_window_hwnd(window);
  const HWND owner = settings_window() ? ui_window_hwnd(settings_window()) : nullptr;
  // Without a settings window the toolkit's own procedure stays in place, so Close and Escape
  // never reach hide_licenses.
  if (hwnd && owner) {
    // Setting GWLP_HWNDPARENT makes the settings window the owner, so this window stays above it.
    SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    g_licenses_toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(licenses_wnd_proc)));
  }
  g_licenses = window;
  ui_window_show(window);
  activate_secondary_window(hwnd);
}

void copy_licenses_text() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    const size_t bytes = strlen(kLicensesText) + 1;
    // Clipboard data must come from a moveable global block; the terminator is included in the
    // copy.
    win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (void* p = block ? GlobalLock(block.get()) : nullptr) {
      memcpy(p, kLicensesText, bytes);
      GlobalUnlock(block.get());
      if (SetClipboardData(CF_TEXT, block.get())) block.release();  // the clipboard's now
    }
    CloseClipboard();
  }
  // The confirmation toast shows on the licenses window, and only while one is open.
  if (g_licenses) ui_toast_ex(g_licenses, tr("licenses_copied"), 2000, 1, 1);
}

uint64_t licenses_window() { return g_licenses; }
