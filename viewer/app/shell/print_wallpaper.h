// Print and wallpaper: two actions that hand the shown image to the system.
// print_image writes the shown picture, flattened onto white and turned by the view's rotation, as
// a PNG of its own in the temporary folder and asks the shell to print it (the file's "print"
// verb). One print runs at a time; a request while one runs does nothing.
// set_wallpaper makes the shown picture's file the desktop wallpaper: an unturned JPEG, PNG or BMP
// as it is, anything else as a 24-bit BMP of the shown picture in the application-data folder,
// written completely to a side file of its own and then put in the BMP's place before the system
// is told. A picture too large to read whole is written reduced, to the least size that covers
// the desktop.
// Everything that grows with the picture runs on a thread of the action's own, and so does every
// call that hands a file to the system (which may read the whole file first): the UI thread only
// says where the picture is (whole_picture.h; it takes a hold of pixels in memory, or reads back
// a bitmap that alone holds the picture) and shows the answer when the thread posts
// WM_WALLPAPER_DONE.
// Every wallpaper request takes the next number and only the latest one may become the wallpaper:
// the threads tell the system one at a time, each only while its request is the latest, so a
// thread that finishes after a newer request changes nothing and shows nothing. One conversion
// thread runs at a time; a converted request while it runs waits for it, replacing any earlier
// waiting one; a file taken as it is does not wait. No side file outlives the viewer: its end
// stops a write under way and deletes what is left (end_wallpaper_writes), and a request deletes
// what a viewer that ended without it left.
// print_image, set_wallpaper, on_wallpaper_done and end_wallpaper_writes: UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "viewer/app/shell/print_wallpaper_rules.h"

enum class WallpaperAnswer { Failed, Pending };

// True when the print's thread started (nobody reports a print's answer). False, doing nothing,
// while a print runs or when nothing is shown.
bool print_image();
// True while a print's thread runs.
bool print_image_running();
// Pending: a thread hands the file, or converts the picture and hands its BMP, to the system and
// posts WM_WALLPAPER_DONE with its request's number. Failed: nothing to hand (no file or picture
// shown, no thread).
WallpaperAnswer set_wallpaper();
// The toast "wallpaper_set_ok" or "wallpaper_set_failed".
void show_wallpaper_answer(bool set);
// The handler of WM_WALLPAPER_DONE (wParam 1: the request's file became the wallpaper; lParam:
// the request's number): shows the answer when the request is still the latest, then starts the
// converted request that waited, if any.
void on_wallpaper_done(bool set, uint32_t request);
// The viewer's end: no side file is written from now on; a write under way stops (waiting at most
// timeoutMs for it) and every side file of this viewer is deleted.
void end_wallpaper_writes(unsigned timeoutMs);
// Tests: side files may be written again after end_wallpaper_writes.
void resume_wallpaper_writes();
// Tests: a function called on the thread that tells the system of a wallpaper, just before it
// does (to hold it there); null for none.
void set_wallpaper_apply_hook(void (*hook)());

// The pieces, for the actions and their tests: the PNG of a 24-bit raster through Windows
// Imaging Component, and the BMP of width x height BGRA pixels turned by `rotation`, written to
// `path` a band of rows at a time (false, with nothing left at `path`, on any failed write or when
// `abandon` is set between two bands). Both give way between their bands to a load that decodes
// the next image (yield_to_loads).
bool write_print_png(const wchar_t* path, const Raster& raster);
bool write_bmp(const wchar_t* path, const uint8_t* bgra, int width, int height, int rotation,
               const std::atomic<bool>* abandon = nullptr);
// "<roaming application data>\TalvoView\wallpaper.bmp" (the folder made when missing); empty
// when the folder cannot be found.
std::wstring wallpaper_bmp_path();
