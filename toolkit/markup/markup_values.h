// Readers of markup attribute values: numbers, booleans, colours, spacing lists, item lists,
// bindings ("{name}") and language references ("@key"). None of them fails loudly: a value that
// cannot be read gives the caller's default or reports false and leaves the output alone. All of
// them read bytes independent of the C locale. Free of Windows headers: colours come out as four
// plain floats, converted to the renderer's colour by markup_theme_colors. Theme colour names are
// resolved there too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A colour on the renderer's 0 to 1 scale; values are kept as written, without clamping.
struct MarkupColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

struct MarkupSpacing {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// The leading decimal number of `value`: leading white space, a sign, digits, a decimal point
// and an exponent; what follows the number is ignored ("12px" reads 12). A value that does not
// begin with a number, or whose number is out of the float range, gives `fallback`. Infinities,
// NaN and hexadecimal forms are not numbers here.
float ParseFloat(std::string_view value, float fallback);

// The leading decimal whole number of `value`, read the same way; not a number or out of the int
// range gives `fallback`.
int ParseInt(std::string_view value, int fallback);

// True exactly for "true", "1" and "yes".
bool ParseBool(std::string_view value);

// "r,g,b" or "r,g,b,a" (further components ignored), each component trimmed of spaces and read
// as a decimal number. Returns false and leaves `out` alone when there are fewer than three
// components or one of the first four is not a number.
bool ParseColor(std::string_view value, MarkupColor& out);

// One entry sets all sides; two set left and right to the first, top and bottom to the second;
// four or more set left, top, right, bottom (further entries ignored). An entry that is not a
// number counts 0. Three entries or an empty value change nothing and return false.
bool ParseSpacing(std::string_view value, MarkupSpacing& out);

// Splits at commas, trims each entry of spaces and converts it to UTF-16. An empty value gives no
// items and a comma at the very end adds none; an empty entry between two commas is an empty item.
std::vector<std::wstring> SplitItems(std::string_view value);

// A value of more than two bytes that begins with "{" and ends with "}" binds the name between the
// braces (spaces included); then returns true and sets `name`.
bool IsBinding(std::string_view value, std::string& name);

// A value that begins with "@" refers to the language text of the key after it; then returns true
// and sets `key`.
bool IsLanguageReference(std::string_view value, std::string& key);

// UTF-8 to UTF-16 code units (one wchar_t each, also where wchar_t is wider). Each maximal
// ill-formed subsequence becomes U+FFFD, as the Unicode standard recommends.
std::wstring ToWide(std::string_view utf8);

// One entry of a `transition` value: an animated property (0 opacity, 1 posX, 2 posY, 3 width,
// 4 height, 5 to 8 bgColorR, G, B, A), a duration in milliseconds and an easing (0 linear,
// 4 ease-in, 5 ease-out, 6 ease-in-out).
struct MarkupTransition {
  int property = 0;
  float durationMs = 200.0f;
  int easing = 5;
};

// "opacity 150ms ease-in, width 300": entries split at commas, each into up to three words
// (property, duration, easing). An unknown property drops the entry; a missing duration is 200,
// "Nms" reads N, another word its leading number (0.3s is 0.3 ms), an unreadable one 0; an
// unknown or missing easing is ease-out.
std::vector<MarkupTransition> ParseTransitions(std::string_view value);

// The comma-separated entries of `value` as the readers above see them: an empty value has none,
// and a comma at the very end starts no entry. Entries are not trimmed.
std::vector<std::string_view> SplitAtCommas(std::string_view value);

// `value` without leading and trailing space characters (' ').
std::string_view TrimSpaces(std::string_view value);

}  // namespace ui
