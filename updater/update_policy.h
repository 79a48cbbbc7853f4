// The decisions the updater takes on plain values: when a check is due, whether a downloaded file
// is the one the service announced, and which addresses from the service's answer may be used.
// Independent of Windows, so each rule is tested on its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "updater/update_types.h"

namespace updater {

// True while fewer than interval seconds have passed since last_check (a last check in the
// future, after the clock was set back, counts as recent).
bool is_check_too_early(int64_t now, int64_t last_check, int64_t interval);

// The announced digest against the computed one, ignoring case; an empty one never matches.
bool digests_match(std::string_view expected, std::string_view actual);

// Whether the installer may be fetched from url: https, or plain http only when the configured
// update service itself is reached over plain http (a local test server).
bool is_acceptable_download_url(std::string_view url, const UpdateServiceSettings& settings);

// Whether the official site link may be opened in the browser: an http or https address only,
// so that the answer can never make the updater open a local file or another protocol handler.
bool is_acceptable_web_url(std::string_view url);

// "https://" or "http://" + host + "/api/v1/update/check".
std::string update_check_url(const UpdateServiceSettings& settings);

}  // namespace updater
