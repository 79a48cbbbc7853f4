#include "toolkit/api/json_text.h"

#include <charconv>
#include <cmath>

namespace ui {

namespace {

const char kHex[] = "0123456789abcdef";

// Rounds to exactly `decimals` digits after the point; for example, Fixed(-0.4, 0) yields "-0"
// because the sign is kept.
std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "null";
  char buffer[400];  // the largest double has 309 digits before the point
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // A conversion that fails is written as null, just as a non-finite value is.
  if (result.ec != std::errc()) return "null";
  return std::string(buffer, result.ptr);
}

void AppendUnitEscape(std::string& out, unsigned unit) {
  out += "\\u";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
}

// Escapes shared by both string kinds; false when the character needs none.
bool AppendShortEscape(std::string& out, unsigned c) {
  switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\t': out += "\\t"; return true;
    case '\r': out += "\\r"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    default: break;
  }
  if (c < 0x20) {
    AppendUnitEscape(out, c);
    return true;
  }
  return false;
}

}  // namespace

// Zero or a negative level gives an empty string.
std::string indent(int level) { return level > 0 ? std::string(size_t(level) * 2, ' ') : std::string(); }

std::string jsonFloat(double value) { return Fixed(value, 1); }

std::string jsonWhole(double value) { return Fixed(value, 0); }

std::string jsonRect(double left, double top, double right, double bottom) {
  return "[" + jsonWhole(left) + ", " + jsonWhole(top) + ", " + jsonWhole(right) + ", " + jsonWhole(bottom) + "]";
}

std::string jsonStr(const std::wstring& text) {
  std::string out;
  // Reserves only the unescaped size, since each escape adds up to five more bytes.
  out.reserve(text.size() + 2);
  out += '"';
  for (const wchar_t ch : text) {
    const unsigned long c = static_cast<unsigned long>(ch);
    if (c > 0xFFFF) {
      const unsigned long v = c - 0x10000;
      AppendUnitEscape(out, unsigned(0xD800 + ((v >> 10) & 0x3FF)));
      AppendUnitEscape(out, unsigned(0xDC00 + (v & 0x3FF)));
    } else if (c >= 0x80) {
      AppendUnitEscape(out, unsigned(c));
    } else if (!AppendShortEscape(out, unsigned(c))) {
      out += char(c);
    }
  }
  out += '"';
  return out;
}

std::string jsonStr(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    // The byte is read as unsigned, 0 to 255, so any byte of 0x80 or more needs no escape and is
    // copied unchanged.
    if (!AppendShortEscape(out, static_cast<unsigned char>(ch))) out += ch;
  }
  out += '"';
  return out;
}

}  // namespace ui
