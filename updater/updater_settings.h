// What the updater keeps in the settings file it shares with the viewer (set.ini, section
// [update]): the time of the last successful check, the interval the service asked for, and this
// installation's id. The settings file must have been located first (locate_settings_file).
// Any thread; unreadable values give the defaults and failed writes are ignored.
#pragma once

#include <cstdint>
#include <string>

namespace updater {

// Seconds since 1970 from the system time.
int64_t unix_now();

// Whether an automatic check must wait: fewer than min_check_interval (default 3600) seconds since
// last_check_ts (default 0), a last check in the future counting as recent.
bool is_check_too_early();

// After a successful check: last_check_ts = now, and min_check_interval when interval is above 0.
void record_successful_check(int64_t now, int32_t interval_seconds);

// install_id of [update] as UTF-8 (at most 63 bytes); when empty, a new GUID text is written and
// returned. An empty text when no GUID could be made (nothing is written then).
std::string load_or_create_install_id();

// theme of [general]: 0 dark (the default), anything else light.
int read_theme_setting();

}  // namespace updater
