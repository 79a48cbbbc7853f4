// The client over real TLS: a throw-away HTTPS server on 127.0.0.1 (tls_server.py, run by this
// test as a Linux child process through Wine, with a certificate made for the run). With the
// test-only switch the self-signed certificate is accepted; without it the same server is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/fixtures.h"
#include "tests/updater/tls_server_process.h"
#include "updater/update_client.h"
#include "updater/update_client_testing.h"

namespace updater {
namespace {

constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

class UpdateHttps : public ::testing::Test {
 protected:
  void TearDown() override { testing::allow_untrusted_certificates(false); }
};

TEST_F(UpdateHttps, CheckAndDownloadWorkOverTlsOnlyWithTheTestSwitch) {
  testsupport::TlsServerProcess server;
  ASSERT_GT(server.Port(), 0) << "the TLS server did not start (python3 and openssl are needed)";
  UpdateServiceSettings settings;
  settings.host = server.HostAndPort();
  settings.api_key = kApiKey;
  ASSERT_TRUE(settings.https);
  ClientInfo client;
  client.install_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  testsupport::TempDir dir;
  const std::wstring file = dir.Path() + L"\\setup.exe";
  const std::string url = server.Url("/files/setup.exe");

  // Certificate checks on, as in the product: the self-signed server is refused, nothing read.
  UpdateInfo refused = check_for_update(client, 42, settings);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(refused.error.find(L"0123456789abcdef"), std::wstring::npos) << "the key is never shown";
  DownloadResult refused_download = http_download_to_file(url, file, nullptr, nullptr);
  EXPECT_FALSE(refused_download.ok);
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(server.Requests().find("POST"), std::string::npos);

  // The test switch accepts it: the check and the download go through TLS.
  testing::allow_untrusted_certificates(true);
  UpdateInfo info = check_for_update(client, 42, settings);
  EXPECT_TRUE(info.ok) << wide_to_utf8(info.error);
  EXPECT_TRUE(info.has_update);
  EXPECT_EQ(info.version, "2.2.0");
  const std::string requests = server.Requests();
  EXPECT_NE(requests.find("POST /api/v1/update/check HTTP/1.1"), std::string::npos) << requests;
  EXPECT_NE(requests.find(std::string("X-Api-Key: ") + kApiKey), std::string::npos);

  DownloadResult download = http_download_to_file(url, file, nullptr, nullptr);
  EXPECT_TRUE(download.ok) << wide_to_utf8(download.error);
  EXPECT_EQ(download.bytes_written, 15000u);
}

}  // namespace
}  // namespace updater
