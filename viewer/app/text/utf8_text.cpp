/*
 * Converts one code point at a time through the platform's UTF-8 conversion and stops before the
 * first one that would exceed the byte budget.
 */
#include "viewer/app/text/utf8_text.h"

#include <windows.h>

std::string utf8_within(const wchar_t* text, size_t max_bytes) {
  std::string out;
  if (!text) return out;
  for (const wchar_t* p = text; *p;) {
    // A valid surrogate pair is converted together, so it is never split.
    const int units = (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
    char buf[8];
    const int n = WideCharToMultiByte(CP_UTF8, 0, p, units, buf, sizeof(buf), nullptr, nullptr);
    // A failed conversion also ends the text there.
    if (n <= 0 || out.size() + size_t(n) > max_bytes) break;
    out.append(buf, size_t(n));
    p += units;
  }
  return out;
}
