// The in-window message box: its defaults, the card and button geometry, showing and hiding, the
// answer through keys and clicks (exactly once, after onHidden), and its drawing checked through
// pixels of an offscreen render.
#include "toolkit/widgets/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/mouse_input.h"
#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"

using drawcheck::Over;
using ui::DialogWidget;
using ui::MouseEvent;

namespace {

// Key codes handed to OnKeyDown: Enter answers true and Escape answers false, and both hide the
// dialog first.
constexpr int kEnter = 13, kEscape = 27;

using testsupport::At;

// Pressing at a button's midpoint keeps the clicks in these tests away from the inclusive edges
// that the HitBtn cases probe.
D2D1_POINT_2F Centre(const D2D_RECT_F& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each side is checked on its own, so a failure names the side that differs.
void ExpectRect(const D2D_RECT_F& got, const D2D_RECT_F& want) {
  EXPECT_FLOAT_EQ(got.left, want.left);
  EXPECT_FLOAT_EQ(got.top, want.top);
  EXPECT_FLOAT_EQ(got.right, want.right);
  EXPECT_FLOAT_EQ(got.bottom, want.bottom);
}

// A dialog over a 600 x 400 window whose card is placed as its first draw places it: centred,
// (140, 115) to (460, 285).
struct ShownDialog {
  // The card is set by hand because BtnRect and HitBtn work from cardRect, which drawing fills in;
  // without this no click could find a button. onHidden and the result callback write to the same
  // log, so tests can check their order.
  ShownDialog() {
    dialog.rect = D2D1::RectF(0, 0, 600, 400);
    dialog.cardRect = D2D1::RectF(140, 115, 460, 285);
    dialog.onHidden = [this] { log.push_back("hidden"); };
    dialog.Show(L"Delete", L"Delete the file?", [this](bool ok) { log.push_back(ok ? "ok" : "cancel"); });
  }
  // Presses at the centre of button `pressOn` and releases at the centre of `releaseOn`; both
  // events must be consumed. The same index for both answers with that button, and different
  // indices show a release away from the press.
  void Click(int pressOn, int releaseOn) {
    const D2D1_POINT_2F p = Centre(dialog.BtnRect(pressOn)), q = Centre(dialog.BtnRect(releaseOn));
    EXPECT_TRUE(dialog.OnMouseDown(At(p.x, p.y)));
    EXPECT_TRUE(dialog.OnMouseUp(At(q.x, q.y)));
  }
  DialogWidget dialog;
  std::vector<std::string> log;
};

// ---- State ----

TEST(DialogTest, FreshDialogIsHiddenWithChineseButtonsAndCancelShown) {
  // The label strings are compared exactly as written; a new dialog is hidden and disabled, and no
  // button is hovered or pressed (-1).
  DialogWidget d;
  EXPECT_EQ(d.okText, L"\u786E\u5B9A");
  EXPECT_EQ(d.cancelText, L"\u53D6\u6D88");
  EXPECT_TRUE(d.showCancel);
  EXPECT_FALSE(d.IsActive());
  EXPECT_FALSE(d.visible);
  EXPECT_FALSE(d.enabled);
  EXPECT_TRUE(d.expand);
  EXPECT_EQ(d.hoverButton, -1);
  EXPECT_EQ(d.pressedButton, -1);
  d.rect = D2D1::RectF(0, 0, 100, 100);
  EXPECT_EQ(d.HitTest(50, 50), nullptr);  // a hidden dialog is not hit
}

// A positive fixed size is reported as it is, and anything else as 0: width 300 and height -5 give
// a hint of (300, 0).
TEST(DialogTest, SizeHintIsTheFixedSizeOrNothing) {
  DialogWidget d;
  EXPECT_EQ(d.SizeHint().width, 0);
  EXPECT_EQ(d.SizeHint().height, 0);
  d.width = 300;
  d.height = -5;
  EXPECT_EQ(d.SizeHint().width, 300);
  EXPECT_EQ(d.SizeHint().height, 0);
}

// Hide clears the hover and press state, disables the dialog and runs onHidden once. A later Show
// clears a hover set in between and enables the dialog again.
TEST(DialogTest, ShowAndHideSwitchVisibilityHitTestingAndButtonState) {
  ShownDialog s;
  DialogWidget& d = s.dialog;
  EXPECT_TRUE(d.IsActive());
  EXPECT_TRUE(d.visible);
  EXPECT_EQ(d.title, L"Delete");
  EXPECT_EQ(d.message, L"Delete the file?");
  EXPECT_EQ(d.HitTest(10, 10), &d);  // the whole rectangle takes input while shown
  d.hoverButton = 1;
  d.pressedButton = 0;
  d.Hide();
  EXPECT_FALSE(d.IsActive());
  EXPECT_FALSE(d.visible);
  EXPECT_FALSE(d.enabled);
  EXPECT_EQ(d.hoverButton, -1);
  EXPECT_EQ(d.pressedButton, -1);
  EXPECT_EQ(s.log, std::vector<std::string>{"hidden"});
  d.hoverButton = 1;
  // An empty title, an empty message and a null callback are all accepted.
  d.Show(L"", L"", nullptr);
  EXPECT_EQ(d.hoverButton, -1);
  EXPECT_TRUE(d.enabled);
}

TEST(DialogTest, ShownDialogCoversTheWindowForHitTestingAndHiddenLetsPressesThrough) {
  // The dialog is added after `below`, so it is tested first and takes every point of its
  // rectangle while shown, even far corners like (590, 390) with nothing drawn there.
  auto root = std::make_shared<ui::Widget>();
  root->rect = D2D1::RectF(0, 0, 600, 400);
  auto below = std::make_shared<ui::Widget>();
  below->rect = D2D1::RectF(0, 0, 600, 40);
  auto dialog = std::make_shared<DialogWidget>();
  dialog->rect = root->rect;
  root->AddChild(below);
  root->AddChild(dialog);
  EXPECT_EQ(root->HitTest(10, 10), below.get());
  dialog->Show(L"t", L"m", nullptr);
  EXPECT_EQ(root->HitTest(10, 10), dialog.get());
  EXPECT_EQ(root->HitTest(590, 390), dialog.get());
  // Escape hides the dialog, so hit testing falls through to `below` again.
  dialog->OnKeyDown(kEscape);
  EXPECT_EQ(root->HitTest(10, 10), below.get());
}

TEST(DialogTest, SettersStoreTheirValues) {
  DialogWidget d;
  d.SetOkText(L"Yes");
  d.SetCancelText(L"No");
  d.SetShowCancel(false);
  EXPECT_EQ(d.okText, L"Yes");
  EXPECT_EQ(d.cancelText, L"No");
  EXPECT_FALSE(d.showCancel);
}

// ---- Geometry ----

TEST(DialogTest, ButtonsSitSideBySideAboveTheCardBottomOrAloneInTheMiddle) {
  // The buttons are 80 by 30 DIPs, with their bottoms 16 above the card's bottom (285 - 16 = 269).
  // They sit 12 apart around cx 300: OK spans 300 - 6 - 80 = 214 to 294, and Cancel spans 306 to
  // 386. Alone, OK is centred at 300 - 40 = 260 to 340.
  DialogWidget d;
  d.cardRect = D2D1::RectF(140, 115, 460, 285);  // cx 300, bottom 285
  ExpectRect(d.BtnRect(0), D2D1::RectF(214, 239, 294, 269));
  ExpectRect(d.BtnRect(1), D2D1::RectF(306, 239, 386, 269));
  d.SetShowCancel(false);
  ExpectRect(d.BtnRect(0), D2D1::RectF(260, 239, 340, 269));
}

TEST(DialogTest, HitBtnIncludesTheEdgesAndSkipsAHiddenCancel) {
  DialogWidget d;
  d.cardRect = D2D1::RectF(140, 115, 460, 285);
  // Both edges count as inside (214 and 294 hit, 213.9 misses), and the 12 DIP gap at x 300 hits
  // nothing. With Cancel hidden, 350 misses because Cancel is gone, and 220 misses because OK has
  // moved to 260..340.
  struct Case {
    float x, y;
    bool showCancel;
    int want;
  } cases[] = {
      {214, 239, true, 0},  {294, 269, true, 0},  {250, 250, true, 0},   {213.9f, 250, true, -1},
      {300, 250, true, -1}, {306, 239, true, 1},  {386, 269, true, 1},   {386.1f, 250, true, -1},
      {250, 238, true, -1}, {250, 269.5f, true, -1}, {340, 269, false, 0}, {350, 250, false, -1},
      {220, 250, false, -1},
  };
  for (const Case& c : cases) {
    d.SetShowCancel(c.showCancel);
    EXPECT_EQ(d.HitBtn(c.x, c.y), c.want) << c.x << ", " << c.y << " cancel " << c.showCancel;
  }
}

// ---- Answers ----

TEST(DialogTest, EnterAndEscapeAnswerOnceAfterOnHidden) {
  // Each key must hide first and answer second, once only. A repeat press after hiding is neither
  // consumed nor answered.
  struct Case {
    int key;
    const char* answer;
  } cases[] = {{kEnter, "ok"}, {kEscape, "cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ShownDialog s;
    EXPECT_TRUE(s.dialog.OnKeyDown(c.key));
    EXPECT_FALSE(s.dialog.IsActive());
    EXPECT_EQ(s.log, (std::vector<std::string>{"hidden", c.answer}));
    EXPECT_FALSE(s.dialog.OnKeyDown(c.key));  // no longer active: not consumed
    EXPECT_EQ(s.log.size(), 2u);
  }
}

TEST(DialogTest, OtherKeysAreSwallowedWhileShownWithoutAnswering) {
  ShownDialog s;
  // Any key other than Enter and Escape is consumed while the dialog is shown, so it cannot reach
  // widgets below, but it leaves the dialog open.
  for (int key : {32, 9, 37, 65}) EXPECT_TRUE(s.dialog.OnKeyDown(key)) << key;
  EXPECT_TRUE(s.dialog.IsActive());
  EXPECT_TRUE(s.log.empty());
}

// Escape answers false even when no Cancel button is shown.
TEST(DialogTest, EscapeAnswersFalseWithoutACancelButton) {
  ShownDialog s;
  s.dialog.SetShowCancel(false);
  s.dialog.OnKeyDown(kEscape);
  EXPECT_EQ(s.log.back(), "cancel");
}

// Button 0 answers true and button 1 answers false, and the press state is cleared afterwards.
TEST(DialogTest, ClickOnAButtonAnswersWithIt) {
  struct Case {
    int button;
    const char* answer;
  } cases[] = {{0, "ok"}, {1, "cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ShownDialog s;
    s.Click(c.button, c.button);
    EXPECT_FALSE(s.dialog.IsActive());
    EXPECT_EQ(s.dialog.pressedButton, -1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"hidden", c.answer}));
  }
}

// A release answers only on the button that was pressed. A press on OK released on Cancel chooses
// nothing but still clears the press.
TEST(DialogTest, ReleaseAwayFromThePressedButtonChoosesNothing) {
  ShownDialog s;
  s.Click(0, 1);
  EXPECT_TRUE(s.dialog.IsActive());
  EXPECT_EQ(s.dialog.pressedButton, -1);
  EXPECT_TRUE(s.log.empty());

  // A press beside the buttons, released on OK.
  EXPECT_TRUE(s.dialog.OnMouseDown(At(20, 20)));
  EXPECT_EQ(s.dialog.pressedButton, -1);
  const D2D1_POINT_2F ok = Centre(s.dialog.BtnRect(0));
  EXPECT_TRUE(s.dialog.OnMouseUp(At(ok.x, ok.y)));
  EXPECT_TRUE(s.dialog.IsActive());
  EXPECT_TRUE(s.log.empty());
}

// While shown, moves set hoverButton to the button under the pointer or -1, and the wheel is
// consumed. Once hidden, every mouse event is refused and the state stays at -1.
TEST(DialogTest, MouseTracksHoverAndPressAndIsRefusedWhileHidden) {
  ShownDialog s;
  DialogWidget& d = s.dialog;
  const D2D1_POINT_2F cancel = Centre(d.BtnRect(1));
  EXPECT_TRUE(d.OnMouseMove(At(cancel.x, cancel.y)));
  EXPECT_EQ(d.hoverButton, 1);
  EXPECT_TRUE(d.OnMouseMove(At(5, 5)));
  EXPECT_EQ(d.hoverButton, -1);
  EXPECT_TRUE(d.OnMouseDown(At(cancel.x, cancel.y)));
  EXPECT_EQ(d.pressedButton, 1);
  EXPECT_TRUE(d.OnMouseWheel(At(5, 5)));

  d.Hide();
  EXPECT_FALSE(d.OnMouseMove(At(cancel.x, cancel.y)));
  EXPECT_FALSE(d.OnMouseDown(At(cancel.x, cancel.y)));
  EXPECT_FALSE(d.OnMouseUp(At(cancel.x, cancel.y)));
  EXPECT_FALSE(d.OnMouseWheel(At(5, 5)));
  EXPECT_EQ(d.hoverButton, -1);
  EXPECT_EQ(d.pressedButton, -1);
}

// Without a draw, cardRect is never placed, so even the window's centre finds no button. Keys do
// not depend on geometry and still answer.
TEST(DialogTest, BeforeTheFirstDrawNoPressFindsAButtonButKeysAnswer) {
  DialogWidget d;
  d.rect = D2D1::RectF(0, 0, 600, 400);
  int answers = 0;
  d.Show(L"t", L"m", [&](bool) { ++answers; });
  EXPECT_EQ(d.HitBtn(300, 200), -1);
  d.OnMouseDown(At(300, 200));
  d.OnMouseUp(At(300, 200));
  EXPECT_EQ(answers, 0);
  d.OnKeyDown(kEnter);
  EXPECT_EQ(answers, 1);
}

// The callback runs after the dialog hides, so a Show from inside it leaves the second dialog
// active with its own callback. Only that second callback receives the later Escape.
TEST(DialogTest, CallbackMayShowTheDialogAgain) {
  DialogWidget d;
  std::vector<std::string> log;
  d.Show(L"first", L"1", [&](bool ok) {
    log.push_back(ok ? "first ok" : "first cancel");
    d.Show(L"second", L"2", [&](bool ok2) { log.push_back(ok2 ? "second ok" : "second cancel"); });
  });
  d.OnKeyDown(kEnter);
  EXPECT_TRUE(d.IsActive());
  EXPECT_TRUE(d.visible);
  EXPECT_EQ(d.title, L"second");
  EXPECT_EQ(d.message, L"2");
  d.OnKeyDown(kEscape);
  EXPECT_FALSE(d.IsActive());
  EXPECT_EQ(log, (std::vector<std::string>{"first ok", "second cancel"}));
}

// With no callback the answer still hides the dialog and still runs onHidden.
TEST(DialogTest, AnEmptyCallbackStillHides) {
  ShownDialog s;
  s.dialog.onResult = nullptr;
  EXPECT_TRUE(s.dialog.OnKeyDown(kEnter));
  EXPECT_FALSE(s.dialog.IsActive());
  EXPECT_EQ(s.log, std::vector<std::string>{"hidden"});
}

// Show replaces the stored callback. After the second Show with nullptr, Enter logs only "hidden",
// never a second "ok".
TEST(DialogTest, TheCallbackIsNotKeptForALaterAnswer) {
  ShownDialog s;
  s.dialog.OnKeyDown(kEnter);
  s.dialog.Show(L"again", L"", nullptr);
  s.dialog.OnKeyDown(kEnter);
  EXPECT_EQ(s.log, (std::vector<std::string>{"hidden", "ok", "hidden"}));
}

// ---- Drawing ----

class DialogDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(canvas.Ok());
    dialog.rect = D2D1::RectF(0, 0, 600, 400);
  }
  // The theme mode is global, so each test that switches to Dark is put back here.
  void TearDown() override { theme::SetMode(theme::Light); }

  // The card's colour over the dimmed backdrop.
  D2D1_COLOR_F Card() const {
    // The card is the toolbar background at alpha 0.98, blended over the dimmed backdrop, not over
    // white.
    D2D1_COLOR_F card = theme::kToolbarBg();
    card.a = 0.98f;
    return Over(card, Dimmed());
  }
  // The backdrop is black at alpha 0.4 over the white that Render clears to.
  D2D1_COLOR_F Dimmed() const { return Over({0, 0, 0, 0.4f}, kWhite); }

  static constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
  drawcheck::Canvas canvas{600, 400};
  DialogWidget dialog;
};

TEST_F(DialogDrawTest, HiddenDialogDrawsNothing) {
  ASSERT_TRUE(canvas.Render(dialog, kWhite));
  EXPECT_TRUE(canvas.Is(10, 10, kWhite));
  EXPECT_TRUE(canvas.Is(300, 200, kWhite));
}

// Drawing places the card at (140, 115) to (460, 285) in a 600 by 400 window. The sample pixels
// lie outside the card, inside its empty band, on each button near its corner, and in the gap
// between the buttons.
TEST_F(DialogDrawTest, DimsTheWindowAndCentresTheCardWithTheButtons) {
  for (theme::Mode mode : {theme::Light, theme::Dark}) {
    SCOPED_TRACE(mode == theme::Light ? "light" : "dark");
    theme::SetMode(mode);
    dialog.Show(L"Title", L"Message", nullptr);
    ASSERT_TRUE(canvas.Render(dialog, kWhite));
    ExpectRect(dialog.cardRect, D2D1::RectF(140, 115, 460, 285));
    EXPECT_TRUE(canvas.Is(10, 10, Dimmed()));
    EXPECT_TRUE(canvas.Is(139, 200, Dimmed()));  // just left of the card
    EXPECT_TRUE(canvas.Is(145, 230, Card()));    // inside the card, clear of text and buttons
    EXPECT_TRUE(canvas.Is(218, 242, theme::kAccent()));   // OK, near its corner
    EXPECT_TRUE(canvas.Is(310, 242, Over(theme::kDivider(), Card())));  // Cancel
    EXPECT_TRUE(canvas.Is(300, 250, Card()));    // the 12 DIPs between them
  }
}

// Hover alone uses accentHover. A press shows the accent at alpha 0.8 whether or not the button is
// also hovered.
TEST_F(DialogDrawTest, OkButtonShowsHoverAndPress) {
  dialog.Show(L"", L"", nullptr);
  struct Case {
    int hover, pressed;
    D2D1_COLOR_F want;
  } cases[] = {
      {-1, -1, theme::kAccent()},
      {0, -1, theme::kAccentHover()},
      {0, 0, Over({theme::kAccent().r, theme::kAccent().g, theme::kAccent().b, 0.8f}, Card())},
      {-1, 0, Over({theme::kAccent().r, theme::kAccent().g, theme::kAccent().b, 0.8f}, Card())},
  };
  for (const Case& c : cases) {
    dialog.hoverButton = c.hover;
    dialog.pressedButton = c.pressed;
    ASSERT_TRUE(canvas.Render(dialog, kWhite));
    EXPECT_TRUE(canvas.Is(218, 242, c.want)) << "hover " << c.hover << " pressed " << c.pressed;
  }
}

// The Cancel fill is the divider with its alpha raised by 0.15 on hover and by 0.25 on press. From
// a base of 0.5 that gives 0.65 on hover, 0.75 on press and 0.9 for both.
TEST_F(DialogDrawTest, CancelRaisesItsAlphaOnHoverAndPressCappedAtOne) {
  theme::Current().divider.a = 0.5f;  // an opaque divider would hide the steps
  const D2D1_COLOR_F div = theme::kDivider();
  dialog.Show(L"", L"", nullptr);
  struct Case {
    int hover, pressed;
    float alpha;
  } cases[] = {{-1, -1, 0.5f}, {1, -1, 0.65f}, {-1, 1, 0.75f}, {1, 1, 0.9f}};
  for (const Case& c : cases) {
    dialog.hoverButton = c.hover;
    dialog.pressedButton = c.pressed;
    ASSERT_TRUE(canvas.Render(dialog, kWhite));
    EXPECT_TRUE(canvas.Is(310, 242, Over({div.r, div.g, div.b, c.alpha}, Card())))
        << "hover " << c.hover << " pressed " << c.pressed;
  }
  theme::Current().divider.a = 0.8f;  // 0.95 after hover, then capped at 1 rather than 1.2
  dialog.hoverButton = 1;
  dialog.pressedButton = 1;
  ASSERT_TRUE(canvas.Render(dialog, kWhite));
  // At alpha 1 the card does not show through, so the expected pixel is the bare divider colour,
  // not a blend.
  EXPECT_TRUE(canvas.Is(310, 242, {div.r, div.g, div.b, 1}));
}

// The lone OK spans 260..340 by 239..269. The two samples sit just inside opposite corners, and x
// 350 and x 250 show card where the two-button layout would put buttons.
TEST_F(DialogDrawTest, WithoutCancelTheSingleOkButtonIsCentred) {
  dialog.SetShowCancel(false);
  dialog.Show(L"", L"", nullptr);
  ASSERT_TRUE(canvas.Render(dialog, kWhite));
  EXPECT_TRUE(canvas.Is(264, 242, theme::kAccent()));
  EXPECT_TRUE(canvas.Is(336, 265, theme::kAccent()));
  EXPECT_TRUE(canvas.Is(350, 250, Card()));  // where Cancel would be
  EXPECT_TRUE(canvas.Is(250, 250, Card()));
}

TEST_F(DialogDrawTest, TitleAndMessageAreDrawnInsideTheirBands) {
  dialog.Show(L"HHHH", L"MMMMMMMM", nullptr);
  ASSERT_TRUE(canvas.Render(dialog, kWhite));
  // Counts pixels in the half-open box [x0, x1) by [y0, y1) that differ from the card colour by
  // more than 40, so faint anti-aliasing at text edges is not counted as ink.
  auto inkIn = [&](int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!canvas.Is(x, y, Card(), 40)) ++ink;
    return ink;
  };
  // The title band and the message band must both hold ink, and the 8 rows between them none, so
  // the two texts cannot overlap.
  EXPECT_GT(inkIn(160, 133, 440, 155), 20);  // title band
  EXPECT_GT(inkIn(164, 165, 436, 229), 20);  // message band
  EXPECT_EQ(inkIn(145, 156, 455, 164), 0);   // between them
}

}  // namespace
