// Copying to the clipboard from the main window:
// - copy_image puts the shown picture there as a CF_DIB, turned as the view shows it. The picture
//   is read whole on the worker from memory, the image cache or the file (whole_picture.h); only a
//   picture that the view's bitmap alone holds (an animated GIF's frame) is read back from the
//   graphics card on the UI thread (a staging texture on the toolkit's Direct3D 11 device, mapped
//   without blocking, rows turned bottom-up into the block). The worker, of below-normal
//   priority, fills the clipboard and also puts the file (CF_HDROP) there for an animated picture
//   or one above 100 MiB of pixels (then only the file). It reports with WM_COPY_DONE, whose
//   wParam is a CopyResult; at most one copy runs at a time, and a request while one runs adds
//   nothing.
// - copy_file_to_clipboard puts the current file there as CF_HDROP, on the UI thread.
// A block that the clipboard did not take is always freed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shared/win/unique_handle.h"

// 100 MiB of 4-byte pixels: above it the picture is not copied as pixels.
inline constexpr uint64_t kCopyPixelLimit = 104857600;

// What a copy put on the clipboard: WM_COPY_DONE's wParam.
enum class CopyResult : WPARAM { Failed = 0, Image = 1, FileOnly = 2 };

// True when the copy started or one already runs (either way WM_COPY_DONE follows, once for the
// running copy); false when nothing is shown or no worker can be had (the caller shows
// "copy_failed").
bool copy_image();
// Clears the copy-in-flight flag (the WM_COPY_DONE handler).
void clear_copy_in_flight();
bool copy_in_flight();
bool copy_file_to_clipboard();

// Gives the block to the open clipboard in that format; when the clipboard does not take it the
// block is freed here. True when taken.
bool hand_to_clipboard(UINT format, win::UniqueGlobal block);
// A movable CF_HDROP block (DROPFILES, the wide path, two terminators); empty when it cannot be
// allocated.
win::UniqueGlobal make_file_drop_block(const wchar_t* path);
// A movable CF_DIB block for width x height top-down BGRA rows `pitch` bytes apart, turned
// clockwise by `rotation` degrees and stored bottom-up; empty when it cannot be allocated.
win::UniqueGlobal make_dib_block(const uint8_t* rows, size_t pitch, int width, int height, int rotation = 0);
