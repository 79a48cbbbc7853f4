// The PSD tile cache: a PSD or PSB file wider or taller than 16384 pixels is converted once, on a
// worker thread, into a tiled pyramid BigTIFF (512 x 512 deflate tiles, 8-bit RGBA) in
// "TalvoView\cache\psd_tif" under the local application-data folder; the large-image controller
// then opens it like any very large image. Later openings use the TIFF while it is not older
// than the PSD. The conversion reports with WM_PSD_CONVERTED to the window it was given; the
// main window hands that to on_psd_converted (psd_road.h).
//
// Threads: schedule_convert, psd_cancel and psd_take_result on the UI thread; the conversion on
// its own thread, which never calls the toolkit and only posts. One conversion is current; a
// superseded one runs on, silenced by the generation, and its cancel value (shared with the PSD
// decode while it runs) stops the decode early. A TIFF is written under a temporary name and
// renamed when complete, so a cut conversion never leaves a file that looks fresh.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

bool is_large_psd(const wchar_t* path);
// The cache folder with a trailing "\\" (each level created), or empty when the local
// application-data folder is unknown.
std::wstring psd_cache_dir();
// Uses this folder (with a trailing "\\") instead; empty returns to the default. Tests.
void psd_set_cache_dir(const std::wstring& folder);
std::wstring psd_tile_cache_name(const wchar_t* path);
bool psd_cache_fresh(const wchar_t* source, const wchar_t* tiff);
// The cache file when it exists and is fresh, else empty.
std::wstring psd_cached_tiff(const wchar_t* path);
// For the load road when the controller cannot open a fresh cached TIFF: deletes it, so the
// next step converts the PSD again instead of failing on the same file at every opening.
void psd_discard_cached_tiff(const wchar_t* path);

namespace psd_tile_cache {
// Cancels any conversion, then converts path on a new thread for this generation; false, with
// nothing running and nothing to be reported, when no thread could be had.
bool schedule_convert(const wchar_t* path, HWND window, uint32_t generation);
}  // namespace psd_tile_cache

void psd_cancel();
// Hands out a published result once; false when none is ready.
bool psd_take_result(uint32_t* generation, std::wstring* tiff, bool* success);
// The generation of the current conversion (0 = none).
uint32_t psd_current_generation();

bool vips_ensure_init();
// B, G, R, A into R, G, B, A in place.
void swap_red_blue(uint8_t* pixels, int width, int height);
// Decodes the PSD composite and writes the tiled TIFF; cancel (may be null) is read by the decode
// while it runs.
bool psd_convert_to_tiff(const wchar_t* source, const wchar_t* tiff, const int* cancel);
