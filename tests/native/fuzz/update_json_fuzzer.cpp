// libFuzzer target: an update service's answer through the key-search JSON reader and the update
// rules, and the same bytes as addresses through the URL rules. Promises checked: an update is
// only ever announced with an address and a newer version; every reader stays inside the text;
// any text written by json_escape reads back unchanged; an accepted address is http(s) with a
// host and no blank, control character or backslash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/native/fuzz/fuzz_check.h"
#include "updater/update_json.h"
#include "updater/update_policy.h"

namespace {

bool Clean(std::string_view url) {
  for (char c : url) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '\\') return false;
  }
  return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void CheckUrl(std::string_view url) {
  updater::UpdateServiceSettings https;
  updater::UpdateServiceSettings plain;
  plain.https = false;
  const bool download = updater::is_acceptable_download_url(url, https);
  const bool web = updater::is_acceptable_web_url(url);
  updater::is_acceptable_download_url(url, plain);
  if (download) {
    fuzzcheck::Check(StartsNoCase(url, "https://") && url.size() > 8, "a download address that is not https");
    fuzzcheck::Check(Clean(url), "an accepted address with a blank or control character");
  }
  if (web) {
    fuzzcheck::Check(StartsNoCase(url, "https://") || StartsNoCase(url, "http://"), "a web address that is not http(s)");
    fuzzcheck::Check(Clean(url), "an accepted address with a blank or control character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const updater::UpdateInfo info = updater::parse_update_response(text, 42);
  if (info.has_update) {
    fuzzcheck::Check(info.ok && !info.url.empty() && info.version_code > 42, "an update without address or newer version");
  }
  if (!info.ok) fuzzcheck::Check(!info.has_update, "an update from an unreadable answer");

  for (std::string_view key : {"version_code", "files", "url", "md5", "size", "a"}) {
    const int64_t at = updater::find_json_value(text, key);
    fuzzcheck::Check(at >= -1 && at <= int64_t(size), "a value offset outside the text");
    std::string s;
    int64_t n = 0;
    bool b = false;
    updater::get_json_string(text, key, &s);
    updater::get_json_int64(text, key, &n);
    updater::get_json_bool(text, key, &b);
  }
  size_t begin = 0, end = 0;
  if (updater::find_first_file_object(text, &begin, &end)) {
    fuzzcheck::Check(begin < end && end <= size && text[begin] == '{' && text[end - 1] == '}', "a file object out of place");
  }
  for (size_t pos : {size_t(0), size / 2, size}) {
    std::string s;
    size_t after = 0;
    if (updater::read_json_string(text, pos, &s, &after)) fuzzcheck::Check(after <= size, "a string read past the text");
    fuzzcheck::Check(updater::skip_json_whitespace(text, pos) <= size, "white space skipped past the text");
  }

  std::string back;
  const std::string quoted = "\"" + updater::json_escape(text) + "\"";
  fuzzcheck::Check(updater::read_json_string(quoted, 0, &back) && back == text, "an escaped text that does not read back");

  CheckUrl(text);
  CheckUrl(info.url);
  CheckUrl(info.official_url);
  return 0;
}
