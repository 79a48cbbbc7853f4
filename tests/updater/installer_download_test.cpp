// Downloading the installer from a local server: progress, status and cancellation, the MD5
// digest, and the rule that only a verified file is ever left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "tests/support/fixtures.h"
#include "tests/updater/local_http_server.h"
#include "updater/installer_download.h"
#include "updater/md5_check.h"
#include "updater/update_client.h"
#include "updater/viewer_processes.h"

namespace updater {
namespace {

using testsupport::CannedReply;
using testsupport::LocalHttpServer;

// MD5 of one million "a" characters.
const std::string kMillionA(1000000, 'a');
// Lower-case hex, as md5_file_hex returns it; the installer tests pass it as UpdateInfo::md5 so
// that the one-million-byte body verifies.
constexpr const char* kMillionAMd5 = "7707d6ae4e027c70eea2a935c2296f21";

// GetFileAttributesW fails for a path that does not exist, so this is true for files and folders
// alike; the tests use it to check that a failed download left nothing behind.
bool file_exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads in 64 KiB blocks until ReadFile fails or returns 0 bytes; a file that cannot be opened
// gives an empty string, so an empty result cannot tell a missing file from an empty one.
std::string read_file(const std::wstring& path) {
  std::string data;
  const win::UniqueHandle f(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return data;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f.get(), buf, sizeof(buf), &n, nullptr) && n > 0) data.append(buf, n);
  return data;
}

// Filled by record_progress, one entry per callback in both vectors, in call order.
struct ProgressLog {
  std::vector<uint64_t> bytes;
  std::vector<int64_t> totals;
  size_t cancel_after = SIZE_MAX;  // calls answered true before the first false
};

bool record_progress(uint64_t bytes, int64_t total, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->bytes.push_back(bytes);
  log->totals.push_back(total);
  // Answers true while the calls so far number at most cancel_after: with cancel_after = 1 the
  // first call gets true and the second false, so a cancelled download logs exactly two entries.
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
  // Each case gets its own file (f0, f1, f2) in the one folder.
  int i = 0;
  for (const Case& c : cases) {
    std::wstring path = dir.Write(L"f" + std::to_wstring(i++),
                                  std::vector<uint8_t>(c.content.begin(), c.content.end()));
    EXPECT_EQ(md5_file_hex(path), c.md5);
  }
  // A missing file and a path naming a folder both give an empty string instead of a digest.
  EXPECT_EQ(md5_file_hex(dir.Path() + L"\\missing.bin"), "");
  EXPECT_EQ(md5_file_hex(dir.Path()), "");
}

TEST(Download, WritesTheFileAndReportsProgress) {
  // Runs once with Content-Length and once without; without it the body is read until the
  // connection closes and every reported total is 0.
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
    // Each report must show strictly more bytes than the one before, so no count is ever repeated.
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
  // All the blocks below write to this one path, and after each failure it must not exist.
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
    // The second callback answered false, so the download stopped there, and bytes_written equals
    // the last count reported rather than the whole body.
    EXPECT_EQ(log.bytes.size(), 2u);
    EXPECT_EQ(r.bytes_written, log.bytes.back());
    EXPECT_FALSE(file_exists(path));
  }
  {
    LocalHttpServer server(CannedReply{200, "data"});
    // The folders on this path do not exist, so creating the file fails and the error names
    // CreateFile with its Win32 code.
    DownloadResult r = http_download_to_file(server.Url("/x"), dir.Path() + L"\\no\\such\\a.exe",
                                             nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"CreateFile (err=3)");
  }
  {
    CannedReply cut{200, kMillionA};
    // Content-Length still announces all 1000000 bytes but only 300000 arrive; the short body
    // counts as a failure and the partial file is removed.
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

// The local server speaks plain http, so these settings turn https off; default settings refuse
// http URLs, as the second installer test shows.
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

  // A digest that does not match the body: even the file downloaded at this path by the previous
  // call is gone afterwards.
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
  // Without an md5 the installer cannot be checked, so it is refused as VerifyFailed before any
  // request.
  InstallerDownload a = download_installer(no_md5, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(a.outcome, InstallerOutcome::VerifyFailed);

  UpdateInfo plain;
  plain.url = server.Url("/setup.exe");
  plain.md5 = kMillionAMd5;
  // UpdateServiceSettings() keeps https on, so the http URL is refused with its own error text
  // before any request.
  InstallerDownload b = download_installer(plain, UpdateServiceSettings(), path, nullptr, nullptr);
  EXPECT_EQ(b.outcome, InstallerOutcome::DownloadFailed);
  EXPECT_EQ(b.download.error, L"download URL rejected");

  UpdateInfo local_file;
  local_file.url = "file:///C:/Windows/notepad.exe";
  local_file.md5 = kMillionAMd5;
  InstallerDownload c = download_installer(local_file, local_settings(), path, nullptr, nullptr);
  EXPECT_EQ(c.outcome, InstallerOutcome::DownloadFailed);

  // None of the three refusals reached the server or created the file.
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

TEST(Download, StopsAtItsLimitAndLeavesNoFile) {
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\setup.exe";
  for (bool length : {true, false}) {
    LocalHttpServer server(CannedReply{200, kMillionA, length});
    ProgressLog log;
    // The last argument caps the bytes taken at 500000, half the body; with Content-Length the
    // announced 1000000 is refused up front, without it reading stops at the cap, and both give
    // the same error.
    DownloadResult r = http_download_to_file(server.Url("/x"), path, record_progress, &log, 500000);
    EXPECT_FALSE(r.ok) << length;
    EXPECT_EQ(r.error, L"download larger than announced");
    EXPECT_LE(r.bytes_written, 500000u);
    // An announced length past the limit is refused before a byte is read.
    if (length) EXPECT_TRUE(log.bytes.empty());
    EXPECT_FALSE(file_exists(path));
  }
  // A body exactly as long as the cap, sent without Content-Length, succeeds, so the cap itself is
  // allowed.
  LocalHttpServer exact(CannedReply{200, kMillionA, false});
  DownloadResult r = http_download_to_file(exact.Url("/x"), path, nullptr, nullptr, kMillionA.size());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(read_file(path), kMillionA);
}

TEST(InstallerDownload, TakesNoMoreThanTheAnnouncedSizeAndASmallMargin) {
  // An announced size of 1000 gives 1000 + 65536 = 66536 bytes; zero, a negative size and
  // INT64_MAX all fall back to kMaxDownloadBytes.
  EXPECT_EQ(download_limit(0), kMaxDownloadBytes);
  EXPECT_EQ(download_limit(-1), kMaxDownloadBytes);
  EXPECT_EQ(download_limit(1000), 1000u + 65536u);
  EXPECT_EQ(download_limit(INT64_MAX), kMaxDownloadBytes);

  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\TalvoView_update_3.exe";
  for (bool length : {true, false}) {
    LocalHttpServer server(CannedReply{200, kMillionA, length});
    UpdateInfo info;
    info.url = server.Url("/setup.exe");
    info.md5 = kMillionAMd5;
    // The limit becomes 900000 + 65536 = 965536, below the 1000000 bytes sent, so the download is
    // cut off with or without Content-Length.
    info.size = 900000;  // the service says less than it then sends
    InstallerDownload r = download_installer(info, local_settings(), path, nullptr, nullptr);
    EXPECT_EQ(r.outcome, InstallerOutcome::DownloadFailed) << length;
    EXPECT_EQ(r.download.error, L"download larger than announced");
    EXPECT_FALSE(file_exists(path));

    // With the true size the limit is 1065536, which covers the body; the file is then deleted so
    // the next pass starts with nothing at the path.
    info.size = static_cast<int64_t>(kMillionA.size());
    EXPECT_EQ(download_installer(info, local_settings(), path, nullptr, nullptr).outcome, InstallerOutcome::Ready);
    DeleteFileW(path.c_str());
  }
}

// The stand-in viewer program, served as the installer.
std::string fake_installer_bytes() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe);
  // Cutting at the last backslash leaves the folder of the running test program, where
  // updater_fake_viewer.exe is looked for.
  folder.resize(folder.find_last_of(L'\\'));
  return read_file(folder + L"\\updater_fake_viewer.exe");
}

TEST(InstallerDownload, VerifiedInstallerIsHeldUntilItIsStarted) {
  const std::string exe = fake_installer_bytes();
  ASSERT_FALSE(exe.empty());
  testsupport::TempDir dir;
  const std::wstring path = dir.Path() + L"\\TalvoView_update_7.exe";
  // The expected digest comes from a copy of the same bytes, so it matches whatever that program's
  // build contains.
  const std::string md5 = md5_file_hex(dir.Write(L"reference.exe", std::vector<uint8_t>(exe.begin(), exe.end())));
  ASSERT_EQ(md5.size(), 32u);
  LocalHttpServer server(CannedReply{200, exe});
  UpdateInfo info;
  info.url = server.Url("/setup.exe");
  info.md5 = md5;
  info.size = static_cast<int64_t>(exe.size());

  // download_installer fills this when given it, and the checks below show the file stays locked
  // against writing, deletion and renaming while held.
  HeldInstaller held;
  ASSERT_EQ(download_installer(info, local_settings(), path, nullptr, nullptr, &held).outcome,
            InstallerOutcome::Ready);
  ASSERT_TRUE(held.held());
  EXPECT_EQ(held.path(), path);
  // Nobody can write, delete or rename it meanwhile; reading is allowed.
  EXPECT_FALSE(win::UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr)));
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileW(path.c_str(), (dir.Path() + L"\\swapped.exe").c_str()));
  EXPECT_EQ(read_file(path), exe);

  // Checked again and started; then let go.
  ASSERT_TRUE(launch_held_installer(held, md5));
  EXPECT_FALSE(held.held());
  std::vector<DWORD> ids;
  // Polls up to 3000 times with 10 ms sleeps, about 30 s, until a process named like the installer
  // file appears.
  for (int i = 0; i < 3000 && ids.empty(); ++i) {
    ids = find_processes_by_name({L"TalvoView_update_7.exe"});
    if (ids.empty()) Sleep(10);
  }
  ASSERT_EQ(ids.size(), 1u);
  // That program ends once its visible window is asked to close, so the process started here goes
  // away before the next step.
  close_process_gracefully(ids[0], 30000);

  // A digest that no longer matches at the start: nothing runs and the file goes.
  ASSERT_EQ(download_installer(info, local_settings(), path, nullptr, nullptr, &held).outcome,
            InstallerOutcome::Ready);
  EXPECT_FALSE(launch_held_installer(held, "00000000000000000000000000000000"));
  EXPECT_FALSE(held.held());
  EXPECT_FALSE(file_exists(path));
  EXPECT_TRUE(find_processes_by_name({L"TalvoView_update_7.exe"}).empty());
  // An empty HeldInstaller holds no file, so there is nothing to start.
  HeldInstaller nothing;
  EXPECT_FALSE(launch_held_installer(nothing, md5));
}

TEST(InstallerDownload, TemporaryPathIsInTheTempFolderUnderTheUpdatersOwnName) {
  wchar_t temp[MAX_PATH + 1] = {};
  // The buffer has room for MAX_PATH characters plus the terminator, matching the size passed.
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring path = make_installer_temp_path();
  // rfind at position 0 checks that the path starts with the temp folder; GetTempPathW ends that
  // folder with a backslash, so what follows is the bare file name.
  ASSERT_EQ(path.rfind(temp, 0), 0u);
  std::wstring name = path.substr(wcslen(temp));
  EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(TalvoView_update_\d+\.exe)")));
}

}  // namespace
}  // namespace updater
