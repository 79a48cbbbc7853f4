// The RAW full-resolution upgrade: a camera RAW file is first shown by its embedded preview; the
// hand-over then starts this upgrade, whose thread demosaics the whole image, and a 100 ms timer
// on the UI thread swaps it into the main image view when it is ready and the same file is still
// current. The full image also goes to the image cache, so the next opening is a cache hit.
//
// Threads: start, cancel and the poll on the UI thread; raw_enhance_run on a thread of its own
// that touches only the record (under its mutex) and the upgrade's cancel value. Each upgrade has
// its own cancel value, shared with its thread and read by the demosaic while it runs, so a cancel
// after the thread was let go still stops LibRaw between its stages. Only the upgrade started
// last may publish (the record's generation).
#pragma once

#include <cstddef>
#include <cstdint>

// The hand-over's call after it showed a RAW preview: the file, its list index and the
// generation of that background load.
void start_raw_enhance(const wchar_t* path, int list_index, uint32_t generation);
// Called first by cancel_bg_load: stops the poll, lets a running thread go with its cancel set,
// and frees a full image not yet applied.
void cancel_raw_enhance();

// The demosaic the upgrade calls: raw_decode_full_cancel, unless a test put a stand-in in its
// place. Set it only while no upgrade runs; null restores the decoder's.
using RawFullFn = bool (*)(const wchar_t* path, const int* cancel, uint8_t** pixels, int* width, int* height,
                           size_t* byteSize, void** allocation);
void set_raw_full_function(RawFullFn fn);
// Upgrade threads not yet ended (tests wait for 0 before they go).
int raw_enhance_threads_alive();
