/*
 * Runs one full demosaic of a RAW file at a time on a let-go thread and passes its result to the
 * UI thread through the single RawUpgrade record. start_raw_enhance records the generation, makes
 * a fresh ticket, then starts the thread and a 100 ms timer. The thread decodes and, under the
 * record's mutex, stores the pixels and sets done only if the generation and its ticket still
 * match. The timer's poll waits for done, joins the thread, and then either frees the image when
 * the list has moved on or shows it and hands the buffer to the source cache. cancel_raw_enhance
 * sets the ticket, lets the thread go and sets the generation to 0, so a late result is freed
 * rather than stored.
 */
#include "viewer/pipeline/raw_upgrade.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "decoder/talvo_decoder.h"
#include "shared/win/thread.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/image_cache.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/window_link.h"

namespace {

// One upgrade's cancel value, kept alive by the record and by its thread.
struct RawTicket {
  // A plain int rather than std::atomic, so its address can go to the decode as const int*. Every
  // access goes through the __atomic builtins.
  int cancel = 0;
  bool cancelled() const { return __atomic_load_n(&cancel, __ATOMIC_SEQ_CST) != 0; }
  void set() { __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST); }
};

struct RawUpgrade {
  win::Thread thread;  // let go when the upgrade is left, so not a std::thread
  // Set by the thread only after it stored an image, and the poll does nothing until then. Start
  // and cancel reset it on the UI thread.
  std::atomic<bool> done{false};
  std::shared_ptr<RawTicket> ticket;  // the current upgrade's; UI thread
  std::mutex mutex;                   // guards generation and the full image
  // A thread whose generation differs from this one frees its result instead of storing it.
  uint32_t generation = 0;
  uint8_t* pixels = nullptr;  // page-file-backed view; owned
  void* handle = nullptr;     // its mapping; owned
  size_t byteSize = 0;
  int width = 0, height = 0;
  // The list index at start; the poll drops the image when the list's index differs.
  int listIndex = -1;
  // Zero while no poll timer runs.
  UINT_PTR pollTimer = 0;

  // The caller holds mutex. Zeroing width makes the poll's check see no image.
  void freeImageLocked() {
    free_pixel_buffer(pixels, handle);
    pixels = nullptr;
    handle = nullptr;
    byteSize = 0;
    width = height = 0;
  }
};

// Never destroyed: a let-go thread may still finish after the viewer's statics are gone.
RawUpgrade& g_raw = *new RawUpgrade;
std::atomic<RawFullFn> g_raw_full{nullptr};
std::atomic<int> g_threads_alive{0};

// Takes the path by value and shares the ticket, so neither depends on the record after a new
// start replaces them.
void raw_enhance_run(std::wstring path, uint32_t generation, std::shared_ptr<RawTicket> ticket) {
  memlog_write("raw_enhance: START full demosaic");
  RawFullFn decode = g_raw_full.load();
  // A null hook falls back to the decoder's own cancelable demosaic.
  if (!decode) decode = raw_decode_full_cancel;
  uint8_t* pixels = nullptr;
  void* handle = nullptr;
  int width = 0, height = 0;
  size_t size = 0;
  bool stored = false;
  // The cancel is checked first, so a thread cancelled before it got going skips the decode
  // entirely.
  if (!ticket->cancelled() && decode(path.c_str(), &ticket->cancel, &pixels, &width, &height, &size, &handle)) {
    std::lock_guard<std::mutex> lock(g_raw.mutex);
    // Both checks run under the lock that cancel and start use to change the generation, so a
    // result that finishes after a cancel or a newer start never becomes the record's image.
    if (g_raw.generation == generation && !ticket->cancelled()) {
      // Frees an earlier stored image that the poll never applied.
      g_raw.freeImageLocked();
      g_raw.pixels = pixels;
      g_raw.handle = handle;
      g_raw.byteSize = size;
      g_raw.width = width;
      g_raw.height = height;
      g_raw.done = true;
      stored = true;
      char line[128];
      // For example, 6000x4000 gives 96,000,000 bytes, which logs as 91 MB by integer division.
      std::snprintf(line, sizeof line, "raw_enhance: DONE %dx%d, rgba=%zuMB", width, height, size / 1048576);
      memlog_write(line);
    } else {
      // A stale result: no one else holds it, so it is freed here.
      free_pixel_buffer(pixels, handle);
    }
  }
  if (!stored) memlog_write("raw_enhance: FAILED or cancelled");
  // Decremented last, after every use of the record and the ticket.
  g_threads_alive.fetch_sub(1);
}

void stop_poll() {
  if (g_raw.pollTimer) KillTimer(nullptr, g_raw.pollTimer);
  g_raw.pollTimer = 0;
}

// Runs on the UI thread; until done is set, each tick returns at once.
void CALLBACK raw_enhance_poll(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_raw.done) return;
  stop_poll();
  // The thread has already stored its result, so the join waits only for its last log and counter
  // update.
  if (g_raw.thread.joinable()) g_raw.thread.join();

  std::lock_guard<std::mutex> lock(g_raw.mutex);
  // The user stepped to another file since the start, so the full image is dropped.
  if (g_file_list.index() != g_raw.listIndex) {
    g_raw.freeImageLocked();
    return;
  }
  if (!g_raw.pixels || g_raw.width < 1) return;
  memlog_write("raw_enhance: replacing preview with full res");
  // The full image comes upright; the preview's turn no longer applies.
  ui_image_set_rotation(image_target().image_view, 0);
  ui_image_set_pixels(image_target().image_view, image_target().window, g_raw.pixels, g_raw.width, g_raw.height, 0);
  wchar_t path[260];
  if (g_file_list.currentPath(path, 260)) {
    if (is_cacheable(path)) {
      // The row stride is width*4 for packed 4-byte pixels, and the full size equals the image
      // size.
      image_cache().writeAsync(path, g_raw.pixels, g_raw.width, g_raw.height, g_raw.width * 4, g_raw.width,
                               g_raw.height);
    }
    note_shown_image(path, g_raw.width, g_raw.height, ShownFrom::Decode);
    // The source cache now owns the buffer and its mapping, so the record's pointers are cleared
    // before freeImageLocked, which then only resets the sizes.
    source_cache_keep_shown(path, g_raw.pixels, g_raw.handle, g_raw.width, g_raw.height);
    g_raw.pixels = nullptr;
    g_raw.handle = nullptr;
  }
  // When the current path could not be read, the image is freed here instead.
  g_raw.freeImageLocked();
  window_link().fit_image();
  window_link().update_zoom_label();
  window_link().update_file_info_label();
  ui_window_invalidate(image_target().window);
  memlog_write("raw_enhance: APPLIED");
}

}  // namespace

// The generation is set under the lock first, so an older thread still running frees its result
// instead of storing it.
void start_raw_enhance(const wchar_t* path, int list_index, uint32_t generation) {
  if (!path) return;
  {
    std::lock_guard<std::mutex> lock(g_raw.mutex);
    g_raw.generation = generation;
  }
  // Each upgrade gets a new ticket: a let-go, cancelled thread keeps its own set one, and this one
  // starts clear.
  g_raw.ticket = std::make_shared<RawTicket>();
  g_raw.done = false;
  g_raw.listIndex = list_index;
  if (g_raw.thread.joinable()) g_raw.thread.detach();  // normally let go by cancel_raw_enhance already
  // Counted before the thread exists, so its decrement can never come first; undone when the
  // thread could not be created.
  g_threads_alive.fetch_add(1);
  g_raw.thread = win::Thread([p = std::wstring(path), generation, ticket = g_raw.ticket] {
    raw_enhance_run(p, generation, ticket);
  });
  if (!g_raw.thread.joinable()) {
    g_threads_alive.fetch_sub(1);
    return;
  }
  stop_poll();
  // With a null window and id 0, SetTimer returns the id that stop_poll later kills.
  g_raw.pollTimer = SetTimer(nullptr, 0, 100, raw_enhance_poll);
}

// The ticket is set before the thread is let go, so the thread still sees it. Setting the
// generation to 0 under the lock makes a thread that already finished decoding free its result.
void cancel_raw_enhance() {
  if (g_raw.ticket) g_raw.ticket->set();
  if (g_raw.thread.joinable()) g_raw.thread.detach();
  stop_poll();
  g_raw.done = false;
  std::lock_guard<std::mutex> lock(g_raw.mutex);
  g_raw.generation = 0;
  g_raw.freeImageLocked();
}

void set_raw_full_function(RawFullFn fn) { g_raw_full = fn; }

int raw_enhance_threads_alive() { return g_threads_alive.load(); }
