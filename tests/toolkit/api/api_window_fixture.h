// A real toolkit window for the flat interface's tests: the context initialised, one window
// registered and shown at once with a plain root widget, client pixels read back through the
// window's own PNG screenshot, and custom widgets placed at fixed DIP rectangles.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/colors.h"
#include "tests/support/fixtures.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace apitest {

// Straight-alpha B, G, R, A pixels of a PNG, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  const uint8_t* At(int x, int y) const { return bgra.data() + (size_t(y) * width + x) * 4; }
};

inline Picture ReadPng(const std::wstring& path) {
  Picture pic;
  pic.bgra = testsupport::ReadPngBgra(path, &pic.width, &pic.height);
  return pic;
}

// A pixel of a Picture against red, green and blue values.
inline bool Near(const uint8_t* px, int r, int g, int b, int tolerance = 3) {
  return testsupport::Near(testsupport::Bgr{px[0], px[1], px[2]}, testsupport::Bgr{b, g, r}, tolerance);
}

inline bool Near(const uint8_t* px, const UiColor& c, int tolerance = 3) {
  return Near(px, int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), tolerance);
}

class ApiWindowTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    win = MakeWindow(root);
    ASSERT_NE(win, nullptr);
    w = win;
    hwnd = win->Handle();
  }

  // Another window of the same kind, with a fresh plain root in `rootSlot`.
  ui::UiWindowImpl* MakeWindow(std::shared_ptr<ui::Widget>& rootSlot) {
    rootSlot = std::make_shared<ui::Widget>();
    WindowOptions options;
    options.title = L"api";
    options.width = 320;
    options.height = 240;
    options.resizable = false;
    options.x = options.y = 20;
    options.noActivate = true;
    return testsupport::CreateToolkitWindow(options);
  }

  static void Show(ui::UiWindowImpl* w, const std::shared_ptr<ui::Widget>& r) { testsupport::ShowToolkitWindow(w, r); }
  void Show() { Show(win, root); }

  // Runs the paint the window asked for, if any, then reads the frame it shows.
  Picture Capture(ui::UiWindowImpl* w) {
    UpdateWindow(w->Handle());
    const std::wstring path = dir.Path() + L"\\shot" + std::to_wstring(++shots) + L".png";
    if (w->Screenshot(path.c_str()) != 0) return Picture{};
    return ReadPng(path);
  }
  Picture Capture() { return Capture(win); }

  // The client pixel at a DIP point.
  int Px(float dip) const { return int(dip * win->DpiScale()); }

  // A new custom widget through the flat interface, placed at a fixed DIP rectangle of the root.
  uint64_t PlaceCustom(float x, float y, float w, float h) {
    const uint64_t handle = ui_custom();
    ui::Widget* widget = ctx->handles.LookupRaw(handle);
    widget->absolute = true;
    widget->anchorLeft = x;
    widget->anchorTop = y;
    widget->width = w;
    widget->height = h;
    root->AddChild(ctx->handles.Lookup(handle));
    return handle;
  }

  ui::UiWindowImpl* win = nullptr;  // the fixture's window, as `w`
  testsupport::TempDir dir;
  int shots = 0;
};

}  // namespace apitest
