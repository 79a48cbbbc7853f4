// The one-line text input: typing and its refusals, keys and selection, the clipboard through the
// real system clipboard, the caret blink, surrogate pairs, mouse selection and hit-testing after a
// real draw, scrolling that follows the caret, and the box's pixels.
#include "toolkit/widgets/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/colors.h"
#include "tests/support/offscreen.h"
#include "tests/support/screenshots.h"
#include "tests/toolkit/widgets/text_edit_support.h"
#include "toolkit/render/renderer.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/text_editing.h"

using texttest::ClipboardLock;
using texttest::Ctrl;
using texttest::Shift;
using texttest::TestClock;
using ui::TextInputWidget;

namespace {

// An editing input with `text`, the caret at its end, and every onText call recorded.
struct Fixture {
  // Sets the rectangle, editing state and text before `onText` is attached, so the starting text
  // never shows up in `reports`. The lambda captures `this`, so the reports always land in this
  // Fixture object. The box is 200 x 32 with its left edge at x = 10. The draw tests below work
  // out their text positions from that left edge.
  explicit Fixture(const std::wstring& text = L"") : input(std::make_shared<TextInputWidget>(L"Name")) {
    input->rect = {10, 10, 210, 42};
    input->editing = true;
    input->SetText(text);
    input->onText = [this](const std::wstring& t) { reports.push_back(t); };
  }
  // Sends one OnKeyChar per UTF-16 unit. A surrogate pair therefore arrives as two separate
  // characters, as it would from the keyboard.
  void Type(const std::wstring& s) {
    for (wchar_t c : s) input->OnKeyChar(c);
  }
  std::shared_ptr<TextInputWidget> input;
  std::vector<std::wstring> reports;
};

}  // namespace

// With no width or height set, SizeHint returns the defaults of 200 x 32. Once `width` and
// `height` are set, it returns them instead.
TEST(TextInputTest, StartsFocusableAndEmptyWithItsSizeHint) {
  TextInputWidget w(L"Search");
  EXPECT_TRUE(w.focusable);
  EXPECT_FALSE(w.editing);
  EXPECT_EQ(w.placeholder, L"Search");
  EXPECT_EQ(w.caret, 0);
  EXPECT_FALSE(w.HasSelection());
  EXPECT_EQ(w.maxLength, -1);
  EXPECT_NE(w.blinkStart, 0u);
  EXPECT_EQ(w.SizeHint().width, 200);
  EXPECT_EQ(w.SizeHint().height, 32);
  w.width = 120;
  w.height = 40;
  EXPECT_EQ(w.SizeHint().width, 120);
  EXPECT_EQ(w.SizeHint().height, 40);
}

// SetText moves the caret to the new end (5 for "hello") and drops the old 0..2 selection. It
// reports nothing.
TEST(TextInputTest, SetTextPutsTheCaretAtTheEndWithoutReporting) {
  Fixture f(L"abc");
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 2;
  f.input->SetText(L"hello");
  EXPECT_EQ(f.input->Text(), L"hello");
  EXPECT_EQ(f.input->caret, 5);
  EXPECT_FALSE(f.input->HasSelection());
  EXPECT_TRUE(f.reports.empty());
}

// Inserting at the caret moves it one unit to the right. For example, "ac" with the caret at 1
// becomes "abc" with the caret at 2. "XY" then goes in at 2, giving "abXYc". Each character
// reports the whole text after it.
TEST(TextInputTest, TypingInsertsAtTheCaretAndReportsTheWholeText) {
  Fixture f(L"ac");
  f.input->caret = 1;
  EXPECT_TRUE(f.input->OnKeyChar(L'b'));
  EXPECT_EQ(f.input->Text(), L"abc");
  EXPECT_EQ(f.input->caret, 2);
  f.Type(L"XY");
  EXPECT_EQ(f.input->Text(), L"abXYc");
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"abc", L"abXc", L"abXYc"}));
}

// The anchor lies after the end here. The selection still covers units 1..4 ("ell"), and "J"
// replaces them to give "hJo" with the caret at 2.
TEST(TextInputTest, TypingOverASelectionReplacesIt) {
  Fixture f(L"hello");
  f.input->selectionAnchor = 4;
  f.input->selectionEnd = 1;
  f.input->caret = 1;
  f.Type(L"J");
  EXPECT_EQ(f.input->Text(), L"hJo");
  EXPECT_EQ(f.input->caret, 2);
  EXPECT_FALSE(f.input->HasSelection());
}

// Backspace at position 0 erases nothing, and so do Enter, Esc and the Ctrl+A, Ctrl+V and Ctrl+X
// codes. Each still reports, which makes the six reports: one Backspace plus five control
// characters.
TEST(TextInputTest, BackspaceAndControlCharactersStillReport) {
  Fixture f(L"ab");
  f.input->caret = 0;
  EXPECT_TRUE(f.input->OnKeyChar(8));
  EXPECT_EQ(f.input->Text(), L"ab");
  for (wchar_t c : {wchar_t(13), wchar_t(27), wchar_t(1), wchar_t(0x16), wchar_t(0x18)}) {
    EXPECT_TRUE(f.input->OnKeyChar(c));
    EXPECT_EQ(f.input->Text(), L"ab");
  }
  EXPECT_EQ(f.reports.size(), 6u);
  f.input->caret = 2;
  f.input->OnKeyChar(8);
  EXPECT_EQ(f.input->Text(), L"a");
  EXPECT_EQ(f.input->caret, 1);
  f.input->SetText(L"hello");
  f.input->selectionAnchor = 1;
  f.input->selectionEnd = 3;
  // With units 1..3 selected, Backspace removes only "el" and not one more character. The caret
  // lands at the selection's start.
  f.input->OnKeyChar(8);
  EXPECT_EQ(f.input->Text(), L"hlo");
  EXPECT_EQ(f.input->caret, 1);
}

// A refused key returns false, so the caller can pass it to something else. The text, caret and
// reports stay as they were.
TEST(TextInputTest, CharactersAreRefusedWhenNotEditingOrDisabled) {
  Fixture f(L"x");
  f.input->editing = false;
  EXPECT_FALSE(f.input->OnKeyChar(L'a'));
  EXPECT_FALSE(f.input->OnKeyDown(VK_DELETE));
  f.input->editing = true;
  f.input->enabled = false;
  EXPECT_FALSE(f.input->OnKeyChar(L'a'));
  EXPECT_FALSE(f.input->OnKeyDown(VK_HOME));
  EXPECT_EQ(f.input->Text(), L"x");
  EXPECT_EQ(f.input->caret, 1);
  EXPECT_TRUE(f.reports.empty());
}

// A character the filter rejects is still consumed (true is returned), but nothing changes and
// nothing is reported.
TEST(TextInputTest, FilterAndLengthLimitSwallowWithoutReporting) {
  Fixture f(L"12");
  f.input->charFilter = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  EXPECT_TRUE(f.input->OnKeyChar(L'a'));
  EXPECT_EQ(f.input->Text(), L"12");
  f.input->OnKeyChar(8);  // the filter looks at printable characters only
  EXPECT_EQ(f.input->Text(), L"1");
  f.input->charFilter = nullptr;
  f.input->maxLength = 3;
  // With maxLength 3, "1" takes "2" and "3", and the "4" is refused. That is why the reports stop
  // at "123".
  f.Type(L"234");
  EXPECT_EQ(f.input->Text(), L"123");
  // Full: refused even over a selection, which stays.
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 2;
  EXPECT_TRUE(f.input->OnKeyChar(L'z'));
  EXPECT_EQ(f.input->Text(), L"123");
  EXPECT_TRUE(f.input->HasSelection());
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"1", L"12", L"123"}));
}

// Shift fixes the anchor at the caret's starting point, 5. Home then End swing the selection end
// from 0 to 11, and Left moves it to 10.
TEST(TextInputTest, ArrowsHomeAndEndMoveAndSelectWithShift) {
  Fixture f(L"hello world");
  f.input->caret = 5;
  {
    Shift shift;
    EXPECT_TRUE(f.input->OnKeyDown(VK_HOME));
    EXPECT_EQ(f.input->GetSelectedText(), L"hello");
    EXPECT_EQ(f.input->caret, 0);
    f.input->OnKeyDown(VK_END);
    EXPECT_EQ(f.input->selectionAnchor, 5);
    EXPECT_EQ(f.input->selectionEnd, 11);
    EXPECT_EQ(f.input->GetSelectedText(), L" world");
    f.input->OnKeyDown(VK_LEFT);
    EXPECT_EQ(f.input->selectionEnd, 10);
  }
  // Without Shift the caret steps from where it is, not to the selection's edge.
  f.input->selectionAnchor = 2;
  // The caret at 6 steps Left to 5, even though the selection starts at 2. End followed by Right,
  // and Home followed by Left, stay clamped at 11 and 0.
  f.input->selectionEnd = f.input->caret = 6;
  f.input->OnKeyDown(VK_LEFT);
  EXPECT_EQ(f.input->caret, 5);
  EXPECT_FALSE(f.input->HasSelection());
  f.input->OnKeyDown(VK_RIGHT);
  f.input->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.input->caret, 7);
  f.input->OnKeyDown(VK_END);
  f.input->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.input->caret, 11);
  f.input->OnKeyDown(VK_HOME);
  f.input->OnKeyDown(VK_LEFT);
  EXPECT_EQ(f.input->caret, 0);
  EXPECT_TRUE(f.reports.empty());
}

TEST(TextInputTest, OtherKeysAreConsumedAndChangeNothing) {
  Fixture f(L"abc");
  f.input->caret = 1;
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 2;
  for (int vk : {VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_TAB}) {
    EXPECT_TRUE(f.input->OnKeyDown(vk)) << vk;
  }
  {
    Ctrl ctrl;
    EXPECT_TRUE(f.input->OnKeyDown('Z'));
  }
  EXPECT_EQ(f.input->Text(), L"abc");
  EXPECT_EQ(f.input->caret, 1);
  EXPECT_EQ(f.input->GetSelectedText(), L"ab");
  EXPECT_TRUE(f.reports.empty());
}

// Delete erases the unit after the caret, and the caret stays at 1. At the end of the text it
// erases nothing but still reports "ac". With Ctrl+A's full selection it clears everything and the
// caret goes to 0.
TEST(TextInputTest, DeleteErasesAtTheCaretAndAlwaysReports) {
  Fixture f(L"abc");
  f.input->caret = 1;
  f.input->OnKeyDown(VK_DELETE);
  EXPECT_EQ(f.input->Text(), L"ac");
  EXPECT_EQ(f.input->caret, 1);
  f.input->caret = 2;
  f.input->OnKeyDown(VK_DELETE);  // at the end: nothing erased, still reported
  {
    Ctrl ctrl;
    f.input->OnKeyDown('A');
  }
  EXPECT_EQ(f.input->GetSelectedText(), L"ac");
  f.input->OnKeyDown(VK_DELETE);
  EXPECT_EQ(f.input->Text(), L"");
  EXPECT_EQ(f.input->caret, 0);
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"ac", L"ac", L""}));
}

// Read-only mode refuses every change. Ctrl+X copies nothing either, since the clipboard still
// holds "other" after X and V. Only Ctrl+C writes the selected "fix", and Delete reports the
// unchanged text once.
TEST(TextInputTest, ReadOnlyRefusesEditsButCopiesAndReportsDelete) {
  // The system clipboard is shared with every other process, so the lock is held for the whole
  // test.
  ClipboardLock lock;
  Fixture f(L"fixed");
  f.input->readOnly = true;
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 3;
  ui::WriteClipboardText(L"other");
  EXPECT_TRUE(f.input->OnKeyChar(L'x'));
  EXPECT_TRUE(f.input->OnKeyChar(8));
  {
    Ctrl ctrl;
    EXPECT_TRUE(f.input->OnKeyDown('X'));
    EXPECT_TRUE(f.input->OnKeyDown('V'));
    EXPECT_EQ(ui::ReadClipboardText(), L"other");
    EXPECT_TRUE(f.input->OnKeyDown('C'));
  }
  EXPECT_EQ(ui::ReadClipboardText(), L"fix");
  EXPECT_TRUE(f.input->OnKeyDown(VK_DELETE));
  EXPECT_EQ(f.input->Text(), L"fixed");
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"fixed"}));
}

TEST(TextInputTest, CopyAndCutGoThroughTheSystemClipboard) {
  ClipboardLock lock;
  Fixture f(L"hello world");
  ui::WriteClipboardText(L"before");
  {
    Ctrl ctrl;
    f.input->OnKeyDown('C');  // no selection: the clipboard keeps its text
    EXPECT_EQ(ui::ReadClipboardText(), L"before");
    f.input->selectionAnchor = 6;
    f.input->selectionEnd = 11;
    f.input->OnKeyDown('C');
    EXPECT_EQ(ui::ReadClipboardText(), L"world");
    EXPECT_EQ(f.input->Text(), L"hello world");
    f.input->selectionAnchor = 0;
    f.input->selectionEnd = 6;
    // The cut removes units 0..6 ("hello ") and leaves the caret at 0.
    f.input->OnKeyDown('X');
  }
  EXPECT_EQ(ui::ReadClipboardText(), L"hello ");
  EXPECT_EQ(f.input->Text(), L"world");
  EXPECT_EQ(f.input->caret, 0);
  EXPECT_TRUE(f.reports.empty());  // the control character that follows reports the cut
  f.input->OnKeyChar(0x18);
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"world"}));
}

TEST(TextInputTest, PasteHonoursTheLengthLimitWhole) {
  ClipboardLock lock;
  struct Case {
    int maxLength;
    int selFrom, selTo;  // -1: no selection
    std::wstring expected;
  };
  const Case cases[] = {
      {-1, -1, -1, L"abcde0123456789"},
      {12, -1, -1, L"abcde"},          // 15 > 12: nothing goes in
      {12, 1, 4, L"a0123456789e"},     // the selection goes first: 2 + 10 = 12
      {11, 1, 4, L"abcde"},            // 2 + 10 > 11: refused whole, the selection kept
      {15, -1, -1, L"abcde0123456789"},
  };
  // The clipboard is written once, before the loop. Each case starts from a fresh "abcde", where 5
  // + 10 = 15 units.
  ui::WriteClipboardText(L"0123456789");
  for (const Case& c : cases) {
    Fixture f(L"abcde");
    f.input->maxLength = c.maxLength;
    f.input->selectionAnchor = c.selFrom;
    f.input->selectionEnd = c.selTo;
    // The caret is placed at the selection's end so that a refused paste can be shown to leave it
    // there.
    if (c.selTo >= 0) f.input->caret = c.selTo;
    // Ctrl is held only for one iteration. It is released when the loop body ends.
    Ctrl ctrl;
    EXPECT_TRUE(f.input->OnKeyDown('V'));
    EXPECT_EQ(f.input->Text(), c.expected) << c.maxLength << " " << c.selFrom;
    EXPECT_TRUE(f.reports.empty());
    if (c.expected == L"abcde" && c.selFrom >= 0) {
      EXPECT_EQ(f.input->GetSelectedText(), L"bcd") << "a refused paste leaves the selection";
      EXPECT_EQ(f.input->caret, c.selTo);
    }
  }
}

// The one-line input inserts the CR LF as it stands. "[" plus the 8 pasted units plus "]" puts the
// caret at 1 + 8 = 9. The report only comes with the 0x16 character that follows.
TEST(TextInputTest, PasteInsertsAtTheCaretUnchangedLineBreaksIncluded) {
  ClipboardLock lock;
  Fixture f(L"[]");
  f.input->caret = 1;
  ui::WriteClipboardText(L"one\r\ntwo");
  {
    Ctrl ctrl;
    f.input->OnKeyDown('V');
  }
  EXPECT_EQ(f.input->Text(), L"[one\r\ntwo]");
  EXPECT_EQ(f.input->caret, 9);
  f.input->OnKeyChar(0x16);
  EXPECT_EQ(f.reports, (std::vector<std::wstring>{L"[one\r\ntwo]"}));
}

TEST(TextInputTest, PasteOfAnEmptyOrNonTextClipboardInsertsNothing) {
  ClipboardLock lock;
  TestClock clock(5000);
  Fixture f(L"abc");
  // Empties the clipboard so that no text format is present. ReadClipboardText then returns an
  // empty string.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(ui::ReadClipboardText(), L"");
  // The clock moves from 5000 to 5100 before the paste, so the new blinkStart can be told apart
  // from the Fixture's.
  clock.Advance(100);
  Ctrl ctrl;
  f.input->OnKeyDown('V');
  EXPECT_EQ(f.input->Text(), L"abc");
  EXPECT_EQ(f.input->blinkStart, 5100u);  // the blink restarts all the same
}

TEST(TextInputTest, ClipboardTextEndsAtItsFirstNul) {
  ClipboardLock lock;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // `sizeof(data)` covers all six units, including the inner NUL and the final one. The block
  // therefore holds both "ab" and "cd".
  const wchar_t data[] = L"ab\0cd";
  win::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, sizeof(data)));
  ASSERT_TRUE(block);
  memcpy(GlobalLock(block.get()), data, sizeof(data));
  GlobalUnlock(block.get());
  // When SetClipboardData succeeds, the clipboard owns the block, so the handle is released and
  // not freed. If the ASSERT fails, the UniqueGlobal still frees it.
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block.get()), nullptr);
  block.release();  // the clipboard's now
  CloseClipboard();
  Fixture f(L"");
  Ctrl ctrl;
  f.input->OnKeyDown('V');
  EXPECT_EQ(f.input->Text(), L"ab");
}

// The table shows the period as 1.7 times the system time, rounded down. For example, 500 gives
// 850, 3 gives 5.1 and so 5, and 1 gives 1.7 and so 1. 530 gives 901, and both 0 and INFINITE also
// give 901.
TEST(TextInputTest, BlinkPeriodStretchesTheSystemTime) {
  const struct {
    unsigned system, period;
  } cases[] = {{530, 901}, {0, 901}, {INFINITE, 901}, {500, 850}, {1000, 1700}, {3, 5}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(ui::CaretBlinkPeriodFor(c.system), c.period) << c.system;
  // The effective period is the same mapping applied to the system's current blink time.
  EXPECT_EQ(TextInputWidget::EffectiveCaretBlinkMs(), ui::CaretBlinkPeriodFor(GetCaretBlinkTime()));
}

// Counting from blinkStart, the caret shows during [0, p), hides during [p, 2p) and shows again
// during [2p, 3p). The table checks both sides of each edge.
TEST(TextInputTest, CaretShowsForOnePeriodAfterEveryRestart) {
  TestClock clock(10000);
  Fixture f(L"abc");
  const unsigned p = TextInputWidget::EffectiveCaretBlinkMs();
  const struct {
    uint64_t offset;
    bool shown;
  } cases[] = {{0, true}, {p - 1, true}, {p, false}, {2 * p - 1, false}, {2 * p, true}, {3 * p, false}};
  for (const auto& c : cases) {
    clock.Set(10000 + c.offset);
    EXPECT_EQ(f.input->ShouldShowCaret(), c.shown) << c.offset;
  }
  // Hidden, then shown again at once by a key, a character and a press.
  const std::vector<std::function<void()>> restarts = {
      [&] { f.input->OnKeyDown(VK_LEFT); }, [&] { f.input->OnKeyChar(L'q'); },
      [&] { f.input->OnMouseDown({20, 20}); }};
  // The clock stands one period after the start, so the caret is hidden. Each restart shows it
  // again, and the Advance(p) that follows hides it for the next restart. The ASSERT at the top of
  // the loop checks this.
  clock.Set(10000 + p);
  for (const auto& restart : restarts) {
    ASSERT_FALSE(f.input->ShouldShowCaret());
    restart();
    EXPECT_TRUE(f.input->ShouldShowCaret());
    clock.Advance(p);
  }
  // With blinkStart at 0, the caret shows here. The draw tests below set it the same way.
  f.input->blinkStart = 0;
  clock.Advance(p);
  EXPECT_TRUE(f.input->ShouldShowCaret());
}

TEST(TextInputTest, SurrogatePairsAreNeverSplit) {
  const std::wstring pair = L"\xD83D\xDE00";  // one emoji, two units
  Fixture f(L"a" + pair + L"b");
  // The caret starts at 4. The first Left goes to 3, and the second jumps over both units of the
  // pair to 1.
  f.input->OnKeyDown(VK_LEFT);
  f.input->OnKeyDown(VK_LEFT);
  EXPECT_EQ(f.input->caret, 1);
  f.input->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(f.input->caret, 3);
  f.input->OnKeyChar(8);
  EXPECT_EQ(f.input->Text(), L"ab");
  f.input->SetText(L"a" + pair + L"b");
  f.input->caret = 1;
  f.input->OnKeyDown(VK_DELETE);
  EXPECT_EQ(f.input->Text(), L"ab");
  // A pair typed into one unit of room is refused whole, and a lone second half never lands.
  f.input->maxLength = 3;
  // "ab" has one unit of room under maxLength 3. The pair's first half is refused, and the second
  // half is then refused because it arrives alone.
  f.Type(pair);
  EXPECT_EQ(f.input->Text(), L"ab");
  f.input->maxLength = -1;
  f.Type(pair);
  EXPECT_EQ(f.input->Text(), L"a" + pair + L"b");
  f.Type(std::wstring(1, pair[1]));
  EXPECT_EQ(f.input->Text(), L"a" + pair + L"b");
}

// Before a draw there is nothing to measure with. CharIndexFromX therefore returns the caret, a
// press starts editing without moving the caret, and EnsureCursorVisible leaves scrollX at 0.
TEST(TextInputTest, MouseBeforeTheFirstDrawKeepsTheCaret) {
  Fixture f(L"hello");
  f.input->caret = 2;
  EXPECT_EQ(f.input->CharIndexFromX(500), 2);
  f.input->editing = false;
  EXPECT_TRUE(f.input->OnMouseDown({100, 20}));
  EXPECT_TRUE(f.input->editing);
  EXPECT_EQ(f.input->caret, 2);
  f.input->EnsureCursorVisible();
  EXPECT_EQ(f.input->scrollX, 0);
}

// x = 300 is past the box's right edge at 210, so the press returns false. It also ends editing
// and drops the selection. A disabled box ignores a press even inside it.
TEST(TextInputTest, PressOutsideEndsEditingAndDropsTheSelection) {
  Fixture f(L"hello");
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 3;
  EXPECT_FALSE(f.input->OnMouseDown({300, 20}));
  EXPECT_FALSE(f.input->editing);
  EXPECT_FALSE(f.input->HasSelection());
  f.input->enabled = false;
  EXPECT_FALSE(f.input->OnMouseDown({20, 20}));
  EXPECT_FALSE(f.input->editing);
}

// ---- With a renderer: hit-testing, mouse selection, scrolling and pixels ----

namespace {

// The backdrop is a strong blue, so a translucent box fill blends visibly with it.
const D2D1_COLOR_F kBackdrop{0.1f, 0.2f, 0.5f, 1};

// Draw clears to the backdrop, draws the widget, checks EndDraw and reads the pixels back. W
// measures at 14 px, normal weight. TearDown puts back the Light mode, because the theme mode is
// global state that the dark cases change.
class TextInputDrawTest : public ::testing::Test {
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
  // The 240 x 60 surface contains the whole box, which spans 10..210 by 10..42.
  testsupport::Offscreen off{r, 240, 60};
};

}  // namespace

TEST_F(TextInputDrawTest, HitTestingFindsTheNearestCaretStop) {
  Fixture f(L"Wide mill");
  Draw(*f.input);
  // Drawing records the renderer in `measureRenderer`, and from then on CharIndexFromX measures
  // with it.
  ASSERT_EQ(f.input->measureRenderer, &r);
  // The text starts at the box's left edge of 10 plus an 11 px inset.
  const float textLeft = 10 + 11;
  const std::wstring& t = f.input->Text();
  for (int i = 0; i <= int(t.size()); ++i) {
    const float x = textLeft + W(t.substr(0, i));
    EXPECT_EQ(f.input->CharIndexFromX(x), i) << i;
    if (i < int(t.size())) {
      const float next = textLeft + W(t.substr(0, i + 1));
      // Between stops i and i+1, 40% of the way across still gives i, while 60% gives i+1. In
      // other words, the nearest stop wins.
      EXPECT_EQ(f.input->CharIndexFromX(x + (next - x) * 0.4f), i) << i;
      EXPECT_EQ(f.input->CharIndexFromX(x + (next - x) * 0.6f), i + 1) << i;
    }
  }
  EXPECT_EQ(f.input->CharIndexFromX(0), 0);
  EXPECT_EQ(f.input->CharIndexFromX(1000), int(t.size()));
}

TEST_F(TextInputDrawTest, HitTestingNeverLandsInsideASurrogatePair) {
  Fixture f(L"a\xD83D\xDE00\xD83D\xDE00z");
  Draw(*f.input);
  // The sweep runs in half-pixel steps across the whole surface, so it crosses both pairs and the
  // space past the text.
  for (float x = 0; x < 240; x += 0.5f) {
    const int i = f.input->CharIndexFromX(x);
    EXPECT_FALSE(ui::SplitsPair(f.input->Text(), i)) << x;
  }
}

TEST_F(TextInputDrawTest, DraggingSelectsAndAClickLeavesNoSelection) {
  Fixture f(L"hello world");
  Draw(*f.input);
  const float textLeft = 21;
  const float x1 = textLeft + W(L"h"), x4 = textLeft + W(L"hell");
  // Pressing after "hell" sets the anchor at 4. Dragging back to after "h" moves the caret to 1,
  // so the selection is "ell".
  EXPECT_TRUE(f.input->OnMouseDown({x4, 20}));
  EXPECT_TRUE(f.input->mouseSelecting);
  EXPECT_TRUE(f.input->OnMouseMove({x1, 20, 0, true}));
  EXPECT_EQ(f.input->caret, 1);
  EXPECT_TRUE(f.input->OnMouseUp({x1, 20}));
  EXPECT_EQ(f.input->GetSelectedText(), L"ell");
  // Shift+press extends from the anchor.
  {
    Shift shift;
    // With Shift held, the press keeps the anchor at 4 and ends at 7, which selects "o w".
    f.input->OnMouseDown({textLeft + W(L"hello w"), 20});
  }
  EXPECT_EQ(f.input->GetSelectedText(), L"o w");
  // A click without moving drops the selection at the release.
  f.input->OnMouseDown({x1, 20});
  EXPECT_TRUE(f.input->OnMouseUp({x1, 20}));
  EXPECT_FALSE(f.input->HasSelection());
  EXPECT_EQ(f.input->caret, 1);
  // A second release with no press before it returns false.
  EXPECT_FALSE(f.input->OnMouseUp({x1, 20}));
  // Moves without a drag only report hovering.
  EXPECT_TRUE(f.input->OnMouseMove({50, 20}));
  EXPECT_TRUE(f.input->hovered);
  EXPECT_FALSE(f.input->OnMouseMove({300, 20}));
  EXPECT_FALSE(f.input->hovered);
}

TEST_F(TextInputDrawTest, ScrollingFollowsTheCaretAfterEachDraw) {
  Fixture f(L"The quick brown fox jumps over the lazy dog again and again");
  // The visible width is the box's 200 minus 11 px inset on each side.
  const float visible = 200 - 22;
  const float full = W(f.input->Text());
  ASSERT_GT(full, visible);
  Draw(*f.input);
  // The caret starts at the end, so the first draw scrolls until the text's end sits at the right
  // inset. That makes scrollX equal to full - visible.
  EXPECT_NEAR(f.input->scrollX, full - visible, 0.01);
  f.input->OnKeyDown(VK_HOME);
  Draw(*f.input);
  EXPECT_EQ(f.input->scrollX, 0);
  f.input->OnKeyDown(VK_END);
  Draw(*f.input);
  const float scrolled = f.input->scrollX;
  // Shortening the text leaves the scroll alone while the caret stays in view.
  f.input->text.erase(0, 3);
  f.input->caret -= 3;
  f.input->EnsureCursorVisible();
  EXPECT_EQ(f.input->scrollX, scrolled);
}

TEST_F(TextInputDrawTest, EditingBoxShowsCaretSelectionAndAccentLine) {
  // The clock stays fixed until it is advanced by hand. The first draw therefore falls inside the
  // shown half of the blink, and one period later falls in the hidden half.
  TestClock clock(1000);
  Fixture f(L"");
  f.input->placeholder.clear();
  Draw(*f.input);
  const auto shown = off.Pixel(21, 26);
  clock.Advance(TextInputWidget::EffectiveCaretBlinkMs());
  Draw(*f.input);
  const auto hidden = off.Pixel(21, 26);
  const D2D1_COLOR_F accent = theme::kAccent();
  // The caret at left + 11 moves the pixel toward the accent; hidden, it is the box's white.
  EXPECT_TRUE(NearColor(21, 26, theme::Rgb(255, 255, 255)));
  // The blue channel of the shown caret pixel must be at least 40 closer to the accent than the
  // hidden one.
  EXPECT_LT(std::abs(shown[0] - int(accent.b * 255)), std::abs(hidden[0] - int(accent.b * 255)) - 40);
  // Rows 40 and 41 lie just above the box's bottom at 42, where the editing line is drawn.
  EXPECT_TRUE(NearColor(100, 41, accent));
  EXPECT_TRUE(NearColor(100, 40, accent));

  f.input->SetText(L"hello world");
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 5;
  Draw(*f.input);
  const float selRight = 21 + W(L"hello");
  EXPECT_TRUE(NearColor(23, 16, accent));
  EXPECT_TRUE(NearColor(int(selRight) - 2, 16, accent));
  EXPECT_TRUE(NearColor(int(selRight) + 3, 16, theme::Rgb(255, 255, 255)));
  off.SavePng(testsupport::ScreenshotPath(L"text_input.png"));

  f.input->editing = false;
  Draw(*f.input);
  // Once editing ends, the bottom rows no longer match the accent, even within a tolerance of 30.
  EXPECT_FALSE(NearColor(100, 41, accent, 30));
}

TEST_F(TextInputDrawTest, BackgroundFollowsStateAndTheme) {
  struct Case {
    theme::Mode mode;
    bool enabled, editing, hovered;
    D2D1_COLOR_F fill;
  };
  const Case cases[] = {
      {theme::Light, false, true, true, theme::Rgba(240, 240, 240, 0.9f)},
      {theme::Light, true, true, true, theme::Rgba(255, 255, 255, 1)},
      {theme::Light, true, false, true, theme::Rgba(249, 249, 249, 0.97f)},
      {theme::Light, true, false, false, theme::Rgba(255, 255, 255, 0.95f)},
      {theme::Dark, false, true, true, theme::Rgba(255, 255, 255, 0.03f)},
      {theme::Dark, true, true, false, theme::Rgba(255, 255, 255, 0.03f)},
      {theme::Dark, true, false, true, theme::Rgba(255, 255, 255, 0.08f)},
      {theme::Dark, true, false, false, theme::Rgba(255, 255, 255, 0.06f)},
  };
  for (const Case& c : cases) {
    theme::SetMode(c.mode);
    Fixture f(L"");
    // With the placeholder cleared, only the box's fill remains at (100, 20).
    f.input->placeholder.clear();
    f.input->enabled = c.enabled;
    f.input->editing = c.editing;
    f.input->hovered = c.hovered;
    f.input->blinkStart = 0;
    Draw(*f.input);
    const D2D1_COLOR_F& k = c.fill;
    // The translucent fill is composited over the backdrop by its alpha. For example, dark white
    // at 0.03 gives a red of 1 x 0.03 + 0.1 x 0.97 = 0.127.
    const D2D1_COLOR_F over{k.r * k.a + kBackdrop.r * (1 - k.a), k.g * k.a + kBackdrop.g * (1 - k.a),
                            k.b * k.a + kBackdrop.b * (1 - k.a), 1};
    EXPECT_TRUE(NearColor(100, 20, over)) << c.mode << c.enabled << c.editing << c.hovered;
  }
}

TEST_F(TextInputDrawTest, PlaceholderIsFainterWhileEditing) {
  Fixture f(L"");
  f.input->placeholder = L"MMMM";
  f.input->blinkStart = 0;
  // Returns the lowest green value in the placeholder's band, which serves as a measure of how
  // dark its glyphs are drawn.
  auto darkest = [&] {
    int best = 255;
    for (int y = 15; y < 36; ++y)
      for (int x = 24; x < 80; ++x) best = std::min(best, off.Pixel(x, y)[1]);
    return best;
  };
  f.input->editing = false;
  Draw(*f.input);
  const int idle = darkest();
  f.input->editing = true;
  Draw(*f.input);
  const int editing = darkest();
  EXPECT_LT(idle, 120);
  // While editing, the placeholder must be lighter by more than 40 than when idle.
  EXPECT_GT(editing, idle + 40);
}

TEST(TextInputTest, IndicesOutsideTheTextAreClampedBeforeEditing) {
  Fixture f(L"hello");
  f.input->text = L"hi";  // changed behind the widget's back: the caret still says 5
  // The caret is still 5 while the text is now "hi". It is clamped to 2 first, so Backspace
  // removes the "i".
  EXPECT_TRUE(f.input->OnKeyChar(8));
  EXPECT_EQ(f.input->Text(), L"h");
  f.input->caret = 40;
  // From 40, the caret is clamped to the end at 1. Delete erases nothing, and Left then reaches 0.
  EXPECT_TRUE(f.input->OnKeyDown(VK_DELETE));
  EXPECT_TRUE(f.input->OnKeyDown(VK_LEFT));
  EXPECT_EQ(f.input->caret, 0);
  f.input->selectionAnchor = 0;
  f.input->selectionEnd = 9;
  // The 0..9 selection is clamped to the one-unit text, so it reads as "h", and DeleteSelection
  // empties the text.
  EXPECT_EQ(f.input->GetSelectedText(), L"h");
  f.input->DeleteSelection();
  EXPECT_EQ(f.input->Text(), L"");
}
