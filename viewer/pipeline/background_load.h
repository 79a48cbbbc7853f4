// The background decode worker and its hand-over to the UI thread: a file no quicker road could
// show is decoded on a worker thread, its result published in one shared record, and taken on
// the UI thread by the 16 ms poll or by WM_BG_DECODE_DONE, whichever comes first.
//
// A result shown as a preview leaves its worker running on: it puts the full image into the
// source cache (decoding it first when the preview of a large JPEG was read at a reduced scale)
// and from there into the image cache, so the hand-over neither waits for it nor copies.
//
// Each load has its own cancel value, shared with its worker for as long as either holds it and
// read by the decoder while it runs: cancelling a load stops its decode within a strip, and the
// superseded worker publishes nothing. At most kMaxLiveDecodes decodes run at once; a newer
// worker waits for a slot (or its own cancel), so stepping quickly through large files never
// piles decodes up.
//
// Threads: start, cancel, the poll and the hand-over run on the UI thread; the worker touches
// only the shared record (under its mutex), the decoder and PostMessage.
#pragma once

#include <cstdint>

struct DecodeResult;

constexpr int kMaxLiveDecodes = 2;

// Starts the worker for the path and the file list's index, with a new generation. The size the
// load road probed, when it did, lets the worker ready the preview's buffer while it decodes.
// UI thread.
void start_bg_load(const wchar_t* path, int list_index, int probed_width = 0, int probed_height = 0);
// The view's turn for the file of the current background load, set on the view when its result
// is shown (until then the view shows the previous file's image as it was). UI thread.
void set_bg_load_turn(int degrees);
// Ends the current background load: its decode is asked to stop, its worker let go, a published
// result freed, the poll and repaint timers stopped. UI thread.
void cancel_bg_load();
// True while a published result waits to be taken.
bool bg_load_done();
// The main window's handler of WM_BG_DECODE_DONE. UI thread.
void on_bg_decode_message();
// The main window's handler of WM_BG_FULL_READY: the whole image behind the shown preview of the
// load `generation` is decoded; its source facts go to the decode record. UI thread.
void on_bg_full_image(uint32_t generation);

// The full image behind a preview the controller has just opened (a cached preview entry, or a
// background result whose full image is not in memory), decoded into the source cache on a thread
// of its own that is let go. The controller's tile reads wait meanwhile; the thread's
// WM_SOURCE_FILLED lets them go. Nothing when the image is too large to hold or already held.
// UI thread.
void fill_source_cache_behind_preview(const wchar_t* path, int fullWidth, int fullHeight);
// The main window's handler of WM_SOURCE_FILLED: the fill for the controller's image `serial`
// (LargeImageController::openSerial) has ended. UI thread.
void on_source_cache_filled(uint32_t serial);

// Turns a result larger than the preview edge into its 2048-pixel preview, handing the full
// image to the source cache. Nothing for a result that fits or when the buffer cannot be had.
void downscale_to_preview(DecodeResult* result);

// For tests and diagnostics: workers not yet ended, and decodes running in them.
int bg_workers_alive();
int bg_decodes_running();
// The generation of the current background load (0: none).
uint32_t bg_current_generation();
// The generation of the current background load while its result has not been handed over yet
// (its first frame is on its way), else 0. Any thread.
uint32_t bg_first_frame_pending();
