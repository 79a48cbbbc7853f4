// Fetching the installer the update service announced: the address is checked first, the file
// goes only to the user's temporary folder under a name the updater makes itself, no more than
// the announced size is taken, and it is kept only when its MD5 digest matches the announced one.
// From that check until the installer is started the updater holds the file open with writing and
// deleting denied, so no other process can change or swap it, and checks it once more right
// before starting it. The updater's download worker downloads; the UI thread launches.
#pragma once

#include <windows.h>

#include <string>

#include "shared/win/unique_handle.h"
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

// The verified installer, open for reading with only reading shared. Move-only; closing it (or
// destroying it) lets other processes at the file again.
class HeldInstaller {
 public:
  HeldInstaller() = default;
  HeldInstaller(HeldInstaller&& other) noexcept;
  HeldInstaller& operator=(HeldInstaller&& other) noexcept;

  // Opens path so; false (and nothing held) when another process has it open for writing or
  // deleting, or it does not exist.
  bool open(const std::wstring& path);
  bool held() const { return bool(file_); }
  const std::wstring& path() const { return path_; }
  // The MD5 digest of the held content, or empty.
  std::string md5() const;
  void close();

 private:
  win::UniqueHandle file_;
  std::wstring path_;
};

// The announced size and a small margin (a service may round); kMaxDownloadBytes when the
// service announced none.
uint64_t download_limit(int64_t announced_size);

// The temporary folder followed by "TalvoView_update_<tick count>.exe".
std::wstring make_installer_temp_path();

// Downloads info.url to path (made by make_installer_temp_path) and verifies it. With `held`, a
// Ready file stays held there from the digest check on; without, it is only left at path.
InstallerDownload download_installer(const UpdateInfo& info, const UpdateServiceSettings& settings,
                                     const std::wstring& path, DownloadProgress progress,
                                     void* user, HeldInstaller* held = nullptr);

// Checks the held file's digest against md5 once more and starts it (launch_installer); the file
// is let go once the start is done. A file that no longer matches is deleted and not started.
bool launch_held_installer(HeldInstaller& held, const std::string& md5);

}  // namespace updater
