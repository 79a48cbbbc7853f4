/*
 * Reads markup attribute values from bytes. NumberStart and std::from_chars give the numbers,
 * SplitAtCommas and TrimSpaces cut lists into entries for colours, spacing, items and transitions,
 * and ToWide turns UTF-8 into UTF-16. The readers share no state and answer an unreadable value
 * with a fallback or false.
 */
#include "toolkit/markup/markup_values.h"

#include <charconv>
#include <cstdint>
#include <iterator>

namespace ui {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the number of `value` starts for std::from_chars, which takes neither leading white space
// nor a plus sign: past the white space and a '+', at a '-'. Returns false when no digit (or a
// decimal point and a digit, when `allowPoint`) follows the sign, so that forms from_chars would
// read but people do not write as numbers (inf, nan) are refused.
bool NumberStart(std::string_view value, bool allowPoint, size_t& start) {
  // Example: "  +3.5" gives start 3, past the '+', and true. " -.5" gives start 1, at the '-', and
  // true only when allowPoint. "-x" gives false.
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  start = i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    if (value[i] == '+') start = i + 1;
    ++i;
  }
  if (i >= value.size()) return false;
  if (IsDigit(value[i])) return true;
  return allowPoint && value[i] == '.' && i + 1 < value.size() && IsDigit(value[i + 1]);
}

bool ReadFloat(std::string_view value, float& out) {
  size_t start = 0;
  if (!NumberStart(value, true, start)) return false;
  float f = 0.0f;
  // from_chars stops at the first byte that cannot continue the number and reports a value beyond
  // the float range as an error, so "1e999" gives false.
  const auto [ptr, ec] =
      std::from_chars(value.data() + start, value.data() + value.size(), f, std::chars_format::general);
  if (ec != std::errc()) return false;
  out = f;
  return true;
}

// Example: U+1F600 becomes 0xD83D 0xDE00. ToWide passes nothing above U+10FFFF.
void AppendUtf16(std::wstring& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

float ParseFloat(std::string_view value, float fallback) {
  float f = 0.0f;
  return ReadFloat(value, f) ? f : fallback;
}

int ParseInt(std::string_view value, int fallback) {
  size_t start = 0;
  if (!NumberStart(value, false, start)) return fallback;
  int n = 0;
  // Base 10 stops at a decimal point, so "2.9" reads 2.
  const auto [ptr, ec] = std::from_chars(value.data() + start, value.data() + value.size(), n, 10);
  return ec == std::errc() ? n : fallback;
}

bool ParseBool(std::string_view value) { return value == "true" || value == "1" || value == "yes"; }

std::vector<std::string_view> SplitAtCommas(std::string_view value) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop ends once start reaches the size, so "a," gives only "a", while ",a" gives "" and
  // "a".
  while (start < value.size()) {
    const size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) {
      parts.push_back(value.substr(start));
      break;
    }
    parts.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

std::string_view TrimSpaces(std::string_view value) {
  const size_t first = value.find_first_not_of(' ');
  // An empty value, or one of spaces only, gives an empty view.
  if (first == std::string_view::npos) return {};
  const size_t last = value.find_last_not_of(' ');
  return value.substr(first, last - first + 1);
}

bool ParseColor(std::string_view value, MarkupColor& out) {
  const std::vector<std::string_view> parts = SplitAtCommas(value);
  // Components are read into a local array, so `out` changes only after all of them are read.
  // Example: "1, 0.5, 0" takes alpha 1 from the default.
  if (parts.size() < 3) return false;
  float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (size_t i = 0; i < parts.size() && i < 4; ++i) {
    if (!ReadFloat(TrimSpaces(parts[i]), c[i])) return false;
  }
  out = MarkupColor{c[0], c[1], c[2], c[3]};
  return true;
}

bool ParseSpacing(std::string_view value, MarkupSpacing& out) {
  const std::vector<std::string_view> parts = SplitAtCommas(value);
  // Example: "4, 8" gives left 4, top 8, right 4, bottom 8.
  if (parts.empty() || parts.size() == 3) return false;
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < parts.size() && i < 4; ++i) v[i] = ParseFloat(TrimSpaces(parts[i]), 0.0f);
  if (parts.size() == 1) {
    out = MarkupSpacing{v[0], v[0], v[0], v[0]};
  } else if (parts.size() == 2) {
    out = MarkupSpacing{v[0], v[1], v[0], v[1]};
  } else {
    out = MarkupSpacing{v[0], v[1], v[2], v[3]};
  }
  return true;
}

std::vector<std::wstring> SplitItems(std::string_view value) {
  std::vector<std::wstring> items;
  for (std::string_view part : SplitAtCommas(value)) items.push_back(ToWide(TrimSpaces(part)));
  return items;
}

bool IsBinding(std::string_view value, std::string& name) {
  // "{}" has only two bytes and is no binding; "{ }" binds one space.
  if (value.size() <= 2 || value.front() != '{' || value.back() != '}') return false;
  name.assign(value.substr(1, value.size() - 2));
  return true;
}

bool IsLanguageReference(std::string_view value, std::string& key) {
  if (value.empty() || value.front() != '@') return false;
  key.assign(value.substr(1));
  return true;
}

std::wstring ToWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    // lo and hi bound the next continuation byte. Only the first one after E0, ED, F0 or F4 is
    // narrowed, which refuses overlong forms, surrogates and values above U+10FFFF; both then
    // reset to 80 to BF. Example: E2 82 AC gives U+20AC.
    int need = 0;
    uint32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(static_cast<wchar_t>(0xFFFD));
      ++i;
      continue;
    }
    ++i;
    int got = 0;
    while (got < need && i < n) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
      ++i;
      ++got;
      lo = 0x80;
      hi = 0xBF;
    }
    // Example: E2 41 gives U+FFFD, then 41 is read again as 'A'.
    if (got < need) {
      // The byte that broke the sequence is read again as the start of the next one.
      out.push_back(static_cast<wchar_t>(0xFFFD));
      continue;
    }
    AppendUtf16(out, cp);
  }
  return out;
}

std::vector<MarkupTransition> ParseTransitions(std::string_view value) {
  static const std::string_view kProperties[] = {"opacity",  "posX",     "posY",     "width",   "height",
                                                 "bgColorR", "bgColorG", "bgColorB", "bgColorA"};
  std::vector<MarkupTransition> out;
  for (std::string_view entry : SplitAtCommas(value)) {
    std::string_view words[3];
    size_t count = 0;
    size_t i = 0;
    // Words beyond the third are ignored. Missing words stay empty views, which match no property
    // and select the default duration and easing. Example: "opacity 150ms ease-in" gives property
    // 0, 150 and easing 4.
    while (count < 3) {
      while (i < entry.size() && IsSpace(entry[i])) ++i;
      if (i >= entry.size()) break;
      const size_t start = i;
      while (i < entry.size() && !IsSpace(entry[i])) ++i;
      words[count++] = entry.substr(start, i - start);
    }
    MarkupTransition transition;
    int property = -1;
    for (int p = 0; p < static_cast<int>(std::size(kProperties)); ++p) {
      if (words[0] == kProperties[p]) property = p;
    }
    if (property < 0) continue;
    transition.property = property;
    const std::string_view duration = words[1];
    if (duration.empty()) {
      transition.durationMs = 200.0f;
    } else if (duration.size() > 2 && duration.substr(duration.size() - 2) == "ms") {
      transition.durationMs = ParseFloat(duration.substr(0, duration.size() - 2), 0.0f);
    } else {
      transition.durationMs = ParseFloat(duration, 0.0f);
    }
    const std::string_view easing = words[2];
    transition.easing = easing == "linear" ? 0 : easing == "ease-in" ? 4 : easing == "ease-in-out" ? 6 : 5;
    out.push_back(transition);
  }
  return out;
}

}  // namespace ui
