// The multi-line text area: the line model, moves by line, line breaks and the shared editing
// rules on several lines, the scrollbar thumb and its drag, the wheel, the caret kept in view
// vertically, hit-testing after a real draw, and the box's pixels.
#include "toolkit/widgets/text_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/colors.h"
#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/text_edit_support.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/text_editing.h"
#include "toolkit/widgets/text_input.h"

using texttest::ClipboardLock;
using texttest::Ctrl;
using texttest::Shift;
using texttest::TestClock;
using ui::TextAreaWidget;

namespace {

// An editing area 200 x 100 at (10, 10) with `text`, the caret at its end, onText recorded.
struct Fixture {
  explicit Fixture(const std::wstring& text = L"") : area(std::make_shared<TextAreaWidget>(L"Notes")) {
    area->rect = {10, 10, 210, 110};
    area->editing = true;
    area->SetText(text);
    area->onText = [this](const std::wstring& t) { reports.push_back(t); };
  }
  void Type(const std::wstring& s) {
    for (wchar_t c : s) area->OnKeyChar(c);
  }
  std::pair<int, int> LineCol() const {
    int line = 0, col = 0;
    area->GetLineCol(area->caret, line, col);
    return {line, col};
  }
  void SetCaret(int line, int col) { area->caret = area->GetPosFromLineCol(line, col); }
  std::shared_ptr<TextAreaWidget> area;
  std::vector<std::wstring> reports;
};

std::wstring Lines(int n) {
  std::wstring s;
  for (int i = 0; i < n; ++i) s += (i ? L"\n" : L"") + std::wstring(L"line ") + std::to_wstring(i);
  return s;
}

using LC = std::pair<int, int>;

}  // namespace

TEST(TextAreaTest, StartsFocusableWithItsSizeHintAndSharedBlinkPeriod) {
  TextAreaWidget w(L"Notes");
  EXPECT_TRUE(w.focusable);
  EXPECT_FALSE(w.editing);
  EXPECT_EQ(w.placeholder, L"Notes");
  EXPECT_EQ(w.lineHeight, 20);
  EXPECT_NE(w.blinkStart, 0u);
  EXPECT_EQ(w.SizeHint().width, 300);
  EXPECT_EQ(w.SizeHint().height, 150);
  w.width = 80;
  w.height = 60;
  EXPECT_EQ(w.SizeHint().width, 80);
  EXPECT_EQ(w.SizeHint().height, 60);
  EXPECT_EQ(TextAreaWidget::EffectiveCaretBlinkMs(), ui::TextInputWidget::EffectiveCaretBlinkMs());
}

TEST(TextAreaTest, LinesSplitAtEachLineBreak) {
  const struct {
    std::wstring text;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"", {L""}},
      {L"abc", {L"abc"}},
      {L"a\nb", {L"a", L"b"}},
      {L"a\n", {L"a", L""}},
      {L"\n\n", {L"", L"", L""}},
      {L"x\r\ny", {L"x", L"y"}},
      {L"x\ry\r\n", {L"x", L"y", L""}},
  };
  for (const auto& c : cases) {
    Fixture f(c.text);
    EXPECT_EQ(f.area->GetLines(), c.lines);
    EXPECT_EQ(f.area->Text(), c.text);  // the text keeps its own line ends
  }
}

// A text with CR LF line ends (the licences text) behaves as one with line feeds: the caret steps
// over each pair as one break and never stops between CR and LF, Backspace and Delete remove the
// whole pair, and the lines and their count are the same.
TEST(TextAreaTest, CrLfIsOneBreakForKeysAndEditing) {
  Fixture f(L"one\r\ntwo\r\nthree");
  EXPECT_EQ(f.area->GetLines(), (std::vector<std::wstring>{L"one", L"two", L"three"}));
  EXPECT_EQ(f.area->ContentHeight(), 3 * 20 + 16);
  f.SetCaret(1, 0);
  EXPECT_EQ(f.area->caret, 5);
  f.area->OnKeyDown(VK_LEFT);
  EXPECT_EQ(f.area->caret, 3);  // before the CR, the end of "one"
  EXPECT_EQ(f.LineCol(), LC(0, 3));
  f.area->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.area->caret, 5);
  f.area->OnKeyDown(VK_END);
  EXPECT_EQ(f.LineCol(), LC(1, 3));
  f.area->OnKeyDown(VK_DOWN);
  EXPECT_EQ(f.LineCol(), LC(2, 3));
  f.area->OnKeyDown(VK_HOME);
  EXPECT_EQ(f.area->caret, 10);
  f.area->OnKeyDown(VK_UP);
  f.area->OnKeyDown(VK_END);
  EXPECT_EQ(f.area->caret, 8);
  {
    Shift shift;
    f.area->OnKeyDown(VK_RIGHT);
  }
  EXPECT_EQ(f.area->GetSelectedText(), L"\r\n");
  f.area->OnKeyDown(VK_LEFT);  // clears the selection and steps back over the pair
  EXPECT_FALSE(f.area->HasSelection());
  EXPECT_EQ(f.area->caret, 8);
  f.area->OnKeyDown(VK_DELETE);  // at the end of "two": both units go
  EXPECT_EQ(f.area->Text(), L"one\r\ntwothree");
  f.SetCaret(1, 0);
  f.area->OnKeyChar(8);  // at the start of "two": both units go
  EXPECT_EQ(f.area->Text(), L"onetwothree");
  EXPECT_EQ(f.area->caret, 3);
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"one\r\ntwothree", L"onetwothree"}));
}

TEST(TextAreaTest, LoneCarriageReturnsAreBreaksAndEnterAfterOneAddsALine) {
  Fixture f(L"ab\rcd\r");
  EXPECT_EQ(f.area->GetLines(), (std::vector<std::wstring>{L"ab", L"cd", L""}));
  EXPECT_EQ(f.LineCol(), LC(2, 0));
  f.area->OnKeyDown(VK_UP);
  EXPECT_EQ(f.LineCol(), LC(1, 0));
  f.area->OnKeyDown(VK_LEFT);
  EXPECT_EQ(f.LineCol(), LC(0, 2));
  f.area->OnKeyDown(VK_END);
  f.area->OnKeyDown(VK_DOWN);
  f.area->OnKeyDown(VK_DOWN);
  EXPECT_EQ(f.area->caret, 6);
  // A line feed typed after the lone CR would make one CR LF break of the two: Enter adds a
  // break of its own, so the text gains exactly one line.
  f.area->OnKeyChar(13);
  EXPECT_EQ(f.area->GetLines().size(), 4u);
  EXPECT_EQ(f.LineCol(), LC(3, 0));
  f.Type(L"e");
  EXPECT_EQ(f.area->GetLines(), (std::vector<std::wstring>{L"ab", L"cd", L"", L"e"}));
}

TEST(TextAreaTest, ACaretSetBetweenCrAndLfMovesToThePairsStart) {
  Fixture f(L"ab\r\ncd");
  f.area->caret = 3;  // set from outside, inside the pair
  f.Type(L"X");
  EXPECT_EQ(f.area->Text(), L"abX\r\ncd");
  f.area->caret = 4;
  f.area->OnKeyDown(VK_HOME);
  EXPECT_EQ(f.area->caret, 0);
}

TEST(TextAreaTest, LineColAndPositionRoundTrip) {
  Fixture f(L"hello\nab\n\nxyz");
  const std::wstring& t = f.area->Text();
  for (int pos = 0; pos <= int(t.size()); ++pos) {
    int line = 0, col = 0;
    f.area->GetLineCol(pos, line, col);
    EXPECT_EQ(f.area->GetPosFromLineCol(line, col), pos) << pos;
  }
  int line = 0, col = 0;
  f.area->GetLineCol(6, line, col);
  EXPECT_EQ(LC(line, col), LC(1, 0));
  f.area->GetLineCol(1000, line, col);  // past the end counts as the end
  EXPECT_EQ(LC(line, col), LC(3, 3));
  EXPECT_EQ(f.area->GetPosFromLineCol(9, 0), int(t.size()));
}

TEST(TextAreaTest, UpAndDownKeepTheColumnWithinTheTargetLine) {
  struct Case {
    std::wstring text;
    LC from;
    int vk;
    LC to;
  };
  const Case cases[] = {
      {L"abcde\nxy", {0, 4}, VK_DOWN, {1, 2}},
      {L"abcde\nxy", {1, 2}, VK_UP, {0, 2}},
      {L"abc\nabc\nabc", {1, 1}, VK_DOWN, {2, 1}},
      {L"abc\nabc\nabc", {2, 1}, VK_UP, {1, 1}},
      {L"abc\nabc", {0, 2}, VK_UP, {0, 2}},    // first line: no move
      {L"abc\nabc", {1, 2}, VK_DOWN, {1, 2}},  // last line: no move
      {L"abc\n\nabc", {0, 3}, VK_DOWN, {1, 0}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    f.SetCaret(c.from.first, c.from.second);
    EXPECT_TRUE(f.area->OnKeyDown(c.vk));
    EXPECT_EQ(f.LineCol(), c.to) << c.from.first << "," << c.from.second;
  }
  // The column is not remembered: through a short line it stays shortened.
  Fixture f(L"abcdef\nab\nabcdef");
  f.SetCaret(0, 5);
  f.area->OnKeyDown(VK_DOWN);
  f.area->OnKeyDown(VK_DOWN);
  EXPECT_EQ(f.LineCol(), LC(2, 2));
}

TEST(TextAreaTest, VerticalKeysAtTheEdgesStillClearTheSelection) {
  Fixture f(L"abc\ndef");
  f.SetCaret(0, 1);
  f.area->selectionAnchor = 0;
  f.area->selectionEnd = 1;
  EXPECT_TRUE(f.area->OnKeyDown(VK_UP));
  EXPECT_FALSE(f.area->HasSelection());
  EXPECT_EQ(f.area->caret, 1);
}

TEST(TextAreaTest, HomeEndAndArrowsWorkWithinAndAcrossLines) {
  Fixture f(L"one\ntwo\nthree");
  f.SetCaret(2, 3);
  f.area->OnKeyDown(VK_HOME);
  EXPECT_EQ(f.LineCol(), LC(2, 0));
  f.area->OnKeyDown(VK_LEFT);  // over the line feed
  EXPECT_EQ(f.LineCol(), LC(1, 3));
  f.area->OnKeyDown(VK_HOME);
  f.area->OnKeyDown(VK_END);
  EXPECT_EQ(f.LineCol(), LC(1, 3));
  f.area->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.LineCol(), LC(2, 0));
  {
    Shift shift;
    f.area->OnKeyDown(VK_UP);
    f.area->OnKeyDown(VK_END);
  }
  EXPECT_EQ(f.area->GetSelectedText(), L"\n");
  EXPECT_EQ(f.area->selectionAnchor, f.area->GetPosFromLineCol(2, 0));
  EXPECT_TRUE(f.reports.empty());
}

TEST(TextAreaTest, EnterBreaksTheLineIgnoringFilterAndLimit) {
  Fixture f(L"abcdef");
  f.area->maxLength = 6;
  f.area->charFilter = [](wchar_t) { return false; };
  f.area->selectionAnchor = 2;
  f.area->selectionEnd = f.area->caret = 4;
  EXPECT_TRUE(f.area->OnKeyChar(13));
  EXPECT_EQ(f.area->Text(), L"ab\nef");
  EXPECT_EQ(f.LineCol(), LC(1, 0));
  f.area->maxLength = 5;
  f.area->OnKeyChar(10);
  EXPECT_EQ(f.area->Text(), L"ab\n\nef");
  f.Type(L"z");  // the filter and the limit still hold for printable characters
  EXPECT_EQ(f.area->Text(), L"ab\n\nef");
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"ab\nef", L"ab\n\nef"}));
}

TEST(TextAreaTest, TypingBackspaceDeleteAndReadOnlyFollowTheOneLineRules) {
  Fixture f(L"ab\ncd");
  f.SetCaret(1, 0);
  f.area->OnKeyChar(8);  // joins the lines
  EXPECT_EQ(f.area->Text(), L"abcd");
  f.area->OnKeyDown(VK_DELETE);
  EXPECT_EQ(f.area->Text(), L"abd");
  f.Type(L"X");
  EXPECT_EQ(f.area->Text(), L"abXd");
  f.area->OnKeyChar(27);
  f.area->readOnly = true;
  EXPECT_TRUE(f.area->OnKeyChar(L'q'));
  EXPECT_TRUE(f.area->OnKeyDown(VK_DELETE));
  EXPECT_EQ(f.area->Text(), L"abXd");
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"abcd", L"abd", L"abXd", L"abXd", L"abXd"}));
  f.area->editing = false;
  EXPECT_FALSE(f.area->OnKeyChar(L'q'));
  EXPECT_FALSE(f.area->OnKeyDown(VK_UP));
}

TEST(TextAreaTest, ClipboardCarriesLinesBothWays) {
  ClipboardLock lock;
  Fixture f(L"one\ntwo\nthree");
  {
    Ctrl ctrl;
    f.area->OnKeyDown('A');
    f.area->OnKeyDown('C');
    EXPECT_EQ(ui::ReadClipboardText(), L"one\ntwo\nthree");
    f.area->selectionAnchor = 2;
    f.area->selectionEnd = 5;
    f.area->OnKeyDown('X');
    EXPECT_EQ(ui::ReadClipboardText(), L"e\nt");
    EXPECT_EQ(f.area->Text(), L"onwo\nthree");
    ui::WriteClipboardText(L"A\r\nB");
    f.area->OnKeyDown('V');
  }
  EXPECT_EQ(f.area->Text(), L"onA\r\nBwo\nthree");
  EXPECT_EQ(f.area->GetLines().size(), 3u);
  EXPECT_TRUE(f.reports.empty());
  f.area->maxLength = 16;
  {
    Ctrl ctrl;
    f.area->OnKeyDown('V');  // 14 + 4 > 16: nothing
    EXPECT_EQ(f.area->Text(), L"onA\r\nBwo\nthree");
    f.area->selectionAnchor = 0;
    f.area->selectionEnd = 1;
    f.area->OnKeyDown('V');  // 13 + 4 > 16: refused whole, the selection kept
    EXPECT_EQ(f.area->Text(), L"onA\r\nBwo\nthree");
    EXPECT_EQ(f.area->GetSelectedText(), L"o");
    f.area->selectionEnd = 2;
    f.area->OnKeyDown('V');  // 12 + 4 = 16: in place of the selection
  }
  EXPECT_EQ(f.area->Text(), L"A\r\nBA\r\nBwo\nthree");
}

TEST(TextAreaTest, SurrogatePairsAreNeverSplit) {
  const std::wstring pair = L"\xD83D\xDE00";
  Fixture f(pair + pair + L"\nabc");
  f.SetCaret(1, 2);
  f.area->OnKeyDown(VK_UP);  // column 2 lands between the pairs
  EXPECT_EQ(f.area->caret, 2);
  f.SetCaret(1, 1);
  f.area->OnKeyDown(VK_UP);  // column 1 would split the first pair
  EXPECT_EQ(f.area->caret, 0);
  f.area->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.area->caret, 2);
  f.area->OnKeyDown(VK_DELETE);
  EXPECT_EQ(f.area->Text(), pair + L"\nabc");
  f.area->OnKeyChar(8);
  EXPECT_EQ(f.area->Text(), L"\nabc");
  f.Type(std::wstring(1, pair[1]));
  EXPECT_EQ(f.area->Text(), L"\nabc");
}

TEST(TextAreaTest, ScrollbarAppearsWhenTheLinesOverflow) {
  const struct {
    int lines;
    bool needed;
  } cases[] = {{1, false}, {4, false}, {5, true}, {10, true}};
  for (const auto& c : cases) {
    Fixture f(Lines(c.lines));
    EXPECT_EQ(f.area->ContentHeight(), c.lines * 20.0f + 16) << c.lines;
    EXPECT_EQ(f.area->NeedsScrollbar(), c.needed) << c.lines;
    const D2D_RECT_F t = f.area->ThumbRect();
    if (!c.needed) {
      EXPECT_EQ(t.left + t.top + t.right + t.bottom, 0);
    } else {
      EXPECT_EQ(t.left, 204);
      EXPECT_EQ(t.right, 208);
      EXPECT_EQ(t.top, 14);
    }
  }
}

TEST(TextAreaTest, ThumbFollowsTheScrollAndKeepsAMinimumHeight) {
  Fixture f(Lines(10));  // content 216 in 100: up to 116
  const float track = 92, thumbH = 100.0f / 216 * track;
  D2D_RECT_F t = f.area->ThumbRect();
  EXPECT_NEAR(t.bottom - t.top, thumbH, 1e-3);
  f.area->scrollY = 116;
  t = f.area->ThumbRect();
  EXPECT_NEAR(t.bottom, 106, 1e-3);
  f.area->scrollY = 58;
  EXPECT_NEAR(f.area->ThumbRect().top, 14 + (track - thumbH) / 2, 1e-3);
  Fixture tall(Lines(200));
  EXPECT_EQ(tall.area->ThumbRect().bottom - tall.area->ThumbRect().top, 20);
}

TEST(TextAreaTest, WheelScrollsThreeLinesANotchWithinBounds) {
  Fixture f(Lines(10));
  EXPECT_TRUE(f.area->OnMouseWheel({50, 50, -120}));
  EXPECT_EQ(f.area->scrollY, 60);
  f.area->OnMouseWheel({50, 50, -120});
  EXPECT_EQ(f.area->scrollY, 116);
  f.area->OnMouseWheel({50, 50, 360});
  EXPECT_EQ(f.area->scrollY, 0);
  EXPECT_FALSE(f.area->OnMouseWheel({300, 50, -120}));
  EXPECT_EQ(f.area->scrollY, 0);
  Fixture shortText(Lines(2));
  shortText.area->OnMouseWheel({50, 50, -120});
  EXPECT_EQ(shortText.area->scrollY, 0);
}

TEST(TextAreaTest, DraggingTheThumbScrollsProportionally) {
  Fixture f(Lines(10));
  f.area->editing = false;
  const D2D_RECT_F t = f.area->ThumbRect();
  const float thumbH = t.bottom - t.top, track = 92;
  // The thumb's edges count as the thumb.
  EXPECT_TRUE(f.area->OnMouseDown({t.right, t.top}));
  EXPECT_TRUE(f.area->thumbDragging);
  EXPECT_FALSE(f.area->editing);
  EXPECT_TRUE(f.area->OnMouseMove({t.right, t.top + 10, 0, true}));
  EXPECT_NEAR(f.area->scrollY, 116 / (track - thumbH) * 10, 1e-3);
  f.area->OnMouseMove({t.right, 1000, 0, true});  // far below: clamped
  EXPECT_EQ(f.area->scrollY, 116);
  f.area->OnMouseMove({t.right, -1000, 0, true});
  EXPECT_EQ(f.area->scrollY, 0);
  EXPECT_TRUE(f.area->OnMouseUp({t.right, 0}));
  EXPECT_FALSE(f.area->thumbDragging);
  // Beside the thumb is an ordinary press.
  EXPECT_TRUE(f.area->OnMouseDown({t.left - 1, t.top + 2}));
  EXPECT_TRUE(f.area->editing);
  EXPECT_FALSE(f.area->thumbDragging);
}

TEST(TextAreaTest, ThumbDragIsIgnoredWhenTheTrackHasNoRoom) {
  Fixture f(Lines(3));
  f.area->rect = {0, 0, 100, 26};  // track 18 < minimum thumb 20
  ASSERT_TRUE(f.area->NeedsScrollbar());
  const D2D_RECT_F t = f.area->ThumbRect();
  EXPECT_TRUE(f.area->OnMouseDown({t.left + 1, t.top + 1}));
  EXPECT_TRUE(f.area->OnMouseMove({t.left + 1, t.top + 30, 0, true}));
  EXPECT_EQ(f.area->scrollY, 0);
}

TEST(TextAreaTest, NothingScrollsBeforeTheFirstDraw) {
  Fixture f(Lines(10));
  f.area->OnKeyDown(VK_UP);
  EXPECT_EQ(f.area->scrollY, 0);
  EXPECT_EQ(f.area->CharIndexFromXY(50, 50), f.area->caret);
}

// ---- With a renderer ----

namespace {

const D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};

class TextAreaDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(off.Ok()); }
  void TearDown() override { theme::SetMode(theme::Light); }
  void Draw(ui::Widget& w) {
    r.BeginDraw();
    r.Clear(kBackdrop);
    w.OnDraw(r);
    ASSERT_EQ(r.EndDraw(), S_OK);
    ASSERT_TRUE(off.ReadBack());
  }
  float W(const std::wstring& s) { return r.MeasureTextWidth(s, 14, nullptr, DWRITE_FONT_WEIGHT_NORMAL); }
  bool NearColor(int x, int y, const D2D1_COLOR_F& c, int tolerance = 3) {
    const auto p = off.Pixel(x, y);
    return testsupport::Near(testsupport::Bgr{p[0], p[1], p[2]}, testsupport::ToBgr(c), tolerance);
  }

  ui::Renderer r;
  testsupport::Offscreen off{r, 240, 130};
};

}  // namespace

TEST_F(TextAreaDrawTest, HitTestingFindsLineAndColumn) {
  for (const wchar_t* text : {L"Wide\nmill of words\n\nend", L"Wide\r\nmill of words\r\n\rend"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    Fixture f(text);
    Draw(*f.area);
    const float originX = 18, originY = 18;
    const auto lines = f.area->GetLines();
    ASSERT_EQ(lines.size(), 4u);
    for (int l = 0; l < int(lines.size()); ++l) {
      const float y = originY + l * 20 + 10;
      for (int c = 0; c <= int(lines[l].size()); ++c) {
        EXPECT_EQ(f.area->CharIndexFromXY(originX + W(lines[l].substr(0, c)), y), f.area->GetPosFromLineCol(l, c))
            << l << "," << c;
      }
      EXPECT_EQ(f.area->CharIndexFromXY(0, y), f.area->GetPosFromLineCol(l, 0));
      EXPECT_EQ(f.area->CharIndexFromXY(1000, y), f.area->GetPosFromLineCol(l, int(lines[l].size())));
    }
  }
  Fixture f(L"Wide\nmill of words\n\nend");
  Draw(*f.area);
  const float originX = 18, originY = 18;
  EXPECT_EQ(f.area->CharIndexFromXY(originX + W(L"Wi"), originY - 15), 2);  // up to one line above counts as line 0
  EXPECT_EQ(f.area->CharIndexFromXY(originX + W(L"Wi"), originY - 25), 0);
  EXPECT_EQ(f.area->CharIndexFromXY(30, 1000), int(f.area->Text().size()));
}

TEST_F(TextAreaDrawTest, MouseSelectsAcrossLines) {
  Fixture f(L"first line\nsecond line");
  Draw(*f.area);
  EXPECT_TRUE(f.area->OnMouseDown({18 + W(L"fir"), 28}));
  EXPECT_TRUE(f.area->OnMouseMove({18 + W(L"sec"), 48, 0, true}));
  EXPECT_TRUE(f.area->OnMouseUp({0, 0}));
  EXPECT_EQ(f.area->GetSelectedText(), L"st line\nsec");
  EXPECT_FALSE(f.area->OnMouseDown({300, 50}));
  EXPECT_FALSE(f.area->editing);
  EXPECT_FALSE(f.area->HasSelection());
}

TEST_F(TextAreaDrawTest, KeysAndTypingKeepTheCaretLineInView) {
  Fixture f(Lines(10));
  Draw(*f.area);
  f.area->OnKeyDown(VK_END);  // caret on line 9: 9 x 20 + 20 - (100 - 16)
  EXPECT_EQ(f.area->scrollY, 116);
  for (int i = 0; i < 5; ++i) f.area->OnKeyDown(VK_UP);
  EXPECT_EQ(f.area->scrollY, 80);  // line 4 at the top
  f.area->scrollY = 0;
  f.area->caret = int(f.area->Text().size());
  f.Type(L"!");
  EXPECT_EQ(f.area->scrollY, 116);
  // Mouse actions and drawing do not scroll.
  f.area->scrollY = 0;
  Draw(*f.area);
  EXPECT_EQ(f.area->scrollY, 0);
  // Ctrl+V does not scroll either; the control character after it does.
  ClipboardLock lock;
  ui::WriteClipboardText(L"x");
  {
    Ctrl ctrl;
    f.area->OnKeyDown('V');
  }
  EXPECT_EQ(f.area->scrollY, 0);
  f.area->OnKeyChar(0x16);
  EXPECT_EQ(f.area->scrollY, 116);
}

TEST_F(TextAreaDrawTest, SelectionHighlightsEachLineItCovers) {
  Fixture f(L"abcdef\nxyz");
  f.area->selectionAnchor = 2;
  f.area->selectionEnd = 8;  // from (0, 2) to (1, 1)
  Draw(*f.area);
  const D2D1_COLOR_F accent = theme::kAccent(), white = theme::Rgb(255, 255, 255);
  const int y0 = 19, y1 = 39;  // just inside the top of each line's band
  EXPECT_TRUE(NearColor(19, y0, white));
  EXPECT_TRUE(NearColor(int(18 + W(L"ab")) + 2, y0, accent));
  EXPECT_TRUE(NearColor(int(18 + W(L"abcdef")) - 2, y0, accent));
  EXPECT_TRUE(NearColor(int(18 + W(L"abcdef")) + 3, y0, white));
  EXPECT_TRUE(NearColor(19, y1, accent));
  EXPECT_TRUE(NearColor(int(18 + W(L"x")) + 3, y1, white));
  off.SavePng(testsupport::ScreenshotPath(L"text_area.png"));
}

// The same lines with CR LF, lone CR or LF ends draw the same pixels, selection and caret
// included: no carriage return is laid out as a line or a glyph of its own, and the first line
// keeps its place at the top.
TEST_F(TextAreaDrawTest, EveryKindOfLineEndDrawsTheSamePixels) {
  TestClock clock(1000);
  // The frames of one text: the caret on the second line, then a selection over all three lines.
  auto frames = [this](const std::wstring& text) {
    Fixture f(text);
    f.SetCaret(1, 5);
    Draw(*f.area);
    std::vector<std::vector<uint8_t>> out{off.Pixels()};
    f.area->selectionAnchor = f.area->GetPosFromLineCol(0, 2);
    f.area->selectionEnd = f.area->GetPosFromLineCol(2, 3);
    Draw(*f.area);
    out.push_back(off.Pixels());
    return out;
  };
  const auto reference = frames(L"Licences\nfirst entry\nsecond");
  off.SavePng(testsupport::ScreenshotPath(L"text_area_line_ends.png"));
  for (const wchar_t* text : {L"Licences\r\nfirst entry\r\nsecond", L"Licences\rfirst entry\rsecond"}) {
    const auto got = frames(text);
    EXPECT_TRUE(got[0] == reference[0]) << testing::PrintToString(std::wstring(text)) << ": caret frame";
    EXPECT_TRUE(got[1] == reference[1]) << testing::PrintToString(std::wstring(text)) << ": selection frame";
  }
}

TEST_F(TextAreaDrawTest, CaretThumbAndEmptyAreaPixels) {
  TestClock clock(1000);
  const D2D1_COLOR_F accent = theme::kAccent(), white = theme::Rgb(255, 255, 255);
  Fixture f(L"a");
  f.area->placeholder.clear();
  f.area->caret = 0;
  Draw(*f.area);
  const auto caret = off.Pixel(18, 28);
  EXPECT_LT(std::abs(caret[0] - int(accent.b * 255)), 60);
  // Empty, even while editing: no caret.
  f.area->SetText(L"");
  Draw(*f.area);
  EXPECT_TRUE(NearColor(18, 28, white));
  EXPECT_TRUE(NearColor(100, 109, accent));  // the editing line along the bottom

  f.area->SetText(Lines(10));
  Draw(*f.area);
  const D2D_RECT_F t = f.area->ThumbRect();
  const int tx = int(t.left) + 2, ty = int((t.top + t.bottom) / 2);
  EXPECT_FALSE(NearColor(tx, ty, accent, 30));
  EXPECT_FALSE(NearColor(tx, ty, white));
  f.area->thumbDragging = true;
  Draw(*f.area);
  EXPECT_TRUE(NearColor(tx, ty, accent));
}

TEST_F(TextAreaDrawTest, DarkThemeColoursTheBox) {
  theme::SetMode(theme::Dark);
  Fixture f(L"");
  f.area->placeholder.clear();
  Draw(*f.area);
  EXPECT_TRUE(NearColor(100, 60, theme::Rgb(36, 36, 36)));
  f.area->editing = false;
  f.area->hovered = true;
  Draw(*f.area);
  EXPECT_TRUE(NearColor(100, 60, theme::Rgb(68, 68, 68)));
  f.area->hovered = false;
  Draw(*f.area);
  EXPECT_TRUE(NearColor(100, 60, theme::Rgb(62, 62, 62)));
  EXPECT_TRUE(NearColor(100, 109, theme::Rgb(62, 62, 62)));  // no bottom line when not editing
}

TEST(TextAreaTest, IndicesOutsideTheTextAreClampedBeforeEditing) {
  Fixture f(L"ab\ncd");
  f.area->text = L"a";
  f.area->OnKeyChar(8);
  EXPECT_EQ(f.area->Text(), L"");
  f.area->caret = 12;
  EXPECT_TRUE(f.area->OnKeyDown(VK_END));
  EXPECT_TRUE(f.area->OnKeyDown(VK_DELETE));
  EXPECT_EQ(f.area->caret, 0);
  f.area->OnKeyChar(L'z');
  EXPECT_EQ(f.area->Text(), L"z");
}

TEST_F(TextAreaDrawTest, PlaceholderSitsAtTheTop) {
  Fixture f(L"");
  f.area->placeholder = L"MMMM";
  Draw(*f.area);
  int top = 1000, bottom = -1;
  for (int y = 12; y < 108; ++y)
    for (int x = 18; x < 80; ++x)
      if (off.Pixel(x, y)[1] < 200) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(top, 18);
  EXPECT_LE(bottom, 38);
}

TEST_F(TextAreaDrawTest, HitTestingNeverLandsInsideASurrogatePair) {
  Fixture f(L"\xD83D\xDE00x\xD83D\xDE00\nab\xD83D\xDE00");
  Draw(*f.area);
  for (float y = 10; y < 70; y += 5)
    for (float x = 0; x < 120; x += 0.5f) {
      const int i = f.area->CharIndexFromXY(x, y);
      EXPECT_FALSE(ui::SplitsPair(f.area->Text(), i)) << x << "," << y;
    }
}
