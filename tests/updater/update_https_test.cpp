// The client over real TLS: a throw-away HTTPS server on 127.0.0.1 (tls_server.py, run by this
// test as a Linux child process through Wine, with a certificate made for the run). With the
// test-only switch the self-signed certificate is accepted; without it the same server is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "updater/update_client.h"
#include "updater/update_client_testing.h"

namespace updater {
namespace {

constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Wine's own conversion of a Windows path to the host's; empty outside Wine.
std::string unix_path(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto fn = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* text = fn(path.c_str());
  if (!text) return {};
  std::string out(text);
  HeapFree(GetProcessHeap(), 0, text);
  return out;
}

std::string slurp(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The server process: started in the constructor, told to stop in the destructor.
class TlsServer {
 public:
  TlsServer() {
    const std::string folder = unix_path(dir_.Path());
    if (folder.empty()) return;
    std::wstring command = L"\"Z:\\usr\\bin\\python3\" \"" + widen(TALVO_TLS_SERVER_SCRIPT) + L"\" \"" +
                           widen(folder) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    process_.reset(pi.hProcess);
    win::UniqueHandle thread(pi.hThread);
    for (int i = 0; i < 2000 && port_ == 0; ++i) {
      const std::string text = slurp(dir_.Path() + L"\\port");
      if (!text.empty()) port_ = std::atoi(text.c_str());
      else Sleep(10);
    }
  }
  ~TlsServer() {
    dir_.Write(L"stop", {});
    if (process_) WaitForSingleObject(process_.get(), 5000);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  int Port() const { return port_; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Requests() const { return slurp(dir_.Path() + L"\\requests"); }

 private:
  static std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  testsupport::TempDir dir_;
  win::UniqueHandle process_;
  int port_ = 0;
};

class UpdateHttps : public ::testing::Test {
 protected:
  void TearDown() override { testing::allow_untrusted_certificates(false); }
};

TEST_F(UpdateHttps, CheckAndDownloadWorkOverTlsOnlyWithTheTestSwitch) {
  TlsServer server;
  ASSERT_GT(server.Port(), 0) << "the TLS server did not start (python3 and openssl are needed)";
  UpdateServiceSettings settings;
  settings.host = server.HostAndPort();
  settings.api_key = kApiKey;
  ASSERT_TRUE(settings.https);
  ClientInfo client;
  client.install_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  testsupport::TempDir dir;
  const std::wstring file = dir.Path() + L"\\setup.exe";
  const std::string url = "https://" + server.HostAndPort() + "/files/setup.exe";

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
