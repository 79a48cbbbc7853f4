#include "updater/installer_download.h"

#include <windows.h>

#include "updater/md5_check.h"
#include "updater/update_policy.h"

namespace updater {

std::wstring make_installer_temp_path() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(folder, n);
  path += L"TalvoView_update_";
  path += std::to_wstring(static_cast<unsigned long>(GetTickCount()));
  path += L".exe";
  return path;
}

InstallerDownload download_installer(const UpdateInfo& info, const UpdateServiceSettings& settings,
                                     const std::wstring& path, DownloadProgress progress,
                                     void* user) {
  InstallerDownload result;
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
  result.download = http_download_to_file(info.url, path, progress, user);
  if (!result.download.ok) return result;
  if (!digests_match(info.md5, md5_file_hex(path))) {
    DeleteFileW(path.c_str());
    result.outcome = InstallerOutcome::VerifyFailed;
    return result;
  }
  result.outcome = InstallerOutcome::Ready;
  return result;
}

}  // namespace updater
