// A toolkit window for the flat-interface tests, made through the context object the DLL exports
// (as the viewer reaches it), its painted frame read back, and a look-up of a handle's widget for
// driving input.
#pragma once

#include <windows.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/mouse_input.h"
#include "tests/support/pump.h"
#include "tests/support/screenshots.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/widgets/widget.h"

namespace apitest {

// Owns one hidden window registered in the context; `prepared` gives it a render target and layout
// as ui_window_prepare_rt does. Its end is the end of the toolkit: every handle goes with it.
class TestWindow {
 public:
  explicit TestWindow(bool prepared, int width = 400, int height = 300) {
    if (!ui::GetContext()->Init()) return;
    testsupport::WindowOptions options;
    options.title = L"api test";
    options.width = width;
    options.height = height;
    options.x = options.y = INT_MIN;
    options.noActivate = true;
    impl_ = testsupport::CreateToolkitWindow(options);
    if (!impl_) return;
    if (prepared) impl_->PrepareRT();
    id_ = impl_->id;
  }
  // Shuts the toolkit down as a program does before it exits: graphics objects still alive when
  // the DLL unloads would be released inside the loader lock, where Wine's Direct3D hangs.
  ~TestWindow() {
    ui::GetContext()->Shutdown();
    testsupport::DrainQuit();
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  uint64_t id() const { return id_; }
  ui::UiWindowImpl* impl() const { return impl_; }

 private:
  uint64_t id_ = 0;
  ui::UiWindowImpl* impl_ = nullptr;
};

// A painted frame: blue, green, red, alpha bytes, rows packed.
struct Frame {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  std::array<int, 4> At(int x, int y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Writes the window's last frame as a PNG under `name` into a temporary folder of its own (or
// TALVO_TEST_PNG_DIR, when set) and reads it back.
inline bool Screenshot(const TestWindow& window, const wchar_t* name, Frame& out) {
  testsupport::TempDir dir;
  std::wstring path = testsupport::RequestedScreenshotPath(name);
  if (path.empty()) path = dir.Path() + L"\\" + name;
  if (window.impl()->Screenshot(path.c_str()) != 0) return false;
  int width = 0, height = 0;
  out.bgra = testsupport::ReadPngBgra(path, &width, &height);
  out.width = UINT(width);
  out.height = UINT(height);
  return !out.bgra.empty();
}

inline ui::Widget* Raw(uint64_t handle) { return ui::GetContext()->handles.LookupRaw(handle); }

using testsupport::At;

}  // namespace apitest
