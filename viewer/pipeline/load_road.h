// The load road: shows the current file of the file list in the main image view by the road that
// suits it (GIF player, caches, tiled display, synchronous decode, background worker). UI thread.
#pragma once

#include <cstdint>

// Ends what the previous load left running, then shows g_file_list's current file.
void load_current();
// Selects the path in the file list (listing its folder), then load_current.
void open_path(const wchar_t* path);
// Cancels background work when the viewer closes.
void cancel_loads_for_exit();
// Ends every load, closes the large-image controller and clears the image view: nothing is
// shown afterwards (the empty state).
void close_current_image();

// The generation of the load whose very large picture the controller is opening while its first
// frame is on its way; 0 otherwise.
uint32_t tiled_first_frame_pending();

// The 150 ms repaint after a load started; the background hand-over and cancel stop it.
void stop_repaint_timer();
