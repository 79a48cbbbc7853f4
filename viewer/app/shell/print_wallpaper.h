// Print and wallpaper: two actions that hand the shown image to the system.
// print_image writes the shown picture, flattened onto white and turned by the view's rotation, as
// a PNG of its own in the temporary folder and asks the shell to print it (the file's "print"
// verb). One print runs at a time; a request while one runs does nothing.
// set_wallpaper makes the current file the desktop wallpaper: an unturned JPEG, PNG or BMP as it
// is, anything else as a 24-bit BMP of the shown picture in the application-data folder, written
// completely beside the old one and then put in its place before the system is told about it.
// The picture of an ordinary image is the view's bitmap, and the action runs to its end in the
// call. An image the large-image controller shows has no such bitmap: its whole picture is read
// on a thread of its own (whole_picture.h), which then finishes the action. For the wallpaper the
// thread only writes the BMP aside and posts WM_WALLPAPER_DONE; the UI thread puts it in place.
// Every wallpaper request takes the next number and only the latest one may become the wallpaper:
// a thread that finishes after a newer request changes nothing and shows nothing. One such thread
// runs at a time; a request that needs one while it runs waits for it, replacing any earlier
// waiting one.
// print_image, set_wallpaper and on_wallpaper_done: UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/app/shell/print_wallpaper_rules.h"

enum class WallpaperAnswer { Failed, Set, Pending };

// True when the shell accepted the print request, or for a picture read on a thread when that
// thread started (nobody reports a print's answer). False, doing nothing, while a print runs.
bool print_image();
// Pending: a thread reads the picture and posts WM_WALLPAPER_DONE with its request's number.
WallpaperAnswer set_wallpaper();
// The toast "wallpaper_set_ok" or "wallpaper_set_failed".
void show_wallpaper_answer(bool set);
// The handler of WM_WALLPAPER_DONE (wParam 1: the BMP was written; lParam: the request's number):
// puts the BMP in place and shows the answer when the request is still the latest, then starts
// the request that waited, if any.
void on_wallpaper_done(bool written, uint32_t request);

// The pieces, for the actions and their tests: the PNG of a 24-bit raster through Windows
// Imaging Component, and the BMP of width x height BGRA pixels turned by `rotation`, written to
// `path` a band of rows at a time (false, with nothing left at `path`, on any failed write).
bool write_print_png(const wchar_t* path, const Raster& raster);
bool write_bmp(const wchar_t* path, const uint8_t* bgra, int width, int height, int rotation);
// "<roaming application data>\TalvoView\wallpaper.bmp" (the folder made when missing); empty
// when the folder cannot be found.
std::wstring wallpaper_bmp_path();
