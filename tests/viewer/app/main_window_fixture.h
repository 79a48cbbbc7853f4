// The main window built in the test process by the program's own start-up steps (the window, the
// built-in markup with its handlers, named widgets, language, window procedure), once per test
// program, and what the tests of it share: widget-tree dumps, the JSON form of a text, and
// screenshots for people. Header only: the programs that use it (DESKTOP, see
// tests/CMakeLists.txt) are built from a few files of this folder, not from all of them.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips.h>
#include <windows.h>

#include <string>

#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "tests/support/tree_dump.h"
#include "tests/viewer/app/viewer_test_util.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/main_window_build.h"
#include "viewer/app/main/main_wnd_proc.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/text/language_scan.h"
#include "viewer/app/text/language_table.h"

namespace viewertest {

struct MainWindowOptions {
  const wchar_t* language = L"zh-CN";
  int width = 0, height = 0;  // 0: the size the placement gives
  bool* maximized = nullptr;  // receives what the placement said, when not null
};

// Builds the main window as the program does; once built, later calls change nothing.
inline ::testing::AssertionResult build_main_window(const MainWindowOptions& options = {}) {
  if (g_main.window) return ::testing::AssertionSuccess();
  vips_init("viewer-test");
  if (ui_init_with_theme(0) != 0) return ::testing::AssertionFailure() << "the toolkit did not start";
  if (scan_languages((bin_folder() + L"\\lang").c_str()) != 0)
    return ::testing::AssertionFailure() << "no language files beside the program";
  select_language(find_language(options.language));
  if (!create_main_window(false, options.maximized)) return ::testing::AssertionFailure() << "no main window";
  if (!load_main_markup()) return ::testing::AssertionFailure() << main_markup().Error();
  bind_main_window();
  ui_window_set_root(g_main.window, main_root_panel());
  show_empty_state();
  if (options.width > 0 && options.height > 0) ui_window_set_size(g_main.window, options.width, options.height);
  ui_window_show_immediate(g_main.window);
  install_main_wnd_proc(g_main.hwnd);
  ui_debug_pump();
  return ::testing::AssertionSuccess();
}

inline std::string dump(uint64_t widget) { return testsupport::DumpWidget(widget); }
inline std::string dump_window(uint64_t window) { return testsupport::DumpWindow(window); }
// The JSON form of a text in the toolkit's dumps (every unit of 128 or more as \uXXXX).
inline std::string json_text(const std::wstring& text) { return testsupport::JsonText(text); }

// A screenshot of the window into TALVO_TEST_PNG_DIR after `settleMs` of pumping, only when that
// folder is set (a repaint and the wait cost every test time otherwise).
inline void screenshot(uint64_t window, const std::wstring& name, int settleMs = 0) {
  const std::wstring path = testsupport::RequestedScreenshotPath(name);
  if (path.empty()) return;
  ui_window_invalidate(window);
  if (settleMs > 0) {
    testsupport::PumpFor(settleMs);
  } else {
    testsupport::PumpOnce();
  }
  ui_debug_screenshot(window, path.c_str());
}

}  // namespace viewertest
