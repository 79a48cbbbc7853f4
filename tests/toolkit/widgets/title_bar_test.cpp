// Title bars and their caption buttons: construction, the layout of caption cells and custom
// widgets, hit testing of the drag area, and drawing (background, badge, title box, caption
// button states) checked through pixels of an offscreen render. The icon font is missing under
// Wine, so glyph pixels are never asserted.
#include "toolkit/widgets/title_bar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tests/support/colors.h"
#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/caption_button.h"

using ui::CaptionButtonWidget;
using ui::TitleBarWidget;
using ui::Widget;

namespace {

using testsupport::Bgr;
using testsupport::ToBgr;
using testsupport::Near;
using Point = std::pair<int, int>;

// Makes a plain widget whose width and height the title bar's layout reads as its wanted size; the
// layout tests show that a zero width or height is replaced by the bar's height.
std::shared_ptr<Widget> Sized(float w, float h) {
  auto widget = std::make_shared<Widget>();
  widget->width = w;
  widget->height = h;
  return widget;
}

// Compares each edge separately with EXPECT_FLOAT_EQ, so a failure names the wrong edge and small
// float rounding still passes.
void ExpectRect(const Widget& w, D2D1_RECT_F want) {
  EXPECT_FLOAT_EQ(w.rect.left, want.left);
  EXPECT_FLOAT_EQ(w.rect.top, want.top);
  EXPECT_FLOAT_EQ(w.rect.right, want.right);
  EXPECT_FLOAT_EQ(w.rect.bottom, want.bottom);
}

// ---- Construction and tree ----

TEST(TitleBarTest, ConstructorMakesTheThreeCaptionButtonsInOrder) {
  // The glyphs are code points in the icon font; only the stored strings are checked here, because
  // the font is missing under Wine.
  auto bar = std::make_shared<TitleBarWidget>(L"Talvo View");
  struct Case {
    Widget* button;
    const char* id;
    wchar_t glyph;
    bool isClose;
  } cases[] = {{bar->MinBtn(), "_caption_min", L'\uE921', false},
               {bar->MaxBtn(), "_caption_max", L'\uE922', false},
               {bar->CloseBtn(), "_caption_close", L'\uE8BB', true}};
  // Exactly three children before any custom widget is added, so the caption buttons always take
  // indices 0 to 2.
  ASSERT_EQ(bar->Children().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bar->Children()[i].get(), c.button);
    auto* caption = dynamic_cast<CaptionButtonWidget*>(c.button);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->id, c.id);
    EXPECT_EQ(caption->glyph, std::wstring(1, c.glyph));
    EXPECT_EQ(caption->isClose, c.isClose);
    EXPECT_EQ(caption->width, 46);
    EXPECT_EQ(caption->Parent(), bar.get());
  }
  // The public minBtn field and the MinBtn() accessor must name the same widget; later tests rely
  // on resetting the field to make MinBtn() return null.
  EXPECT_EQ(bar->minBtn.get(), bar->MinBtn());
  EXPECT_EQ(bar->Title(), L"Talvo View");
  EXPECT_EQ(bar->height, 36);
  EXPECT_TRUE(bar->showIcon);
  EXPECT_EQ(bar->titleWeight, 400);
  EXPECT_FALSE(bar->hasCustomBgColor);
  EXPECT_EQ(bar->ownerHwnd, nullptr);
}

// The hint ignores the bar's own width and height: even at 500 by 80 it stays 0 by 36.
TEST(TitleBarTest, SizeHintIsAlwaysZeroBy36) {
  TitleBarWidget bar(L"");
  bar.width = 500;
  bar.height = 80;
  EXPECT_EQ(bar.SizeHint().width, 0);
  EXPECT_EQ(bar.SizeHint().height, 36);
}

TEST(TitleBarTest, CustomWidgetsFollowTheCaptionButtonsAmongTheChildren) {
  auto bar = std::make_shared<TitleBarWidget>(L"");
  auto a = Sized(32, 24), b = Sized(32, 24);
  bar->AddCustomWidget(a);
  // A null custom widget is dropped; it shows up neither among the children nor in customWidgets,
  // which holds only a and b.
  bar->AddCustomWidget(nullptr);
  bar->AddCustomWidget(b);
  const std::vector<Widget*> want{bar->MinBtn(), bar->MaxBtn(), bar->CloseBtn(), a.get(), b.get()};
  ASSERT_EQ(bar->Children().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(bar->Children()[i].get(), want[i]) << i;
  ASSERT_EQ(bar->customWidgets.size(), 2u);
  EXPECT_EQ(bar->customWidgets[0], a);
  EXPECT_EQ(a->Parent(), bar.get());
}

// FindById searches through nested children, so a window root two levels above the bar still finds
// the caption ids.
TEST(TitleBarTest, CaptionIdsAreFoundFromTheWindowRoot) {
  auto root = std::make_shared<Widget>();
  auto panel = std::make_shared<Widget>();
  auto bar = std::make_shared<TitleBarWidget>(L"");
  panel->AddChild(bar);
  root->AddChild(panel);
  EXPECT_EQ(root->FindById("_caption_min"), bar->MinBtn());
  EXPECT_EQ(root->FindById("_caption_max"), bar->MaxBtn());
  EXPECT_EQ(root->FindById("_caption_close"), bar->CloseBtn());
}

TEST(TitleBarTest, SettersStoreAndChain) {
  auto bar = std::make_shared<TitleBarWidget>(L"a");
  const D2D1_COLOR_F teal{0, 0.5f, 0.5f, 1};
  // Each fluent setter returns the same shared_ptr that owns the bar, which is what lets the calls
  // chain.
  EXPECT_EQ(bar->SetShowIcon(false)->SetTitleWeight(700)->SetCustomBgColor(teal), bar);
  EXPECT_FALSE(bar->showIcon);
  EXPECT_EQ(bar->titleWeight, 700);
  EXPECT_TRUE(bar->hasCustomBgColor);
  EXPECT_EQ(bar->customBgColor.g, 0.5f);
  bar->SetTitle(L"b");
  EXPECT_EQ(bar->Title(), L"b");

  // Each SetShow call changes the visible flag of one caption button only; the maximise button
  // stays visible.
  bar->SetShowMin(false);
  bar->SetShowClose(false);
  EXPECT_FALSE(bar->MinBtn()->visible);
  EXPECT_TRUE(bar->MaxBtn()->visible);
  EXPECT_FALSE(bar->CloseBtn()->visible);
  bar->SetShowMin(true);
  EXPECT_TRUE(bar->MinBtn()->visible);

  // A bar without a shared owner answers its fluent setters with null instead of throwing.
  TitleBarWidget loose(L"");
  EXPECT_EQ(loose.SetShowIcon(false), nullptr);
  // The setting still takes effect even though the return value is null.
  EXPECT_FALSE(loose.showIcon);
}

// ---- Layout ----

TEST(TitleBarTest, LayoutPlacesCaptionCellsAndCustomWidgetsRightToLeft) {
  // Cells are 46 wide from the right edge: in the 800-wide bar, close is 754 to 800, max 708 to
  // 754 and min 662 to 708. The last added custom widget ends 4 before min (658 - 32 = 626), the
  // earlier one 2 before that (624 - 32 = 592). Each is centred vertically: (36 - 24) / 2 = 6, or
  // 8 in a 40-high bar.
  struct Case {
    const char* name;
    D2D1_RECT_F bar, close, max, min, lastAdded, firstAdded;
  } cases[] = {
      {"800 wide at the origin", {0, 0, 800, 36}, {754, 0, 800, 36}, {708, 0, 754, 36}, {662, 0, 708, 36},
       {626, 6, 658, 30}, {592, 6, 624, 30}},
      {"320 wide, 40 high, offset", {100, 20, 420, 60}, {374, 20, 420, 60}, {328, 20, 374, 60},
       {282, 20, 328, 60}, {246, 28, 278, 52}, {212, 28, 244, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = std::make_shared<TitleBarWidget>(L"");
    auto first = Sized(32, 24), last = Sized(32, 24);
    bar->AddCustomWidget(first);
    bar->AddCustomWidget(last);
    bar->rect = c.bar;
    bar->DoLayout();
    ExpectRect(*bar->CloseBtn(), c.close);
    ExpectRect(*bar->MaxBtn(), c.max);
    ExpectRect(*bar->MinBtn(), c.min);
    ExpectRect(*last, c.lastAdded);
    ExpectRect(*first, c.firstAdded);
  }
}

// Order of placement, right to left: unsized (added last) takes 36 by 36 at 622 to 658. The hidden
// widget adds no gap, so tall ends at 622 - 2 = 620. Tall is centred at (36 - 50) / 2 = -7.
TEST(TitleBarTest, CustomWidgetSizesDefaultAndInvisibleOnesAreSkipped) {
  auto bar = std::make_shared<TitleBarWidget>(L"");
  auto tall = Sized(20, 50);
  auto hidden = Sized(32, 24);
  hidden->visible = false;
  hidden->rect = {1, 2, 3, 4};
  auto unsized = Sized(0, 0);
  bar->AddCustomWidget(tall);
  bar->AddCustomWidget(hidden);
  bar->AddCustomWidget(unsized);
  bar->rect = {0, 0, 800, 36};
  bar->DoLayout();
  ExpectRect(*unsized, {622, 0, 658, 36});  // 36 wide, the bar's height
  ExpectRect(*hidden, {1, 2, 3, 4});        // untouched, and takes no room
  ExpectRect(*tall, {600, -7, 620, 43});    // taller than the bar: still centred
}

// Hidden min and max still occupy 662 to 754, so the custom widget stays at 626. Hits at 680 and
// 730 land in those hidden cells and return the bar. A hit at y 3 is above the custom widget's top
// of 6, so it also returns the bar.
TEST(TitleBarTest, HiddenCaptionButtonsKeepTheirCellsAndTheirAreaDragsTheWindow) {
  auto bar = std::make_shared<TitleBarWidget>(L"");
  auto custom = Sized(32, 24);
  bar->AddCustomWidget(custom);
  bar->SetShowMin(false);
  bar->SetShowMax(false);
  bar->rect = {0, 0, 800, 36};
  bar->DoLayout();
  ExpectRect(*bar->MinBtn(), {662, 0, 708, 36});
  ExpectRect(*bar->MaxBtn(), {708, 0, 754, 36});
  ExpectRect(*custom, {626, 6, 658, 30});
  // A hit on the bar itself is the caption; buttons and custom widgets stay client widgets.
  EXPECT_EQ(bar->HitTest(680, 18), bar.get());
  EXPECT_EQ(bar->HitTest(730, 18), bar.get());
  EXPECT_EQ(bar->HitTest(770, 18), bar->CloseBtn());
  EXPECT_EQ(bar->HitTest(640, 18), custom.get());
  EXPECT_EQ(bar->HitTest(640, 3), bar.get());
  EXPECT_EQ(bar->HitTest(300, 18), bar.get());
}

// The button is removed from the children and its pointer is cleared, so SetShowMin must tolerate
// a missing button. The custom widget still sits at 626, which shows the min cell is reserved
// anyway.
TEST(TitleBarTest, MissingCaptionButtonIsIgnoredAndItsCellStays) {
  auto bar = std::make_shared<TitleBarWidget>(L"");
  Widget* oldMin = bar->MinBtn();
  bar->RemoveChild(oldMin);
  bar->minBtn.reset();
  bar->SetShowMin(false);
  EXPECT_EQ(bar->MinBtn(), nullptr);
  auto custom = Sized(32, 24);
  bar->AddCustomWidget(custom);
  bar->rect = {0, 0, 800, 36};
  bar->DoLayout();
  ExpectRect(*bar->MaxBtn(), {708, 0, 754, 36});
  ExpectRect(*custom, {626, 6, 658, 30});
}

// A container given as a custom widget arranges its own children once the bar has placed it.
TEST(TitleBarTest, ContainerAddedAsCustomWidgetLaysOutItsChildren) {
  // Zero height becomes the bar's 36 and the 60 width places it at 658 - 60 = 598. The inner child
  // then sits at the container's left plus 4 (602) and top plus 2.
  auto container = Sized(60, 0);
  container->padding = {4, 2, 0, 0};
  auto inner = Sized(10, 10);
  container->AddChild(inner);
  auto bar = std::make_shared<TitleBarWidget>(L"");
  bar->AddCustomWidget(container);
  bar->rect = {0, 0, 800, 36};
  bar->DoLayout();
  ExpectRect(*container, {598, 0, 658, 36});
  ExpectRect(*inner, {602, 2, 612, 12});
}

// ---- Drawing ----

class TitleBarDrawTest : public ::testing::Test {
 protected:
  // Magenta clear colour; any pixel the bar leaves unpainted shows up in it.
  static constexpr D2D1_COLOR_F kBackdrop{1, 0, 1, 1};

  // An assertion in SetUp stops the test before its body runs when the offscreen target could not
  // be made.
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  // theme::SetMode changes a global mode, so it is reset here; otherwise a dark-mode case would
  // change the colours that later tests expect.
  void TearDown() override { theme::SetMode(theme::Light); }

  // Fits the bar to the whole surface, lays it out, then draws over the backdrop and reads the
  // pixels back. Every check of At must follow a fresh Draw after a change to the bar.
  void Draw(TitleBarWidget& bar) {
    bar.rect = {0, 0, float(off.Width()), float(off.Height())};
    bar.DoLayout();
    r.BeginDraw();
    r.Clear(kBackdrop);
    bar.DrawTree(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  // Takes the first three bytes of the pixel as blue, green and red.
  Bgr At(int x, int y) const {
    const auto p = off.Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Title text is dark grey on the light bar; the accent badge is blue, so it is not counted.
  bool IsText(int x, int y) const {
    // Every channel must be below 128 for a pixel to count as text.
    const Bgr p = At(x, y);
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
  }
  // Counts text pixels over the full height in the half-open column range [from, to).
  int TextPixelsInColumns(int from, int to) const {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < off.Height(); ++y) n += IsText(x, y);
    return n;
  }
  // Returns the leftmost column before `to` that holds any text pixel, or -1 if none does.
  int FirstTextColumn(int to) const {
    for (int x = 0; x < to; ++x)
      for (int y = 0; y < off.Height(); ++y)
        if (IsText(x, y)) return x;
    return -1;
  }
  // Counts pixels close to the accent colour in the half-open rectangle from (x0, y0) to (x1, y1).
  int AccentPixelsIn(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Near(At(x, y), ToBgr(theme::kAccent()));
    return n;
  }

  ui::Renderer r;
  // Declared after r, so the renderer is already constructed when the offscreen target is built
  // from it.
  testsupport::Offscreen off{r, 800, 36};
};

TEST_F(TitleBarDrawTest, BackgroundIsTheThemeColourUnlessACustomOneIsSet) {
  const D2D1_COLOR_F custom{0.2f, 0.4f, 0.6f, 1};
  struct Case {
    theme::Mode mode;
    bool hasCustom;
    Bgr want;
  } cases[] = {{theme::Light, false, ToBgr(theme::MakeLight().titleBarBg)},
               {theme::Dark, false, ToBgr(theme::MakeDark().titleBarBg)},
               {theme::Light, true, ToBgr(custom)},
               {theme::Dark, true, ToBgr(custom)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " custom " << c.hasCustom);
    theme::SetMode(c.mode);
    auto bar = std::make_shared<TitleBarWidget>(L"Talvo");
    if (c.hasCustom) bar->SetCustomBgColor(custom);
    Draw(*bar);
    for (int x : {0, 400, 799}) {  // left edge, free middle, corner of the close cell
      EXPECT_TRUE(Near(At(x, 1), c.want)) << x;
      EXPECT_TRUE(Near(At(x, 34), c.want)) << x;
    }
  }
}

TEST_F(TitleBarDrawTest, AccentBadgeOnlyWhileShowIcon) {
  auto bar = std::make_shared<TitleBarWidget>(L"Talvo");
  Draw(*bar);
  // Badge (10, 8)-(28, 28): corners are rounded and the glyph may cover its middle.
  EXPECT_TRUE(Near(At(12, 13), ToBgr(theme::kAccent())));
  EXPECT_TRUE(Near(At(25, 25), ToBgr(theme::kAccent())));
  EXPECT_GT(AccentPixelsIn(10, 8, 28, 28), 200);
  // The accent count over the whole bar equals the count inside the badge, so no accent pixel
  // appears anywhere else.
  EXPECT_EQ(AccentPixelsIn(0, 0, 800, 36), AccentPixelsIn(10, 8, 28, 28));
  // Each point lies one pixel outside one side of the badge box.
  const Point outside[] = {{9, 18}, {28, 18}, {19, 7}, {19, 28}};
  for (auto [x, y] : outside)
    EXPECT_TRUE(Near(At(x, y), ToBgr(theme::kTitleBarBg()))) << x << ", " << y;

  bar->SetShowIcon(false);
  Draw(*bar);
  EXPECT_EQ(AccentPixelsIn(0, 0, 800, 36), 0);
}

TEST_F(TitleBarDrawTest, TitleStartsAfterTheBadgeOrNearTheEdge) {
  auto bar = std::make_shared<TitleBarWidget>(L"Talvo");
  Draw(*bar);
  // With the badge the text starts in columns 36 to 43; without it, in columns 12 to 19.
  const int withIcon = FirstTextColumn(600);
  EXPECT_GE(withIcon, 36);
  EXPECT_LT(withIcon, 44);
  bar->SetShowIcon(false);
  Draw(*bar);
  const int without = FirstTextColumn(600);
  EXPECT_GE(without, 12);
  EXPECT_LT(without, 20);
}

// The text box ends at the close button, so a long title runs on beneath minimise and maximise
// (hidden here so their glyphs cannot be mistaken for text), or 8 before the first custom widget.
TEST_F(TitleBarDrawTest, LongTitleIsCutAtTheCloseButtonOrBeforeTheCustomWidgets) {
  // Two hundred W's are far wider than the bar. With every caption button hidden, text shows in
  // the min and max cells (662 to 754) but none in the close cell.
  const std::wstring longTitle(200, L'W');
  auto bar = std::make_shared<TitleBarWidget>(longTitle);
  bar->SetShowMin(false);
  bar->SetShowMax(false);
  bar->SetShowClose(false);
  Draw(*bar);
  EXPECT_GT(TextPixelsInColumns(662, 754), 50);
  EXPECT_EQ(TextPixelsInColumns(754, 800), 0);

  // Adding custom widgets moves the end of the text box from the close button to the widgets.
  auto first = Sized(32, 24), second = Sized(32, 24);
  bar->AddCustomWidget(first);
  bar->AddCustomWidget(second);
  Draw(*bar);  // first custom widget at 592: the text ends at 584
  EXPECT_GT(TextPixelsInColumns(540, 584), 50);
  EXPECT_EQ(TextPixelsInColumns(584, 800), 0);
}

// The same title drawn at weight 700 must darken more pixels than at the default 400.
TEST_F(TitleBarDrawTest, TitleWeightReachesTheText) {
  auto bar = std::make_shared<TitleBarWidget>(L"Talvo View title");
  Draw(*bar);
  const int regular = TextPixelsInColumns(0, 600);
  bar->SetTitleWeight(700);
  Draw(*bar);
  EXPECT_GT(TextPixelsInColumns(0, 600), regular);
}

// In both kinds of button, pressed wins over hovered: the hovered-and-pressed cases expect the
// press colour.
TEST_F(TitleBarDrawTest, CaptionButtonBackgroundsByButtonAndState) {
  struct Case {
    const char* id;
    bool hovered, pressed;
    D2D1_COLOR_F want;
  } cases[] = {
      {"_caption_close", false, false, theme::kTitleBarBg()},
      {"_caption_close", true, false, theme::kCloseBtnHover()},
      {"_caption_close", false, true, theme::kCloseBtnPress()},
      {"_caption_close", true, true, theme::kCloseBtnPress()},
      {"_caption_min", true, false, theme::kBtnHover()},
      {"_caption_max", false, true, theme::kBtnPress()},
      {"_caption_max", true, true, theme::kBtnPress()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " hovered " << c.hovered << " pressed " << c.pressed);
    auto bar = std::make_shared<TitleBarWidget>(L"");
    Widget* button = bar->FindById(c.id);
    ASSERT_NE(button, nullptr);
    button->hovered = c.hovered;
    button->pressed = c.pressed;
    Draw(*bar);
    // Points 2 in from the top-left and 3 in from the bottom-right of the 46 by 36 cell, away from
    // where the glyph is drawn.
    const int left = int(button->rect.left);
    const Point corners[] = {{left + 2, 2}, {left + 43, 33}};  // clear of the glyph
    for (auto [x, y] : corners)
      EXPECT_TRUE(Near(At(x, y), ToBgr(c.want))) << x << ", " << y;
    // Only this button is lit; its neighbour cells keep the bar's background.
    for (Widget* other : {bar->MinBtn(), bar->MaxBtn(), bar->CloseBtn()}) {
      if (other == button) continue;
      // Checks at the same offset in each other cell show that the state paints only its own
      // button.
      EXPECT_TRUE(Near(At(int(other->rect.left) + 2, 2), ToBgr(theme::kTitleBarBg())));
    }
  }
}

}  // namespace
