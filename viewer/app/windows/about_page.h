// The About page of the settings window (program name, version, update check, debug information,
// licences) and the licences window, a small flat-interface window with the acknowledgements text
// in a read-only text area and a button that copies it.
//
// UI thread only.
#pragma once

#include <cstdint>

// The page, wrapped for scrolling; built once by the settings window.
uint64_t build_about_page();
// Starts "talvo-view-updater.exe --manual" from the program folder; waits for nothing.
void launch_updater_manual();
// Builds and shows a new licences window (hiding an earlier one).
void show_licenses_window();
// The acknowledgements text (UTF-8) to the clipboard, then a toast on the licences window.
void copy_licenses_text();
// The toolkit id of the shown licences window; 0 when none.
uint64_t licenses_window();

extern const char kLicensesText[];
