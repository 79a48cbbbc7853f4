/*
 * Implements the update workflow's backend on the real service by forwarding each override to the
 * update client, policy, download and process helpers. The constructor loads the service host and
 * key once. download stores the announced digest next to the held installer, so launch_installer
 * can only start the file that download verified, and only when the caller names the same path.
 */
#include "updater/product_backend.h"

#include <windows.h>
#include <shellapi.h>

#include "shared/settings/settings.h"
#include "updater/installer_download.h"
#include "updater/update_client.h"
#include "updater/update_policy.h"
#include "updater/updater_settings.h"
#include "updater/viewer_processes.h"

namespace updater {

ProductBackend::ProductBackend() : service_(load_update_service_settings(settings_path())) {}

UpdateInfo ProductBackend::check(const ClientInfo& client, int current_version_code) {
  return check_for_update(client, current_version_code, service_);
}

void ProductBackend::record_check(int32_t min_check_interval_seconds) {
  record_successful_check(unix_now(), min_check_interval_seconds);
}

std::wstring ProductBackend::make_installer_path() { return make_installer_temp_path(); }

InstallerDownload ProductBackend::download(const UpdateInfo& info, const std::wstring& path,
                                           DownloadProgress progress, void* user) {
  // Held from the digest check until launch_installer starts it (or the next download).
  held_md5_ = info.md5;
  return download_installer(info, service_, path, progress, user, &held_);
}

void ProductBackend::close_viewers() { close_viewer_processes(2000); }

bool ProductBackend::launch_installer(const std::wstring& path) {
  // No held installer, or a different path, starts nothing and reports false.
  if (!held_.held() || held_.path() != path) return false;
  return launch_held_installer(held_, held_md5_);
}

void ProductBackend::open_web_page(const std::wstring& url) {
  // Addresses that is_acceptable_web_url refuses are dropped without any message.
  if (!is_acceptable_web_url(wide_to_utf8(url))) return;
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace updater
