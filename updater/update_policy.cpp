#include "updater/update_policy.h"

#include <string>

namespace updater {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// A host follows the scheme, and nothing in the address may be a space or a control character
// (WinHTTP would otherwise see a different address than the one that was checked).
bool has_host_and_clean(std::string_view url, size_t scheme_len) {
  if (url.size() <= scheme_len) return false;
  char first = url[scheme_len];
  if (first == '/' || first == '?' || first == '#' || first == ':' || first == '@') return false;
  for (char c : url) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '\\') return false;
  }
  return true;
}

}  // namespace

bool is_check_too_early(int64_t now, int64_t last_check, int64_t interval) {
  // Wide arithmetic: the stored time comes from a user-editable file and may be anything.
  return static_cast<__int128>(now) - last_check < interval;
}

bool digests_match(std::string_view expected, std::string_view actual) {
  if (expected.empty() || expected.size() != actual.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (lower(expected[i]) != lower(actual[i])) return false;
  }
  return true;
}

bool is_acceptable_download_url(std::string_view url, const UpdateServiceSettings& settings) {
  if (starts_with_nocase(url, "https://")) return has_host_and_clean(url, 8);
  if (!settings.https && starts_with_nocase(url, "http://")) return has_host_and_clean(url, 7);
  return false;
}

bool is_acceptable_web_url(std::string_view url) {
  if (starts_with_nocase(url, "https://")) return has_host_and_clean(url, 8);
  if (starts_with_nocase(url, "http://")) return has_host_and_clean(url, 7);
  return false;
}

std::string update_check_url(const UpdateServiceSettings& settings) {
  std::string url = settings.https ? "https://" : "http://";
  url += settings.host;
  url += "/api/v1/update/check";
  return url;
}

}  // namespace updater
