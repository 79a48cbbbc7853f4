// Downloading the installer from a local server: progress, status and cancellation, the MD5
// digest, and the rule that only a verified file is ever left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/updater/local_http_server.h"
#include "updater/installer_download.h"
#include "updater/md5_check.h"
#include "updater/update_client.h"

namespace updater {
namespace {

using testsupport::CannedReply;
using testsupport::LocalHttpServer;

// MD5 of one million "a" characters.
const std::string kMillionA(1000000, 'a');
constexpr const char* kMillionAMd5 = "7707d6ae4e027c70eea2a935c2296f21";

bool file_exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string read_file(const std::wstring& path) {
  std::string data;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return data;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n > 0) data.append(buf, n);
  CloseHandle(f);
  return data;
}

struct ProgressLog {
  std::vector<uint64_t> bytes;
  std::vector<int64_t> totals;
  size_t cancel_after = SIZE_MAX;  // calls answered true before the first false
};

bool record_progress(uint64_t bytes, int64_t total, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->bytes.push_back(bytes);
  log->totals.push_back(total);
  return log->bytes.size() <= log->cancel_after;
}

TEST(Md5, KnownDigests) {
  testsupport::TempDir dir;
  struct Case {
    std::string content;
    const char* md5;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {kMillionA, kMillionAMd5},  // many 64 KiB blocks and a partial last one
  };
  int i = 0;
  for (const Case& c : cases) {
    std::wstring path = dir.Write(L"f" + std::to_wstring(i++),
                                  std::vector<uint8_t>(c.content.begin(), c.content.end()));
    EXPECT_EQ(md5_file_hex(path), c.md5);
  }
  EXPECT_EQ(md5_file_hex(dir.Path() + L"\\missing.bin"), "");
  EXPECT_EQ(md5_file_hex(dir.Path()), "");
}

TEST(Download, WritesTheFileAndReportsProgress) {
  for (bool length : {true, false}) {
    LocalHttpServer server(CannedReply{200, kMillionA, length});
    testsupport::TempDir dir;
    const std::wstring path = dir.Path() + L"\\setup.exe";
    ProgressLog log;
    DownloadResult r = http_download_to_file(server.Url("/files/setup.exe"), path,
                                             record_progress, &log);
    EXPECT_TRUE(r.ok) << length;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytes_written, kMillionA.size());
    EXPECT_EQ(read_file(path), kMillionA);
    ASSERT_FALSE(log.bytes.empty());
    EXPECT_EQ(log.bytes.back(), kMillionA.size());
    for (size_t i = 1; i < log.bytes.size(); ++i) EXPECT_GT(log.bytes[i], log.bytes[i - 1]);
    for (int64_t total : log.totals) {
      EXPECT_EQ(total, length ? static_cast<int64_t>(kMillionA.size()) : 0);
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/files/setup.exe");
    EXPECT_EQ(requests[0].Header("User-Agent"), "TalvoViewUpdater/1.0");
  }
}

TEST(Download, FailuresLeaveNoFile) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\setup.exe";
  {
    LocalHttpServer server(CannedReply{404, "not here"});
    DownloadResult r = http_download_to_file(server.Url("/x"), path, nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error, L"HTTP 404");
    EXPECT_FALSE(file_exists(path));
  }
  {
    LocalHttpServer server(CannedReply{200, kMillionA});
    ProgressLog log;
    log.cancel_after = 1;
    DownloadResult r = http_download_to_file(server.Url("/x"), path, record_progress, &log);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"Cancelled");
    EXPECT_EQ(log.bytes.size(), 2u);
    EXPECT_EQ(r.bytes_written, log.bytes.back());
    EXPECT_FALSE(file_exists(path));
  }
  {
    LocalHttpServer server(CannedReply{200, "data"});
    DownloadResult r = http_download_to_file(server.Url("/x"), dir.Path() + L"\\no\\such\\a.exe",
                                             nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"CreateFile (err=3)");
  }
  {
    CannedReply cut{200, kMillionA};
    cut.cut_body_at = 300000;
    LocalHttpServer server(cut);
    DownloadResult r = http_download_to_file(server.Url("/x"), path, nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(file_exists(path));
  }
  DownloadResult r = http_download_to_file("no url", path, nullptr, nullptr);
  EXPECT_EQ(r.error, L"URL parse failed");
}

UpdateServiceSettings local_settings() {
  UpdateServiceSettings settings;
  settings.https = false;
  return settings;
}

TEST(InstallerDownload, KeepsOnlyAVerifiedFile) {
  LocalHttpServer server(CannedReply{200, kMillionA});
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\TalvoView_update_1.exe";
  UpdateInfo info;
  info.url = server.Url("/setup.exe");
  info.md5 = "7707D6AE4E027C70EEA2A935C2296F21";  // the service may send upper case

  InstallerDownload ok = download_installer(info, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(ok.outcome, InstallerOutcome::Ready);
  EXPECT_TRUE(ok.download.ok);
  EXPECT_EQ(read_file(path), kMillionA);

  info.md5 = "00000000000000000000000000000000";
  InstallerDownload bad = download_installer(info, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(bad.outcome, InstallerOutcome::VerifyFailed);
  EXPECT_FALSE(file_exists(path));
}

TEST(InstallerDownload, RefusesBeforeFetchingWhatCannotBeVerifiedOrIsNotHttps) {
  LocalHttpServer server(CannedReply{200, kMillionA});
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\TalvoView_update_2.exe";

  UpdateInfo no_md5;
  no_md5.url = server.Url("/setup.exe");
  InstallerDownload a = download_installer(no_md5, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(a.outcome, InstallerOutcome::VerifyFailed);

  UpdateInfo plain;
  plain.url = server.Url("/setup.exe");
  plain.md5 = kMillionAMd5;
  InstallerDownload b = download_installer(plain, UpdateServiceSettings(), path, nullptr, nullptr);
  EXPECT_EQ(b.outcome, InstallerOutcome::DownloadFailed);
  EXPECT_EQ(b.download.error, L"download URL rejected");

  UpdateInfo local_file;
  local_file.url = "file:///C:/Windows/notepad.exe";
  local_file.md5 = kMillionAMd5;
  InstallerDownload c = download_installer(local_file, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(c.outcome, InstallerOutcome::DownloadFailed);

  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(file_exists(path));
}

TEST(InstallerDownload, FailedDownloadKeepsItsError) {
  LocalHttpServer server(CannedReply{500, ""});
  testsupport::TempDir dir;
  UpdateInfo info;
  info.url = server.Url("/setup.exe");
  info.md5 = kMillionAMd5;
  InstallerDownload r =
      download_installer(info, local_settings(), dir.Path() + L"\\a.exe", nullptr, nullptr);
  EXPECT_EQ(r.outcome, InstallerOutcome::DownloadFailed);
  EXPECT_EQ(r.download.error, L"HTTP 500");
}

TEST(InstallerDownload, TemporaryPathIsInTheTempFolderUnderTheUpdatersOwnName) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring path = make_installer_temp_path();
  ASSERT_EQ(path.rfind(temp, 0), 0u);
  std::wstring name = path.substr(wcslen(temp));
  EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(TalvoView_update_\d+\.exe)")));
}

}  // namespace
}  // namespace updater
