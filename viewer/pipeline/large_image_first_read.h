// The first read of a picture the large-image controller opens, on a thread of its own, so the
// window answers however long it takes: the picture's size and levels, and the pixels of its first
// frame (a reduced read of the whole picture at the level the view needs).
//
// A picture with reduced pages (a pyramid TIFF) reads its first frame from a small page, and the
// tile workers read the file where their tiles lie; so do they for a tiled picture without reduced
// pages (a tiled TIFF of one page), whose first frame is one reduced pass over the file; that pass
// keeps a reduced copy of the picture (about 1:8 of a gigapixel one), which the coarse levels are
// cut from instead of reading many megapixels of the file for each of their tiles. Any other
// picture needs the whole image decoded for each full-resolution read: its first frame is a reduced read (shrunk on load for a JPEG, one
// pass writing only the small frame otherwise), then it is decoded once, here, into the source
// cache, where every tile is cut from memory; the tiles wait for that decode. A picture too large
// to hold in memory is decoded once, top-down, into a mapped temporary file of its own
// (disc_pixel_buffer.h), which the source cache keeps in the same way: the file goes when the
// picture is left. Left to the tile workers, every worker's decoder would decode it whole into a
// temporary file of its own.
//
// The UI thread fills the request, starts run_first_read and polls `stage`; what the thread writes
// before it publishes a stage is the UI thread's to read after it. `cancel` abandons the job: the
// thread stops at its next check (between strips of a read or a decode), frees what it read and
// publishes nothing. Only one whole decode runs at a time, so stepping past several such pictures holds at
// most one of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/tile_pyramid.h"
#include "viewer/pipeline/tile_worker.h"

struct FirstReadJob {
  enum class Stage : int { Reading, FirstFrame, Done };

  // The request, set before the thread starts.
  std::wstring path;
  float viewWidth = 0, viewHeight = 0;              // the view's rectangle, DIPs
  int viewPixelsWidth = 0, viewPixelsHeight = 0;    // the same in device pixels
  uint64_t sourceEpoch = 0;                         // the source cache's, when the open began
  void* notifyWindow = nullptr;  // HWND told of each stage by WM_LARGE_FIRST_READ; may be null

  // Set by the UI thread to abandon the job (atomic access; the decoder reads it while it runs).
  int cancel = 0;
  std::atomic<Stage> stage{Stage::Reading};

  // The result: valid from FirstFrame on (the whole decode's from Done on).
  LargeImageController::OpenOutcome outcome = LargeImageController::OpenOutcome::Failed;
  int fullWidth = 0, fullHeight = 0;
  std::vector<PyramidLevel> levels;
  int firstLevel = 0;   // the level whose grid the view shows
  int readLevel = 0;    // the level `layer` was read at
  OwnedPixels layer;    // the first frame; may be empty when the read failed
  TileReducedCopy reduced;  // a coarse level the first frame was cut from, for the coarse tiles; may be empty
  bool wholeFollows = false;  // the whole decode into the source cache comes after the first frame
  bool wholeHeld = false;     // Done: the source cache holds the whole picture

  std::atomic<bool> ended{false};  // the thread's last act: it may be joined at once

  bool cancelled() const { return __atomic_load_n(&cancel, __ATOMIC_SEQ_CST) != 0; }
  void abandon() { __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST); }
};

// Starts the job's thread; not joinable when no thread can be had. Whoever keeps it joins it once
// the job has `ended` (at once then), so an abandoned job is never waited for.
std::thread start_first_read(std::shared_ptr<FirstReadJob> job);
// First reads whose threads have not ended yet, abandoned ones included.
int first_reads_running();

// Bytes of 4-byte pixels a whole decode may take in memory: a share of the free memory, and at
// most what the decoder hands out in one buffer.
uint64_t whole_decode_budget();
// Called on every first read's thread before it reads (null: none). Tests hold the first frame
// back there.
void set_first_read_hook(void (*hook)());
// A fixed budget in place of that share; 0 returns to it. Tests make a small picture take the
// road of one too large for memory.
void set_whole_decode_budget(uint64_t bytes);

// A decode to disc as the first read's thread sees it: the mapped buffer it writes, its size and
// its temporary file; `ended` once the pass has returned, before the buffer may go.
struct DiscPass {
  const uint8_t* pixels = nullptr;
  uint64_t bytes = 0;
  std::wstring file;
  bool ended = false;
};
// Called on the first read's thread as each decode to disc begins and as it ends (null: none).
// Tests watch the pass write through it.
void set_disc_pass_hook(void (*hook)(const DiscPass&));
// Called on the first read's thread once its decoder has the file open, before it reads, with the
// job's path and cancel value (null: none). Tests hold a read there with the file open until it is
// stopped.
void set_first_read_open_hook(void (*hook)(const wchar_t* path, const int* cancel));
