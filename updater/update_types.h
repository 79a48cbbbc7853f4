// The records that carry the update check and the installer download between the update-service
// client and the updater program. Plain data, free of Windows types, so the JSON and policy code
// that fills them builds and tests anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "version/program_version.h"

namespace updater {

inline constexpr int32_t kDefaultCheckIntervalSeconds = 3600;

// Who asks: the viewer's own version is sent with every check.
struct ClientInfo {
  std::string install_id;  // UTF-8
  std::string app_version = kProgramVersion;
  int32_t version_code = kProgramBuild;
};

struct UrlParts {
  bool is_https = false;
  std::wstring host;  // at most 255 units
  uint16_t port = 0;
  std::wstring path;  // at most 2047 units; "/" when the URL has none
};

struct HttpResponse {
  int32_t status = 0;  // 0 until a response arrived
  std::string body;
  std::wstring error;  // empty on success
  bool too_large = false;  // the body passed kMaxResponseBytes and was cut there
  // A read failed or the connection closed before the announced length: the body is only a part.
  bool incomplete = false;
};

struct DownloadResult {
  bool ok = false;
  int32_t status = 0;
  uint64_t bytes_written = 0;
  std::wstring error;
};

struct UpdateInfo {
  bool ok = false;  // a 200 response with a version code was read
  std::wstring error;
  bool has_update = false;
  std::string version;
  int64_t version_code = 0;
  int64_t size = 0;
  std::string md5;
  std::string url;
  std::string official_url;
  std::string changelog;
  int32_t min_check_interval_seconds = kDefaultCheckIntervalSeconds;
};

// Where the update service lives and the key it expects. The product takes the defaults or what
// the settings file gives (load_update_service_settings); tests point it at a local server.
struct UpdateServiceSettings {
  std::string host = "update.talvoview.com";  // may carry ":port"
  std::string api_key;                         // never logged or shown
  // Plain HTTP is only for a local test server; nothing in the product turns it off.
  bool https = true;
};

}  // namespace updater
