/*
 * Caret stops and line splitting as plain functions over indices. SplitsPair decides where the
 * caret may stop, and LineBreakLengthAt drives SplitTextLines, TextLineCol and TextPosFromLineCol,
 * so all of them count a CR LF pair as one break.
 */
#include "toolkit/widgets/text_lines.h"

#include <algorithm>

namespace ui {

bool SplitsPair(const std::wstring& text, int pos) {
  // Index 0 and the text end cannot lie between two units.
  if (pos <= 0 || pos >= static_cast<int>(text.size())) return false;
  const wchar_t before = text[pos - 1], after = text[pos];
  return (IsHighSurrogate(before) && IsLowSurrogate(after)) || (before == L'\r' && after == L'\n');
}

int PrevCaretStop(const std::wstring& text, int pos) {
  if (pos <= 0) return 0;
  // Looks at the pair that ends at `pos`: in "a\r\n", pos 3 steps back to 1, over the whole CR LF.
  return SplitsPair(text, pos - 1) ? pos - 2 : pos - 1;
}

int NextCaretStop(const std::wstring& text, int pos) {
  const int n = static_cast<int>(text.size());
  if (pos >= n) return n;
  // In "a\r\n", pos 1 steps forward to 3.
  return SplitsPair(text, pos + 1) ? pos + 2 : pos + 1;
}

int LineBreakLengthAt(const std::wstring& text, int pos) {
  const int n = static_cast<int>(text.size());
  if (pos < 0 || pos >= n) return 0;
  if (text[pos] == L'\n') return 1;
  if (text[pos] != L'\r') return 0;
  return pos + 1 < n && text[pos + 1] == L'\n' ? 2 : 1;
}

std::vector<TextLine> SplitTextLines(const std::wstring& text) {
  std::vector<TextLine> lines;
  const int n = static_cast<int>(text.size());
  int start = 0;
  for (int i = 0; i < n;) {
    const int breakLength = LineBreakLengthAt(text, i);
    if (breakLength == 0) {
      ++i;
      continue;
    }
    // "ab\r\nc" gives {0, 2, 2}, then after the loop {4, 1, 0}.
    lines.push_back({start, i - start, breakLength});
    i += breakLength;
    start = i;
  }
  lines.push_back({start, n - start, 0});
  return lines;
}

void TextLineCol(const std::wstring& text, int pos, int& line, int& col) {
  const int end = std::clamp(pos, 0, static_cast<int>(text.size()));
  line = 0;
  int lineStart = 0;
  for (int i = 0; i < end;) {
    const int breakLength = LineBreakLengthAt(text, i);
    if (breakLength == 0) {
      ++i;
      continue;
    }
    if (i + breakLength > end) break;  // `end` lies inside a CR LF pair: the end of this line
    ++line;
    i += breakLength;
    lineStart = i;
  }
  int length = 0;
  while (lineStart + length < end && LineBreakLengthAt(text, lineStart + length) == 0) ++length;
  col = length;
}

int TextPosFromLineCol(const std::wstring& text, int line, int col) {
  const std::vector<TextLine> lines = SplitTextLines(text);
  if (line < 0) line = 0;
  if (line >= static_cast<int>(lines.size())) return static_cast<int>(text.size());
  const TextLine& l = lines[line];
  return l.start + std::clamp(col, 0, l.length);
}

}  // namespace ui
