// Radio buttons: exclusivity within a group of siblings (other groups and other parents left
// alone, no callbacks for the cleared ones), clicks on a selected button, the animation shared
// with the check box, the hit area, and the circle, dot and hover look through pixels.
#include "toolkit/widgets/radio_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/state_control_support.h"
#include "toolkit/widgets/layouts.h"

using statetest::HoverAt;
using statetest::TestClock;
using ui::RadioButtonWidget;

namespace {

std::shared_ptr<RadioButtonWidget> Radio(const char* group, bool selected = false) {
  auto radio = std::make_shared<RadioButtonWidget>(L"r", group);
  radio->SetSelectedImmediate(selected);
  return radio;
}

TEST(RadioButtonTest, StartsUnselectedAndFocusable) {
  RadioButtonWidget radio(L"Fit", "zoom");
  EXPECT_EQ(radio.Text(), L"Fit");
  EXPECT_EQ(radio.Group(), "zoom");
  EXPECT_FALSE(radio.Selected());
  EXPECT_EQ(radio.progress, 0);
  EXPECT_FALSE(radio.animating);
  EXPECT_EQ(radio.durationMs, 200);
  EXPECT_EQ(radio.easing, ui::kEaseCubicOut);
  EXPECT_TRUE(radio.focusable);
}

class RadioGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto* r : {&a1, &a2, &a3, &b1}) parentOne.AddChild(*r);
    parentOne.AddChild(std::make_shared<ui::Widget>());  // not a radio button: skipped
    parentTwo.AddChild(a4);
    for (auto* r : {&a1, &a2, &a3, &b1, &a4})
      (*r)->onToggle = [this](bool) { ++callbacks; };
  }

  ui::Widget parentOne, parentTwo;
  std::shared_ptr<RadioButtonWidget> a1 = Radio("a", true), a2 = Radio("a"), a3 = Radio("a", true),
                                     b1 = Radio("b", true), a4 = Radio("a", true);
  int callbacks = 0;
};

TEST_F(RadioGroupTest, SelectingClearsTheGroupAmongSiblingsOnly) {
  a1->SetSelectedImmediate(false);
  a1->SetSelected(true);  // a3 was selected too; both others are cleared
  EXPECT_TRUE(a1->Selected());
  EXPECT_TRUE(a1->animating);
  for (auto* cleared : {&a2, &a3}) {
    EXPECT_FALSE((*cleared)->Selected());
    EXPECT_EQ((*cleared)->progress, 0);  // at once, without animation
    EXPECT_FALSE((*cleared)->animating);
  }
  EXPECT_TRUE(b1->Selected());  // another group
  EXPECT_TRUE(a4->Selected());  // the same group under another parent
  EXPECT_EQ(callbacks, 0);
}

TEST_F(RadioGroupTest, ClickSelectsClearsAndCallsOnlyTheClickedButton) {
  a2->rect = {0, 0, 100, 32};
  EXPECT_TRUE(a2->OnMouseUp(HoverAt(5, 5)));
  EXPECT_TRUE(a2->Selected());
  EXPECT_FALSE(a1->Selected());
  EXPECT_FALSE(a3->Selected());
  EXPECT_TRUE(b1->Selected());
  EXPECT_EQ(callbacks, 1);
}

TEST_F(RadioGroupTest, ImmediateAndDeselectingSetsLeaveTheGroupAlone) {
  a2->SetSelectedImmediate(true);
  EXPECT_TRUE(a1->Selected());
  EXPECT_TRUE(a3->Selected());
  a1->SetSelected(false);
  EXPECT_FALSE(a1->Selected());
  EXPECT_TRUE(a1->animating);
  EXPECT_TRUE(a2->Selected());
  EXPECT_TRUE(a3->Selected());
}

TEST(RadioButtonTest, EmptyGroupNamesFormOneGroup) {
  ui::Widget parent;
  auto x = Radio("", true), y = Radio(""), z = Radio("A", true), w = Radio("a");
  for (auto* r : {&x, &y, &z, &w}) parent.AddChild(*r);
  y->SetSelected(true);
  EXPECT_FALSE(x->Selected());
  EXPECT_TRUE(z->Selected());  // names compare byte for byte: "A" is not "a" nor ""
  w->SetSelected(true);
  EXPECT_TRUE(z->Selected());
  EXPECT_TRUE(y->Selected());
}

TEST(RadioButtonTest, SelectingWithoutParentIsFine) {
  RadioButtonWidget radio(L"", "g");
  radio.SetSelected(true);
  radio.DeselectSiblings();
  EXPECT_TRUE(radio.Selected());
}

TEST(RadioButtonTest, ClickOnASelectedButtonCallsBackAgainAndChangesNothing) {
  auto radio = Radio("g", true);
  radio->rect = {0, 0, 100, 32};
  std::vector<bool> calls;
  radio->onToggle = [&](bool v) { calls.push_back(v); };
  EXPECT_TRUE(radio->OnMouseUp(HoverAt(3, 3)));
  EXPECT_TRUE(radio->OnMouseUp(HoverAt(3, 3)));
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
  EXPECT_TRUE(radio->Selected());
  EXPECT_FALSE(radio->animating);
  EXPECT_EQ(radio->progress, 1);
}

TEST(RadioButtonTest, HitAreaEndsAtTheEstimatedLabel) {
  RadioButtonWidget radio(L"abcd", "g");  // 20 + 8 + 36.399998 + 8 = 72.4
  radio.rect = {0, 0, 300, 32};
  EXPECT_FLOAT_EQ(radio.ContentRight_(), 72.4f);
  EXPECT_FLOAT_EQ(radio.SizeHint().width, 72.4f);
  EXPECT_EQ(radio.SizeHint().height, 32);
  EXPECT_TRUE(radio.OnMouseMove(HoverAt(72.3f, 10)));
  EXPECT_FALSE(radio.OnMouseMove(HoverAt(72.5f, 10)));
  EXPECT_FALSE(radio.hovered);
  EXPECT_FALSE(radio.OnMouseUp(HoverAt(100, 10)));
  EXPECT_FALSE(radio.Selected());
}

TEST(RadioButtonTest, SelectionAnimatesLikeTheCheckBox) {
  TestClock clock;
  RadioButtonWidget radio(L"", "g");
  radio.SetSelected(true);
  radio.UpdateAnimation();
  clock.Advance(150);
  radio.UpdateAnimation();
  EXPECT_FLOAT_EQ(radio.progress, 0.75f);
  clock.Advance(50);
  radio.UpdateAnimation();
  EXPECT_EQ(radio.progress, 1);
  EXPECT_FALSE(radio.animating);
}

// ---- Drawing ----

class RadioDrawTest : public statetest::DrawFixture {};

TEST_F(RadioDrawTest, DotSizeFollowsPressAndHover) {
  // Centre (22, 26), circle radius 10. The dot's radius is 6, 7 when hovered, 5 when pressed;
  // pixel columns 22 + k have their centres k + 0.5 from the centre.
  struct Case {
    bool hovered, pressed;
    int dotColumns;  // columns right of the centre column whose centre the dot covers
  } cases[] = {{false, false, 5}, {true, false, 6}, {false, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hovered " << c.hovered << " pressed " << c.pressed);
    auto radio = Radio("g", true);
    radio->rect = {10, 10, 200, 42};
    radio->hovered = c.hovered;
    radio->pressed = c.pressed;
    Draw(*radio);
    const D2D1_COLOR_F fill = c.hovered ? theme::kAccentHover() : theme::kAccent();
    EXPECT_TRUE(Shows(22, 26, theme::white));
    EXPECT_TRUE(Shows(22 + c.dotColumns - 1, 26, theme::white));
    EXPECT_TRUE(Shows(22 + c.dotColumns + 1, 26, fill));
    EXPECT_TRUE(Shows(22, 26 - c.dotColumns - 2, fill));
    EXPECT_TRUE(Shows(10, 26, statetest::kBackdrop));
  }
}

TEST_F(RadioDrawTest, UnselectedCircleIsFaintAndSelectedNeedsVisibleProgress) {
  auto radio = Radio("g");
  radio->rect = {10, 10, 200, 42};
  Draw(*radio);
  EXPECT_TRUE(Shows(22, 26, theme::Rgba(0, 0, 0, 0.02f)));
  // Selected but the animation has not moved yet: still the unselected look.
  radio->selected = true;
  radio->progress = 0.003f;  // eased: about 0.009, under the 0.01 threshold
  Draw(*radio);
  EXPECT_TRUE(Shows(22, 26, theme::Rgba(0, 0, 0, 0.02f)));
  radio->progress = 0.5f;
  Draw(*radio);
  EXPECT_TRUE(Shows(28, 26, theme::kAccent()));  // past the partly grown dot
  off.SavePng(testsupport::ScreenshotPath(L"radio_half.png"));
}

}  // namespace
