// The settings file set.ini that talvo-view and talvo-view-updater share: where it lives and the
// five calls every reader and writer goes through. Both programs sit in one folder and run the
// same location rule, so they always find the same file.
//
// The rule, run once early in each process: the folder "data" beside the program when it can be
// created and a file can be created inside it; otherwise "TalvoView" in the user's roaming
// application-data folder, seeded once from the data folder's set.ini; the data folder's file
// again when the application-data folder is unknown.
//
// The path is set before any other thread starts and never changes afterwards, so the access
// calls may run on any thread; the private-profile functions serialise the file themselves and
// the file is never held open. Failures are silent: reads give the caller's default, writes do
// nothing.
#pragma once

#include <cstdint>

// Longest path the settings code keeps, in UTF-16 units with the terminator.
inline constexpr int kSettingsPathUnits = 260;

// Runs the location rule for this program: its own folder and the user's roaming folder.
void locate_settings_file();

// The location rule for a given program folder (with or without a trailing separator; null when
// unknown) and roaming application-data folder (null when the shell could not name it).
// Returns false when no path could be formed within kSettingsPathUnits; the settings path is then
// empty, reads give defaults and writes do nothing.
bool locate_settings_file_in(const wchar_t* program_folder, const wchar_t* roaming_folder);

// True when a file can be created in the folder: ".writable_probe" made and deleted again.
bool probe_writable(const wchar_t* folder);

// The located path (empty before location or when none could be formed).
const wchar_t* settings_path();

int settings_get_int(const wchar_t* section, const wchar_t* key, int fallback);
// A 64-bit decimal (leading blanks and a minus sign allowed, text after the digits ignored, as
// the private-profile integer reader does); the fallback when the value is missing, holds no
// digits or does not fit 64 bits.
int64_t settings_get_int64(const wchar_t* section, const wchar_t* key, int64_t fallback);
void settings_set_int(const wchar_t* section, const wchar_t* key, int value);
// Copies the value, or the fallback, into buffer, cut to size - 1 units and always terminated.
void settings_get_string(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                         wchar_t* buffer, unsigned size);
void settings_set_string(const wchar_t* section, const wchar_t* key, const wchar_t* value);
