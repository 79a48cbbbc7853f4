// The cursor a toolkit window shows over its client area where the pointer's position decides it:
// the bar of a splitter and the scrollbar strip of a text area. The pointer is really moved
// (SetCursorPos), so this program runs alone on the display.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/mouse_input.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace {

template <class T>
std::shared_ptr<T> Place(const std::shared_ptr<ui::Widget>& parent, std::shared_ptr<T> child, float x, float y,
                         float w, float h) {
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  parent->AddChild(child);
  return child;
}

class WindowCursorTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    GetCursorPos(&saved);
    WindowOptions options;
    options.title = L"cursor";
    options.x = options.y = 80;
    ASSERT_TRUE(Open(options));
  }
  void TearDown() override {
    SetCursorPos(saved.x, saved.y);
    ToolkitWindowTest::TearDown();
  }
  // Puts the pointer at a client point, tells the window it moved there, and asks for the cursor.
  HCURSOR CursorAt(int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
    testsupport::SendMove(hwnd, x, y);
    SetCursor(nullptr);
    SendMessageW(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  static HCURSOR System(LPCWSTR id) { return LoadCursorW(nullptr, id); }

  POINT saved{};
};

TEST_F(WindowCursorTest, SplitterBarsChooseTheSizingCursorOnTheirFiveDipBar) {
  // Side by side: bar at 0.5 × (200 − 5) = 97.5 .. 102.5. Stacked: 0.5 × (100 − 5) + 150.
  auto across = Place(root, std::make_shared<ui::SplitterWidget>(false), 0, 0, 200, 100);
  across->AddChild(std::make_shared<ui::Widget>());
  across->AddChild(std::make_shared<ui::Widget>());
  across->SetRatio(0.5f);
  across->thickness = 12;  // the pointer's bar stays 5 DIPs
  auto stacked = Place(root, std::make_shared<ui::SplitterWidget>(true), 0, 150, 200, 100);
  stacked->AddChild(std::make_shared<ui::Widget>());
  stacked->AddChild(std::make_shared<ui::Widget>());
  stacked->SetRatio(0.5f);
  Show();
  struct Case {
    int x, y;
    LPCWSTR want;
  } cases[] = {
      {98, 50, IDC_SIZEWE}, {102, 50, IDC_SIZEWE}, {96, 50, IDC_ARROW}, {104, 50, IDC_ARROW},
      {50, 198, IDC_SIZENS}, {50, 202, IDC_SIZENS}, {50, 196, IDC_ARROW}, {50, 204, IDC_ARROW},
      {100, 125, IDC_ARROW},  // in line with the bar but below its splitter
      {250, 200, IDC_ARROW},  // in line with the stacked bar but right of its splitter
  };
  for (const Case& c : cases) EXPECT_EQ(CursorAt(c.x, c.y), System(c.want)) << c.x << ", " << c.y;
}

TEST_F(WindowCursorTest, TextAreaShowsTheArrowOverItsScrollbarStripAndTheIBeamElsewhere) {
  auto area = Place(root, std::make_shared<ui::TextAreaWidget>(L""), 20, 20, 200, 60);
  Show();
  EXPECT_EQ(CursorAt(215, 40), System(IDC_IBEAM));  // no scrollbar: the I-beam everywhere
  area->SetText(L"1\n2\n3\n4\n5\n6");
  ASSERT_TRUE(area->NeedsScrollbar());
  EXPECT_EQ(CursorAt(212, 40), System(IDC_ARROW));
  EXPECT_EQ(CursorAt(219, 40), System(IDC_ARROW));
  EXPECT_EQ(CursorAt(211, 40), System(IDC_IBEAM));
  EXPECT_EQ(CursorAt(300, 40), System(IDC_ARROW));  // off the area
}

}  // namespace
