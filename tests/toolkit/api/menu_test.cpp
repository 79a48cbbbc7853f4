// Context menus through the flat interface: building a menu, where it opens, choosing an item
// (the item id posted as WM_APP+100 to the window and handed to its menu callback through the
// message loop), closing, and ids that are destroyed while their menu is still in use.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/api/api_test_util.h"

namespace ui {

// Gives the tests direct reads of a ContextMenu's items, bgColor and hasBgColor.
class ContextMenuTestAccess {
 public:
  // The index is cast to size_t without a check; callers pass indexes below ItemCount.
  static const MenuItem& Item(const ContextMenu& m, int index) { return m.items[size_t(index)]; }
  static D2D1_COLOR_F Bg(const ContextMenu& m) { return m.bgColor; }
  static bool HasBg(const ContextMenu& m) { return m.hasBgColor; }
};

}  // namespace ui

namespace {

using namespace apitest;
using Access = ui::ContextMenuTestAccess;

// A small SVG square used as an icon that parses.
constexpr char kIcon[] = R"(<svg viewBox="0 0 24 24"><path d="M4 4h16v16H4z"/></svg>)";

// The menu callback appends its window id and item id, so tests compare both sequences.
struct Chosen {
  std::vector<uint64_t> windows;
  std::vector<int> items;
};

void OnMenu(uint64_t window, int item, void* user) {
  auto* c = static_cast<Chosen*>(user);
  c->windows.push_back(window);
  c->items.push_back(item);
}

// Peeks with PM_NOREMOVE, so checking for a pending choice does not consume it.
bool MenuMessageQueued(HWND h) {
  MSG msg;
  return PeekMessageW(&msg, h, kMenuChosen, kMenuChosen, PM_NOREMOVE) != FALSE;
}

class MenuTest : public ApiTest {
 protected:
  // Null once the id is destroyed, even while a window still holds the menu.
  std::shared_ptr<ui::ContextMenu> M(uint64_t menu) { return ui::GetContext()->GetMenu(menu); }
};

// Menu ids are consecutive; items with null text, a submenu with null text, a submenu id that does
// not exist and adding to an unknown menu are all skipped, leaving Open, a separator, Copy and
// More.
TEST_F(MenuTest, ItemsSeparatorsAndSubmenusAreAddedOnlyWithRealArguments) {
  const uint64_t menu = ui_menu_create(), sub = ui_menu_create();
  EXPECT_NE(menu, 0u);
  EXPECT_EQ(sub, menu + 1);
  ui_menu_add_item(menu, 1, L"Open");
  ui_menu_add_item(menu, 2, nullptr);
  ui_menu_add_separator(menu);
  ui_menu_add_item_ex(menu, 3, L"Copy", L"Ctrl+C", nullptr);
  ui_menu_add_item_ex(menu, 4, nullptr, L"Ctrl+V", kIcon);
  ui_menu_add_submenu(menu, L"More", sub);
  ui_menu_add_submenu(menu, nullptr, sub);
  ui_menu_add_submenu(menu, L"Gone", sub + 50);
  ui_menu_add_submenu(sub + 50, L"Gone", sub);
  ui_menu_add_item(sub, 9, L"Inner");

  const auto m = M(menu);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->ItemCount(), 4);
  EXPECT_EQ(Access::Item(*m, 0).text, L"Open");
  EXPECT_TRUE(Access::Item(*m, 1).separator);
  EXPECT_EQ(Access::Item(*m, 2).shortcut, L"Ctrl+C");
  // Copy was given a null icon, so it has none.
  EXPECT_FALSE(Access::Item(*m, 2).hasIcon);
  // A submenu entry carries id -1 and the same object the sub id resolves to.
  EXPECT_EQ(Access::Item(*m, 3).id, -1);
  EXPECT_EQ(Access::Item(*m, 3).submenu, M(sub));
  EXPECT_EQ(M(sub)->ItemCount(), 1);
}

// Before any window exists an icon is not parsed, and the item is added without one.
TEST_F(MenuTest, IconsAreParsedWithAWindowsRenderer) {
  const uint64_t early = ui_menu_create();
  ui_menu_add_item_ex(early, 1, L"No window yet", nullptr, kIcon);
  EXPECT_FALSE(Access::Item(*M(early), 0).hasIcon);

  Open();
  const uint64_t menu = ui_menu_create();
  ui_menu_add_item_ex(menu, 1, L"Icon", L"", kIcon);
  ui_menu_add_item_ex(menu, 2, L"Broken", nullptr, "<svg><path d=");
  ui_menu_add_item_ex(menu, 3, L"Empty", nullptr, "");
  const auto m = M(menu);
  ASSERT_EQ(m->ItemCount(), 3) << "an icon that does not parse still adds its item";
  EXPECT_TRUE(Access::Item(*m, 0).hasIcon);
  EXPECT_FALSE(Access::Item(*m, 1).hasIcon);
  EXPECT_FALSE(Access::Item(*m, 2).hasIcon);
}

// set_enabled changes both items with id 5 and leaves id 6; any nonzero value, here 7, enables
// again.
TEST_F(MenuTest, EnabledAppliesToEveryItemWithTheIdAndColourPassesUnchanged) {
  const uint64_t menu = ui_menu_create();
  ui_menu_add_item(menu, 5, L"a");
  ui_menu_add_item(menu, 6, L"b");
  ui_menu_add_item(menu, 5, L"c");
  ui_menu_set_enabled(menu, 5, 0);
  const auto m = M(menu);
  EXPECT_FALSE(m->ItemEnabled(0));
  EXPECT_TRUE(m->ItemEnabled(1));
  EXPECT_FALSE(m->ItemEnabled(2));
  ui_menu_set_enabled(menu, 5, 7);
  EXPECT_TRUE(m->ItemEnabled(0));
  EXPECT_TRUE(m->ItemEnabled(2));

  // Components outside 0..1, such as 1.5 and -0.25, are stored exactly as given.
  ui_menu_set_bg_color(menu, UiColor{0.25f, 0.5f, 1.5f, -0.25f});
  ASSERT_TRUE(Access::HasBg(*m));
  const D2D1_COLOR_F c = Access::Bg(*m);
  EXPECT_EQ(c.r, 0.25f);
  EXPECT_EQ(c.g, 0.5f);
  EXPECT_EQ(c.b, 1.5f) << "no clamping";
  EXPECT_EQ(c.a, -0.25f);
}

TEST_F(MenuTest, ShownMenuOpensAtTheWindowPointInScreenPixels) {
  const struct {
    UINT dpi;
    float x, y;
    long left, top;  // of the popup, relative to the window's client area
  } cases[] = {{96, 30, 40, 30, 40}, {144, 20, 30, 30, 45}};
  // At 144 DPI the point scales by 144/96 = 1.5, so (20, 30) becomes (30, 45) pixels from the
  // client origin; at 96 DPI it stays as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const uint64_t window = Open(Desc(400, 300, 100, 120));
    const HWND h = ui_window_hwnd(window);
    SetWindowDpi(h, c.dpi);
    const uint64_t menu = ui_menu_create();
    ui_menu_add_item(menu, 1, L"One");
    ui_menu_show(window, menu, c.x, c.y);
    const auto m = M(menu);
    ASSERT_TRUE(m->IsVisible());
    EXPECT_EQ(Impl(window)->ActiveMenu(), m);
    POINT client{0, 0};
    ClientToScreen(h, &client);
    const RECT r = OuterRect(m->PopupWindow());
    EXPECT_EQ(r.left, client.x + c.left);
    EXPECT_EQ(r.top, client.y + c.top);
    // The popup is topmost and does not take activation.
    EXPECT_NE(GetWindowLongPtrW(m->PopupWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(GetWindowLongPtrW(m->PopupWindow(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    // ui_menu_close hides it and clears the window's active menu.
    ui_menu_close(window);
    EXPECT_FALSE(m->IsVisible());
    EXPECT_EQ(Impl(window)->ActiveMenu(), nullptr);
  }
}

TEST_F(MenuTest, MenuNearTheScreensCornerOpensFullyOnScreen) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The 200×150 window sits 10 pixels in from the screen's right and bottom edges, and the menu
  // opens near its lower-right corner, where six long rows would run off the screen where they
  // start.
  const uint64_t window = Open(Desc(200, 150, sw - 210, sh - 160));
  const uint64_t menu = ui_menu_create();
  for (int i = 0; i < 6; ++i) ui_menu_add_item(menu, i, L"A rather long menu item text");
  ui_menu_show(window, menu, 195, 145);
  const auto m = M(menu);
  ASSERT_TRUE(m->IsVisible());
  const RECT r = OuterRect(m->PopupWindow());
  EXPECT_LE(r.right, sw);
  EXPECT_LE(r.bottom, sh);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  // The popup stays wider than 100 pixels while kept within the screen.
  EXPECT_GT(r.right - r.left, 100);
}

TEST_F(MenuTest, ChosenItemReachesTheMenuCallback) {
  const uint64_t window = Open();
  Chosen chosen;
  ui_window_on_menu(window, &OnMenu, &chosen);
  const uint64_t menu = ui_menu_create();
  ui_menu_add_item(menu, 11, L"First");
  ui_menu_add_item(menu, 12, L"Second");
  ui_menu_add_item(menu, 13, L"Off");
  ui_menu_set_enabled(menu, 13, 0);
  const auto m = M(menu);

  // By the mouse, on the popup.
  ui_menu_show(window, menu, 10, 10);
  // Clicks the middle of row 1, "Second", by sending a button-up to the popup at the row's centre.
  const D2D1_RECT_F row = m->ItemRect(1);
  SendMessageW(m->PopupWindow(), WM_LBUTTONUP, 0,
               MAKELPARAM(int((row.left + row.right) / 2), int((row.top + row.bottom) / 2)));
  EXPECT_FALSE(m->IsVisible());
  // The popup hides at once, but the callback runs only when the window's queued message is
  // pumped.
  EXPECT_TRUE(chosen.items.empty()) << "the choice arrives through the message loop";
  ASSERT_TRUE(PumpUntil([&] { return !chosen.items.empty(); }));
  EXPECT_EQ(chosen.items, std::vector<int>{12});
  EXPECT_EQ(chosen.windows, std::vector<uint64_t>{window});
  EXPECT_EQ(Impl(window)->ActiveMenu(), nullptr);

  // By automation; a disabled item cannot be chosen.
  ui_menu_show(window, menu, 10, 10);
  // SimulateClickIndex returns false for the disabled row and posts nothing; for row 0 it returns
  // true and item 11 arrives after pumping.
  EXPECT_FALSE(m->SimulateClickIndex(2));
  EXPECT_FALSE(MenuMessageQueued(ui_window_hwnd(window)));
  EXPECT_TRUE(m->SimulateClickIndex(0));
  ASSERT_TRUE(PumpUntil([&] { return chosen.items.size() == 2; }));
  EXPECT_EQ(chosen.items.back(), 11);
}

TEST_F(MenuTest, ShowingASecondMenuClosesTheFirstWithoutAChoice) {
  const uint64_t window = Open();
  Chosen chosen;
  ui_window_on_menu(window, &OnMenu, &chosen);
  const uint64_t first = ui_menu_create(), second = ui_menu_create();
  ui_menu_add_item(first, 1, L"first");
  ui_menu_add_item(second, 2, L"second");
  ui_menu_show(window, first, 10, 10);
  ui_menu_show(window, second, 50, 50);
  // Showing the second menu hides the first and posts no choice for it.
  EXPECT_FALSE(M(first)->IsVisible());
  EXPECT_TRUE(M(second)->IsVisible());
  EXPECT_EQ(Impl(window)->ActiveMenu(), M(second));
  EXPECT_FALSE(MenuMessageQueued(ui_window_hwnd(window)));

  // An unknown menu id or window id shows nothing and leaves the open second menu alone.
  ui_menu_show(window, second + 7, 10, 10);
  ui_menu_show(window + 7, first, 10, 10);
  EXPECT_TRUE(M(second)->IsVisible()) << "unknown ids show nothing and close nothing";
  EXPECT_FALSE(M(first)->IsVisible());
}

TEST_F(MenuTest, DestroyedIdsStopWorkingWhileTheMenusLiveOn) {
  const uint64_t window = Open();
  Chosen chosen;
  ui_window_on_menu(window, &OnMenu, &chosen);
  const uint64_t menu = ui_menu_create(), sub = ui_menu_create();
  ui_menu_add_submenu(menu, L"More", sub);
  ui_menu_add_item(sub, 21, L"a");
  ui_menu_add_item(sub, 22, L"b");
  // Destroying removes only the id: the parent still holds sub with its two items, and adding c
  // through the dead id does nothing.
  ui_menu_destroy(sub);
  ui_menu_add_item(sub, 23, L"c");  // the id is gone
  EXPECT_EQ(M(sub), nullptr);

  ui_menu_show(window, menu, 10, 10);
  const auto open = M(menu);
  // The window keeps its own reference to the open menu, so destroying the menu's id neither
  // closes nor frees it.
  ui_menu_destroy(menu);
  EXPECT_EQ(M(menu), nullptr);
  EXPECT_TRUE(open->IsVisible()) << "the window still holds the open menu";
  ASSERT_EQ(open->ItemCountAtPath(std::vector<int>{0}.data(), 1), 2);
  const int path[] = {0, 1};
  // Path {0, 1} is the second item of the first entry's submenu, giving item 22.
  EXPECT_TRUE(open->SimulateClickPath(path, 2)) << "the destroyed submenu still opens from its parent";
  ASSERT_TRUE(PumpUntil([&] { return !chosen.items.empty(); }));
  EXPECT_EQ(chosen.items, std::vector<int>{22});

  // Once the id is gone, show finds no menu and none becomes active.
  ui_menu_show(window, menu, 10, 10);
  EXPECT_EQ(Impl(window)->ActiveMenu(), nullptr) << "a destroyed id shows nothing";
}

}  // namespace
