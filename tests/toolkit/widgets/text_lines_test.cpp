// The text editors' Windows-free rules: caret stops over surrogate pairs and CR LF pairs, and the
// text area's lines, where a line feed, a lone carriage return and a CR LF pair each end one
// line. Built for Wine with the other widget tests and natively under the sanitizers.
#include "toolkit/widgets/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using ui::TextLine;

namespace {

using LC = std::pair<int, int>;

LC LineColOf(const std::wstring& text, int pos) {
  int line = -1, col = -1;
  ui::TextLineCol(text, pos, line, col);
  return {line, col};
}

std::vector<std::wstring> LineTexts(const std::wstring& text) {
  std::vector<std::wstring> out;
  for (const TextLine& l : ui::SplitTextLines(text)) out.push_back(text.substr(l.start, l.length));
  return out;
}

}  // namespace

TEST(TextLinesTest, EachKindOfBreakEndsOneLine) {
  const struct {
    std::wstring text;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"", {L""}},
      {L"abc", {L"abc"}},
      {L"a\nb", {L"a", L"b"}},
      {L"a\r\nb", {L"a", L"b"}},
      {L"a\rb", {L"a", L"b"}},
      {L"a\r\n", {L"a", L""}},
      {L"\r\n\r\n", {L"", L"", L""}},
      {L"a\n\rb", {L"a", L"", L"b"}},      // LF then CR: two breaks
      {L"a\r\rb", {L"a", L"", L"b"}},      // two lone CRs
      {L"a\r\r\nb", {L"a", L"", L"b"}},    // a lone CR, then a pair
      {L"x\r\ny\nz\rw", {L"x", L"y", L"z", L"w"}},  // mixed ends
      {L"\r", {L"", L""}},
  };
  for (const auto& c : cases) EXPECT_EQ(LineTexts(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(TextLinesTest, LinesRecordWhereTheyStartAndHowLongTheirBreakIs) {
  const std::vector<TextLine> lines = ui::SplitTextLines(L"ab\r\ncd\ne\r");
  ASSERT_EQ(lines.size(), 4u);
  const int want[4][3] = {{0, 2, 2}, {4, 2, 1}, {7, 1, 1}, {9, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].start, want[i][0]) << i;
    EXPECT_EQ(lines[i].length, want[i][1]) << i;
    EXPECT_EQ(lines[i].breakLength, want[i][2]) << i;
  }
}

TEST(TextLinesTest, LineColOfEveryPositionOfAMixedText) {
  // a b CR LF c d LF e f CR: indices 0 to 9, length 10.
  const std::wstring text = L"ab\r\ncd\nef\r";
  const struct {
    int pos;
    LC lc;
  } cases[] = {
      {0, {0, 0}}, {1, {0, 1}}, {2, {0, 2}},
      {3, {0, 2}},  // between CR and LF: the end of the line
      {4, {1, 0}}, {5, {1, 1}}, {6, {1, 2}}, {7, {2, 0}}, {9, {2, 2}},
      {10, {3, 0}},  // after a trailing lone CR: the empty last line
      {99, {3, 0}}, {-5, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(LineColOf(text, c.pos), c.lc) << c.pos;
  // Every caret stop goes to (line, col) and back to itself.
  for (int pos = 0; pos <= int(text.size()); pos = ui::NextCaretStop(text, pos)) {
    const LC lc = LineColOf(text, pos);
    EXPECT_EQ(ui::TextPosFromLineCol(text, lc.first, lc.second), pos) << pos;
    if (pos == int(text.size())) break;
  }
  EXPECT_EQ(ui::TextPosFromLineCol(text, 1, 99), 6);  // the column stays within its line
  EXPECT_EQ(ui::TextPosFromLineCol(text, 7, 0), int(text.size()));
}

TEST(TextLinesTest, CaretStopsStepOverPairsAsOneUnit) {
  const std::wstring face = L"\xD83D\xDE00";
  const struct {
    std::wstring text;
    std::vector<int> stops;  // every caret stop, from 0 to the length
  } cases[] = {
      {L"ab", {0, 1, 2}},
      {L"a\r\nb", {0, 1, 3, 4}},
      {L"a\rb", {0, 1, 2, 3}},
      {L"a\n\rb", {0, 1, 2, 3, 4}},
      {L"\r\n\r\n", {0, 2, 4}},
      {L"\r\r\n", {0, 1, 3}},
      {face + L"\r\n" + face, {0, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::vector<int> forward{0};
    for (int pos = 0; pos < int(c.text.size());) forward.push_back(pos = ui::NextCaretStop(c.text, pos));
    EXPECT_EQ(forward, c.stops);
    std::vector<int> backward{int(c.text.size())};
    for (int pos = int(c.text.size()); pos > 0;) backward.insert(backward.begin(), pos = ui::PrevCaretStop(c.text, pos));
    EXPECT_EQ(backward, c.stops);
    for (int pos = 0; pos <= int(c.text.size()); ++pos) {
      const bool isStop = std::find(c.stops.begin(), c.stops.end(), pos) != c.stops.end();
      EXPECT_EQ(ui::SplitsPair(c.text, pos), !isStop) << pos;
    }
  }
}

TEST(TextLinesTest, BreakLengthAtEachIndex) {
  const std::wstring text = L"a\r\n\r\nb\r";
  const int want[] = {0, 2, 1, 2, 1, 0, 1};
  for (int i = 0; i < int(text.size()); ++i) EXPECT_EQ(ui::LineBreakLengthAt(text, i), want[i]) << i;
  EXPECT_EQ(ui::LineBreakLengthAt(text, -1), 0);
  EXPECT_EQ(ui::LineBreakLengthAt(text, int(text.size())), 0);
}
