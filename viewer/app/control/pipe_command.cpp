/*
 * Reads the pipe's command texts into IpcCommand values and reads the numbers in them.
 * parse_ipc_command compares the text with each command word in a fixed order, either whole or as
 * a prefix, and fills only the fields the matched command uses. Number arguments go through
 * read_decimal and read_integer. These skip leading white space, fall back to 0 or saturate rather
 * than fail, and do not depend on the C locale.
 */
#include "viewer/app/control/pipe_command.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// True when text begins with prefix; an empty prefix matches any text.
bool starts_with(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// Space plus the control characters from tab to carriage return, the same set as isspace in the C
// locale.
bool is_space(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Compares the whole tail after the command word; any other tail, an empty one included, means the
// main window.
IpcTarget target_of(const wchar_t* rest, const wchar_t* settings, const wchar_t* info) {
  if (std::wcscmp(rest, settings) == 0) return IpcTarget::Settings;
  if (std::wcscmp(rest, info) == 0) return IpcTarget::Info;
  return IpcTarget::Main;
}

// The kind is Cache whatever follows; an unknown word leaves cacheOp at None.
IpcCommand parse_cache(const wchar_t* rest) {
  IpcCommand c;
  c.kind = IpcCommandKind::Cache;
  if (std::wcscmp(rest, L"stats") == 0) c.cacheOp = IpcCacheOp::Stats;
  else if (std::wcscmp(rest, L"list") == 0) c.cacheOp = IpcCacheOp::List;
  else if (std::wcscmp(rest, L"clear") == 0) c.cacheOp = IpcCacheOp::Clear;
  else if (starts_with(rest, L"query:")) {
    c.cacheOp = IpcCacheOp::Query;
    // Skipping 6 units passes "query:", so the path is everything after it, possibly empty.
    c.text = rest + 6;
    c.hasText = true;
  }
  return c;
}

// "%f,%f": each number stays 0 when it cannot be read; reading stops at the first failure.
void read_pan(const wchar_t* rest, float& x, float& y) {
  // end starts at rest, so an unreadable x leaves end == rest and y untouched; "12.5,-3" gives
  // 12.5 and -3, and "12.5;3" gives 12.5 and 0.
  const wchar_t* end = rest;
  x = read_decimal(rest, &end);
  if (end == rest || *end != L',') return;
  y = read_decimal(end + 1);
}

}  // namespace

float read_decimal(const wchar_t* text, const wchar_t** end) {
  if (end) *end = text;
  if (!text) return 0;
  const wchar_t* p = text;
  while (is_space(*p)) ++p;
  // Only the characters of a plain decimal number are copied; the reading itself is
  // std::from_chars, which ignores the C locale's decimal point.
  std::string digits;
  // The sign is taken apart because std::from_chars rejects a leading '+'; the negative flag is
  // applied after the conversion.
  const bool negative = *p == L'-';
  if (*p == L'+' || *p == L'-') ++p;
  size_t mantissa = 0;
  while (is_digit(*p)) digits += char(*p++), ++mantissa;
  if (*p == L'.') {
    digits += '.';
    ++p;
    while (is_digit(*p)) digits += char(*p++), ++mantissa;
  }
  if (mantissa == 0) return 0;
  // An exponent is taken only when digits follow the e and its sign; "2e" reads as 2 with *end
  // left at the e.
  if (*p == L'e' || *p == L'E') {
    const wchar_t* q = p + 1;
    std::string exponent = "e";
    if (*q == L'+' || *q == L'-') exponent += char(*q++);
    if (is_digit(*q)) {
      while (is_digit(*q)) exponent += char(*q++);
      digits += exponent;
      p = q;
    }
  }
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Out of range either way: far too large has no finite value, far too small reads as 0.
  if (result.ec != std::errc()) return 0;
  if (negative) value = -value;
  // A double within range can still overflow float: "1e300" becomes infinity here and is read as
  // 0.
  const float f = float(value);
  if (!std::isfinite(f)) return 0;
  if (end) *end = p;
  return f;
}

int read_integer(const wchar_t* text) {
  if (!text) return 0;
  const wchar_t* p = text;
  while (is_space(*p)) ++p;
  const bool negative = *p == L'-';
  if (*p == L'+' || *p == L'-') ++p;
  long long value = 0;
  while (is_digit(*p)) {
    value = value * 10 + (*p++ - L'0');
    // The accumulator is held at INT_MAX + 1, so long digit runs cannot overflow long long, and
    // "-2147483648" still negates to exactly INT_MIN; "99999999999" gives INT_MAX.
    if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

IpcCommand parse_ipc_command(const wchar_t* text) {
  IpcCommand c;
  // Null or empty text gives kind None.
  if (!text || !*text) return c;
  auto exact = [text](const wchar_t* word) { return std::wcscmp(text, word) == 0; };
  // Order matters: the exact words "settings" and "screenshot" are tried before their "settings:"
  // and "screenshot:" prefixes, and the first match wins.
  if (starts_with(text, L"open:")) {
    c.kind = IpcCommandKind::Open;
    c.text = text + 5;
    c.hasText = true;
  } else if (exact(L"next")) {
    c.kind = IpcCommandKind::Next;
  } else if (exact(L"prev")) {
    c.kind = IpcCommandKind::Prev;
  } else if (starts_with(text, L"zoom:")) {
    c.kind = IpcCommandKind::Zoom;
    c.zoom = read_decimal(text + 5);
  } else if (starts_with(text, L"pan:")) {
    c.kind = IpcCommandKind::Pan;
    read_pan(text + 4, c.panX, c.panY);
  } else if (exact(L"rotate")) {
    c.kind = IpcCommandKind::Rotate;
  } else if (exact(L"info")) {
    c.kind = IpcCommandKind::Info;
  } else if (exact(L"borderless")) {
    c.kind = IpcCommandKind::Borderless;
  } else if (starts_with(text, L"memlog")) {
    c.kind = IpcCommandKind::Memlog;
    if (text[6] == L':') {
      c.text = text + 7;
      c.hasText = true;
    }
  } else if (exact(L"readpixel")) {
    c.kind = IpcCommandKind::ReadPixel;
  } else if (exact(L"settings")) {
    c.kind = IpcCommandKind::Settings;
  } else if (starts_with(text, L"settings:")) {
    c.kind = IpcCommandKind::SettingsPage;
    c.page = read_integer(text + 9);
  } else if (exact(L"thumb:apply_all")) {
    c.kind = IpcCommandKind::ThumbApplyAll;
  } else if (exact(L"thumb:clear_all")) {
    c.kind = IpcCommandKind::ThumbClearAll;
  } else if (starts_with(text, L"dumptree")) {
    c.kind = IpcCommandKind::DumpTree;
    c.target = target_of(text + 8, L":settings", L":info");
  } else if (exact(L"state")) {
    c.kind = IpcCommandKind::State;
  } else if (starts_with(text, L"cache:")) {
    c = parse_cache(text + 6);
  } else if (exact(L"tilestats")) {
    c.kind = IpcCommandKind::TileStats;
  } else if (exact(L"decodepath")) {
    c.kind = IpcCommandKind::DecodePath;
  } else if (exact(L"perf")) {
    c.kind = IpcCommandKind::Perf;
  } else if (starts_with(text, L"highlight:")) {
    c.kind = IpcCommandKind::Highlight;
    // "highlight:clear" clears the highlight; any other tail is an id, and text is kept either
    // way.
    c.clearHighlight = std::wcscmp(text + 10, L"clear") == 0;
    c.text = text + 10;
    c.hasText = true;
  } else if (exact(L"screenshot")) {
    c.kind = IpcCommandKind::Screenshot;
  } else if (starts_with(text, L"screenshot:")) {
    c.kind = IpcCommandKind::Screenshot;
    // Here the tail is compared without its colon, so "screenshot:main" or an unknown word falls
    // back to the main window.
    c.target = target_of(text + 11, L"settings", L"info");
  } else if (exact(L"quit")) {
    c.kind = IpcCommandKind::Quit;
  }
  return c;
}
