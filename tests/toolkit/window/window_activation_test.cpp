// A toolkit window and a window it owns, clicked and typed at through the system's own input
// queue: the owned window stays above its owner when the owner is clicked (Wine's X11 driver
// raises a focused window over everything, its owned windows included), and a click into the
// owned window, on its title bar or its body, makes it the active window with the keyboard and
// puts it on top at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/pump.h"
#include "tests/support/system_input.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_window.h"

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Whether `upper` lies above `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
  for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
    if (h == upper) return true;
  return false;
}

// The title of the top-level window of `hwnd`, and the process it belongs to, for messages.
std::string TitleOf(HWND hwnd) {
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  wchar_t text[128] = L"";
  GetWindowTextW(root, text, 128);
  char utf8[384] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  DWORD process = 0;
  GetWindowThreadProcessId(root, &process);
  return std::string("\"") + utf8 + "\" of process " + std::to_string(process) +
         (process == GetCurrentProcessId() ? " (this one)" : "");
}

class WindowActivationTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    GetCursorPos(&saved);
    WindowOptions options;
    options.title = L"owner";
    options.width = 500;
    options.height = 400;
    options.x = options.y = 60;
    ASSERT_TRUE(Open(options));
    Show();
    WindowOptions tool;
    tool.title = L"owned";
    tool.width = 240;
    tool.height = 160;
    tool.x = tool.y = 170;
    tool.noActivate = true;  // as the viewer makes its information and settings windows
    owned = testsupport::CreateToolkitWindow(tool);
    ASSERT_NE(owned, nullptr);
    ownedHwnd = owned->Handle();
    SetWindowLongPtrW(ownedHwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd));
    testsupport::ShowToolkitWindow(owned, std::make_shared<ui::Widget>());
    w->onKey = [this](int vk) { ownerKeys.push_back(vk); };
    owned->onKey = [this](int vk) { ownedKeys.push_back(vk); };
    PumpUntil([this] { return IsWindowVisible(ownedHwnd) && Above(ownedHwnd, hwnd); });
  }
  void TearDown() override {
    SetCursorPos(saved.x, saved.y);
    ToolkitWindowTest::TearDown();
  }

  ui::UiWindowImpl* owned = nullptr;
  HWND ownedHwnd = nullptr;
  std::vector<int> ownerKeys, ownedKeys;
  POINT saved{};
};

TEST_F(WindowActivationTest, ClickingTheOwnerKeepsTheOwnedWindowAboveAndAClickIntoItTakesTheKeyboard) {
  struct Case {
    const char* name;
    POINT where;
  } cases[] = {
      {"title bar", testsupport::TitleBarPoint(ownedHwnd)},
      {"body", testsupport::ScreenPointOf(ownedHwnd, 120, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SystemClick(testsupport::ScreenPointOf(hwnd, 30, 370), false, hwnd);  // the owner, clear of the owned window
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd; }));
    PumpUntil([&] { return IsWindowVisible(ownedHwnd) && Above(ownedHwnd, hwnd); });
    // And so it stays: what the window system does after the activation has happened by now, and
    // may change nothing.
    PumpFor(150);
    EXPECT_TRUE(IsWindowVisible(ownedHwnd));
    EXPECT_TRUE(Above(ownedHwnd, hwnd)) << "the owned window sank under its owner";

    testsupport::SystemClick(c.where, false, ownedHwnd);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == ownedHwnd; }));
    EXPECT_EQ(GetFocus(), ownedHwnd);
    ownerKeys.clear();
    ownedKeys.clear();
    testsupport::SystemKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !ownedKeys.empty(); }));
    EXPECT_EQ(ownedKeys, std::vector<int>{VK_ESCAPE});
    EXPECT_TRUE(ownerKeys.empty());
  }
}

// A click on the title of a window below another of the same owner: as soon as it is the active
// window it lies on top, its own owned window above it, and so they stay while the window system
// carries out the rest (a key pressed right after the click meets this order, and what closes the
// window on top closes the one the user sees there).
TEST_F(WindowActivationTest, AClickedWindowLiesOnTopAtOnceWithItsOwnedWindowAbove) {
  const auto openOwned = [](const wchar_t* title, int x, int y, HWND owner) -> HWND {
    WindowOptions options;
    options.title = title;
    options.width = 240;
    options.height = 160;
    options.x = x;
    options.y = y;
    options.noActivate = true;
    ui::UiWindowImpl* window = testsupport::CreateToolkitWindow(options);
    if (!window) return nullptr;
    SetWindowLongPtrW(window->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    testsupport::ShowToolkitWindow(window, std::make_shared<ui::Widget>());
    return window->Handle();
  };
  // Another window of the owner over the lower part of the owned one, and a window the owned one
  // owns over its right side; the owned window's title bar stays clear of both.
  const HWND sibling = openOwned(L"sibling", 200, 230, hwnd);
  const HWND ownedByIt = openOwned(L"owned by it", 330, 200, ownedHwnd);
  ASSERT_TRUE(sibling && ownedByIt);
  POINT title = testsupport::TitleBarPoint(ownedHwnd, 10);
  title.x -= 60;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testsupport::SystemClick(testsupport::ScreenPointOf(sibling, 120, 140), false, sibling);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == sibling; }));
    ASSERT_TRUE(PumpUntil([&] { return Above(sibling, ownedHwnd) && Above(ownedByIt, ownedHwnd); }));
    // A moment for the window system to be through with that activation, which shows no state to
    // wait for: the click below is to meet windows at rest.
    PumpFor(150);
    // Another program's window may lie over the title for a while: the click waits until the
    // title is uncovered.
    const auto titleUncovered = [&] { return GetAncestor(WindowFromPoint(title), GA_ROOT) == ownedHwnd; };
    ASSERT_TRUE(PumpUntil(titleUncovered, 60000)) << "over the title: " << TitleOf(WindowFromPoint(title));

    testsupport::SystemClick(title, false, ownedHwnd);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == ownedHwnd; }));
    const auto inOrder = [&] { return Above(ownedHwnd, sibling) && Above(ownedByIt, ownedHwnd); };
    EXPECT_TRUE(inOrder()) << "the clicked window is not yet on top";
    EXPECT_FALSE(PumpUntil([&] { return !inOrder(); }, 300)) << "the order changed after the activation";
  }
}

}  // namespace

// A window owned through a hidden window (a debug window whose settings window was closed) stays
// above the owner that is shown when that owner is clicked, also when that owner is topmost.
TEST_F(WindowActivationTest, AWindowOwnedThroughAHiddenOneStaysAboveTheShownOwner) {
  WindowOptions options;
  options.title = L"owned by the owned";
  options.width = 200;
  options.height = 120;
  options.x = options.y = 300;
  options.noActivate = true;
  ui::UiWindowImpl* second = testsupport::CreateToolkitWindow(options);
  ASSERT_NE(second, nullptr);
  const HWND secondHwnd = second->Handle();
  SetWindowLongPtrW(secondHwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownedHwnd));
  testsupport::ShowToolkitWindow(second, std::make_shared<ui::Widget>());
  ShowWindow(ownedHwnd, SW_HIDE);
  PumpUntil([&] { return IsWindowVisible(secondHwnd) && !IsWindowVisible(ownedHwnd); });

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    testsupport::SystemClick(testsupport::ScreenPointOf(hwnd, 30, 370), false, hwnd);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd; }));
    PumpUntil([&] { return IsWindowVisible(secondHwnd) && Above(secondHwnd, hwnd); });
    PumpFor(150);  // and so it stays: what the window system does after the activation may change nothing
    EXPECT_TRUE(IsWindowVisible(secondHwnd));
    EXPECT_FALSE(IsWindowVisible(ownedHwnd));
    EXPECT_TRUE(Above(secondHwnd, hwnd)) << "the window sank under the shown owner";
    // A click into it reaches it, not the owner below.
    testsupport::SystemClick(testsupport::ScreenPointOf(secondHwnd, 100, 80), false, secondHwnd);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == secondHwnd; }));
  }
}
