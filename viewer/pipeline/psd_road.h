// The load road's PSD step and its end: a PSD or PSB file wider or taller than 16384 pixels is
// shown from its cached tiled TIFF when a fresh one exists, and otherwise converted on a worker
// thread (psd_tile_cache), whose WM_PSD_CONVERTED lands in on_psd_converted. Both hand the TIFF
// to the large-image controller; when it cannot open it the load ends with the "open_failed" hint.
// UI thread only.
#pragma once

#include <cstdint>

// Shows or starts converting the large PSD at path; the load stays pending (the loading state
// shows and zoom commands wait) until its picture is shown or has failed. `turn` is the view's for
// that picture; the picture on screen keeps its own until then.
void road_psd(const wchar_t* path, int turn);
// The main window's handler of WM_PSD_CONVERTED (wParam: the conversion's generation, which the
// published result carries as well).
void on_psd_converted(uint32_t generation);
// The generation of the PSD load while its picture is on its way, else 0.
uint32_t psd_first_frame_pending();
// Ends the loading state of a PSD load left before its picture came (the next load, or closing).
void end_pending_psd_load();
