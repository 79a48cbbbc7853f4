/*
 * Keeps the updater's values in the shared settings file: times and the interval as decimal text
 * read back by read_int64, the install id as wide text returned as UTF-8, and the theme from
 * [general].
 */
#include "updater/updater_settings.h"

#include <windows.h>

#include "shared/settings/settings.h"
#include "updater/update_client.h"
#include "updater/update_policy.h"
#include "updater/update_types.h"

namespace updater {
namespace {

// The times are stored as decimal text: seconds since 1970 pass 32 bits in 2038. Anything that
// is not a plain (optionally negative) decimal number gives the fallback.
int64_t read_int64(const wchar_t* key, int64_t fallback) {
  // Any int64 has at most 20 characters with its sign, so 32 units hold every valid value.
  wchar_t text[32] = {};
  settings_get_string(L"update", key, L"", text, 32);
  const wchar_t* p = text;
  bool negative = false;
  if (*p == L'-') {
    negative = true;
    ++p;
  }
  if (*p < L'0' || *p > L'9') return fallback;
  int64_t value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // The check stops before overflow. For example, 922337203685477580 followed by 7 gives
    // INT64_MAX, but followed by 8 gives the fallback.
    if (value > (INT64_MAX - (*p - L'0')) / 10) return fallback;
    value = value * 10 + (*p - L'0');
  }
  if (*p != L'\0') return fallback;
  return negative ? -value : value;
}

void write_int64(const wchar_t* key, int64_t value) {
  settings_set_string(L"update", key, std::to_wstring(static_cast<long long>(value)).c_str());
}

}  // namespace

int64_t unix_now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  // 100 ns intervals since 1601 to seconds since 1970.
  return static_cast<int64_t>(t.QuadPart / 10000000ULL) - 11644473600LL;
}

bool is_check_too_early() {
  const int64_t last = read_int64(L"last_check_ts", 0);
  const int64_t interval = read_int64(L"min_check_interval", kDefaultCheckIntervalSeconds);
  return updater::is_check_too_early(unix_now(), last, interval);
}

void record_successful_check(int64_t now, int32_t interval_seconds) {
  write_int64(L"last_check_ts", now);
  if (interval_seconds > 0) write_int64(L"min_check_interval", interval_seconds);
}

std::string load_or_create_install_id() {
  wchar_t stored[64] = {};
  settings_get_string(L"update", L"install_id", L"", stored, 64);
  if (stored[0]) {
    std::string id = wide_to_utf8(stored);
    // Cut at 63 bytes without splitting a UTF-8 sequence.
    if (id.size() > 63) {
      size_t n = 63;
      while (n > 0 && (static_cast<unsigned char>(id[n]) & 0xC0) == 0x80) --n;
      id.resize(n);
    }
    return id;
  }
  std::string id = new_guid_text();
  // An empty id is returned without writing, so the next run tries again. The stored text is cut
  // to 63 units to fit the 64-unit buffer read above.
  if (id.empty()) return id;
  std::wstring wide = utf8_to_wide(id);
  if (wide.size() > 63) wide.resize(63);
  settings_set_string(L"update", L"install_id", wide.c_str());
  return id;
}

int read_theme_setting() { return settings_get_int(L"general", L"theme", 0); }

}  // namespace updater
