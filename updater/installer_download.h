// Fetching the installer the update service announced: the address is checked first, the file
// goes only to the user's temporary folder under a name the updater makes itself, and it is kept
// only when its MD5 digest matches the announced one. The updater's download worker calls this.
#pragma once

#include <string>

#include "updater/update_client.h"
#include "updater/update_types.h"

namespace updater {

enum class InstallerOutcome {
  Ready,           // the file is at path and its digest matches
  DownloadFailed,  // download.error says why (also a refused address); no file is left
  VerifyFailed,    // no digest announced, or a different one; no file is left
};

struct InstallerDownload {
  InstallerOutcome outcome = InstallerOutcome::DownloadFailed;
  DownloadResult download;
};

// The temporary folder followed by "TalvoView_update_<tick count>.exe".
std::wstring make_installer_temp_path();

// Downloads info.url to path (made by make_installer_temp_path) and verifies it.
InstallerDownload download_installer(const UpdateInfo& info, const UpdateServiceSettings& settings,
                                     const std::wstring& path, DownloadProgress progress,
                                     void* user);

}  // namespace updater
