// Print and wallpaper: two actions that hand the shown image to the system.
// print_image writes the shown bitmap, flattened onto white and turned by the view's rotation, as
// a PNG in the temporary folder and asks the shell to print it (the file's "print" verb).
// set_wallpaper makes the current file the desktop wallpaper: an unturned JPEG, PNG or BMP as it
// is, anything else as a 24-bit BMP of the shown bitmap in the application-data folder, written
// completely (every write checked, beside the old one and then put in its place) before the
// system is told about it.
// UI thread only; both run to their end in one call and answer whether the system accepted.
#pragma once

#include <string>

#include "viewer/app/shell/print_wallpaper_rules.h"

bool print_image();
bool set_wallpaper();

// The pieces, for the actions and their tests: the PNG of a 24-bit raster through Windows
// Imaging Component, and the BMP written to `path` (false, with the old file kept, on any
// failed write).
bool write_print_png(const wchar_t* path, const Raster& raster);
bool write_wallpaper_bmp(const wchar_t* path, const Raster& raster);
// "<roaming application data>\TalvoView\wallpaper.bmp" (the folder made when missing); empty
// when the folder cannot be found.
std::wstring wallpaper_bmp_path();
