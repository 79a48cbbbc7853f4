// The updater's client of the update service: WinHTTP requests (the JSON check and the installer
// download), the check itself, and the small Windows helpers around them (UTF-8 to UTF-16, error
// texts, the installation id). Every call opens and closes its own WinHTTP session on the calling
// thread, so a worker thread may run any of them; nothing here throws or logs, failures come back
// in the result records' error texts.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/win/unique_handle.h"
#include "updater/update_types.h"

namespace updater {

// WinHTTP's session, connection and request handles.
struct HttpCloser {
  using pointer = HINTERNET;
  bool close(HINTERNET h) const { return WinHttpCloseHandle(h) != FALSE; }
};
using UniqueHttp = win::Unique<HttpCloser>;

// The check's answer is small; a body past this size is cut off and the check fails.
inline constexpr size_t kMaxResponseBytes = 1u << 20;

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// "<api> (err=<last-error code>)", at most 255 characters.
std::wstring win32_error_text(const char* api);

bool split_url(std::string_view url, UrlParts* out);

// A synchronous session without proxy and with the updater's user agent.
UniqueHttp open_session();

HttpResponse http_post_json(std::string_view url, std::string_view body, std::wstring_view api_key);

// bytes so far, the announced total (0 when unknown), the caller's pointer; false cancels.
using DownloadProgress = bool (*)(uint64_t bytes_so_far, int64_t total_bytes, void* user);

// No installer is larger than this, whatever the service announces.
inline constexpr uint64_t kMaxDownloadBytes = 1ull << 30;

// Downloads url to path (created anew). A body that announces or delivers more than max_bytes is
// stopped there and fails with "download larger than announced"; a failed download leaves no file.
DownloadResult http_download_to_file(std::string_view url, const std::wstring& path,
                                     DownloadProgress progress, void* user,
                                     uint64_t max_bytes = kMaxDownloadBytes);

// A new GUID as 36 lower-case characters, or empty.
std::string new_guid_text();

// "major.minor.build" of the running system, or "10.0".
std::string system_version_text();
// The user's default locale name, or "zh-CN".
std::string user_locale_text();

// The check body with this system's version and locale.
std::string build_check_request_json(const ClientInfo& client);

UpdateInfo check_for_update(const ClientInfo& client, int current_version_code,
                            const UpdateServiceSettings& settings = UpdateServiceSettings());

// The service's address and key from section [update] of the settings file (keys "host" and
// "api_key"); missing keys keep the built-in defaults.
UpdateServiceSettings load_update_service_settings(const wchar_t* settings_path);

}  // namespace updater
