// A real toolkit window for tests of the toolkit's internals: the context initialised, one
// ui::UiWindowImpl created and registered in it (hidden until Show), a plain root widget, and at
// the end the toolkit shut down with any WM_QUIT it left dropped. Header only: it is compiled in
// each test program, against the toolkit that program links (the static copy or the DLL).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/support/pump.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace testsupport {

// How a test window is made; the defaults are the tests' usual window.
struct WindowOptions {
  const wchar_t* title = L"test";
  int width = 400, height = 300;
  int x = 40, y = 40;  // DIPs; INT_MIN centres the window on the primary screen
  bool borderless = true;
  bool resizable = true;
  bool acceptFiles = false;
  bool noActivate = false;
  bool layered = false;
};

// A registered window made as `options` say, hidden; null when it could not be made. The
// context owns it; the pointer stays good until the window is destroyed or the context shut down.
inline ui::UiWindowImpl* CreateToolkitWindow(const WindowOptions& options) {
  ui::Context* ctx = ui::GetContext();
  auto window = std::make_unique<ui::UiWindowImpl>();
  ui::WindowCreateOptions create;
  create.x = options.x;
  create.y = options.y;
  create.borderless = options.borderless;
  create.resizable = options.resizable;
  create.acceptFiles = options.acceptFiles;
  create.noActivate = options.noActivate;
  create.noLayered = !options.layered;
  if (!window->Create(options.title, options.width, options.height, create)) return nullptr;
  ui::UiWindowImpl* raw = window.get();
  raw->id = ctx->RegisterWindow(std::move(window));
  return raw;
}

// Gives the window its root, a render target and its first frame at once.
inline void ShowToolkitWindow(ui::UiWindowImpl* window, std::shared_ptr<ui::Widget> root) {
  window->SetRoot(std::move(root));
  window->PrepareRT();
  window->ShowImmediate();
}

class ToolkitWindowTest : public ::testing::Test {
 protected:
  using WindowOptions = ::testsupport::WindowOptions;  // for the fixtures derived in other namespaces

  void SetUp() override {
    ASSERT_TRUE(ctx->Init());
    root = std::make_shared<ui::Widget>();
  }
  void TearDown() override {
    ctx->Shutdown();
    DrainQuit();
  }

  // Makes the test's window; false when it could not be made.
  bool Open(const WindowOptions& options) {
    w = CreateToolkitWindow(options);
    hwnd = w ? w->Handle() : nullptr;
    return w != nullptr;
  }
  void Show() { ShowToolkitWindow(w, root); }

  ui::Context* ctx = ui::GetContext();
  std::shared_ptr<ui::Widget> root;
  ui::UiWindowImpl* w = nullptr;  // owned by the context
  HWND hwnd = nullptr;
};

}  // namespace testsupport
