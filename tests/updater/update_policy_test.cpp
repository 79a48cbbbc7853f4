// The update rules on plain values: when a check is due, digest comparison, and which addresses
// from the service's answer the updater may use.
#include <gtest/gtest.h>

#include "updater/update_policy.h"

namespace updater {
namespace {

// A check is too early while less than the interval has passed since the last one: 10000 - 6401 =
// 3599 is early, and 3600 is due. A last time in the future stays early until now reaches that
// time plus the interval. The extreme stored values are handled without overflow.
TEST(CheckInterval, IsDueOnceTheIntervalHasPassed) {
  struct Case {
    int64_t now, last, interval;
    bool too_early;
  };
  const Case cases[] = {
      {10000, 10000 - 1800, 3600, true},   // half an hour ago, default interval
      {10000, 10000 - 3600, 3600, false},  // exactly the interval
      {10000, 10000 - 3599, 3600, true},
      {10000, 0, 3600, false},             // never checked
      {10000, 10500, 3600, true},          // a clock set back: last check in the future
      {10500 + 3600, 10500, 3600, false},  // ... until the clock passes it plus the interval
      {10000, INT64_MIN, 3600, false},     // absurd stored values do not overflow
      {10000, INT64_MAX, 3600, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_check_too_early(c.now, c.last, c.interval), c.too_early)
        << c.now << " " << c.last << " " << c.interval;
  }
}

// Digests are compared without regard to case. Two empty digests, or digests of different lengths,
// never match.
TEST(Digest, MatchesIgnoringCaseAndNeverWhenEmpty) {
  EXPECT_TRUE(digests_match("D41D8CD98F00B204E9800998ECF8427E", "d47674ac2c7e54972b55dccb0338e717"));
  EXPECT_FALSE(digests_match("d41d8cd98f00b204e9800998ecf8427f", "d47674ac2c7e54972b55dccb0338e717"));
  EXPECT_FALSE(digests_match("", ""));
  EXPECT_FALSE(digests_match("d47674ac2c7e54972b55dccb0338e717", ""));
  EXPECT_FALSE(digests_match("d41d8cd9", "d47674ac2c7e54972b55dccb0338e717"));
}

// Default settings use https and accept only https downloads, with the scheme matched in any case.
// Turning https off also admits plain http. Other schemes, local and UNC paths, a missing host,
// spaces, CR/LF and backslashes are refused under both settings.
TEST(DownloadAddress, OnlyHttpsUnlessTheServiceItselfIsPlainHttp) {
  UpdateServiceSettings product;
  UpdateServiceSettings local;
  local.https = false;
  struct Case {
    const char* url;
    bool product_ok;
    bool local_ok;
  };
  const Case cases[] = {
      {"https://dl.example.com/setup.exe", true, true},
      {"HTTPS://dl.example.com/setup.exe?sig=1", true, true},
      {"http://dl.example.com/setup.exe", false, true},
      {"file:///C:/Windows/System32/calc.exe", false, false},
      {"C:\\temp\\evil.exe", false, false},
      {"\\\\server\\share\\evil.exe", false, false},
      {"ftp://dl.example.com/setup.exe", false, false},
      {"https://", false, false},
      {"https:///setup.exe", false, false},
      {"https://dl.example.com/a b.exe", false, false},
      {"https://dl.example.com/\r\nX: y", false, false},
      {"https://dl.example.com\\..\\x", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_acceptable_download_url(c.url, product), c.product_ok) << c.url;
    EXPECT_EQ(is_acceptable_download_url(c.url, local), c.local_ok) << c.url;
  }
}

// Only http and https addresses pass, whatever else the text holds.
TEST(WebAddress, OnlyHttpAndHttpsOpenInTheBrowser) {
  EXPECT_TRUE(is_acceptable_web_url("https://talvo.example/download"));
  EXPECT_TRUE(is_acceptable_web_url("http://talvo.example/"));
  EXPECT_FALSE(is_acceptable_web_url("file:///C:/x.exe"));
  EXPECT_FALSE(is_acceptable_web_url("C:\\x.exe"));
  EXPECT_FALSE(is_acceptable_web_url("ms-settings:privacy"));
  EXPECT_FALSE(is_acceptable_web_url("javascript:alert(1)"));
}

// The check address joins the scheme from https, the host, which may carry a port, and the fixed
// API path.
TEST(CheckUrl, UsesTheConfiguredHost) {
  UpdateServiceSettings settings;
  EXPECT_EQ(update_check_url(settings), "https://update.talvoview.com/api/v1/update/check");
  settings.host = "127.0.0.1:8080";
  settings.https = false;
  EXPECT_EQ(update_check_url(settings), "http://127.0.0.1:8080/api/v1/update/check");
}

}  // namespace
}  // namespace updater
