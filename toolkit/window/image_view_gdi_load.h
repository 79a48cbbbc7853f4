// The GDI image view's file loads: one detached thread per load decodes a file with GDI+ into a
// DIB section and hands it over through a record that the thread and the view own jointly.
//
// Threads: StartGdiImageLoad runs on the UI thread and starts the loader; the loader touches only
// the record (under its mutex) and, when done, posts WM_APP+300 to the window recorded in it.
// The view takes the result on the UI thread (TakeResult) or, when it goes away first, marks the
// record abandoned (AbandonGdiImageLoad) so that whichever side comes second frees the picture.
// GDI+ must already run in the process; without it every load fails.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "shared/win/unique_handle.h"

namespace ui {

constexpr UINT kGdiImageLoadedMessage = WM_APP + 300;

// A picture in a DIB section over a page-file mapping; owns both (move-only). Emptied by
// assigning GdiPicture{}.
struct GdiPicture {
  // Declared in this order so that the DIB section is deleted before the mapping under it closes.
  win::UniqueHandle section;
  win::UniqueGdi<HBITMAP> dib;
  void* bits = nullptr;  // the pixels of `dib`
  int width = 0, height = 0;
};

// Creates the top-down 32-bit DIB section of w x h pixels on a new page-file mapping, zeroed.
// False (and nothing held) when the size is not positive or either object cannot be made.
bool CreateGdiPicture(int w, int h, GdiPicture& out);

// Shared by the loader thread and the view; every field is read and written under `mutex`.
struct GdiImageLoad {
  std::mutex mutex;
  GdiPicture picture;       // the result; empty on failure or once taken or freed
  bool done = false;        // the loader has finished (picture or failure)
  bool abandoned = false;   // the view is gone: the loader frees a late result itself
  bool posted = false;      // the loader posted WM_APP+300 to `notify`
  HWND notify = nullptr;    // the view's window, written by the UI thread
};

// Starts the detached loader for `path`, reporting to `notify` (may be null for now).
std::shared_ptr<GdiImageLoad> StartGdiImageLoad(const std::wstring& path, HWND notify);
// UI thread: when the load has finished, moves its picture (possibly empty) into `out` and
// returns true; false while it is still running.
bool TakeGdiImageLoad(GdiImageLoad& load, GdiPicture& out);
// UI thread: the view is going away; frees a result already stored, or lets the loader free it.
void AbandonGdiImageLoad(GdiImageLoad& load);

}  // namespace ui
