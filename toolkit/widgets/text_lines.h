// Rules over plain UTF-16 text that the two text editors share and that need no Windows: where the
// caret may stop, and how the multi-line text area splits its text into lines.
//
// A caret stop never falls inside a pair of units that stands for one thing: a surrogate pair
// (one character) or a CR LF pair (one line break). A line ends at a line feed, at a carriage
// return, or at a CR LF pair, each of them one break; the text keeps the line ends it was given
// (a licence text read from a file has CR LF, what Enter types is a line feed). Positions are
// indices into the text; a line's columns count its units without its break.
#pragma once

#include <string>
#include <vector>

#include "toolkit/ui_export.h"

namespace ui {

inline bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether index `pos` falls between the two units of a surrogate pair or of a CR LF pair.
BEXA_API bool SplitsPair(const std::wstring& text, int pos);
// The caret stop one step before / after `pos`: two units over a surrogate pair or a CR LF pair,
// one otherwise. Callers pass 0 < pos (before) or pos < length (after).
BEXA_API int PrevCaretStop(const std::wstring& text, int pos);
BEXA_API int NextCaretStop(const std::wstring& text, int pos);

// The length of the line break that starts at `pos`: 2 for CR LF, 1 for a lone CR or a line
// feed, 0 for anything else (and past the end).
BEXA_API int LineBreakLengthAt(const std::wstring& text, int pos);

// One line of a text: its first unit, its length without the break, and the break's length
// (0 only on the last line).
struct TextLine {
  int start = 0;
  int length = 0;
  int breakLength = 0;
};

// The lines of `text`, at least one: an empty text is one empty line, and a text that ends in a
// break ends with an empty line.
BEXA_API std::vector<TextLine> SplitTextLines(const std::wstring& text);

// Line and column of `pos`, which is clamped into the text; a position inside a CR LF pair
// counts as the end of its line.
BEXA_API void TextLineCol(const std::wstring& text, int pos, int& line, int& col);
// The index of (line, col), the column kept within the line; a line past the last gives the text
// length.
BEXA_API int TextPosFromLineCol(const std::wstring& text, int line, int col);

}  // namespace ui
