// The overlay (dimming layer with a card, a text and a spinner) and the tooltip box: input capture
// and dismissal, the card and spinner drawing driven by the test clock, and the tooltip's
// estimated rectangle.
#include "toolkit/widgets/overlay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/mouse_input.h"
#include "tests/support/test_clock.h"
#include "tests/toolkit/widgets/draw_check.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"
#include "toolkit/widgets/tooltip.h"

using drawcheck::Over;
using ui::MouseEvent;
using ui::OverlayWidget;
using ui::ToolTipWidget;

namespace {

constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};

using testsupport::HoverAt;

TEST(OverlayTest, StartsInactiveAndLetsPressesThrough) {
  auto root = std::make_shared<ui::Widget>();
  root->rect = D2D1::RectF(0, 0, 200, 100);
  auto overlay = std::make_shared<OverlayWidget>();
  overlay->rect = root->rect;
  root->AddChild(overlay);
  EXPECT_FALSE(overlay->IsActive());
  EXPECT_FALSE(overlay->enabled);
  EXPECT_EQ(overlay->spinnerStart, 0u);
  EXPECT_EQ(root->HitTest(50, 50), root.get());

  overlay->active = true;
  overlay->blockInput = true;
  overlay->SyncInputCaptureState();
  EXPECT_EQ(root->HitTest(50, 50), overlay.get());
}

TEST(OverlayTest, InputIsTakenOnlyWhileActiveAndBlocking) {
  struct Case {
    bool active, blockInput, dismissOnClick;
    bool enabled, move, down, activeAfterDown;
  } cases[] = {
      {false, false, false, false, false, false, false}, {false, true, true, false, false, false, false},
      {true, false, false, false, false, false, true},   {true, true, false, true, true, true, true},
      {true, true, true, true, true, true, false},       {true, false, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " block " << c.blockInput << " dismiss "
                                    << c.dismissOnClick);
    OverlayWidget o;
    o.active = c.active;
    o.blockInput = c.blockInput;
    o.dismissOnClick = c.dismissOnClick;
    o.SyncInputCaptureState();
    EXPECT_EQ(o.enabled, c.enabled);
    EXPECT_EQ(o.OnMouseMove(HoverAt(1, 1)), c.move);
    EXPECT_EQ(o.OnMouseUp(HoverAt(1, 1)), c.move);
    EXPECT_EQ(o.OnMouseWheel(HoverAt(1, 1)), c.move);
    EXPECT_EQ(o.OnMouseDown(HoverAt(1, 1)), c.down);
    EXPECT_EQ(o.IsActive(), c.activeAfterDown);
    if (c.active && c.dismissOnClick) EXPECT_FALSE(o.enabled);  // dismissed: lets presses through again
  }
}

TEST(OverlayTest, SizeHintIsTheFixedSizeOrNothing) {
  OverlayWidget o;
  EXPECT_EQ(o.SizeHint().width, 0);
  EXPECT_EQ(o.SizeHint().height, 0);
  o.width = 40;
  o.height = 30;
  EXPECT_EQ(o.SizeHint().width, 40);
  EXPECT_EQ(o.SizeHint().height, 30);
}

class OverlayDrawTest : public ::testing::Test {
 protected:
  testsupport::TestClock clock{5000};  // installed before SetUp, removed after TearDown

  void SetUp() override {
    ASSERT_TRUE(canvas.Ok());
    overlay.rect = D2D1::RectF(0, 0, 400, 300);
    overlay.active = true;
  }
  void TearDown() override {
    theme::SetMode(theme::Light);
  }
  D2D1_COLOR_F Dimmed() const { return Over({0, 0, 0, 0.35f}, kWhite); }
  D2D1_COLOR_F Card() const {
    D2D1_COLOR_F c = theme::kToolbarBg();
    c.a = 0.95f;
    return Over(c, Dimmed());
  }
  // Rows of the card's column x = 80 (clear of text and spinner) that show the card.
  int CardRows() const {
    int rows = 0;
    for (int y = 0; y < 300; ++y)
      if (canvas.Is(80, y, Card(), 3)) ++rows;
    return rows;
  }
  // Pixels of the box (x0, y0)-(x1, y1) that are not card-coloured: text or spinner.
  int Ink(int x0, int y0, int x1, int y1) const {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!canvas.Is(x, y, Card(), 40)) ++ink;
    return ink;
  }

  drawcheck::Canvas canvas{400, 300};
  OverlayWidget overlay;
};

TEST_F(OverlayDrawTest, InactiveOverlayDrawsNothing) {
  overlay.active = false;
  ASSERT_TRUE(canvas.Render(overlay, kWhite));
  EXPECT_TRUE(canvas.Is(200, 150, kWhite));
}

TEST_F(OverlayDrawTest, CardIs84HighWithoutSpinnerAnd110WithIt) {
  // Without the spinner the card is (70, 108)-(330, 192) and the text box starts 20 below its
  // top; with it the card is (70, 95)-(330, 205), the dots lie within 16 of (200, 123) and the
  // text box starts 52 below the top. The empty text shows "Loading...".
  overlay.spinner = false;
  ASSERT_TRUE(canvas.Render(overlay, kWhite));
  EXPECT_TRUE(canvas.Is(10, 10, Dimmed()));
  EXPECT_TRUE(canvas.Is(69, 150, Dimmed()));
  EXPECT_NEAR(CardRows(), 84, 2);
  EXPECT_GT(Ink(86, 128, 314, 176), 30);
  EXPECT_EQ(Ink(86, 110, 314, 127), 0);

  overlay.spinner = true;
  ASSERT_TRUE(canvas.Render(overlay, kWhite));
  EXPECT_NEAR(CardRows(), 110, 2);
  EXPECT_GT(Ink(86, 147, 314, 189), 30);
  EXPECT_EQ(Ink(86, 140, 314, 146), 0);
  EXPECT_EQ(Ink(86, 97, 180, 139), 0);
  EXPECT_GT(Ink(180, 103, 220, 143), 30);  // the dots
}

TEST_F(OverlayDrawTest, SpinnerTurnsOncePer1200MsLedByTheLargestDot) {
  overlay.spinner = true;
  // Card top = 150 - 55 = 95; spinner centre (200, 123). The leading dot (i = 9) sits at t = 0.9
  // plus the phase, radius 4.3, fully opaque accent.
  auto leadAt = [](float phase) {
    const float angle = 6.2831855f * std::fmod(0.9f + phase, 1.0f);
    return D2D1::Point2F(200 + 12 * std::cos(angle), 123 + 12 * std::sin(angle));
  };
  struct Step {
    uint64_t ms;
    float phase;
  } steps[] = {{0, 0}, {300, 0.25f}, {600, 0.5f}, {1200 + 300, 0.25f}};
  const uint64_t start = clock.Now();
  for (const Step& s : steps) {
    clock.Set(start + s.ms);
    ASSERT_TRUE(canvas.Render(overlay, kWhite));
    EXPECT_EQ(overlay.spinnerStart, start);
    const D2D1_POINT_2F p = leadAt(s.phase);
    EXPECT_TRUE(canvas.Is(int(std::lround(p.x)), int(std::lround(p.y)), theme::kAccent(), 6)) << s.ms << " ms";
    // Half a turn away sits a fainter dot, where a still spinner would have kept its leader.
    const D2D1_POINT_2F faint = leadAt(s.phase + 0.5f);
    EXPECT_FALSE(canvas.Is(int(std::lround(faint.x)), int(std::lround(faint.y)), theme::kAccent(), 12)) << s.ms;
  }
}

// ---- Tooltip ----

TEST(ToolTipTest, ShowPlacesAnEstimatedBoxAboveThePoint) {
  struct Case {
    const wchar_t* text;
    float x, y;
    D2D_RECT_F want;
  } cases[] = {
      {L"0123456789", 100, 200, {100, 170, 188, 196}},
      {L"", 0, 30, {0, 0, 16, 26}},
      {L"\u4E2D\u6587", 10, 10, {10, -20, 40.4f, 6}},
  };
  for (const Case& c : cases) {
    ToolTipWidget t;
    EXPECT_FALSE(t.shown);
    t.Show(c.text, c.x, c.y);
    EXPECT_TRUE(t.shown);
    EXPECT_EQ(t.text, c.text);
    EXPECT_FLOAT_EQ(t.rect.left, c.want.left);
    EXPECT_FLOAT_EQ(t.rect.top, c.want.top);
    EXPECT_FLOAT_EQ(t.rect.right, c.want.right);
    EXPECT_FLOAT_EQ(t.rect.bottom, c.want.bottom);
    t.Hide();
    EXPECT_FALSE(t.shown);
  }
}

TEST(ToolTipTest, DrawsItsBoxOnlyWhileShown) {
  drawcheck::Canvas canvas(300, 200);
  ASSERT_TRUE(canvas.Ok());
  theme::SetMode(theme::Dark);  // a toolbar colour far from the white backdrop
  ToolTipWidget t;
  t.Show(L"tip", 50, 100);  // (50, 70) to (87.6, 96)
  ASSERT_TRUE(canvas.Render(t, kWhite));
  EXPECT_TRUE(canvas.Is(55, 90, theme::kToolbarBg()));
  EXPECT_TRUE(canvas.Is(55, 99, kWhite));
  t.Hide();
  ASSERT_TRUE(canvas.Render(t, kWhite));
  EXPECT_TRUE(canvas.Is(55, 90, kWhite));
  theme::SetMode(theme::Light);
}

}  // namespace
