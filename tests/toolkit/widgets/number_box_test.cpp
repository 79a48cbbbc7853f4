// Number boxes: clamping and the value callback, formatting, committing typed text, the press,
// key, character and wheel handlers with and without pending text, read-only boxes, step-button
// hover, and drawing (backgrounds, underline, hovered button, clipped text, caret blink phase)
// checked through pixels of an offscreen render with the animation clock driven by the test.
#include "toolkit/widgets/number_box.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/colors.h"
#include "tests/support/mouse_input.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_clock.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/animation.h"

using ui::MouseEvent;
using ui::NumberBoxWidget;

namespace {

using testsupport::At;

// A box at (10, 10)-(130, 42): text area x 21..102, up button (106, 10)-(130, 26), down button
// (106, 26)-(130, 42). Every value change is recorded.
struct Box {
  // The callback captures this, so a Box must stay where it was built; a copy would record into
  // the original's vector.
  explicit Box(float min = 0, float max = 100, float value = 0, float step = 1)
      : w(std::make_shared<NumberBoxWidget>(min, max, value, step)) {
    w->rect = D2D1::RectF(10, 10, 130, 42);
    w->onValue = [this](float v) { values.push_back(v); };
  }
  // (40, 26) lies in the text area, (118, 15) in the up button and (118, 38) in the down button.
  bool PressText() { return w->OnMouseDown(At(40, 26)); }
  bool PressUp() { return w->OnMouseDown(At(118, 15)); }
  bool PressDown() { return w->OnMouseDown(At(118, 38)); }
  // Each character goes through OnKeyChar, so '\b' and '\r' act as backspace and commit.
  void Type(const wchar_t* s) {
    for (; *s; ++s) w->OnKeyChar(*s);
  }
  std::shared_ptr<NumberBoxWidget> w;
  std::vector<float> values;
};

// The constructor clamps the value into [min, max]: 150 becomes 100, and min == max == 5 forces 5.
// hoverButton -1 means no button is hovered.
TEST(NumberBoxTest, ConstructorClampsAndSetsItsDefaults) {
  struct Case {
    float min, max, value, want;
  } cases[] = {{0, 100, 150, 100}, {0, 100, -3, 0}, {-10, 10, 2.5f, 2.5f}, {5, 5, 0, 5}};
  for (const Case& c : cases) {
    NumberBoxWidget b(c.min, c.max, c.value, 1);
    EXPECT_EQ(b.Value(), c.want) << c.min << ".." << c.max << " from " << c.value;
  }
  NumberBoxWidget b(0, 10, 3, 0.5f);
  EXPECT_TRUE(b.focusable);
  EXPECT_EQ(b.height, 32);
  EXPECT_EQ(b.step, 0.5f);
  EXPECT_EQ(b.decimals, 0);
  EXPECT_FALSE(b.editing);
  EXPECT_FALSE(b.textEdited);
  EXPECT_EQ(b.hoverButton, -1);
}

// As with navigation items, a zero or negative width or height falls back per axis to the default.
TEST(NumberBoxTest, SizeHintFallsBackTo120By32) {
  struct Case {
    float width, height, hintW, hintH;
  } cases[] = {{0, 0, 120, 32}, {200, 0, 200, 32}, {0, 40, 120, 40}, {-1, -1, 120, 32}};
  for (const Case& c : cases) {
    NumberBoxWidget b(0, 1, 0, 1);
    b.width = c.width, b.height = c.height;
    EXPECT_EQ(b.SizeHint().width, c.hintW);
    EXPECT_EQ(b.SizeHint().height, c.hintH);
  }
}

// The constructor clamps 150 without calling back. SetValue(100) then equals the stored value, so
// it records nothing.
TEST(NumberBoxTest, SetValueClampsAndCallsBackOnlyOnChange) {
  Box box(0, 100, 150);
  EXPECT_EQ(box.w->Value(), 100);
  box.w->SetValue(100);
  EXPECT_TRUE(box.values.empty());
  box.w->SetValue(-5);
  EXPECT_EQ(box.w->Value(), 0);
  ASSERT_EQ(box.values, std::vector<float>{0});
  box.w->SetValue(-50);  // clamps to the same value: no call
  box.w->SetValue(42.5f);
  EXPECT_EQ(box.values, (std::vector<float>{0, 42.5f}));
}

// Clamp writes the clamped value back but never calls onValue. Like the other fluent setters, it
// returns the box's shared pointer, or null when unowned.
TEST(NumberBoxTest, ClampIsFluentAndSilent) {
  Box box(0, 10, 5);
  box.w->value = 99;
  EXPECT_EQ(box.w->Clamp(), box.w);
  EXPECT_EQ(box.w->Value(), 10);
  EXPECT_TRUE(box.values.empty());
  NumberBoxWidget unowned(0, 1, 0, 1);
  EXPECT_EQ(unowned.Clamp(), nullptr);
  // SetDecimals stores the value even when it returns null.
  EXPECT_EQ(unowned.SetDecimals(2), nullptr);
  EXPECT_EQ(unowned.decimals, 2);
}

// A NaN never gets stored: it would compare unequal to itself and call back on every SetValue.
TEST(NumberBoxTest, NotANumberBecomesTheLowerBound) {
  // NaN maps to the lower bound -5. The second NaN also maps to -5, equal to the stored value, so
  // there is only one callback.
  Box box(-5, 5, 3);
  box.w->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(box.w->Value(), -5);
  box.w->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(box.values, std::vector<float>{-5});
}

TEST(NumberBoxTest, CrossedBoundsKeepTheUpperBound) {
  // With min 10 above max 0, the upper bound wins: the value 5 ends at 0.
  NumberBoxWidget b(10, 0, 5, 1);
  EXPECT_EQ(b.Value(), 0);
}

// With 0 decimals the value is cut toward zero, so -2.7 gives "-2". Negative decimals act as 0.
// Whole values beyond the int range saturate at 2147483647 and -2147483648.
TEST(NumberBoxTest, FormatValueByDecimals) {
  struct Case {
    int decimals;
    float value;
    const wchar_t* text;
  } cases[] = {
      {2, 3.14159f, L"3.14"}, {0, -2.7f, L"-2"},   {0, 2.7f, L"2"},     {-3, 2.7f, L"2"},
      {1, 0.25f, L"0.2"},     {3, -1.5f, L"-1.500"}, {0, 0, L"0"},       {1, 100, L"100.0"},
      {0, 3e9f, L"2147483647"}, {0, -3e9f, L"-2147483648"},
  };
  for (const Case& c : cases) {
    // The wide range keeps the constructor from clamping any case value, including plus or minus
    // 3e9.
    NumberBoxWidget b(-1e10f, 1e10f, c.value, 1);
    b.decimals = c.decimals;
    EXPECT_EQ(b.FormatValue(), c.text) << "decimals " << c.decimals << " value " << c.value;
  }
}

// Sixty decimals on a 39-digit value would run far past the limit, so the result is cut to 63
// units.
TEST(NumberBoxTest, FormatValueStaysWithin63Units) {
  NumberBoxWidget b(-3e38f, 3e38f, 3e38f, 1);
  b.decimals = 60;
  const std::wstring text = b.FormatValue();
  EXPECT_EQ(text.size(), 63u);
  EXPECT_EQ(text.substr(0, 3), L"300");  // 3e38f is 3.0000000054977558e38
}

// Reading skips leading spaces and stops at the first unit that cannot continue the number: "12-3"
// gives 12 and ".5.5" gives 0.5. The result is then clamped, so 425 gives 100. Text with no
// number, or one outside float range, leaves 50, and a result equal to 50 calls nothing back.
TEST(NumberBoxTest, CommitEditReadsTheLeadingNumber) {
  struct Case {
    const wchar_t* text;
    float want;   // the value afterwards, from 50
    bool called;  // whether onValue ran
  } cases[] = {
      {L"12", 12, true},      {L"12-3", 12, true},  {L"3.5", 3.5f, true},   {L"  7", 7, true},
      {L"425", 100, true},    {L"-5", 0, true},     {L"50", 50, false},     {L"-", 50, false},
      {L"", 50, false},       {L".", 50, false},    {L"--4", 50, false},    {L".5.5", 0.5f, true},
      {L"1e2", 100, true},    {L"abc", 50, false},
      {L"999999999999999999999999999999999999999999999", 50, false},  // beyond float range
      {L"0.00000000000000000000000000000000000000000000000000001", 50, false},  // below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << testing::PrintToString(std::wstring(c.text)) << '"');
    Box box(0, 100, 50);
    // CommitEdit acts only while textEdited is set, as the next test shows.
    box.w->textEdited = true;
    box.w->editText = c.text;
    box.w->CommitEdit();
    // textEdited is cleared in every case, even when the text is rejected.
    EXPECT_FALSE(box.w->textEdited);
    EXPECT_EQ(box.w->Value(), c.want);
    EXPECT_EQ(!box.values.empty(), c.called);
  }
}

TEST(NumberBoxTest, CommitEditWithoutPendingTextDoesNothing) {
  // editText alone, without textEdited, is ignored.
  Box box(0, 100, 50);
  box.w->editText = L"7";
  box.w->CommitEdit();
  EXPECT_EQ(box.w->Value(), 50);
  EXPECT_TRUE(box.values.empty());
}

TEST(NumberBoxTest, PressOnTextStartsPendingTextAndTypingFiltersCharacters) {
  Box box(0, 100, 42);
  // A press in the text area starts editing and seeds the pending text with the formatted value,
  // with the caret at its end.
  EXPECT_TRUE(box.PressText());
  EXPECT_TRUE(box.w->editing);
  EXPECT_TRUE(box.w->textEdited);
  EXPECT_EQ(box.w->editText, L"42");
  EXPECT_EQ(box.w->caret, 2);

  // Characters other than digits, '-' and '.' are swallowed but still reported as handled.
  EXPECT_TRUE(box.w->OnKeyChar(L'a'));  // swallowed
  EXPECT_TRUE(box.w->OnKeyChar(L' '));
  EXPECT_EQ(box.w->editText, L"42");
  EXPECT_TRUE(box.w->OnKeyChar(L'5'));
  EXPECT_EQ(box.w->editText, L"425");
  EXPECT_EQ(box.w->caret, 3);

  // A second press on the text keeps the pending text and the caret.
  box.w->caret = 1;
  // Pending text already exists, so it is not reseeded from the value.
  EXPECT_TRUE(box.PressText());
  EXPECT_EQ(box.w->editText, L"425");
  EXPECT_EQ(box.w->caret, 1);

  // Return commits 425, clamped to 100, and leaves editing on.
  EXPECT_TRUE(box.w->OnKeyDown(VK_RETURN));
  EXPECT_EQ(box.w->Value(), 100);
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_TRUE(box.w->editing);
  EXPECT_EQ(box.values, std::vector<float>{100});
}

TEST(NumberBoxTest, CharactersInsertAtTheCaretAndBackspaceErasesBeforeIt) {
  Box box(-1000, 1000, 12);
  box.PressText();
  // With the caret after '1', typing "-." gives "1-.2" with the caret at 3. The two backspaces
  // then erase '.' and '-', leaving the caret at 1.
  box.w->caret = 1;
  box.Type(L"-.");
  EXPECT_EQ(box.w->editText, L"1-.2");
  EXPECT_EQ(box.w->caret, 3);
  box.Type(L"\b\b");
  EXPECT_EQ(box.w->editText, L"12");
  EXPECT_EQ(box.w->caret, 1);
  box.Type(L"\b\b");  // the second backspace finds the caret at 0
  EXPECT_EQ(box.w->editText, L"2");
  EXPECT_EQ(box.w->caret, 0);
  box.w->caret = 1;
  box.Type(L"\b\b");
  EXPECT_EQ(box.w->editText, L"");
  EXPECT_EQ(box.w->caret, 0);
  // '\r' commits just as Return does, clearing the pending text.
  box.Type(L"7\r");  // carriage return commits
  EXPECT_EQ(box.w->Value(), 7);
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_FALSE(box.w->OnKeyChar(L'1')) << "no pending text any more";
}

// A caret written out of range from outside is kept inside the text.
TEST(NumberBoxTest, CaretOutOfRangeIsClampedBeforeInserting) {
  Box box(0, 1000, 12);
  box.PressText();
  // Caret 99 is clamped to the end, 2, so '3' is appended.
  box.w->caret = 99;
  box.Type(L"3");
  EXPECT_EQ(box.w->editText, L"123");
  // Caret -4 is clamped to 0: '4' goes in front with the caret moving to 1, and the backspace
  // removes it again.
  box.w->caret = -4;
  box.Type(L"4\b");
  EXPECT_EQ(box.w->editText, L"123");
}

// Each way of stepping first commits the pending "12", recording 12, then steps by 1 from there.
TEST(NumberBoxTest, StepsCommitPendingTextFirst) {
  enum How { kUpButton, kDownButton, kUpKey, kDownKey, kWheelUp, kWheelDown };
  struct Case {
    How how;
    float want;
  } cases[] = {{kUpButton, 13}, {kDownButton, 11}, {kUpKey, 13}, {kDownKey, 11}, {kWheelUp, 13}, {kWheelDown, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Box box(0, 100, 40);
    box.PressText();
    box.w->editText = L"12";
    bool handled = false;
    switch (c.how) {
      case kUpButton: handled = box.PressUp(); break;
      case kDownButton: handled = box.PressDown(); break;
      case kUpKey: handled = box.w->OnKeyDown(VK_UP); break;
      case kDownKey: handled = box.w->OnKeyDown(VK_DOWN); break;
      // The third argument is the wheel delta; positive steps up.
      case kWheelUp: handled = box.w->OnMouseWheel(At(50, 20, 120)); break;
      case kWheelDown: handled = box.w->OnMouseWheel(At(50, 20, -120)); break;
    }
    EXPECT_TRUE(handled);
    EXPECT_FALSE(box.w->textEdited);
    EXPECT_EQ(box.values, (std::vector<float>{12, c.want}));
  }
}

TEST(NumberBoxTest, StepsClampAtTheBounds) {
  // 9.5 + 1 clamps to 10 with one callback. The second press stays at 10 and calls nothing back.
  Box box(0, 10, 9.5f, 1);
  box.PressUp();
  box.PressUp();
  EXPECT_EQ(box.values, std::vector<float>{10});
  box.w->SetValue(0.5f);
  // 0.5 - 1 clamps to 0.
  box.PressDown();
  EXPECT_EQ(box.w->Value(), 0);
}

// The button column spans x 106 up to 130, exclusive. In presses, row 26, the shared edge, belongs
// to the up button. x 130 and row 42 fall outside the box.
TEST(NumberBoxTest, PressesFindTheStepButtonsEdgesIncluded) {
  enum Where { kText, kUp, kDown, kOutside };
  struct Case {
    float x, y;
    Where where;
  } cases[] = {
      {106, 20, kUp},    {105.9f, 20, kText}, {129.9f, 10, kUp},   {120, 26, kUp},  // shared edge: up
      {120, 26.1f, kDown}, {129.9f, 41.9f, kDown}, {11, 11, kText}, {130, 20, kOutside},
      {120, 42, kOutside}, {9.9f, 20, kOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Box box(0, 100, 50);
    const bool handled = box.w->OnMouseDown(At(c.x, c.y));
    EXPECT_EQ(handled, c.where != kOutside);
    EXPECT_EQ(box.w->editing, c.where != kOutside);
    EXPECT_EQ(box.w->textEdited, c.where == kText);
    // A button press steps once from 50. A text press only starts pending text. Any press inside
    // starts editing.
    const float want = c.where == kUp ? 51 : c.where == kDown ? 49 : 50;
    EXPECT_EQ(box.w->Value(), want);
  }
}

TEST(NumberBoxTest, PressOutsideCommitsAndEndsEditing) {
  Box box(0, 100, 5);
  box.PressText();
  // "\b8" turns the seeded "5" into "8".
  box.Type(L"\b8");
  // The outside press commits 8 and ends editing, returning false so the press stays free for
  // other widgets.
  EXPECT_FALSE(box.w->OnMouseDown(At(300, 300)));
  EXPECT_FALSE(box.w->editing);
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_EQ(box.values, std::vector<float>{8});
  EXPECT_FALSE(box.w->OnKeyDown(VK_UP)) << "keys need editing";
  EXPECT_EQ(box.w->Value(), 8);
}

// What the window does to boxes that lose a press to another widget.
TEST(NumberBoxTest, EndEditingActsAsAnOutsidePress) {
  Box box(0, 100, 5);
  box.PressText();
  box.Type(L"\b9");
  box.w->EndEditing();
  EXPECT_FALSE(box.w->editing);
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_EQ(box.values, std::vector<float>{9});
  // The second call finds no pending text and calls nothing back.
  box.w->EndEditing();
  EXPECT_EQ(box.values.size(), 1u);
}

TEST(NumberBoxTest, EscapeDropsPendingTextAndKeepsTheValue) {
  Box box(0, 100, 5);
  box.PressText();
  box.Type(L"9");
  // Escape is handled and keeps editing, but drops the typed 9 without committing it.
  EXPECT_TRUE(box.w->OnKeyDown(VK_ESCAPE));
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_TRUE(box.w->editing);
  EXPECT_EQ(box.w->Value(), 5);
  EXPECT_TRUE(box.values.empty());
  // Left is not handled here, so the window may still use it.
  EXPECT_FALSE(box.w->OnKeyDown(VK_LEFT));
}

TEST(NumberBoxTest, LoneMinusCommitsNothing) {
  Box box(-10, 10, 4);
  box.PressText();
  // A lone "-" holds no number, so the commit below leaves 4 and records nothing, as the "-" case
  // of CommitEdit does.
  box.Type(L"\b-");
  EXPECT_EQ(box.w->editText, L"-");
  box.w->OnKeyDown(VK_RETURN);
  EXPECT_EQ(box.w->Value(), 4);
  EXPECT_FALSE(box.w->textEdited);
  EXPECT_TRUE(box.values.empty());
}

TEST(NumberBoxTest, KeysAreRefusedUntilAPressStartsEditing) {
  Box box(0, 100, 5);
  // Focus alone does not start editing, so keys and characters are refused.
  box.w->focused = true;  // focus by Tab alone
  EXPECT_FALSE(box.w->OnKeyDown(VK_UP));
  EXPECT_FALSE(box.w->OnKeyDown(VK_RETURN));
  EXPECT_FALSE(box.w->OnKeyChar(L'1'));
  EXPECT_EQ(box.w->Value(), 5);
  // The up-button press starts editing without pending text and steps 5 to 6. VK_UP then steps to
  // 7.
  box.PressUp();
  EXPECT_TRUE(box.w->OnKeyDown(VK_UP));
  EXPECT_EQ(box.w->Value(), 7);
  EXPECT_FALSE(box.w->OnKeyChar(L'1')) << "characters need pending text";
}

TEST(NumberBoxTest, ReadOnlyBoxEditsButNeverChanges) {
  Box box(0, 100, 5);
  box.w->readOnly = true;
  // A read-only box starts editing on a text press but never makes pending text.
  EXPECT_TRUE(box.PressText());
  EXPECT_TRUE(box.w->editing);
  EXPECT_FALSE(box.w->textEdited);
  // Step presses and Return, Up and Down keys are still reported as handled, yet they leave the
  // value unchanged. The wheel is not handled at all.
  EXPECT_TRUE(box.PressUp());
  EXPECT_TRUE(box.PressDown());
  for (int vk : {VK_RETURN, VK_UP, VK_DOWN}) EXPECT_TRUE(box.w->OnKeyDown(vk)) << vk;
  EXPECT_FALSE(box.w->OnKeyDown(VK_LEFT));
  EXPECT_FALSE(box.w->OnMouseWheel(At(50, 20, 120)));

  // Pending text from before the box became read-only cannot be typed into or stepped.
  box.w->textEdited = true;
  box.w->editText = L"9";
  EXPECT_FALSE(box.w->OnKeyChar(L'1'));
  EXPECT_TRUE(box.w->OnKeyDown(VK_RETURN));
  EXPECT_EQ(box.w->editText, L"9");
  EXPECT_EQ(box.w->Value(), 5);
  EXPECT_TRUE(box.values.empty());
}

TEST(NumberBoxTest, DisabledBoxIgnoresInput) {
  // Once disabled, nothing runs, so the pending text from the earlier press stays.
  Box box(0, 100, 5);
  box.PressText();
  box.w->enabled = false;
  EXPECT_FALSE(box.PressUp());
  EXPECT_FALSE(box.w->OnKeyDown(VK_UP));
  EXPECT_FALSE(box.w->OnKeyChar(L'1'));
  EXPECT_FALSE(box.w->OnMouseWheel(At(50, 20, 120)));
  EXPECT_EQ(box.w->Value(), 5);
  EXPECT_TRUE(box.w->textEdited);
}

TEST(NumberBoxTest, WheelWorksWithoutEditingOnlyInside) {
  // A delta of 120 steps up by 2.5. The wheel never starts editing, and outside the box it is not
  // handled.
  Box box(0, 100, 5, 2.5f);
  EXPECT_TRUE(box.w->OnMouseWheel(At(50, 20, 120)));
  EXPECT_EQ(box.w->Value(), 7.5f);
  EXPECT_TRUE(box.w->OnMouseWheel(At(50, 20, 0)));  // not positive: down
  EXPECT_EQ(box.w->Value(), 5);
  EXPECT_FALSE(box.w->OnMouseWheel(At(200, 20, 120)));
  EXPECT_EQ(box.w->Value(), 5);
  EXPECT_FALSE(box.w->editing);
}

// While moving, hoverButton is 0 above row 26 in the button column and 1 from row 26 down. Points
// left of x 106 inside the box hover no button, and points outside clear hovered.
TEST(NumberBoxTest, MovesTrackTheHoveredStepButton) {
  struct Case {
    float x, y;
    bool result;
    int button;
  } cases[] = {{40, 20, true, -1}, {106, 25.9f, true, 0}, {106, 26, true, 1}, {129, 41, true, 1},
               {105, 15, true, -1}, {131, 15, false, -1}, {118, 42, false, -1}};
  Box box;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(box.w->OnMouseMove(At(c.x, c.y)), c.result);
    EXPECT_EQ(box.w->hovered, c.result);
    EXPECT_EQ(box.w->hoverButton, c.button);
  }
  // OnMouseUp reports handled only inside the rect.
  EXPECT_TRUE(box.w->OnMouseUp(At(40, 20)));
  EXPECT_FALSE(box.w->OnMouseUp(At(140, 20)));
}

// ---- Drawing ----

using testsupport::Bgr;
using testsupport::Over;
using testsupport::Near;

class NumberBoxDrawTest : public ::testing::Test {
 protected:
  // Fixes the animation time that sets the caret's blink phase; each test moves it with Set.
  testsupport::TestClock clock{0};  // installed before SetUp, removed after TearDown

  void SetUp() override {
    ASSERT_TRUE(off.Ok());
  }
  void TearDown() override {
    theme::SetMode(theme::Light);
  }
  void Draw(ui::Widget& w) {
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
  // Whether any pixel of the rectangle differs from `bg` by more than the tolerance.
  bool AnyInk(int x0, int y0, int x1, int y1, const Bgr& bg) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!Near(Px(x, y), bg, 8)) return true;
    return false;
  }
  std::shared_ptr<NumberBoxWidget> MakeBox(float value = 42) {
    // The range 0..1000 keeps values such as 888.25 without clamping.
    auto b = std::make_shared<NumberBoxWidget>(0, 1000, value, 1);
    b->rect = D2D1::RectF(10, 10, 130, 42);
    return b;
  }

  static constexpr D2D1_COLOR_F kBackdrop{0.2f, 0.3f, 0.5f, 1};
  const Bgr backdrop{128, 77, 51};
  ui::Renderer r;
  testsupport::Offscreen off{r, 160, 56};
};

// Each state has its own fill in each theme. Editing wins over hovered: light editing and hovered
// gives opaque white.
TEST_F(NumberBoxDrawTest, BackgroundFollowsStateAndTheme) {
  using theme::Rgba;
  struct Case {
    bool dark, editing, hovered;
    D2D1_COLOR_F bg;
  } cases[] = {
      {false, false, false, Rgba(255, 255, 255, 0.95f)}, {false, false, true, Rgba(249, 249, 249, 0.97f)},
      {false, true, true, Rgba(255, 255, 255, 1.0f)},    {true, false, false, Rgba(255, 255, 255, 0.06f)},
      {true, false, true, Rgba(255, 255, 255, 0.08f)},   {true, true, false, Rgba(255, 255, 255, 0.03f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dark " << c.dark << " editing " << c.editing << " hovered " << c.hovered);
    theme::SetMode(c.dark ? theme::Dark : theme::Light);
    auto b = MakeBox();
    b->editing = c.editing;
    b->hovered = c.hovered;
    Draw(*b);
    const Bgr bg = Over(c.bg, backdrop);
    // (15, 20) lies left of the text start at 21 and inside the outline.
    EXPECT_TRUE(Near(Px(15, 20), bg));  // left of the text, clear of the outline
    EXPECT_TRUE(Near(Px(5, 5), backdrop));
    // The accent underline lies on the bottom two rows only while editing.
    EXPECT_EQ(Near(Px(60, 40), Over(theme::kAccent(), bg), 3), c.editing);
    EXPECT_TRUE(Near(Px(60, 37), bg));
  }
}

TEST_F(NumberBoxDrawTest, HoveredStepButtonIsFilled) {
  for (bool dark : {false, true}) {
    theme::SetMode(dark ? theme::Dark : theme::Light);
    // fill is the hovered-button colour, and bgColor is the hovered box's own background.
    const D2D1_COLOR_F fill = dark ? theme::Rgba(255, 255, 255, 0.12f) : theme::Rgba(0, 0, 0, 0.06f);
    const D2D1_COLOR_F bgColor = dark ? theme::Rgba(255, 255, 255, 0.08f) : theme::Rgba(249, 249, 249, 0.97f);
    for (int button : {-1, 0, 1}) {
      SCOPED_TRACE(testing::Message() << "dark " << dark << " button " << button);
      auto b = MakeBox();
      b->hovered = true;
      b->hoverButton = button;
      Draw(*b);
      const Bgr bg = Over(bgColor, backdrop);
      // Corners of each button, away from the chevrons and the outline.
      EXPECT_EQ(Near(Px(110, 13), Over(fill, bg)), button == 0);
      EXPECT_EQ(Near(Px(110, 38), Over(fill, bg)), button == 1);
      // Chevrons draw in every state, so each button's inner area always differs from its plain
      // background.
      EXPECT_TRUE(AnyInk(112, 14, 125, 22, Over(button == 0 ? fill : theme::Rgba(0, 0, 0, 0), bg))) << "up chevron";
      EXPECT_TRUE(AnyInk(112, 30, 125, 38, Over(button == 1 ? fill : theme::Rgba(0, 0, 0, 0), bg))) << "down chevron";
    }
  }
}

TEST_F(NumberBoxDrawTest, TextIsDrawnInsideTheTextAreaOnly) {
  theme::SetMode(theme::Dark);
  auto b = MakeBox();
  // Forty decimals make text far wider than the 81-DIP area, so any ink outside x 21..102 would be
  // unclipped text.
  b->decimals = 40;  // far wider than the box
  b->SetValue(888.25f);
  Draw(*b);
  // This is the dark fill of a box neither editing nor hovered.
  const Bgr bg = Over(theme::Rgba(255, 255, 255, 0.06f), backdrop);
  EXPECT_TRUE(AnyInk(21, 16, 60, 36, bg));
  EXPECT_FALSE(AnyInk(13, 14, 20, 38, bg)) << "left of the text area";
  EXPECT_FALSE(AnyInk(103, 14, 105, 38, bg)) << "between the text area and the separator";
}

TEST_F(NumberBoxDrawTest, PendingTextIsShownInsteadOfTheValue) {
  theme::SetMode(theme::Dark);
  const Bgr bg = Over(theme::Rgba(255, 255, 255, 0.03f), backdrop);
  auto b = MakeBox(42);
  b->editing = true;
  b->textEdited = true;
  b->editText = L"";
  b->caret = 0;
  // Tick 530 opens the hidden half of the blink, so any ink in the text area would have to be
  // text.
  clock.Set(530);  // caret hidden
  Draw(*b);
  EXPECT_FALSE(AnyInk(21, 14, 100, 37, bg)) << "empty pending text, not 42";
  // Without pending text the formatted value 42 is drawn instead.
  b->textEdited = false;
  Draw(*b);
  EXPECT_TRUE(AnyInk(21, 14, 100, 37, bg));
}

TEST_F(NumberBoxDrawTest, CaretBlinksOnEven530MsPeriods) {
  theme::SetMode(theme::Dark);
  const Bgr bg = Over(theme::Rgba(255, 255, 255, 0.03f), backdrop);
  auto b = MakeBox();
  b->editing = true;
  b->textEdited = true;
  b->editText = L"";
  b->caret = 0;
  // With empty text the caret stands at left + 11 = 21, rows 16..36.
  struct Case {
    uint64_t tick;
    bool visible;
  } cases[] = {{0, true}, {529, true}, {530, false}, {1059, false}, {1060, true}, {530 * 7 + 1, false}};
  for (const Case& c : cases) {
    clock.Set(c.tick);
    Draw(*b);
    EXPECT_EQ(AnyInk(19, 18, 24, 34, bg), c.visible) << "tick " << c.tick;
  }
  // No caret while not editing, or without pending text.
  clock.Set(0);
  b->editing = false;
  Draw(*b);
  // When not editing, the box uses the idle dark fill.
  EXPECT_FALSE(AnyInk(19, 18, 24, 34, Over(theme::Rgba(255, 255, 255, 0.06f), backdrop)));
}

TEST_F(NumberBoxDrawTest, CaretStandsAfterTheMeasuredUnits) {
  theme::SetMode(theme::Dark);
  const Bgr bg = Over(theme::Rgba(255, 255, 255, 0.03f), backdrop);
  auto b = MakeBox();
  b->editing = true;
  b->textEdited = true;
  b->editText = L"1111";
  b->caret = 2;
  const float prefix = r.MeasureTextWidth(L"11", 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL);
  ASSERT_GT(prefix, 4);
  // Box left 10 plus the 11-DIP inset plus the width of the first two units, rounded to a column.
  const int x = int(std::lround(10 + 11 + prefix));
  // Only the caret reaches the rows just inside its ends; the digits are shorter.
  Draw(*b);
  const Bgr accentOver = Over(theme::kAccent(), bg);
  bool found = false;
  // One column either side allows for antialiasing and rounding.
  for (int dx = -1; dx <= 1; ++dx) found |= Near(Px(x + dx, 17), accentOver, 10);
  EXPECT_TRUE(found);
  EXPECT_TRUE(Near(Px(21, 17), bg, 8)) << "not at the start of the text";
  // Tick 600 falls in period 1, so the caret is hidden and its column matches the fill.
  clock.Set(600);
  Draw(*b);
  for (int dx = -1; dx <= 1; ++dx) EXPECT_TRUE(Near(Px(x + dx, 17), bg, 8)) << dx;
}

}  // namespace
