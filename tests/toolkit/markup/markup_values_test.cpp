// Readers of attribute values: numbers, booleans, colours, spacing, item lists, bindings,
// language references and the UTF-8 to UTF-16 conversion. Runs on Windows and natively.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/markup/markup_values.h"

namespace ui {
namespace {

// On failure the reader returns the given fallback (-1 here). It skips leading whitespace,
// including tab and line feed, and ignores trailing text. "1e" reads as 1. Values outside the
// float range, "inf" and "nan" give the fallback. "0x10" stops at the 'x' and gives 0, and a comma
// ends the number.
TEST(MarkupValues, Floats) {
  struct Case {
    const char* value;
    float expected;
  };
  const Case cases[] = {
      {"12px", 12.0f},   {"px12", -1.0f},    {" 7", 7.0f},      {"\t\n7.5", 7.5f}, {"+3", 3.0f},
      {"-2.5e1x", -25.0f}, {".5", 0.5f},     {"-.25", -0.25f},  {"5.", 5.0f},      {"1e", 1.0f},
      {"", -1.0f},       {"-", -1.0f},       {"+-1", -1.0f},    {".", -1.0f},      {"1e39", -1.0f},
      {"-1e39", -1.0f},  {"inf", -1.0f},     {"nan", -1.0f},    {"0x10", 0.0f},    {"3,5", 3.0f},
      {"1,0,0", 1.0f},   {"3.4e38", 3.4e38f},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFloat(c.value, -1.0f), c.expected) << c.value;
}

// saved must be copied into a std::string before the next setlocale call, because that call may
// overwrite the buffer the returned pointer refers to.
TEST(MarkupValues, FloatsIgnoreTheCLocale) {
  // A locale with a decimal comma must not change how "0.5" reads. Where no such locale is
  // installed the check still holds for the default one.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // Stops at the first of these locales that setlocale accepts; if none is installed, the default
  // stays in place.
  for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  EXPECT_EQ(ParseFloat("0.5", -1.0f), 0.5f);
  MarkupColor c;
  EXPECT_TRUE(ParseColor("0.5,0.25,0.125", c));
  EXPECT_EQ(c.g, 0.25f);
  // Restores the locale so later tests in the process are unaffected.
  std::setlocale(LC_ALL, saved.c_str());
}

// Reading stops at '.', so "12.9" gives 12. The full int range is accepted, and anything beyond it
// gives the fallback. "0x1F" gives 0 and "007" reads as decimal 7.
TEST(MarkupValues, Ints) {
  struct Case {
    const char* value;
    int expected;
  };
  const Case cases[] = {
      {"12px", 12},       {"px12", -7},        {" 7", 7},  {"+3", 3},     {"-3", -3},
      {"12.9", 12},       {"", -7},            {"-", -7},  {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},        {"2147483648", -7},        {"-99999999999", -7},
      {"0x1F", 0},        {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.value, -7), c.expected) << c.value;
}

// Only the exact strings "true", "1" and "yes" are true: matching is case-sensitive and no spaces
// are trimmed.
TEST(MarkupValues, Booleans) {
  for (const char* v : {"true", "1", "yes"}) EXPECT_TRUE(ParseBool(v)) << v;
  for (const char* v : {"TRUE", "True", "on", "Yes", "", "0", "false", " true", "true "}) EXPECT_FALSE(ParseBool(v)) << v;
}

// Three or four components are read, and alpha defaults to 1. Anything after the fourth is
// ignored, even junk, and a trailing comma is allowed. An empty component, a non-number or an
// out-of-range float fails. Values are not clamped.
TEST(MarkupValues, Colors) {
  struct Case {
    const char* value;
    bool ok;
    MarkupColor color;
  };
  const Case cases[] = {
      {"1,0,0", true, {1, 0, 0, 1}},
      {"1, 0, 0, 0.5", true, {1, 0, 0, 0.5f}},
      {"  0.5 ,0.5,0.55,1", true, {0.5f, 0.5f, 0.55f, 1}},
      {"1,0,0,1,9", true, {1, 0, 0, 1}},
      {"1,0,0,1,junk", true, {1, 0, 0, 1}},
      {"1,0,0,", true, {1, 0, 0, 1}},
      {"2,0,-1", true, {2, 0, -1, 1}},
      {"1px,0,0", true, {1, 0, 0, 1}},
      {"1,0", false, {}},
      {"1,,0", false, {}},
      {"1,0,0,,", false, {}},
      {"1,0,x", false, {}},
      {"red", false, {}},
      {"", false, {}},
      {"theme.accent", false, {}},
      {"1,0,1e39", false, {}},
  };
  for (const Case& c : cases) {
    // The 9s mark the output, so a failure can be shown to leave it untouched.
    MarkupColor got{9, 9, 9, 9};
    EXPECT_EQ(ParseColor(c.value, got), c.ok) << c.value;
    const MarkupColor want = c.ok ? c.color : MarkupColor{9, 9, 9, 9};
    EXPECT_EQ(got.r, want.r) << c.value;
    EXPECT_EQ(got.g, want.g) << c.value;
    EXPECT_EQ(got.b, want.b) << c.value;
    EXPECT_EQ(got.a, want.a) << c.value;
  }
}

// The return value says whether the spacing was written. One value sets all sides. Two values set
// left/right from the first and top/bottom from the second. Four are left, top, right, bottom, and
// extras are ignored. Three values, or an empty string, leave it as it was. An unreadable part
// becomes 0, so "x" writes all zeros.
TEST(MarkupValues, Spacing) {
  struct Case {
    const char* value;
    bool changed;
    MarkupSpacing s;
  };
  const MarkupSpacing before{9, 9, 9, 9};
  const Case cases[] = {
      {"8", true, {8, 8, 8, 8}},
      {"8,4", true, {8, 4, 8, 4}},
      {"8,4,2", false, before},
      {"8,4,2,1", true, {8, 4, 2, 1}},
      {"8,4,2,1,9", true, {8, 4, 2, 1}},
      {" 8 , x ", true, {8, 0, 8, 0}},
      {"8,", true, {8, 8, 8, 8}},
      {"x", true, {0, 0, 0, 0}},
      {"", false, before},
  };
  for (const Case& c : cases) {
    MarkupSpacing got = before;
    EXPECT_EQ(ParseSpacing(c.value, got), c.changed) << c.value;
    EXPECT_EQ(got.left, c.s.left) << c.value;
    EXPECT_EQ(got.top, c.s.top) << c.value;
    EXPECT_EQ(got.right, c.s.right) << c.value;
    EXPECT_EQ(got.bottom, c.s.bottom) << c.value;
  }
}

// Items are split on ',' and trimmed, and empty items are kept, except one after a final comma:
// "," gives one empty item. Text is decoded from UTF-8 to wide characters.
TEST(MarkupValues, Items) {
  struct Case {
    const char* value;
    std::vector<std::wstring> items;
  };
  const Case cases[] = {
      {"a, b ,c", {L"a", L"b", L"c"}},
      {"a,,b", {L"a", L"", L"b"}},
      {"a,b,", {L"a", L"b"}},
      {"", {}},
      {",", {L""}},
      {" , ", {L"", L""}},
      {"\xE4\xB8\xAD, \xC3\xA9t\xC3\xA9", {std::wstring(1, wchar_t(0x4E2D)), std::wstring{0xE9, L't', 0xE9}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitItems(c.value), c.items) << c.value;
}

// A binding is the whole value in braces with at least one character inside. The inner text is
// kept verbatim, spaces and braces included, and name is written only when true. A language
// reference needs '@' as the first character, and the key is the rest, possibly empty.
TEST(MarkupValues, BindingsAndLanguageReferences) {
  struct Case {
    const char* value;
    bool binding;
    const char* name;
  };
  const Case cases[] = {
      {"{x}", true, "x"},       {"{ a b }", true, " a b "}, {"{}", false, ""},
      {"{", false, ""},         {"x}", false, ""},          {"{x", false, ""},
      {"{{x}}", true, "{x}"},   {"", false, ""},            {"text {x}", false, ""},
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(IsBinding(c.value, name), c.binding) << c.value;
    EXPECT_EQ(name, c.binding ? c.name : "unchanged") << c.value;
  }

  std::string key;
  EXPECT_TRUE(IsLanguageReference("@main.open", key));
  EXPECT_EQ(key, "main.open");
  EXPECT_TRUE(IsLanguageReference("@", key));
  EXPECT_EQ(key, "");
  key = "unchanged";
  EXPECT_FALSE(IsLanguageReference("mail@example", key));
  EXPECT_FALSE(IsLanguageReference("", key));
  EXPECT_EQ(key, "unchanged");
}

// Code points above 0xFFFF become a surrogate pair, and NUL is kept. An overlong form such as C0
// AF gives two U+FFFD, an encoded surrogate three, and a value above U+10FFFF four. A truncated
// sequence gives one, and the byte that cut it short is decoded on its own.
TEST(MarkupValues, Utf8ToUtf16) {
  using W = std::wstring;
  const wchar_t R = 0xFFFD;
  struct Case {
    std::string utf8;
    W utf16;
  };
  const Case cases[] = {
      {"", W()},
      {"abc", W(L"abc")},
      {"\xC3\xA9", W(1, wchar_t(0xE9))},
      {"\xE4\xB8\xAD", W(1, wchar_t(0x4E2D))},
      {"\xF0\x9F\x98\x80", W{wchar_t(0xD83D), wchar_t(0xDE00)}},
      {"\xF4\x8F\xBF\xBF", W{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
      {std::string("a\0b", 3), W{L'a', 0, L'b'}},
      // Ill-formed input: each maximal broken subsequence becomes one U+FFFD.
      {"\x80", W{R}},
      {"\xC0\xAF", W{R, R}},
      {"\xE4\xB8", W{R}},
      {"\xE4\xB8x", W{R, L'x'}},
      {"\xED\xA0\x80", W{R, R, R}},
      {"\xF4\x90\x80\x80", W{R, R, R, R}},
      {"\xF0\x9F\x98", W{R}},
      {"\xFF\xFEz", W{R, R, L'z'}},
      {"\xE4\xC3\xA9", W{R, wchar_t(0xE9)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWide(c.utf8), c.utf16) << c.utf8;
}

}  // namespace
}  // namespace ui
