// The updater program's UpdateBackend: the real update service (WinHTTP), the settings file, the
// viewer processes and the shell. Made once by the run function on the UI thread.
#pragma once

#include <string>

#include "updater/installer_download.h"
#include "updater/update_types.h"
#include "updater/update_workflow.h"

namespace updater {

class ProductBackend final : public UpdateBackend {
 public:
  // Reads the service's address and key from the located settings file.
  ProductBackend();

  UpdateInfo check(const ClientInfo& client, int current_version_code) override;
  void record_check(int32_t min_check_interval_seconds) override;
  std::wstring make_installer_path() override;
  InstallerDownload download(const UpdateInfo& info, const std::wstring& path,
                             DownloadProgress progress, void* user) override;
  void close_viewers() override;
  bool launch_installer(const std::wstring& path) override;
  void open_web_page(const std::wstring& url) override;

 private:
  UpdateServiceSettings service_;  // read once before any worker starts, then only read
  // The verified installer and its announced digest: written by the download worker before it
  // publishes Downloaded, used by the UI thread only after taking that phase.
  HeldInstaller held_;
  std::string held_md5_;
};

}  // namespace updater
