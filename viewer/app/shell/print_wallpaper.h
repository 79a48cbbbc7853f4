// Print and wallpaper: two actions that hand the shown image to the system.
// print_image writes the shown picture, flattened onto white and turned by the view's rotation, as
// a PNG in the temporary folder and asks the shell to print it (the file's "print" verb).
// set_wallpaper makes the current file the desktop wallpaper: an unturned JPEG, PNG or BMP as it
// is, anything else as a 24-bit BMP of the shown picture in the application-data folder, written
// completely (every write checked, beside the old one and then put in its place) before the
// system is told about it.
// The picture of an ordinary image is the view's bitmap, and the action runs to its end in the
// call. An image the large-image controller shows has no such bitmap: its whole picture is read
// on a thread of its own (whole_picture.h), which then finishes the action; the wallpaper's answer
// comes back as WM_WALLPAPER_DONE. At most one such wallpaper runs at a time.
// print_image, set_wallpaper and on_wallpaper_done: UI thread.
#pragma once

#include <string>

#include "viewer/app/shell/print_wallpaper_rules.h"

enum class WallpaperAnswer { Failed, Set, Pending };

// True when the shell accepted the print request, or for a picture read on a thread when that
// thread started (nobody reports a print's answer).
bool print_image();
// Pending: a thread reads the picture and posts WM_WALLPAPER_DONE with its answer.
WallpaperAnswer set_wallpaper();
// Shows the wallpaper's answer ("wallpaper_set_ok" or "wallpaper_set_failed"); the handler of
// WM_WALLPAPER_DONE (wParam 1: set).
void on_wallpaper_done(bool set);

// The pieces, for the actions and their tests: the PNG of a 24-bit raster through Windows
// Imaging Component, and the BMP written to `path` (false, with the old file kept, on any
// failed write).
bool write_print_png(const wchar_t* path, const Raster& raster);
bool write_wallpaper_bmp(const wchar_t* path, const Raster& raster);
// "<roaming application data>\TalvoView\wallpaper.bmp" (the folder made when missing); empty
// when the folder cannot be found.
std::wstring wallpaper_bmp_path();
