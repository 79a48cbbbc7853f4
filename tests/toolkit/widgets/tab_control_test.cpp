// Tab controls: which page shows as tabs are added and activated, the header hit test, the
// layout of the pages, the mouse handlers, and the strip, headers and clipped page drawing
// checked through pixels of an offscreen render.
#include "toolkit/widgets/tab_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using ui::TabControlWidget;
using ui::Widget;

namespace {

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Over;
using testsupport::Near;

using testsupport::HoverAt;

// A page with one child, so a layout of the page shows in the child's rect.
std::shared_ptr<Widget> Page() {
  auto page = std::make_shared<Widget>();
  page->AddChild(std::make_shared<Widget>());
  return page;
}

const D2D1_RECT_F kUntouched{-7, -7, -7, -7};

struct ThreeTabs {
  ThreeTabs() {
    tabs = std::make_shared<TabControlWidget>();
    tabs->rect = D2D1::RectF(10, 20, 410, 320);
    for (int i = 0; i < 3; ++i) {
      pages.push_back(Page());
      pages.back()->Children()[0]->rect = kUntouched;
      tabs->AddTab(L"Tab " + std::to_wstring(i), pages.back());
    }
  }
  bool Visible(int i) const { return pages[i]->visible; }
  bool LaidOut(int i) const { return pages[i]->Children()[0]->rect.top != kUntouched.top; }

  std::shared_ptr<TabControlWidget> tabs;
  std::vector<std::shared_ptr<Widget>> pages;
};

TEST(TabControlTest, DefaultsAndSizeHint) {
  TabControlWidget t;
  EXPECT_EQ(t.ActiveIndex(), 0);
  EXPECT_EQ(t.hoverTab, -1);
  EXPECT_EQ(t.headerHeight, 36);
  EXPECT_FALSE(t.focusable);
  EXPECT_EQ(t.SizeHint().width, 400);
  EXPECT_EQ(t.SizeHint().height, 300);
  t.width = 250;
  t.height = -1;
  EXPECT_EQ(t.SizeHint().width, 250);
  EXPECT_EQ(t.SizeHint().height, 300);
}

TEST(TabControlTest, AddingTabsKeepsTheFirstShowingAndAppendsChildren) {
  ThreeTabs f;
  EXPECT_TRUE(f.Visible(0));
  EXPECT_FALSE(f.Visible(1));
  EXPECT_FALSE(f.Visible(2));
  ASSERT_EQ(f.tabs->Children().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.tabs->Children()[i], f.pages[i]);
    EXPECT_EQ(f.pages[i]->Parent(), f.tabs.get());
    EXPECT_EQ(f.tabs->tabs[i].content, f.pages[i]);
  }
  EXPECT_EQ(f.tabs->tabs[2].title, L"Tab 2");
}

// A tab without a page still gets a header; nothing is added as a child and activation skips it.
TEST(TabControlTest, TabWithoutContentHasAHeaderOnly) {
  ThreeTabs f;
  f.tabs->AddTab(L"Empty", nullptr);
  EXPECT_EQ(f.tabs->tabs.size(), 4u);
  EXPECT_EQ(f.tabs->Children().size(), 3u);
  EXPECT_EQ(f.tabs->TabHitTest(10 + 3 * 120 + 5, 30), 3);
  EXPECT_TRUE(f.tabs->OnMouseDown(HoverAt(10 + 3 * 120 + 5, 30)));
  EXPECT_EQ(f.tabs->ActiveIndex(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.Visible(i));
}

TEST(TabControlTest, HitTestFindsHeadersInTheStripOnly) {
  ThreeTabs f;  // strip from y 20 to 56, headers from x 10 every 120
  struct Case {
    float x, y;
    int tab;
  } cases[] = {
      {10 + 250, 30, 2},  {10 + 360, 30, -1}, {10, 20, 0},     {10 + 119.9f, 55.9f, 0},
      {10 + 120, 30, 1},  {10, 56, -1},       {10, 19.9f, -1}, {9.5f, 30, -1},
      {10 - 50, 30, -1},  {-1000, 30, -1},    {1e30f, 30, -1}, {NAN, 30, -1},
      {30, NAN, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(f.tabs->TabHitTest(c.x, c.y), c.tab) << c.x << ", " << c.y;

  // Headers are not clipped to the widget: with more tabs they reach past its right edge.
  for (int i = 0; i < 2; ++i) f.tabs->AddTab(L"More", Page());
  EXPECT_EQ(f.tabs->TabHitTest(10 + 4 * 120 + 1, 30), 4);
}

TEST(TabControlTest, SetActiveIndexShowsThePageWithoutLayingItOut) {
  ThreeTabs f;
  f.tabs->SetActiveIndex(1);
  EXPECT_EQ(f.tabs->ActiveIndex(), 1);
  EXPECT_FALSE(f.Visible(0));
  EXPECT_TRUE(f.Visible(1));
  EXPECT_FALSE(f.LaidOut(1));
  f.tabs->DoLayout();
  EXPECT_TRUE(f.LaidOut(1));
  EXPECT_FALSE(f.LaidOut(0));
  EXPECT_FALSE(f.LaidOut(2));

  // Out of range hides every page; a press on a header brings a valid one back.
  for (int bad : {-1, 3, 99}) {
    f.tabs->SetActiveIndex(bad);
    EXPECT_EQ(f.tabs->ActiveIndex(), bad);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.Visible(i)) << bad;
  }
  EXPECT_TRUE(f.tabs->OnMouseDown(HoverAt(15, 30)));
  EXPECT_EQ(f.tabs->ActiveIndex(), 0);
  EXPECT_TRUE(f.Visible(0));
}

TEST(TabControlTest, LayoutGivesEveryPageTheContentAreaAndLaysOutTheActiveOne) {
  ThreeTabs f;
  f.tabs->padding = ui::Insets{5, 5, 5, 5};  // not applied to the pages
  f.pages[2]->visible = true;                // the layout puts visibility right again
  f.tabs->DoLayout();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const D2D1_RECT_F r = f.pages[i]->rect;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 56);
    EXPECT_EQ(r.right, 410);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(f.Visible(i), i == 0);
    EXPECT_EQ(f.LaidOut(i), i == 0);
  }
  EXPECT_EQ(f.pages[0]->Children()[0]->rect.top, 56);
}

TEST(TabControlTest, PressOnAnotherHeaderActivatesAndLaysItOutAtOnce) {
  ThreeTabs f;
  EXPECT_TRUE(f.tabs->OnMouseDown(HoverAt(10 + 130, 40)));
  EXPECT_EQ(f.tabs->ActiveIndex(), 1);
  EXPECT_TRUE(f.Visible(1));
  EXPECT_FALSE(f.Visible(0));
  EXPECT_TRUE(f.LaidOut(1));
  EXPECT_EQ(f.pages[1]->rect.top, 56);

  struct Case {
    float x, y;
  } ignored[] = {{10 + 130, 40}, {10 + 130, 100}, {10 + 380, 30}};  // active header, page, past the headers
  for (const Case& c : ignored) {
    EXPECT_FALSE(f.tabs->OnMouseDown(HoverAt(c.x, c.y))) << c.x << ", " << c.y;
    EXPECT_EQ(f.tabs->ActiveIndex(), 1);
  }
}

TEST(TabControlTest, MovesTrackTheHeaderUnderThePointer) {
  ThreeTabs f;
  struct Step {
    float x, y;
    bool result;
    int hoverTab;
  } steps[] = {
      {10 + 250, 30, true, 2}, {10 + 360, 30, true, -1}, {100, 200, true, -1},
      {10 + 130, 30, true, 1}, {500, 30, false, -1},     {5, 30, false, -1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(f.tabs->OnMouseMove(HoverAt(s.x, s.y)), s.result) << s.x << ", " << s.y;
    EXPECT_EQ(f.tabs->hovered, s.result);
    EXPECT_EQ(f.tabs->hoverTab, s.hoverTab) << s.x << ", " << s.y;
  }
}

class TabControlDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(off.Ok());
    theme::SetMode(theme::Dark);  // the light theme's hover equals its strip colour
  }
  void TearDown() override { theme::SetMode(theme::Light); }
  void Draw(Widget& w) {
    r.BeginDraw();
    r.Clear(kBackdrop);
    w.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  Bgr Px(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  static constexpr D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};
  ui::Renderer r;
  testsupport::Offscreen off{r, 440, 200};
};

TEST_F(TabControlDrawTest, StripHeadersAndClippedPage) {
  auto tabs = std::make_shared<TabControlWidget>();
  tabs->rect = D2D1::RectF(0, 0, 300, 160);
  const D2D1_COLOR_F red{1, 0, 0, 1}, green{0, 1, 0, 1};
  auto page0 = std::make_shared<Widget>();
  page0->bgColor = green;
  auto page1 = std::make_shared<Widget>();
  page1->bgColor = red;
  tabs->AddTab(L"One", page0);
  tabs->AddTab(L"Two", page1);
  tabs->AddTab(L"Three", std::make_shared<Widget>());
  tabs->AddTab(L"Four", std::make_shared<Widget>());  // its header runs past the right edge
  tabs->SetActiveIndex(1);
  tabs->hoverTab = 2;
  tabs->DoLayout();
  // A page reaching above its area is cut at the strip.
  page1->rect = D2D1::RectF(0, 10, 200, 120);
  Draw(*tabs);
  off.SavePng(testsupport::ScreenshotPath(L"tab_control.png"));

  const D2D1_COLOR_F strip = theme::kToolbarBg();
  EXPECT_TRUE(Near(Px(5, 5), ToBgr(strip)));                        // inactive header 0
  EXPECT_TRUE(Near(Px(125, 5), ToBgr(theme::kContentBg())));         // active header 1
  EXPECT_TRUE(Near(Px(245, 5), ToBgr(Over(theme::kBtnHover(), strip))));  // hovered header 2
  // Header 3 lies past the widget's right edge: no strip there, but its title is drawn.
  EXPECT_TRUE(Near(Px(365, 2), ToBgr(kBackdrop)));
  int fourth = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 360; x < 440; ++x)
      if (Near(Px(x, y), ToBgr(theme::kSidebarText()), 40)) ++fourth;
  EXPECT_GT(fourth, 5);
  // The accent line under the active header only, two pixels above the strip's bottom.
  bool accent = false;
  for (int y = 32; y <= 35; ++y) accent = accent || Near(Px(180, y), ToBgr(theme::kAccent()), 3);
  EXPECT_TRUE(accent);
  for (int y = 32; y <= 35; ++y) EXPECT_FALSE(Near(Px(60, y), ToBgr(theme::kAccent()), 3)) << y;
  // The page: drawn in the content area, clipped at the strip; the hidden page draws nothing.
  EXPECT_TRUE(Near(Px(100, 80), ToBgr(red)));
  EXPECT_TRUE(Near(Px(100, 20), ToBgr(strip)));  // the page reaches up here but is cut
  EXPECT_TRUE(Near(Px(250, 80), ToBgr(theme::kContentBg())));  // content area beyond the page
  EXPECT_EQ(off.CountNear(0, 255, 0, 2), 0);
  // Titles: the active one in the title-bar text colour.
  int bright = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 120; x < 240; ++x)
      if (Near(Px(x, y), ToBgr(theme::kTitleBarText()), 40)) ++bright;
  EXPECT_GT(bright, 5);

  tabs->visible = false;
  Draw(*tabs);
  EXPECT_EQ(off.CountNear(ToBgr(kBackdrop)[0], ToBgr(kBackdrop)[1], ToBgr(kBackdrop)[2], 2), 440 * 200);
}

}  // namespace
