/*
 * Keeps a downloaded installer locked from its digest check until it is started.
 * download_installer first releases any held file, then refuses an empty path, a rejected URL or a
 * missing digest before fetching anything, caps the fetch with download_limit, and opens the
 * result as a HeldInstaller. It takes the digest through that handle, deletes the file on a
 * mismatch, and moves the open handle to the caller on success. launch_held_installer takes that
 * held file later, compares its digest once more, and releases the handle only after the start has
 * returned.
 */
#include "updater/installer_download.h"

#include <utility>

#include "updater/md5_check.h"
#include "updater/update_policy.h"
#include "updater/viewer_processes.h"

namespace updater {

// The source's path is emptied, so a moved-from object reports no path.
HeldInstaller::HeldInstaller(HeldInstaller&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, std::wstring())) {}

HeldInstaller& HeldInstaller::operator=(HeldInstaller&& other) noexcept {
  if (this != &other) {
    file_ = std::move(other.file_);
    path_ = std::exchange(other.path_, std::wstring());
  }
  return *this;
}

bool HeldInstaller::open(const std::wstring& path) {
  // Closing first means a failed open leaves nothing held, rather than the previous file.
  close();
  // Sharing reading only: no handle that writes or deletes (renames included) can be opened
  // while this one lives, and opening fails while such a handle exists.
  file_.reset(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  path_ = path;
  return true;
}

std::string HeldInstaller::md5() const { return held() ? md5_handle_hex(file_.get()) : std::string(); }

void HeldInstaller::close() {
  file_.reset();
  path_.clear();
}

// Example: an announced size of 1,000,000 gives 1,065,536. The comparison is made before the
// addition, so a size near the cap gives kMaxDownloadBytes instead of overflowing past it.
uint64_t download_limit(int64_t announced_size) {
  if (announced_size <= 0) return kMaxDownloadBytes;
  constexpr uint64_t kMargin = 64 * 1024;
  const uint64_t size = static_cast<uint64_t>(announced_size);
  return size >= kMaxDownloadBytes - kMargin ? kMaxDownloadBytes : size + kMargin;
}

std::wstring make_installer_temp_path() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  // Zero means failure, and a value above the buffer is the length the path would need. Both give
  // an empty path, which download_installer reports as "no temporary folder".
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(folder, n);
  path += L"TalvoView_update_";
  path += std::to_wstring(static_cast<unsigned long>(GetTickCount()));
  path += L".exe";
  return path;
}

InstallerDownload download_installer(const UpdateInfo& info, const UpdateServiceSettings& settings,
                                     const std::wstring& path, DownloadProgress progress,
                                     void* user, HeldInstaller* held) {
  InstallerDownload result;
  // Releasing first means that every failing return leaves `held` empty.
  if (held) held->close();
  if (path.empty()) {
    result.download.error = L"no temporary folder";
    return result;
  }
  if (!is_acceptable_download_url(info.url, settings)) {
    result.download.error = L"download URL rejected";
    return result;
  }
  // Without an announced digest nothing could be verified: do not fetch at all.
  if (info.md5.empty()) {
    result.outcome = InstallerOutcome::VerifyFailed;
    return result;
  }
  // When the download fails, the outcome stays at its DownloadFailed default.
  result.download = http_download_to_file(info.url, path, progress, user, download_limit(info.size));
  if (!result.download.ok) return result;
  // The digest is taken from the held file, so what was checked is what stays there.
  HeldInstaller file;
  if (!file.open(path) || !digests_match(info.md5, file.md5())) {
    file.close();
    DeleteFileW(path.c_str());
    result.outcome = InstallerOutcome::VerifyFailed;
    return result;
  }
  // Without `held`, the local handle closes at return, so the file stays at path unlocked.
  if (held) *held = std::move(file);
  result.outcome = InstallerOutcome::Ready;
  return result;
}

bool launch_held_installer(HeldInstaller& held, const std::string& md5) {
  if (!held.held()) return false;
  const std::wstring path = held.path();
  if (!digests_match(md5, held.md5())) {
    // The handle is closed before the delete because it shares reading only, so a delete opened
    // while it lives would be refused.
    held.close();
    DeleteFileW(path.c_str());
    return false;
  }
  // The file stays locked until the start returns, and is released whether or not it started.
  const bool started = launch_installer(path);
  held.close();
  return started;
}

}  // namespace updater
