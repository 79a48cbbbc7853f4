/*
 * Gets and sets settings values in the located file. Integers and strings go through the Win32
 * private-profile calls, while settings_get_int64 reads the value as text and parses it itself.
 * Every call checks for a path first.
 */
#include "shared/settings/settings.h"

#include <windows.h>

#include <cwchar>

namespace {

// Without a located path nothing is read or written: the profile functions would otherwise
// treat an empty name as a file of the Windows folder.
bool have_path() { return settings_path()[0] != L'\0'; }

// Callers guarantee size is at least 1. A null text gives an empty string, and a long one is cut:
// size 4 with "abcdef" leaves "abc".
void copy_cut(wchar_t* buffer, unsigned size, const wchar_t* text) {
  const size_t n = text ? wcslen(text) : 0;
  const size_t kept = n < size - 1 ? n : size - 1;
  if (kept) wmemcpy(buffer, text, kept);
  buffer[kept] = L'\0';
}

}  // namespace

int settings_get_int(const wchar_t* section, const wchar_t* key, int fallback) {
  if (!have_path()) return fallback;
  return int(GetPrivateProfileIntW(section, key, fallback, settings_path()));
}

void settings_set_int(const wchar_t* section, const wchar_t* key, int value) {
  if (!have_path()) return;
  wchar_t text[16];
  // Sixteen units hold any int, since "-2147483648" takes 11 plus the terminator.
  wsprintfW(text, L"%d", value);
  WritePrivateProfileStringW(section, key, text, settings_path());
}

void settings_get_string(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                         wchar_t* buffer, unsigned size) {
  if (!buffer || size == 0) return;
  if (!have_path()) {
    copy_cut(buffer, size, fallback);
    return;
  }
  GetPrivateProfileStringW(section, key, fallback ? fallback : L"", buffer, size, settings_path());
}

void settings_set_string(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  if (!have_path()) return;
  WritePrivateProfileStringW(section, key, value, settings_path());
}

int64_t settings_get_int64(const wchar_t* section, const wchar_t* key, int64_t fallback) {
  wchar_t text[32] = {};
  // Thirty-two units fit the 20 characters of the longest 64-bit decimal; longer text is cut.
  settings_get_string(section, key, L"", text, 32);
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  const bool negative = *p == L'-';
  if (negative) ++p;
  if (*p < L'0' || *p > L'9') return fallback;
  int64_t value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // The test makes sure value * 10 + digit stays within INT64_MAX. For example,
    // 922337203685477580 followed by 8 returns the fallback, so "-9223372036854775808" does too.
    if (value > (INT64_MAX - (*p - L'0')) / 10) return fallback;
    value = value * 10 + (*p - L'0');
  }
  return negative ? -value : value;
}
