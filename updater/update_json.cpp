/*
 * Provides the small JSON reader and writer the update check needs, without building a tree.
 * find_json_value returns the text position just after a quoted key and its colon, and the
 * get_json_* functions parse one string, integer or boolean there. find_first_file_object cuts out
 * the first object of the "files" array so its keys are looked up only inside it.
 * build_check_request_json writes the request with json_escape, and parse_update_response combines
 * the readers into an UpdateInfo.
 */
#include "updater/update_json.h"

#include <limits>

namespace updater {
namespace {

// Returns -1 for any non-hex character so that read_hex4 can reject the escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex4(std::string_view text, size_t pos, uint32_t* out) {
  // Testing pos first keeps text.size() - pos from wrapping when pos is past the end.
  if (pos > text.size() || text.size() - pos < 4) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    int h = hex_value(text[pos + i]);
    if (h < 0) return false;
    // Shifts in one nibble per digit: "00e9" gives 0xE9.
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  *out = v;
  return true;
}

void append_utf8(uint32_t cp, std::string* out) {
  // Picks 1 to 4 bytes by range. 0xE9 takes the two-byte branch and becomes 0xC3 0xA9.
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char simple_escape(char c) {
  switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;  // '"', '/', '\\' and any other character stand for themselves
  }
}

// Decimal text at pos as a 64-bit integer, without strtoll's locale and saturation.
bool parse_int64(std::string_view text, size_t pos, int64_t* out) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate as a negative number so that INT64_MIN fits.
  int64_t value = 0;
  size_t digits = 0;
  const int64_t min = std::numeric_limits<int64_t>::min();
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
    int d = text[pos] - '0';
    // Tests before multiplying: value * 10 - d stays at or above min exactly when value >= (min +
    // d) / 10. That division rounds toward zero, which is upward for these negatives, so the test
    // is exact.
    if (value < (min + d) / 10) return false;
    value = value * 10 - d;
  }
  // A lone sign, or no digits at all, fails.
  if (digits == 0) return false;
  if (!negative) {
    // A positive number that only fits as INT64_MIN, 9223372036854775808, is out of range.
    if (value == min) return false;
    value = -value;
  }
  *out = value;
  return true;
}

}  // namespace

size_t skip_json_whitespace(std::string_view text, size_t pos) {
  while (pos < text.size() &&
         (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
    ++pos;
  }
  // Also clamps a start past the end to text.size().
  return pos < text.size() ? pos : text.size();
}

int64_t find_json_value(std::string_view text, std::string_view key, size_t start) {
  if (start > text.size()) return -1;
  std::string quoted;
  quoted.reserve(key.size() + 2);
  quoted.push_back('"');
  quoted.append(key);
  quoted.push_back('"');
  // Plain text search for the first quoted key at or after start, at any nesting depth. Because
  // the closing quote is part of the pattern, "version" does not match inside "version_code".
  size_t at = text.find(quoted, start);
  if (at == std::string_view::npos) return -1;
  size_t pos = skip_json_whitespace(text, at + quoted.size());
  // A quoted key without a colon after it, such as a string value equal to the key, gives -1
  // without searching further.
  if (pos >= text.size() || text[pos] != ':') return -1;
  return static_cast<int64_t>(skip_json_whitespace(text, pos + 1));
}

bool read_json_string(std::string_view text, size_t pos, std::string* out, size_t* end) {
  if (pos >= text.size() || text[pos] != '"') return false;
  std::string result;
  for (size_t i = pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      *out = std::move(result);
      if (end) *end = i + 1;
      return true;
    }
    // Characters other than backslash are copied as they are, raw control characters included.
    if (c != '\\') {
      result.push_back(c);
      continue;
    }
    if (++i >= text.size()) return false;
    if (text[i] != 'u') {
      result.push_back(simple_escape(text[i]));
      continue;
    }
    uint32_t unit = 0;
    if (!read_hex4(text, i + 1, &unit)) return false;
    // i stops on the last hex digit, so the loop's increment steps past the escape.
    i += 4;
    // A high surrogate followed by an escaped low one is one character; a lone surrogate is
    // kept as its own three-byte sequence.
    uint32_t low = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' &&
        text[i + 2] == 'u' && read_hex4(text, i + 3, &low) && low >= 0xDC00 && low <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    append_utf8(unit, &result);
  }
  // Reaching the end without a closing quote fails and leaves out untouched.
  return false;
}

bool get_json_string(std::string_view text, std::string_view key, std::string* out) {
  int64_t pos = find_json_value(text, key);
  return pos >= 0 && read_json_string(text, static_cast<size_t>(pos), out);
}

bool get_json_int64(std::string_view text, std::string_view key, int64_t* out) {
  int64_t pos = find_json_value(text, key);
  return pos >= 0 && parse_int64(text, static_cast<size_t>(pos), out);
}

bool get_json_bool(std::string_view text, std::string_view key, bool* out) {
  int64_t pos = find_json_value(text, key);
  if (pos < 0) return false;
  std::string_view rest = text.substr(static_cast<size_t>(pos));
  // The value must begin with the lower-case literal; a quoted "true" or any other text fails.
  if (rest.substr(0, 4) == "true") {
    *out = true;
    return true;
  }
  if (rest.substr(0, 5) == "false") {
    *out = false;
    return true;
  }
  return false;
}

bool find_first_file_object(std::string_view text, size_t* begin, size_t* end) {
  int64_t found = find_json_value(text, "files");
  if (found < 0) return false;
  size_t pos = static_cast<size_t>(found);
  // files must be an array whose first element is an object; an empty array fails.
  if (pos >= text.size() || text[pos] != '[') return false;
  pos = skip_json_whitespace(text, pos + 1);
  if (pos >= text.size() || text[pos] != '{') return false;
  const size_t first = pos;
  size_t depth = 0;
  bool in_string = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (in_string) {
      // A backslash skips the next character, so \" does not end the string, and braces inside
      // strings are never counted.
      if (c == '\\') {
        ++pos;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // depth becomes 1 at the opening brace, so the matching close returns the range from first
      // to pos + 1.
      if (--depth == 0) {
        *begin = first;
        *end = pos + 1;
        return true;
      }
    }
  }
  return false;
}

std::string json_escape(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  return out;
}

std::string build_check_request_json(const ClientInfo& client, std::string_view os_version,
                                      std::string_view locale) {
  // Values are escaped: the install id comes from a user-editable settings file.
  std::string out = "{\"product\":\"tv_view\",\"app_version\":\"";
  out += json_escape(client.app_version);
  out += "\",\"version_code\":";
  out += std::to_string(client.version_code);
  out += ",\"install_id\":\"";
  out += json_escape(client.install_id);
  out += "\",\"channel\":\"stable\",\"env\":{\"os\":\"Windows\",\"os_version\":\"";
  out += json_escape(os_version);
  out += "\",\"locale\":\"";
  out += json_escape(locale);
  out += "\"}}";
  return out;
}

UpdateInfo parse_update_response(std::string_view body, int64_t current) {
  UpdateInfo info;
  int64_t interval = 0;
  if (get_json_int64(body, "min_check_interval_seconds", &interval)) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    // Clamped to the int32 range: 5000000000 becomes 2147483647.
    info.min_check_interval_seconds =
        static_cast<int32_t>(interval > kMax ? kMax : interval < kMin ? kMin : interval);
  }
  // version_code is the only required field; without it the record carries an error and ok stays
  // false.
  if (!get_json_int64(body, "version_code", &info.version_code)) {
    info.version_code = 0;
    info.error = L"missing version_code";
    return info;
  }
  get_json_string(body, "version", &info.version);
  get_json_string(body, "changelog", &info.changelog);
  get_json_string(body, "official_url", &info.official_url);
  size_t begin = 0;
  size_t end = 0;
  // url, md5 and size are read only inside the first files object, so keys with the same names
  // elsewhere do not leak in.
  if (find_first_file_object(body, &begin, &end)) {
    std::string_view file = body.substr(begin, end - begin);
    get_json_string(file, "url", &info.url);
    get_json_string(file, "md5", &info.md5);
    get_json_int64(file, "size", &info.size);
  }
  // An update needs both a higher version code and a download address. ok is set even when there
  // is no update.
  info.has_update = info.version_code > current && !info.url.empty();
  info.ok = true;
  return info;
}

}  // namespace updater
