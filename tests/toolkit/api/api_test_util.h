// What the tests of the flat interface share: a fixture that initialises the toolkit through
// bexa-ui.dll and shuts it down after each test, a window descriptor, the shared message pump,
// widgets made by the test program and handed to the toolkit as programs do, and
// reading back a window's last frame.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace apitest {

inline constexpr UINT kMenuChosen = WM_APP + 100;

using testsupport::PumpUntil;
using testsupport::TakeQuit;

// A borderless, non-layered window at a fixed place: its outer size is its client size and it is
// drawn at full opacity from the first frame. It never takes the foreground, which the display
// shares with every other test program running beside this one.
inline UiWindowDesc Desc(int width = 400, int height = 300, int x = 40, int y = 40) {
  UiWindowDesc d{};
  d.title = L"api test";
  d.width = width;
  d.height = height;
  d.x = x;
  d.y = y;
  d.resizable = 1;
  d.acceptFiles = 1;
  d.noLayered = 1;
  d.noActivate = 1;
  return d;
}

inline RECT OuterRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// Tells the window that its monitor changed to `dpi`, keeping its rectangle.
inline void SetWindowDpi(HWND h, UINT dpi) {
  RECT r = OuterRect(h);
  SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
}

inline ui::UiWindowImpl* Impl(uint64_t window) { return ui::GetContext()->GetWindow(window); }

// A plain widget made by the test program and given a handle, as the viewer does with its markup
// widgets.
inline uint64_t NewWidget(D2D1_COLOR_F color = D2D1::ColorF(0, 0, 0, 0), std::shared_ptr<ui::Widget>* out = nullptr) {
  auto w = std::make_shared<ui::Widget>();
  w->bgColor = color;
  if (out) *out = w;
  return ui::GetContext()->handles.Insert(w);
}

// A decoded PNG as straight BGRA, top-down.
struct Png {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  std::array<int, 4> At(UINT x, UINT y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// The window's last painted frame, through a file in a temporary folder of its own. Set
// TALVO_TEST_PNG_DIR to keep a copy.
inline bool Frame(uint64_t window, Png& out, const wchar_t* name = L"bexa_api_frame.png") {
  ui::UiWindowImpl* w = Impl(window);
  if (!w) return false;
  testsupport::TempDir dir;
  std::wstring path = testsupport::RequestedScreenshotPath(name);
  if (path.empty()) path = dir.Path() + L"\\" + name;
  if (w->Screenshot(path.c_str()) != 0) return false;
  int width = 0, height = 0;
  out.bgra = testsupport::ReadPngBgra(path, &width, &height);
  out.width = UINT(width);
  out.height = UINT(height);
  return !out.bgra.empty();
}

// Initialised before each test and shut down after it; menus stay open whatever else the display
// does (there is no window manager to give them a foreground).
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ui_init(), 0);
    ui::ContextMenu::SetAutoClose(false);
  }
  void TearDown() override {
    ui_shutdown();
    ui::ContextMenu::SetAutoClose(true);
    testsupport::DrainQuit();
  }

  uint64_t Open(UiWindowDesc d = Desc()) {
    const uint64_t id = ui_window_create(&d);
    EXPECT_NE(id, 0u);
    return id;
  }
};

}  // namespace apitest
