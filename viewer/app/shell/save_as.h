// Save As: the system's save dialog picks the name and the format (the file's own, JPEG, PNG or
// WebP); a worker thread then copies the file unchanged or re-encodes it with libvips, from the
// source file first (read once top to bottom, or with random access when the picture turns) and
// from the shown pixels when libvips cannot read it, with the view's rotation applied. The source
// is the file of the picture on screen (shown_file_path), whose turn and pixels the save takes. The worker posts WM_SAVE_DONE with an owned SaveResult; on_save_done shows
// the outcome as a toast and frees it.
//
// A save never harms what it replaces: it is written to a temporary file beside the target, which
// replaces the target only once it is complete. A target that is the source itself is saved only
// from the source file (a copy onto itself is nothing to do); the shown pixels, a lesser copy,
// never replace it. A name whose extension the chosen format changed is not overwritten without
// asking when it exists, since the dialog asked about the name before the change.
//
// save_image_as, save_as_start and on_save_done: UI thread. save_worker and save_run: any thread;
// they touch no toolkit state but ui_image_free_pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct SaveJob {
  std::wstring srcPath;
  std::wstring dstPath;
  bool copyOnly = false;
  uint8_t* pixels = nullptr;  // the toolkit's copy of the shown bitmap (BGRA, top-down), or null
  int width = 0;
  int height = 0;
  int rotation = 0;  // degrees clockwise: 0, 90, 180 or 270
};

struct SaveResult {
  bool ok = false;
  std::wstring savedPath;
  std::wstring errorText;
};

// Shows the dialog for the file and starts the worker. Nothing for a null or empty path, without
// a main window, or when the dialog is cancelled.
void save_image_as(const wchar_t* path);
// What follows the dialog: the final name from the chosen one and the 1-based filter index, the
// job, the "正在转换..." toast, the worker. False when nothing was started (no main window, or an
// overwrite of a renamed target declined).
bool save_as_start(const wchar_t* source, const wchar_t* chosen_name, int filter_index);
// Asks whether the existing file may be replaced (a message box by default; tests set their own,
// null restores it).
void save_as_set_confirm(bool (*confirm)(const wchar_t* path));

// The worker's body: save_run, the post to `window` (the result freed when it cannot be posted),
// the pixels returned to the toolkit, the job deleted.
void save_worker(SaveJob* job, HWND window);
// The save itself, without posting or freeing; the caller owns the result.
SaveResult* save_run(const SaveJob& job);

// The handler of WM_SAVE_DONE: lparam is the owned SaveResult.
void on_save_done(WPARAM wparam, LPARAM lparam);
