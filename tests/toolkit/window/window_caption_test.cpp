// A custom-frame window maximised before it is first shown, as a program does that restores a
// saved maximised placement, shown by either road (Show, or PrepareRT and ShowImmediate): real
// double-clicks on its title bar and real clicks on its maximise button, through the system's own
// input queue, restore it to the rectangle it had before and maximise it again, and the maximise
// button's glyph follows.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/pump.h"
#include "tests/support/system_input.h"
#include "tests/support/toolkit_window.h"
#include "tests/toolkit/window/window_test_access.h"
#include "toolkit/widgets/caption_button.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/window/ui_window.h"

namespace {

using testsupport::PumpUntil;

class WindowCaptionTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    GetCursorPos(&saved);
  }
  void TearDown() override {
    SetCursorPos(saved.x, saved.y);
    ToolkitWindowTest::TearDown();
  }

  // A root with a title bar across the top, as the programs build their windows.
  std::shared_ptr<ui::TitleBarWidget> AddTitleBar() {
    root = std::make_shared<ui::Widget>();
    auto bar = std::make_shared<ui::TitleBarWidget>(L"caption");
    bar->absolute = true;
    bar->anchorLeft = 0;
    bar->anchorTop = 0;
    root->AddChild(bar);
    return bar;
  }

  // A point of the window's client area given in DIPs, on the screen.
  POINT At(float x, float y) const {
    return testsupport::ScreenPointOf(hwnd, int(x * w->DpiScale()), int(y * w->DpiScale()));
  }
  POINT MaxButton(const ui::TitleBarWidget& bar) const {
    const D2D1_RECT_F r = bar.MaxBtn()->rect;
    return At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool WaitZoomed(bool zoomed) {
    return PumpUntil([&] { return (IsZoomed(hwnd) != FALSE) == zoomed; }, 30000);
  }
  std::wstring MaxGlyph(const ui::TitleBarWidget& bar) const {
    return static_cast<const ui::CaptionButtonWidget*>(bar.MaxBtn())->glyph;
  }

  POINT saved{};
};

TEST_F(WindowCaptionTest, AWindowMaximisedBeforeItsFirstShowRestoresAndMaximisesByDoubleClickAndButton) {
  struct Road {
    const char* name;
    bool layered;
    bool prepared;  // PrepareRT and ShowImmediate, as a program that loads content before showing
  } roads[] = {{"Show", true, false}, {"PrepareRT and ShowImmediate", false, true}};
  const std::wstring maximise(1, L'\uE922'), restore(1, L'\uE923');
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    WindowOptions options;
    options.title = L"caption";
    options.width = 500;
    options.height = 400;
    options.x = 100;
    options.y = 50;
    options.layered = road.layered;
    ASSERT_TRUE(Open(options));
    RECT normal{};
    GetWindowRect(hwnd, &normal);
    const auto bar = AddTitleBar();
    w->SetRoot(root);
    ShowWindow(hwnd, SW_MAXIMIZE);
    if (road.prepared) {
      w->PrepareRT();
      w->ShowImmediate();
    } else {
      w->Show();
    }
    ASSERT_TRUE(WaitZoomed(true));
    // The glyph follows, and the first clicks meet the window at rest (after Show's animation).
    PumpUntil([&] {
      return MaxGlyph(*bar) == restore &&
             ui::UiWindowTestAccess::WindowAnimation(*w) == ui::WindowOpenCloseAnimation::Phase::None;
    });
    EXPECT_EQ(MaxGlyph(*bar), restore);
    const auto expectNormal = [&] {
      RECT r{};
      GetWindowRect(hwnd, &r);
      EXPECT_EQ(r.left, normal.left);
      EXPECT_EQ(r.top, normal.top);
      EXPECT_EQ(r.right, normal.right);
      EXPECT_EQ(r.bottom, normal.bottom);
      EXPECT_EQ(MaxGlyph(*bar), maximise);
    };

    testsupport::SystemDoubleClick(At(100, 18));
    ASSERT_TRUE(WaitZoomed(false)) << "a title-bar double-click left the window maximised";
    expectNormal();
    testsupport::SystemDoubleClick(At(100, 18));
    ASSERT_TRUE(WaitZoomed(true));
    EXPECT_EQ(MaxGlyph(*bar), restore);

    testsupport::SystemClick(MaxButton(*bar));
    ASSERT_TRUE(WaitZoomed(false));
    expectNormal();
    testsupport::SystemClick(MaxButton(*bar));
    ASSERT_TRUE(WaitZoomed(true));
    EXPECT_EQ(MaxGlyph(*bar), restore);

    DestroyWindow(hwnd);
    testsupport::DrainQuit();
  }
}

}  // namespace
