// The update check over WinHTTP against a local server: what the request carries, how answers
// and failures come back, and the helpers around it.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/updater/local_http_server.h"
#include "updater/update_client.h"
#include "updater/update_json.h"
#include "version/program_version.h"

namespace updater {
namespace {

using testsupport::CannedReply;
using testsupport::LocalHttpServer;

// Passed in through the settings; the tests check it arrives unchanged in the X-Api-Key header.
constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Points the client at the local server over plain http, with the test key.
UpdateServiceSettings local_settings(const LocalHttpServer& server) {
  UpdateServiceSettings settings;
  settings.host = server.HostAndPort();
  settings.https = false;
  settings.api_key = kApiKey;
  return settings;
}

ClientInfo test_client() {
  ClientInfo client;
  client.install_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  return client;
}

// A port on which nothing listens: bound once, then released.
uint16_t closed_port() {
  // The probe's destructor closes its listening socket, so nothing listens on the returned port
  // afterwards.
  LocalHttpServer probe(CannedReply{});
  return probe.Port();
}

TEST(UpdateCheck, PostsTheCheckTheServiceExpects) {
  LocalHttpServer server(CannedReply{200, R"({"version_code": 42})"});
  ASSERT_TRUE(server.Listening());
  UpdateInfo info = check_for_update(test_client(), 42, local_settings(server));
  EXPECT_TRUE(info.ok) << std::string(info.error.begin(), info.error.end());

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/v1/update/check");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("X-Api-Key"), kApiKey);
  EXPECT_EQ(r.Header("User-Agent"), "TalvoViewUpdater/1.0");
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));

  const std::string& body = r.body;
  // The body is sent compact, with no whitespace anywhere, so none of its string values may
  // contain a space either.
  EXPECT_EQ(body.find_first_of(" \t\r\n"), std::string::npos) << body;
  std::string text;
  int64_t number = 0;
  struct Key {
    const char* name;
    const char* value;
  };
  const Key keys[] = {{"product", "tv_view"},
                      {"app_version", kProgramVersion},
                      {"install_id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                      {"channel", "stable"},
                      {"os", "Windows"}};
  for (const Key& k : keys) {
    ASSERT_TRUE(get_json_string(body, k.name, &text)) << k.name;
    EXPECT_EQ(text, k.value) << k.name;
  }
  ASSERT_TRUE(get_json_int64(body, "version_code", &number));
  EXPECT_EQ(number, kProgramBuild);
  ASSERT_TRUE(get_json_string(body, "os_version", &text));
  // Two or three dot-separated numbers, e.g. "10.0" or "10.0.19045".
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d+(\.\d+)?)"))) << text;
  ASSERT_TRUE(get_json_string(body, "locale", &text));
  EXPECT_FALSE(text.empty());
  // The locale must be present and no longer than 15 characters.
  EXPECT_LE(text.size(), 15u);
  // The keys come in their fixed order, env last.
  EXPECT_LT(body.find("\"product\""), body.find("\"app_version\""));
  EXPECT_LT(body.find("\"install_id\""), body.find("\"channel\""));
  // The "env" object opens with "os" and comes after "channel".
  EXPECT_LT(body.find("\"channel\""), body.find("\"env\":{\"os\""));
}

TEST(UpdateCheck, SendsNoKeyHeaderWithoutAKey) {
  LocalHttpServer server(CannedReply{200, R"({"version_code": 42})"});
  UpdateServiceSettings settings = local_settings(server);
  settings.api_key.clear();
  check_for_update(test_client(), 42, settings);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].HasHeader("X-Api-Key"));
}

TEST(UpdateCheck, ReadsTheAnswerWithAndWithoutContentLength) {
  const std::string body =
      R"({"version_code":43,"version":"2.2.0","changelog":"New \u00e9dition",)"
      R"("official_url":"https://talvo.example/","min_check_interval_seconds":600,)"
      R"("files":[{"url":"http://127.0.0.1:1/setup.exe","md5":"abc","size":99}]})";
  for (bool length : {true, false}) {
    LocalHttpServer server(CannedReply{200, body, length});
    UpdateInfo info = check_for_update(test_client(), 42, local_settings(server));
    EXPECT_TRUE(info.ok) << length;
    EXPECT_TRUE(info.has_update);
    EXPECT_EQ(info.version, "2.2.0");
    EXPECT_EQ(info.changelog, "New \xC3\xA9" "dition");
    EXPECT_EQ(info.min_check_interval_seconds, 600);
    // url, md5 and size come from the first entry of "files".
    EXPECT_EQ(info.url, "http://127.0.0.1:1/setup.exe");
    EXPECT_EQ(info.md5, "abc");
    EXPECT_EQ(info.size, 99);
  }
}

TEST(UpdateCheck, AnAnswerCutShortIsAnErrorOfItsOwn) {
  CannedReply reply{200, R"({"version_code":43,"version":"2.2.0","changelog":"long text"})"};
  reply.cut_body_at = 35;  // inside "version"'s value, after a complete "version_code"
  LocalHttpServer server(reply);
  UpdateInfo info = check_for_update(test_client(), 42, local_settings(server));
  EXPECT_FALSE(info.ok);
  // rfind at 0 tests the prefix only, so more text may follow "response incomplete".
  EXPECT_EQ(info.error.rfind(L"response incomplete", 0), 0u) << wide_to_utf8(info.error);
  EXPECT_EQ(info.version_code, 0);
  EXPECT_FALSE(info.has_update);

  // The raw POST shows the same short read: status 200, the incomplete flag, and just the 35 bytes
  // that arrived.
  HttpResponse response = http_post_json(server.Url("/api/v1/update/check"), "{}", L"");
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.incomplete);
  EXPECT_EQ(response.body.size(), 35u);
}

TEST(UpdateCheck, ReportsFailuresInTheErrorText) {
  struct Case {
    CannedReply reply;
    const wchar_t* error;
  };
  // A 500 fails by its status even with a valid body; both the non-JSON and the empty 200 bodies
  // lack version_code; the last body carries 3 << 20 = 3145728 characters of changelog and fails
  // as too large.
  const Case cases[] = {
      {{500, "{\"version_code\":43}"}, L"HTTP 500"},
      {{404, ""}, L"HTTP 404"},
      {{200, "<html>not json</html>"}, L"missing version_code"},
      {{200, ""}, L"missing version_code"},
      // An address the updater would not fetch makes the check fail, not offer an update.
      {{200, R"({"version_code":43,"files":[{"url":"file:///C:/evil.exe","md5":"x"}]})"},
       L"download URL rejected"},
      {{200, "{\"version_code\":43,\"changelog\":\"" + std::string(3 << 20, 'x') + "\"}"},
       L"response too large"},
  };
  for (const Case& c : cases) {
    LocalHttpServer server(c.reply);
    UpdateInfo info = check_for_update(test_client(), 42, local_settings(server));
    EXPECT_FALSE(info.ok) << c.reply.status;
    EXPECT_FALSE(info.has_update);
    EXPECT_EQ(info.error, c.error);
  }
}

TEST(UpdateCheck, AcceptsDownloadsOverTheServicesOwnScheme) {
  // A service reached over plain http (a local server) may name a plain http download; one
  // reached over https may not (see DownloadAddress and the installer download).
  LocalHttpServer server(CannedReply{200, R"({"version_code":43,"files":[{"url":"http://x/a"}]})"});
  UpdateInfo info = check_for_update(test_client(), 42, local_settings(server));
  EXPECT_TRUE(info.ok);
  EXPECT_TRUE(info.has_update);
  EXPECT_EQ(info.url, "http://x/a");
}

TEST(HttpPost, ConnectionFailuresNameTheCallAndTheCode) {
  // The URL names a port nothing listens on, so sending the request fails and no status is
  // received.
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x";
  HttpResponse r = http_post_json(url, "{}", L"");
  EXPECT_EQ(r.status, 0);
  // The error names the WinHTTP call that failed and its code.
  EXPECT_EQ(r.error, L"WinHttpSendRequest (err=12029)");

  ClientInfo client = test_client();
  UpdateServiceSettings settings;
  settings.host = "127.0.0.1:" + std::to_string(closed_port());
  settings.https = false;
  // check_for_update passes the transport error through unchanged.
  EXPECT_EQ(check_for_update(client, 42, settings).error, L"WinHttpSendRequest (err=12029)");
}

TEST(HttpPost, UnusableAddressesFailBeforeAnyConnection) {
  // Covers an empty string, text with no scheme, an unsupported scheme, and http or https with no
  // host.
  for (const char* url : {"", "not a url", "ftp://example.com/x", "http://", "https:///path"}) {
    HttpResponse r = http_post_json(url, "{}", L"");
    EXPECT_EQ(r.status, 0) << url;
    EXPECT_EQ(r.error, L"URL parse failed") << url;
  }
}

TEST(SplitUrl, FillsDefaultsAndBounds) {
  struct Case {
    const char* url;
    bool ok;
    bool https;
    const wchar_t* host;
    uint16_t port;
    const wchar_t* path;
  };
  const Case cases[] = {
      {"https://update.example.com/api/v1/update/check", true, true, L"update.example.com", 443,
       L"/api/v1/update/check"},
      {"http://127.0.0.1:8080", true, false, L"127.0.0.1", 8080, L"/"},
      {"http://example.com", true, false, L"example.com", 80, L"/"},
      {"HTTPS://Example.com:8443/a?x=1&y=2#frag", true, true, L"Example.com", 8443,
       L"/a?x=1&y=2"},
      {"mailto:someone@example.com", false, false, L"", 0, L""},
      {"example.com/path", false, false, L"", 0, L""},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    EXPECT_EQ(split_url(c.url, &parts), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(parts.is_https, c.https) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
  }
  UrlParts parts;
  EXPECT_TRUE(split_url("https://h/" + std::string(2046, 'a'), &parts));
  EXPECT_FALSE(split_url("https://h/" + std::string(2047, 'a'), &parts));
  EXPECT_FALSE(split_url("https://" + std::string(256, 'h') + "/", &parts));
}

TEST(Helpers, ErrorTextNamesTheCallAndTheLastError) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(win32_error_text("CreateFile"), L"CreateFile (err=5)");
  SetLastError(12002);
  EXPECT_EQ(win32_error_text("WinHttpReceiveResponse"), L"WinHttpReceiveResponse (err=12002)");
  SetLastError(1);
  // A 400-character call name yields text cut to 255 characters.
  EXPECT_EQ(win32_error_text(std::string(400, 'n').c_str()).size(), 255u);
}

TEST(Helpers, GuidTextIsThirtySixLowerCaseCharacters) {
  std::string a = new_guid_text();
  std::string b = new_guid_text();
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
  EXPECT_TRUE(std::regex_match(b, shape)) << b;
  // Two calls in a row must give different text.
  EXPECT_NE(a, b);
}

TEST(Helpers, Utf8ToWide) {
  EXPECT_EQ(utf8_to_wide(""), L"");
  EXPECT_EQ(utf8_to_wide("ab\xE4\xB8\xAD"), L"ab\u4e2d");
  EXPECT_EQ(wide_to_utf8(L"ab\u4e2d"), "ab\xE4\xB8\xAD");
}

TEST(Settings, HostAndKeyComeFromTheSettingsFileOrTheDefaults) {
  testsupport::TempDir dir;
  // No file at that path, so every value is a default.
  UpdateServiceSettings defaults = load_update_service_settings((dir.Path() + L"\\none.ini").c_str());
  EXPECT_EQ(defaults.host, "update.talvoview.com");
  EXPECT_TRUE(defaults.api_key.empty()) << "the test build is configured without a built-in key";
  EXPECT_TRUE(defaults.https);

  std::string ini = "[update]\r\nhost=updates.example.org\r\napi_key=" + std::string(kApiKey) +
                    "\r\nhttps=0\r\n";
  std::wstring path = dir.Write(L"set.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  UpdateServiceSettings read = load_update_service_settings(path.c_str());
  EXPECT_EQ(read.host, "updates.example.org");
  EXPECT_EQ(read.api_key, kApiKey);
  EXPECT_TRUE(read.https);  // the settings file cannot turn certificate-checked HTTPS off
}

}  // namespace
}  // namespace updater

