// ui::MenuBarWidget: title cells, hit testing at the edges, drawing, what it asks of its host, and
// its menus opened, switched and closed through a real window's presses and moves.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace {

using drawcheck::Canvas;

std::shared_ptr<ui::ContextMenu> MenuWith(int id) {
  auto menu = std::make_shared<ui::ContextMenu>();
  menu->AddItem(id, L"Item");
  return menu;
}

TEST(MenuBarLayout, TitlesAreCellsOfPaddingPlusCharacterWidthsFromLeftPlusFour) {
  ui::MenuBarWidget bar;
  EXPECT_FLOAT_EQ(bar.height, 30);
  EXPECT_FLOAT_EQ(bar.SizeHint().width, 0);
  EXPECT_FLOAT_EQ(bar.SizeHint().height, 30);
  bar.AddMenu(L"File", nullptr);
  bar.AddMenu(L"Edit", nullptr);
  bar.AddMenu(L"", nullptr);
  bar.rect = D2D1::RectF(10, 5, 400, 35);
  bar.DoLayout();
  const float four = 32 + 4 * (14 * 0.65f);
  EXPECT_FLOAT_EQ(bar.menus[0].x, 14);
  EXPECT_FLOAT_EQ(bar.menus[0].width, four);
  EXPECT_NEAR(bar.menus[0].width, 68.4f, 1e-4);
  EXPECT_FLOAT_EQ(bar.menus[1].x, 14 + four);
  EXPECT_FLOAT_EQ(bar.menus[2].x, 14 + 2 * four);
  EXPECT_FLOAT_EQ(bar.menus[2].width, 32);
}

TEST(MenuBarLayout, HitTestCountsTheBottomEdgeAndGivesARightEdgeToTheNextTitle) {
  ui::MenuBarWidget bar;
  bar.AddMenu(L"File", nullptr);
  bar.AddMenu(L"Edit", nullptr);
  bar.rect = D2D1::RectF(0, 0, 400, 30);
  bar.DoLayout();
  const float split = bar.menus[1].x;
  struct Case {
    float x, y;
    int want;
  } cases[] = {
      {4, 10, 0},           {3.9f, 10, -1},           {split - 0.01f, 10, 0}, {split, 10, 1},
      {10, 30, 0},          {10, 30.01f, -1},         {10, 0, 0},             {10, -0.01f, -1},
      {split + bar.menus[1].width, 10, -1},           {300, 10, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(bar.MenuHitTest(c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST(MenuBarDraw, OpenTitleIsAccentHoveredTitleIsHoverAndTheBottomLineIsTheDivider) {
  Canvas canvas(300, 30);
  ASSERT_TRUE(canvas.Ok());
  ui::MenuBarWidget bar;
  bar.AddMenu(L"File", nullptr);
  bar.AddMenu(L"Edit", nullptr);
  bar.AddMenu(L"View", nullptr);
  bar.rect = D2D1::RectF(0, 0, 300, 30);
  bar.DoLayout();
  bar.openIndex = 0;  // no menu and no window: only the highlight
  bar.hoverIndex = 1;
  ASSERT_TRUE(canvas.Render(bar, D2D1::ColorF(1, 0, 1, 1)));
  EXPECT_TRUE(canvas.Is(6, 3, theme::kAccent()));
  EXPECT_TRUE(canvas.Is(int(bar.menus[1].x) + 2, 3, theme::kBtnHover()));
  EXPECT_TRUE(canvas.Is(int(bar.menus[2].x) + 2, 3, theme::kToolbarBg()));
  EXPECT_TRUE(canvas.Is(2, 3, theme::kToolbarBg()));
  EXPECT_TRUE(canvas.Is(150, 29, theme::kDivider()));
  EXPECT_TRUE(canvas.Is(290, 29, theme::kDivider()));
  // White text on the accent cell; dark text elsewhere.
  int white = 0, dark = 0;
  for (int y = 5; y < 25; ++y)
    for (int x = 0; x < 300; ++x) {
      const auto p = canvas.At(x, y);
      white += x < int(bar.menus[1].x) && p[0] > 240 && p[1] > 240 && p[2] > 240;
      dark += x >= int(bar.menus[1].x) && p[0] < 100 && p[1] < 100 && p[2] < 100;
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(dark, 20);
}

// What the bar asks of its host, with no window at all: the menu opens at the title cell's
// bottom-left corner in DIPs, the open menu is closed before the next opens, and a menu the host
// reports closed leaves no title open.
TEST(MenuBarHost, OpensAtTheCellCornerInDipsClosesTheOneItLeavesAndForgetsOneClosedElsewhere) {
  auto bar = std::make_shared<ui::MenuBarWidget>();
  const auto file = MenuWith(1), edit = MenuWith(2);
  bar->AddMenu(L"File", file);
  bar->AddMenu(L"Edit", edit);
  bar->rect = D2D1::RectF(10, 40, 400, 70);
  bar->DoLayout();
  struct Call {
    const ui::ContextMenu* menu;
    bool open;
    float x, y;
  };
  std::vector<Call> calls;
  std::set<const ui::ContextMenu*> shown;
  ui::MenuBarHost host;
  host.openMenu = [&](ui::ContextMenu& menu, float x, float y) {
    calls.push_back({&menu, true, x, y});
    shown.insert(&menu);
    return true;
  };
  host.closeMenu = [&](ui::ContextMenu& menu) {
    calls.push_back({&menu, false, 0, 0});
    shown.erase(&menu);
  };
  host.isMenuOpen = [&](const ui::ContextMenu& menu) { return shown.count(&menu) > 0; };
  EXPECT_EQ(bar->SetHost(host), bar);
  ASSERT_TRUE(bar->HasHost());
  auto at = [](float x, float y) {
    ui::MouseEvent e{};
    e.x = x;
    e.y = y;
    return e;
  };

  EXPECT_TRUE(bar->OnMouseDown(at(bar->menus[0].x + 5, 50)));
  bar->OnMouseMove(at(bar->menus[1].x + 5, 50));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].menu, file.get());
  EXPECT_TRUE(calls[0].open);
  EXPECT_FLOAT_EQ(calls[0].x, 14);
  EXPECT_FLOAT_EQ(calls[0].y, 70);
  EXPECT_EQ(calls[1].menu, file.get());
  EXPECT_FALSE(calls[1].open);
  EXPECT_EQ(calls[2].menu, edit.get());
  EXPECT_TRUE(calls[2].open);
  EXPECT_FLOAT_EQ(calls[2].x, bar->menus[1].x);
  EXPECT_EQ(bar->openIndex, 1);

  shown.clear();  // a command was chosen: the menu closed by itself
  bar->OnMouseMove(at(bar->menus[0].x + 5, 50));
  EXPECT_EQ(bar->openIndex, -1);
  EXPECT_EQ(calls.size(), 3u);
}

class MenuBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx->Init());
    ui::ContextMenu::SetAutoClose(false);
    root = std::make_shared<ui::Widget>();
    bar = std::make_shared<ui::MenuBarWidget>();
    bar->absolute = true;
    bar->anchorLeft = 0;
    bar->anchorTop = 10;
    bar->width = 400;
    root->AddChild(bar);
    file = MenuWith(1);
    edit = MenuWith(2);
    bar->AddMenu(L"File", file);
    bar->AddMenu(L"Edit", edit);
    bar->AddMenu(L"Help", nullptr);
    auto window = std::make_unique<ui::UiWindowImpl>();
    ASSERT_TRUE(window->Create(L"menus", 400, 300, {.x = 70, .y = 70, .borderless = true, .noLayered = true}));
    w = window.get();
    w->id = ctx->RegisterWindow(std::move(window));
    hwnd = w->Handle();
  }
  void TearDown() override {
    ui::ContextMenu::SetAutoClose(true);
    ctx->Shutdown();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void Show() {
    w->SetRoot(root);
    w->PrepareRT();
    w->ShowImmediate();
  }
  float Mid(int i) const { return bar->menus[size_t(i)].x + bar->menus[size_t(i)].width / 2; }
  void Click(float x, float y) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(int(x), int(y)));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(int(x), int(y)));
  }
  void Move(float x, float y) { SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(int(x), int(y))); }

  ui::Context* ctx = ui::GetContext();
  std::shared_ptr<ui::Widget> root;
  std::shared_ptr<ui::MenuBarWidget> bar;
  std::shared_ptr<ui::ContextMenu> file, edit;
  ui::UiWindowImpl* w = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MenuBarWindowTest, PressOpensBelowTheTitleMoveSwitchesAndASecondPressCloses) {
  Show();
  ASSERT_TRUE(bar->HasHost());
  Click(Mid(0), 25);
  EXPECT_EQ(bar->openIndex, 0);
  ASSERT_TRUE(file->IsVisible());
  EXPECT_EQ(file->OwnerWindow(), hwnd);
  RECT popup{};
  GetWindowRect(file->PopupWindow(), &popup);
  POINT corner{int(bar->menus[0].x), 40};  // the cell's bottom-left corner at 96 DPI
  ClientToScreen(hwnd, &corner);
  EXPECT_EQ(popup.left, corner.x);
  EXPECT_EQ(popup.top, corner.y);

  Move(Mid(1), 25);
  EXPECT_EQ(bar->openIndex, 1);
  EXPECT_FALSE(file->IsVisible());
  EXPECT_TRUE(edit->IsVisible());
  Move(Mid(1), 100);  // off the bar: the menu stays
  EXPECT_EQ(bar->hoverIndex, -1);
  EXPECT_TRUE(edit->IsVisible());

  Click(Mid(1), 25);
  EXPECT_EQ(bar->openIndex, -1);
  EXPECT_FALSE(edit->IsVisible());
  Move(Mid(0), 25);  // nothing open: hovering opens nothing
  EXPECT_EQ(bar->hoverIndex, 0);
  EXPECT_FALSE(file->IsVisible());
}

TEST_F(MenuBarWindowTest, EscapeClosesTheOpenMenuBeforeTheWindowSeesTheKey) {
  Show();
  std::vector<int> keys;
  w->onKey = [&keys](int vk) { keys.push_back(vk); };
  Click(Mid(0), 25);
  ASSERT_TRUE(file->IsVisible());
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(file->IsVisible());
  EXPECT_EQ(bar->openIndex, -1);
  EXPECT_TRUE(keys.empty());
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);  // nothing open: the window's own key now
  EXPECT_EQ(keys, std::vector<int>{VK_ESCAPE});
}

TEST_F(MenuBarWindowTest, TitleWithoutMenuOnlyHighlightsAndMovingOffItOpensTheNext) {
  Show();
  Click(Mid(2), 25);
  EXPECT_EQ(bar->openIndex, 2);
  Move(Mid(0), 25);
  EXPECT_EQ(bar->openIndex, 0);
  EXPECT_TRUE(file->IsVisible());
}

TEST_F(MenuBarWindowTest, WithoutItsWindowTheBarOpensNothing) {
  ASSERT_FALSE(bar->HasHost());
  w->PrepareRT();
  w->ShowImmediate();
  // Not set as the window's root: nobody gave the bar a window.
  bar->rect = D2D1::RectF(0, 10, 400, 40);
  bar->DoLayout();
  ui::MouseEvent e{};
  e.x = Mid(0);
  e.y = 25;
  EXPECT_TRUE(bar->OnMouseDown(e));
  EXPECT_EQ(bar->openIndex, 0);
  EXPECT_FALSE(file->IsVisible());
}

// The bar learns from its host that the popup could not be made (here: a host whose menus belong
// to a window that no longer exists), and leaves no title open.
TEST_F(MenuBarWindowTest, APopupThatCannotBeMadeLeavesNoTitleOpen) {
  Show();
  const HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone);
  ui::MenuBarHost lost;
  lost.openMenu = [gone](ui::ContextMenu& menu, float x, float y) { return menu.ShowPopup(gone, int(x), int(y)); };
  lost.closeMenu = [](ui::ContextMenu& menu) { menu.Close(); };
  lost.isMenuOpen = [](const ui::ContextMenu& menu) { return menu.IsVisible(); };
  bar->SetHost(lost);
  ui::MouseEvent e{};
  e.x = Mid(0);
  e.y = 25;
  EXPECT_TRUE(bar->OnMouseDown(e));
  EXPECT_FALSE(file->IsVisible());
  EXPECT_EQ(bar->openIndex, -1);
  w->SetRoot(root);   // the window is the bar's host again
  Click(Mid(0), 25);  // and the title opens
  EXPECT_EQ(bar->openIndex, 0);
  EXPECT_TRUE(file->IsVisible());
}

TEST_F(MenuBarWindowTest, APopupThatClosedByItselfLeavesNoTitleOpen) {
  Show();
  Click(Mid(0), 25);
  ASSERT_TRUE(file->IsVisible());
  ASSERT_TRUE(file->SimulateClickIndex(0));  // a command chosen: the popup closes itself
  ASSERT_FALSE(file->IsVisible());
  Move(Mid(1), 25);  // no menu is open, so moving over another title opens nothing
  EXPECT_EQ(bar->openIndex, -1);
  EXPECT_FALSE(edit->IsVisible());
  Click(Mid(0), 25);  // one press opens the title again
  EXPECT_EQ(bar->openIndex, 0);
  EXPECT_TRUE(file->IsVisible());
}

}  // namespace
