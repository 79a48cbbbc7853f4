// Input of ui::UiWindowImpl through its real message paths: press, capture and click on release,
// focus by press and by Tab order, key routing and shortcuts, typed characters, dropped files from
// a real HDROP, simulated input at a DPI scale, and callbacks that destroy their own window.
//
// Freed memory is overwritten in this test program (operator delete below), so a handler that
// goes on using its window after a callback destroyed it fails loudly instead of reading stale
// but intact memory.
#include <windows.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/support/shell_drop.h"
#include "tests/support/toolkit_window.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

void operator delete(void* p) noexcept {
  if (!p) return;
  memset(p, 0xDD, _msize(p));
  free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

// Records what the window sends it.
class Probe : public ui::Widget {
 public:
  bool OnMouseDown(const ui::MouseEvent& e) override {
    log.push_back("down");
    last = e;
    return true;
  }
  bool OnMouseMove(const ui::MouseEvent& e) override {
    if (e.leftButton) log.push_back("drag");
    last = e;
    return true;
  }
  bool OnMouseUp(const ui::MouseEvent& e) override {
    log.push_back(pressed ? "up-pressed" : "up");
    last = e;
    return true;
  }
  bool OnMouseWheel(const ui::MouseEvent&) override {
    log.push_back("wheel");
    return true;
  }
  bool OnKeyDown(int vk) override {
    keys.push_back(vk);
    return consumeKeys;
  }
  bool OnKeyChar(wchar_t ch) override {
    chars.push_back(ch);
    return true;
  }
  std::vector<std::string> log;
  std::vector<int> keys;
  std::wstring chars;
  ui::MouseEvent last{};
  bool consumeKeys = false;
};

template <class T = Probe>
std::shared_ptr<T> Place(const std::shared_ptr<ui::Widget>& parent, float x, float y, float w, float h) {
  auto child = std::make_shared<T>();
  child->absolute = true;
  child->anchorLeft = x;
  child->anchorTop = y;
  child->width = w;
  child->height = h;
  parent->AddChild(child);
  return child;
}

void SetModifiers(bool ctrl, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
}

class WindowInputTest : public testsupport::ToolkitWindowTest {
 protected:
  void SetUp() override {
    ToolkitWindowTest::SetUp();
    WindowOptions options;
    options.title = L"input";
    options.x = options.y = 30;
    options.acceptFiles = true;
    ASSERT_TRUE(Open(options));
  }
  void TearDown() override {
    SetModifiers(false, false);
    ToolkitWindowTest::TearDown();
  }
  void Click(int x, int y) { testsupport::SendClick(hwnd, x, y); }
  void Key(int vk) { SendMessageW(hwnd, WM_KEYDOWN, WPARAM(vk), 0); }
};

TEST_F(WindowInputTest, ClickCallsOnClickOnceBeforeTheRelease) {
  auto button = Place(root, 50, 50, 100, 40);
  std::vector<std::string> order;
  int clicks = 0;
  button->onClick = [&] {
    ++clicks;
    button->log.push_back("click");
  };
  Show();
  Click(60, 60);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->log, (std::vector<std::string>{"down", "click", "up"}));  // pressed cleared before up
  EXPECT_FALSE(button->pressed);
  EXPECT_FLOAT_EQ(button->last.x, 60);
  EXPECT_FALSE(button->last.leftButton);
}

TEST_F(WindowInputTest, PressedWidgetKeepsTheMovesAndReleaseOutsideDoesNotClick) {
  auto button = Place(root, 50, 50, 100, 40);
  auto other = Place(root, 200, 200, 50, 50);
  int clicks = 0;
  button->onClick = [&] { ++clicks; };
  Show();
  testsupport::SendDown(hwnd, 60, 60);
  EXPECT_TRUE(button->pressed);
  testsupport::SendMove(hwnd, 220, 220, true);
  EXPECT_EQ(button->log.back(), "drag");
  EXPECT_FLOAT_EQ(button->last.x, 220);
  EXPECT_TRUE(other->log.empty());
  EXPECT_FALSE(other->hovered);  // hover does not change while a press is held
  testsupport::SendUp(hwnd, 220, 220);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(button->log.back(), "up");
  EXPECT_TRUE(other->log.empty());

  // Hover follows the pointer again once released.
  testsupport::SendMove(hwnd, 220, 220);
  EXPECT_TRUE(other->hovered);
  testsupport::SendLeave(hwnd);
  EXPECT_FALSE(other->hovered);
}

TEST_F(WindowInputTest, PressFocusesTheNearestFocusableAncestor) {
  auto panel = Place(root, 20, 20, 200, 200);
  panel->focusable = true;
  auto label = Place(panel, 10, 10, 50, 20);
  Show();
  Click(40, 40);  // on the label
  EXPECT_TRUE(panel->focused);
  ui::ShowFocusRing() = true;
  Click(350, 250);  // empty root area
  EXPECT_FALSE(panel->focused);
  EXPECT_FALSE(ui::ShowFocusRing());
}

TEST_F(WindowInputTest, TabOrderFollowsTabIndexThenTreeOrder) {
  auto two = Place(root, 0, 0, 10, 10);
  auto plain = Place(root, 20, 0, 10, 10);
  auto one = Place(root, 40, 0, 10, 10);
  auto notAStop = Place(root, 60, 0, 10, 10);
  two->tabIndex = 2;
  one->tabIndex = 1;
  for (auto& p : {two, plain, one, notAStop}) p->focusable = true;
  notAStop->tabStop = false;
  Show();
  int unhandled = 0;
  w->onKey = [&](int) { ++unhandled; };
  Key(VK_TAB);  // Tab navigation is off: the key goes on like any other
  EXPECT_EQ(unhandled, 1);
  EXPECT_FALSE(one->focused);

  w->SetTabNavigation(true);
  const std::vector<Probe*> expected = {one.get(), two.get(), plain.get(), one.get()};
  for (Probe* want : expected) {
    Key(VK_TAB);
    EXPECT_TRUE(want->focused) << "tab index " << want->tabIndex;
  }
  EXPECT_TRUE(ui::ShowFocusRing());
  w->ClearFocus();
  SetModifiers(false, true);
  Key(VK_TAB);
  EXPECT_TRUE(plain->focused);  // Shift+Tab from nothing: the last stop
  Key(VK_TAB);
  EXPECT_TRUE(two->focused);
  EXPECT_EQ(unhandled, 1);
  EXPECT_TRUE(plain->keys.empty());  // Tab never reaches a widget
}

TEST_F(WindowInputTest, ShortcutsMatchModifiersExactly) {
  auto focused = Place(root, 0, 0, 10, 10);
  focused->focusable = true;
  Show();
  w->SetFocus(focused.get());
  int saves = 0;
  std::vector<int> unhandled;
  w->RegisterShortcut(1, 'S', [&] { ++saves; });
  w->RegisterShortcut(1, 'S', [&] { saves += 100; });  // a duplicate: the first wins
  w->onKey = [&](int vk) { unhandled.push_back(vk); };
  SetModifiers(true, false);
  Key('S');
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(focused->keys.empty());
  SetModifiers(true, true);
  Key('S');
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(focused->keys, std::vector<int>{'S'});  // not consumed by the widget either
  EXPECT_EQ(unhandled, std::vector<int>{'S'});
  SetModifiers(false, false);
  EXPECT_FALSE(w->SimKeyDown('Q'));  // the simulated key reports, and onKey is not called
  EXPECT_EQ(unhandled.size(), 1u);
  focused->consumeKeys = true;
  EXPECT_TRUE(w->SimKeyDown('Q'));
}

// Keys held with Alt arrive as system keys: registered shortcuts take them, and what no shortcut
// takes goes on to the system without reaching the widgets or the key callback.
TEST_F(WindowInputTest, AltShortcutsFireFromSystemKeys) {
  auto focused = Place(root, 0, 0, 10, 10);
  focused->focusable = true;
  focused->consumeKeys = true;
  Show();
  w->SetFocus(focused.get());
  int runs = 0;
  std::vector<int> unhandled;
  w->RegisterShortcut(4, 'K', [&] { ++runs; });
  w->onKey = [&](int vk) { unhandled.push_back(vk); };
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  constexpr LPARAM kAltDown = LPARAM(1) << 29;
  SendMessageW(hwnd, WM_SYSKEYDOWN, 'K', kAltDown);
  EXPECT_EQ(runs, 1);
  SendMessageW(hwnd, WM_SYSCHAR, 'k', kAltDown);  // swallowed: no system beep
  SendMessageW(hwnd, WM_SYSKEYDOWN, 'J', kAltDown);  // not a shortcut: the system's
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(focused->keys.empty());
  EXPECT_TRUE(unhandled.empty());
  SetModifiers(false, false);
  SendMessageW(hwnd, WM_SYSKEYDOWN, 'K', 0);  // F10-style system key without Alt: no match
  EXPECT_EQ(runs, 1);
}

TEST_F(WindowInputTest, EnterClicksTheFocusedWidgetAndCharsSkipTab) {
  auto button = Place(root, 0, 0, 10, 10);
  button->focusable = true;
  int clicks = 0;
  button->onClick = [&] { ++clicks; };
  Show();
  Key(VK_RETURN);  // nothing focused
  EXPECT_EQ(clicks, 0);
  w->SetFocus(button.get());
  Key(VK_RETURN);
  Key(VK_SPACE);
  EXPECT_EQ(clicks, 2);
  SendMessageW(hwnd, WM_CHAR, 'a', 0);
  SendMessageW(hwnd, WM_CHAR, 9, 0);
  w->SimKeyChar(L'b');
  EXPECT_EQ(button->chars, L"ab");
}

TEST_F(WindowInputTest, DroppedFilesArriveWholeAndInOrder) {
  Show();
  std::wstring longPath = L"C:\\";
  while (longPath.size() < 300) longPath += L"a-rather-long-folder-name\\";
  longPath += L"picture.png";
  const std::vector<std::wstring> paths = {L"C:\\one.jpg", longPath, L"C:\\three.gif"};
  std::vector<std::wstring> got;
  w->onDrop = [&](const std::wstring& p) { got.push_back(p); };
  SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeShellDrop(paths)), 0);
  EXPECT_EQ(got, paths);
  EXPECT_GT(got[1].size(), 259u);
}

TEST_F(WindowInputTest, SimulatedInputIsInDipsAtTheWindowScale) {
  auto target = Place(root, 0, 0, 100, 100);
  Show();
  RECT r{};
  GetWindowRect(hwnd, &r);
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&r));
  ASSERT_FLOAT_EQ(w->DpiScale(), 2);
  w->SimMouseDown(10, 10);
  EXPECT_FLOAT_EQ(target->last.x, 10);  // client pixel 20 at scale 2
  EXPECT_TRUE(target->last.leftButton);
  w->SimMouseUp(10, 10);
  testsupport::SendDown(hwnd, 20, 30);
  EXPECT_FLOAT_EQ(target->last.x, 10);
  EXPECT_FLOAT_EQ(target->last.y, 15);
  testsupport::SendUp(hwnd, 20, 30);
}

// Plain widgets are not wheel receivers: the wheel passes them and their ancestors by.
TEST_F(WindowInputTest, WheelSkipsPlainWidgets) {
  auto inner = Place(root, 0, 0, 100, 100);
  Show();
  testsupport::SendWheel(hwnd, 10, 10, WHEEL_DELTA);
  w->SimMouseWheel(10, 10, 120);
  EXPECT_TRUE(inner->log.empty());
}

// A click, a shortcut, a key or a close callback that destroys its own window ends the dispatch
// there; the window is removed and, as the last one, ends the loop.
TEST_F(WindowInputTest, CallbacksMayDestroyTheirOwnWindow) {
  struct Case {
    const char* name;
    void (*arm)(ui::UiWindowImpl*, Probe*, HWND);
    void (*fire)(HWND);
  } cases[] = {
      {"click", [](ui::UiWindowImpl*, Probe* b, HWND h) { b->onClick = [h] { DestroyWindow(h); }; },
       [](HWND h) { testsupport::SendClick(h, 60, 60); }},
      {"close", [](ui::UiWindowImpl* win, Probe*, HWND h) { win->onClose = [h] { DestroyWindow(h); }; },
       [](HWND h) { SendMessageW(h, WM_CLOSE, 0, 0); }},
      {"shortcut", [](ui::UiWindowImpl* win, Probe*, HWND h) { win->RegisterShortcut(0, VK_F5, [h] { DestroyWindow(h); }); },
       [](HWND h) { SendMessageW(h, WM_KEYDOWN, VK_F5, 0); }},
      {"key", [](ui::UiWindowImpl* win, Probe*, HWND h) { win->onKey = [h](int) { DestroyWindow(h); }; },
       [](HWND h) { SendMessageW(h, WM_KEYDOWN, 'K', 0); }},
      {"drop", [](ui::UiWindowImpl* win, Probe*, HWND h) { win->onDrop = [h](const std::wstring&) { DestroyWindow(h); }; },
       [](HWND h) {
         SendMessageW(h, WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeShellDrop({L"C:\\a", L"C:\\b"})), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto top = std::make_shared<ui::Widget>();
    auto button = Place(top, 50, 50, 100, 40);
    WindowOptions options;
    options.title = L"doomed";
    options.width = 300;
    options.height = 200;
    options.x = options.y = 30;
    options.acceptFiles = true;
    ui::UiWindowImpl* doomed = testsupport::CreateToolkitWindow(options);
    ASSERT_NE(doomed, nullptr);
    const HWND h = doomed->Handle();
    doomed->SetRoot(top);
    doomed->PrepareRT();
    c.arm(doomed, button.get(), h);
    c.fire(h);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(std::count(button->log.begin(), button->log.end(), "up"), 0);  // dispatch stopped
  }
  EXPECT_TRUE(ctx->HasWindows());  // the fixture's window is still open
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  DestroyWindow(hwnd);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
