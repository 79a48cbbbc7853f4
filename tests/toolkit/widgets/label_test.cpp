// Labels: the estimated and the measured size hints, the setters, and the drawing (colour,
// alignment, paragraph placement, the line-limit clip, weight) checked through pixels of an
// offscreen render.
#include "toolkit/widgets/label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "tests/toolkit/widgets/control_pixels.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"

using controltest::Box;
using controltest::ControlDrawTest;
using controltest::kBackdrop;
using controltest::ToBgr;
using ui::LabelWidget;

namespace {

const std::wstring kLongText =
    L"The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly "
    L"and a wagon of sphinxes judges the vow of black quartz";

std::wstring Repeat(const std::wstring& unit, int n) {
  std::wstring s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// Without a toolkit and outside a window's layout pass no text format exists: the width is a guess.
TEST(LabelTest, EstimatedSizeHintCountsUtf16Units) {
  ASSERT_EQ(ui::g_activeRenderer, nullptr);
  ASSERT_EQ(ui::g_measureRenderer, nullptr);
  struct Case {
    std::wstring text;
    float fontSize, width, height;
    float hintW, hintH;
  } cases[] = {
      {L"Hello", 14, 0, 0, 60, 24},  // 5 x 7.7 = 38.5 is under the minimum
      {L"", 14, 0, 0, 60, 24},
      {Repeat(L"\u6F22", 4), 14, 0, 0, 60, 24},
      {Repeat(L"\u6F22", 5), 14, 0, 0, 70, 24},
      {L"abcdefghijkl", 14, 0, 0, 92.4f, 24},
      {Repeat(L"\u2E7F", 8), 20, 0, 0, 88, 30},   // last unit counted narrow
      {Repeat(L"\u2E80", 8), 20, 0, 0, 160, 30},  // first unit counted wide
      {Repeat(L"\U0001F600", 5), 14, 0, 0, 140, 24},  // two surrogate units each
      {L"Hello", 14, 200, 40, 200, 40},
      {L"Hello", 14, -3, -3, 60, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.text.size() << " size " << c.fontSize << " fixed " << c.width
                                    << " x " << c.height);
    LabelWidget label(c.text);
    label.FontSize(c.fontSize);
    label.width = c.width;
    label.height = c.height;
    const D2D1_SIZE_F hint = label.SizeHint();
    EXPECT_NEAR(hint.width, c.hintW, 1e-3);  // a sum of per-unit widths
    EXPECT_FLOAT_EQ(hint.height, c.hintH);
  }
}

TEST(LabelTest, WrappingLabelWithoutMeasuringRendererKeepsItsEstimatedHeight) {
  ASSERT_EQ(ui::g_activeRenderer, nullptr);
  auto parent = std::make_shared<ui::Widget>();
  parent->rect = D2D1::RectF(0, 0, 300, 400);
  auto label = std::make_shared<LabelWidget>(kLongText);
  parent->AddChild(label);
  label->SetWrap(true);
  label->SetMaxLines(2);
  EXPECT_FLOAT_EQ(label->SizeHint().height, 24);
  label->height = 80;
  EXPECT_FLOAT_EQ(label->SizeHint().height, 80);
}

TEST(LabelTest, SettersStoreAndChain) {
  auto label = std::make_shared<LabelWidget>(L"a");
  const D2D1_COLOR_F red{1, 0, 0, 1};
  EXPECT_EQ(label->FontSize(20), label);
  EXPECT_EQ(label->Bold(), label);
  EXPECT_EQ(label->TextColor(red), label);
  EXPECT_EQ(label->Align(2), label);
  EXPECT_EQ(label->fontSize, 20);
  EXPECT_TRUE(label->bold);
  EXPECT_TRUE(label->hasTextColor);
  EXPECT_EQ(label->textColor.r, 1);
  EXPECT_EQ(label->align, 2);

  // Bold is one way: a second call keeps it on, and nothing turns it off.
  label->Bold();
  EXPECT_TRUE(label->bold);

  label->SetText(L"changed");
  EXPECT_EQ(label->Text(), L"changed");
  label->SetWrap(true);
  label->SetMaxLines(3);
  EXPECT_TRUE(label->wrap);
  EXPECT_EQ(label->maxLines, 3);

  LabelWidget plain(L"b");
  EXPECT_FALSE(plain.hasTextColor);
  plain.SetTextColorFn([] { return D2D1_COLOR_F{0, 1, 0, 1}; });
  EXPECT_TRUE(plain.hasTextColor);
  EXPECT_FALSE(plain.focusable);
}

// A label made without a shared owner must not throw from its fluent setters.
TEST(LabelTest, FluentSettersWithoutSharedOwnerGiveNull) {
  LabelWidget label(L"x");
  EXPECT_EQ(label.FontSize(18), nullptr);
  EXPECT_EQ(label.Bold(), nullptr);
  EXPECT_EQ(label.TextColor({0, 0, 1, 1}), nullptr);
  EXPECT_EQ(label.Align(1), nullptr);
  EXPECT_EQ(label.fontSize, 18);
  EXPECT_TRUE(label.bold);
  EXPECT_EQ(label.align, 1);
}

// ---- Measured size hints (a window's layout pass: the measuring renderer is set) ----

class LabelMeasureTest : public ControlDrawTest {
 protected:
  std::shared_ptr<LabelWidget> WrappedIn(float parentWidth, const std::wstring& text) {
    parent = std::make_shared<ui::Widget>();
    parent->rect = D2D1::RectF(0, 0, parentWidth, 400);
    auto label = std::make_shared<LabelWidget>(text);
    parent->AddChild(label);
    label->SetWrap(true);
    return label;
  }
  float Measured(const std::wstring& text, float width, DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL) {
    return r.MeasureTextHeight(text, width, 14, weight) + 6;
  }
  std::shared_ptr<ui::Widget> parent;
};

TEST_F(LabelMeasureTest, MeasuresAtTheParentWidthLessItsPadding) {
  // The text must wrap differently at the widths used, or the cases below prove nothing.
  ASSERT_GT(Measured(kLongText, 120), Measured(kLongText, 300) + 14);
  ui::g_activeRenderer = &r;

  auto label = WrappedIn(300, kLongText);
  D2D1_SIZE_F hint = label->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 300);
  EXPECT_FLOAT_EQ(hint.height, Measured(kLongText, 300));

  label->padding.left = 100;
  label->padding.right = 80;
  hint = label->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 300);  // the full parent width, padding included
  EXPECT_FLOAT_EQ(hint.height, Measured(kLongText, 120));
}

// A column lays the label out across its content box less the label's margins: that is the
// width the text wraps at.
TEST_F(LabelMeasureTest, MeasuresAcrossTheParentsContentBoxLessItsMargins) {
  ui::g_activeRenderer = &r;
  auto label = WrappedIn(300, kLongText);
  parent->padding = {50, 0, 40, 0};
  label->margin = {30, 0, 0, 0};
  ASSERT_NE(Measured(kLongText, 180), Measured(kLongText, 300));
  const D2D1_SIZE_F hint = label->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 180);
  EXPECT_FLOAT_EQ(hint.height, Measured(kLongText, 180));
}

TEST_F(LabelMeasureTest, FixedWidthIsTheWrappingWidthAndFixedHeightIsReplaced) {
  ui::g_activeRenderer = &r;
  auto label = WrappedIn(300, kLongText);
  label->width = 120;
  label->height = 30;
  const D2D1_SIZE_F hint = label->SizeHint();
  EXPECT_FLOAT_EQ(hint.width, 120);
  EXPECT_FLOAT_EQ(hint.height, Measured(kLongText, 120));
}

TEST_F(LabelMeasureTest, BoldMeasuresWithItsOwnWeight) {
  ui::g_activeRenderer = &r;
  auto label = WrappedIn(300, kLongText);
  label->Bold();
  EXPECT_FLOAT_EQ(label->SizeHint().height, Measured(kLongText, 300, DWRITE_FONT_WEIGHT_SEMI_BOLD));
}

TEST_F(LabelMeasureTest, LineLimitCapsOnlyTallerTexts) {
  ui::g_activeRenderer = &r;
  struct Case {
    std::wstring text;
    int maxLines;
    bool capped;
  } cases[] = {{kLongText, 2, true}, {kLongText, 0, false}, {kLongText, -1, false}, {L"Short", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.text.size() << " maxLines " << c.maxLines);
    auto label = WrappedIn(300, c.text);
    label->SetMaxLines(c.maxLines);
    const float measured = Measured(c.text, 300);
    if (c.capped) {
      ASSERT_GT(measured, 6 + 14 * 1.6f * c.maxLines);
      EXPECT_FLOAT_EQ(label->SizeHint().height, 6 + 14 * 1.6f * c.maxLines);  // 50.8 for two lines
    } else {
      EXPECT_FLOAT_EQ(label->SizeHint().height, measured);
    }
  }
}

TEST_F(LabelMeasureTest, NoUsableWrappingWidthKeepsTheEstimate) {
  ui::g_activeRenderer = &r;
  struct Case {
    float parentWidth, padding;
    bool hasParent;
  } cases[] = {{20, 0, true}, {25, 10, true}, {300, 145, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parent " << c.parentWidth << " padding " << c.padding);
    auto label = c.hasParent ? WrappedIn(c.parentWidth, kLongText) : std::make_shared<LabelWidget>(kLongText);
    label->SetWrap(true);
    label->padding.left = label->padding.right = c.padding;
    EXPECT_FLOAT_EQ(label->SizeHint().height, 24);
  }
}

TEST_F(LabelMeasureTest, NonWrappingLabelMeasuresItsWidthAndKeepsOneLine) {
  ui::g_activeRenderer = &r;
  auto label = WrappedIn(300, kLongText);
  label->SetWrap(false);
  const D2D1_SIZE_F hint = label->SizeHint();
  EXPECT_FLOAT_EQ(hint.height, 24);
  EXPECT_FLOAT_EQ(hint.width, std::ceil(r.MeasureTextWidth(kLongText, 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL)));
}

// The width is the text's own, rounded up to whole DIPs (a rectangle a hair narrower would cut it
// with an ellipsis), at the label's size and weight, and never under 60.
TEST_F(LabelMeasureTest, WidthIsTheMeasuredTextRoundedUp) {
  struct Case {
    std::wstring text;
    float fontSize;
    bool bold;
  } cases[] = {
      {L"Language", 14, false},  // the guess, 61.6, is narrower than the text
      {L"Horizontal resolution", 12, false},
      {L"File associations", 16, true},
      {L"转换为显示器的颜色配置文件", 14, false},
      {L"ISO 感光度", 12, false},
      {L"OK", 14, false},
      {L"", 14, false},
  };
  ui::g_activeRenderer = &r;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.text.size() << " size " << c.fontSize << " bold " << c.bold);
    auto label = std::make_shared<LabelWidget>(c.text);
    label->FontSize(c.fontSize);
    if (c.bold) label->Bold();
    const float measured =
        r.MeasureTextWidth(c.text, c.fontSize, nullptr, c.bold ? DWRITE_FONT_WEIGHT_SEMI_BOLD : DWRITE_FONT_WEIGHT_NORMAL);
    if (!c.text.empty()) {
      ASSERT_GT(measured, 0);
    }
    const float hint = label->SizeHint().width;
    EXPECT_FLOAT_EQ(hint, std::max(60.0f, std::ceil(measured)));
    EXPECT_GE(hint, measured);
  }
}

// What a window's layout pass measured stands outside one (a scroll view scrolled by the wheel
// lays its content out again), until the text, the size or the weight changes; a text not yet
// measured is measured with the toolkit's measuring renderer, or guessed without one.
TEST_F(LabelMeasureTest, MeasuredSizeStandsUntilTextSizeOrWeightChanges) {
  auto label = WrappedIn(300, L"Language");
  label->SetWrap(false);
  ui::g_activeRenderer = &r;
  const float measured = std::ceil(r.MeasureTextWidth(L"Language", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL));
  ASSERT_NE(measured, 8 * 14 * 0.55f);
  EXPECT_FLOAT_EQ(label->SizeHint().width, measured);

  ui::g_activeRenderer = nullptr;  // outside the layout pass, no toolkit
  EXPECT_FLOAT_EQ(label->SizeHint().width, measured);
  label->SetText(L"Languages");
  EXPECT_NEAR(label->SizeHint().width, 9 * 14 * 0.55f, 1e-3);
  label->SetText(L"Language");
  EXPECT_NEAR(label->SizeHint().width, 8 * 14 * 0.55f, 1e-3) << "a guess is never remembered as a measure";

  ui::g_measureRenderer = &r;  // the toolkit's measuring renderer
  EXPECT_FLOAT_EQ(label->SizeHint().width, measured);
  ui::g_measureRenderer = nullptr;
  label->FontSize(20);
  EXPECT_NEAR(label->SizeHint().width, 8 * 20 * 0.55f, 1e-3);
  label->FontSize(14);
  label->Bold();
  EXPECT_NEAR(label->SizeHint().width, 8 * 14 * 0.55f, 1e-3);
}

TEST_F(LabelMeasureTest, WrappedHeightStandsOutsideTheLayoutPass) {
  auto label = WrappedIn(300, kLongText);
  ui::g_activeRenderer = &r;
  const float inPass = label->SizeHint().height;
  EXPECT_FLOAT_EQ(inPass, Measured(kLongText, 300));
  ui::g_activeRenderer = nullptr;
  EXPECT_FLOAT_EQ(label->SizeHint().height, inPass);
  // Another wrapping width outside the pass: measured with the toolkit's renderer when it exists.
  parent->rect.right = 120;
  EXPECT_FLOAT_EQ(label->SizeHint().height, 24);
  ui::g_measureRenderer = &r;
  EXPECT_FLOAT_EQ(label->SizeHint().height, Measured(kLongText, 120));
}

// ---- Drawing ----

using LabelDrawTest = ControlDrawTest;

TEST_F(LabelDrawTest, TextColourFollowsTheThemeOrTheLabelsOwn) {
  struct Case {
    theme::Mode mode;
    bool own;
    D2D1_COLOR_F ink;
  } cases[] = {
      {theme::Light, false, theme::MakeLight().btnText},
      {theme::Dark, false, theme::MakeDark().btnText},
      {theme::Dark, true, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " own " << c.own);
    theme::SetMode(c.mode);
    auto label = std::make_shared<LabelWidget>(L"IIII MMMM");
    label->rect = D2D1::RectF(10, 10, 250, 80);
    label->FontSize(40);
    if (c.own) label->TextColor({1, 0, 0, 1});
    Draw(*label);
    EXPECT_GT(CountNear(c.ink, 24), 40);
  }
}

TEST_F(LabelDrawTest, ColourFunctionRunsAtEveryDrawAndItsResultIsKept) {
  auto label = std::make_shared<LabelWidget>(L"IIII MMMM");
  label->rect = D2D1::RectF(10, 10, 250, 80);
  label->FontSize(40);
  label->TextColor({1, 0, 0, 1});
  int calls = 0;
  D2D1_COLOR_F next{0, 1, 0, 1};
  label->SetTextColorFn([&] {
    ++calls;
    return next;
  });
  Draw(*label);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(label->textColor.g, 1);
  EXPECT_GT(CountNear(next, 24), 40);
  EXPECT_EQ(CountNear({1, 0, 0, 1}, 24), 0);

  next = D2D1_COLOR_F{1, 1, 0, 1};
  Draw(*label);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(label->textColor.r, 1);
  EXPECT_GT(CountNear(next, 24), 40);
  EXPECT_EQ(CountNear({0, 1, 0, 1}, 24), 0);
}

TEST_F(LabelDrawTest, AlignmentPlacesTheTextAcrossTheRectangle) {
  struct Case {
    int align;
    float expectLeft, expectRight;  // bounds on the ink box: left below, right above
  } cases[] = {{0, 20, 0}, {7, 20, 0}, {-1, 20, 0}, {1, 0, 220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align);
    auto label = std::make_shared<LabelWidget>(L"Hi");
    label->rect = D2D1::RectF(10, 10, 230, 80);
    label->FontSize(24);
    label->Align(c.align);
    Draw(*label);
    const Box ink = Changed();
    ASSERT_FALSE(ink.Empty());
    if (c.expectLeft > 0) {
      EXPECT_LT(ink.left, c.expectLeft) << ink;
    }
    if (c.expectRight > 0) {
      EXPECT_GT(ink.right, c.expectRight) << ink;
    }
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 230);
  }
  auto centred = std::make_shared<LabelWidget>(L"Hi");
  centred->rect = D2D1::RectF(10, 10, 230, 80);
  centred->FontSize(24);
  centred->Align(2);
  Draw(*centred);
  EXPECT_NEAR(Changed().CenterX(), 120, 4) << Changed();
}

TEST_F(LabelDrawTest, OneLineIsCentredVerticallyAndWrappedTextStartsAtTheTop) {
  auto label = std::make_shared<LabelWidget>(L"Hi");
  label->rect = D2D1::RectF(10, 0, 250, 90);
  label->FontSize(20);
  Draw(*label);
  const Box single = Changed();
  EXPECT_NEAR(single.CenterY(), 45, 6) << single;

  label->SetWrap(true);
  Draw(*label);
  const Box wrapped = Changed();
  EXPECT_LT(wrapped.top, 12) << wrapped;
  EXPECT_LT(wrapped.bottom, 35) << wrapped;
}

// Lines past the rectangle are cut off only while a line limit is set; the limit itself does not
// shorten the text that is drawn.
TEST_F(LabelDrawTest, LineLimitClipsWrappedTextToTheRectangle) {
  auto label = std::make_shared<LabelWidget>(kLongText);
  label->rect = D2D1::RectF(10, 5, 200, 40);
  label->SetWrap(true);

  Draw(*label);
  EXPECT_FALSE(Changed(kBackdrop, 24, 0, 41).Empty()) << "overflowing lines are drawn without a limit";

  label->SetMaxLines(5);
  Draw(*label);
  EXPECT_TRUE(Changed(kBackdrop, 24, 0, 40).Empty()) << Changed(kBackdrop, 24, 0, 40);
  EXPECT_FALSE(Changed(kBackdrop, 24, 0, 20, ControlDrawTest::kWidth, 40).Empty()) << "the second line shows";

  // A one-line label is never clipped by a line limit it does not use.
  label->SetWrap(false);
  label->SetMaxLines(1);
  label->rect = D2D1::RectF(10, 5, 250, 25);
  label->SetText(L"Wg");
  label->FontSize(30);
  Draw(*label);
  EXPECT_FALSE(Changed(kBackdrop, 24, 0, 26).Empty()) << "the line spills past a short rectangle";
}

TEST_F(LabelDrawTest, BoldDrawsHeavierStrokes) {
  auto label = std::make_shared<LabelWidget>(L"IIII MMMM");
  label->rect = D2D1::RectF(10, 10, 250, 80);
  label->FontSize(30);
  Draw(*label);
  const int normal = CountNear(theme::kBtnText(), 40);
  label->Bold();
  Draw(*label);
  EXPECT_GT(CountNear(theme::kBtnText(), 40), normal + normal / 5);
}

TEST_F(LabelDrawTest, BaseBackgroundFillsTheRectangleUnderTheText) {
  auto label = std::make_shared<LabelWidget>(L"");
  label->rect = D2D1::RectF(20, 20, 120, 60);
  label->bgColor = D2D1_COLOR_F{0, 1, 0, 1};
  Draw(*label);
  EXPECT_TRUE(controltest::Near(At(21, 21), ToBgr({0, 1, 0, 1})));
  EXPECT_TRUE(controltest::Near(At(119, 59), ToBgr({0, 1, 0, 1})));
  EXPECT_TRUE(controltest::Near(At(121, 30), ToBgr(kBackdrop)));
}

}  // namespace
