// The small JSON text writer behind the widget-tree dump: indentation, numbers and strings in the
// dump's fixed formats. Plain C++ with no Windows types, so it behaves the same wherever it runs.
// Numbers never depend on the C locale: the decimal separator is always a full stop. A value that
// is not a finite number is written as null, the only JSON that can stand for it.
#pragma once

#include <string>

namespace ui {

// Two spaces per level.
std::string indent(int level);

// Fixed notation with one decimal: 12.0, -3.5.
std::string jsonFloat(double value);

// Fixed notation without decimals, rounded to nearest (ties to even, as the C library does).
std::string jsonWhole(double value);

// "[left, top, right, bottom]", each without decimals.
std::string jsonRect(double left, double top, double right, double bottom);

// A UTF-16 text in double quotes. Quote, backslash and every control character are escaped (line
// feed as \n, tab as \t, the rest as \b, \f, \r or \u00XX); every unit of 128 or more is written
// as \u and four lower-case hex digits, so a character beyond the basic plane becomes its two
// surrogate escapes and the output is plain ASCII. A wchar_t above 0xFFFF (non-Windows builds) is
// split into its surrogate pair first.
std::string jsonStr(const std::wstring& text);

// A UTF-8 text in double quotes. Quote, backslash and control characters are escaped as above;
// every other byte, non-ASCII UTF-8 included, is copied unchanged.
std::string jsonStr(const std::string& text);

}  // namespace ui
