// Shuts the toolkit down when a test program's tests are over, before the process exits: windows,
// menus, factories and the shared devices are released while the program still runs normally,
// not from static destructors during process teardown, where Wine can hang or crash on them.
#include <gtest/gtest.h>

#include "toolkit/render/renderer.h"
#include "toolkit/window/ui_context.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    ui::GetContext()->Shutdown();
    ui::Renderer::ReleaseSharedDevices();
  }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
