/*
 * Subclasses the main window. install_main_wnd_proc keeps the toolkit's procedure. ipc_wnd_proc
 * first lets the borderless handlers take caption, sizing and wheel messages, then turns the
 * private messages posted by workers into calls on the UI thread, and passes everything else to
 * the saved procedure. The loading overlay follows a generation hand-shake: a start records the
 * generation and schedules a delayed reveal, and reveal or end act only while their generation
 * still matches, so a stale load cannot show or hide the newest one's overlay. A dropped path
 * waits in g_pending_drop until a one-shot timer opens it.
 */
#include "viewer/app/main/main_wnd_proc.h"

#include <windowsx.h>

#include <cwchar>

#include "shared/win/thread.h"
#include "toolkit/api/ui_api.h"
#include "viewer/app/files/supported_extensions.h"
#include "viewer/app/log/memlog.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/loading_overlay.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/shell/print_wallpaper.h"
#include "viewer/app/shell/save_as.h"
#include "viewer/app/text/language_table.h"
#include "viewer/pipeline/background_load.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/psd_road.h"

namespace {

// Null until install_main_wnd_proc runs; until then ipc_wnd_proc falls back to DefWindowProcW.
WNDPROC g_toolkit_proc = nullptr;

// Loading hand-shake (UI thread only).
uint32_t g_overlay_generation = 0;
// True only between a matching reveal and the next start or end, so hide_loading_overlay is called
// only for an overlay that was shown.
bool g_overlay_shown = false;

// Holds the last accepted drop with its terminator, so paths of up to 259 characters fit.
wchar_t g_pending_drop[260] = L"";
// The one-shot timer that opens the pending path, 0 while none is armed: a drop of several files
// arms it once, and it opens only the last supported one.
UINT_PTR g_drop_timer = 0;

// A new start replaces the recorded generation, which makes the older load's pending reveal and
// end no-ops. An overlay that is already up is hidden before the new wait begins.
void on_load_start(uint32_t generation) {
  g_overlay_generation = generation;
  const bool was_shown = g_overlay_shown;
  g_overlay_shown = false;
  if (was_shown) hide_loading_overlay();
  memlog_write("loading: START scheduled");
  schedule_loading_reveal(g_main.hwnd, generation);
}

void on_load_reveal(uint32_t generation) {
  // Example: load 5 starts, then load 6 starts within 300 ms. The reveal for 5 then arrives, 5 !=
  // 6, and it is dropped.
  if (generation != g_overlay_generation) return;
  memlog_write("loading: REVEAL \xE2\x86\x92 show");
  show_loading_overlay();
  g_overlay_shown = true;
}

void on_load_end(uint32_t generation) {
  if (generation != g_overlay_generation) return;
  memlog_write("loading: END \xE2\x86\x92 hide");
  // Resetting to 0 also makes a late reveal of this load fail the check above.
  g_overlay_generation = 0;
  const bool was_shown = g_overlay_shown;
  g_overlay_shown = false;
  if (was_shown) hide_loading_overlay();
}

void on_large_first_read() {
  if (g_large_image) g_large_image->takeFirstRead();
}

void on_copy_done(CopyResult result) {
  clear_copy_in_flight();
  // A picture too large to copy as pixels went to the clipboard as its file only: the toast says so.
  const char* text = result == CopyResult::Image ? "copied" : result == CopyResult::FileOnly ? "file_copied" : "copy_failed";
  ui_toast_ex(g_main.window, tr(text), 2000, 0, result == CopyResult::Failed ? 2 : 1);
}

void on_deferred_info() {
  memlog_write("ipc_wnd_proc: WM_DEFERRED_INFO received");
  show_info_window();
}

// Borderless mode: keeps the window's aspect equal to the image's while it is resized.
void keep_image_aspect(WPARAM edge, RECT* rect) {
  const int iw = ui_image_width(g_main.image_view), ih = ui_image_height(g_main.image_view);
  // The WM_SIZING case checks that both image sizes are at least 1 before calling here, so this
  // division is defined.
  const double aspect = double(iw) / ih;
  const bool left_moves = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool top_moves = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
  // Dragging the top or bottom edge lets the height set the width, and dragging the left or right
  // edge lets the width set the height. A corner follows the side that is relatively larger: for a
  // 400 x 300 image and an 800 x 450 rect, 2 > 1.5, so the width leads and the height becomes 600.
  bool height_leads = edge == WMSZ_TOP || edge == WMSZ_BOTTOM;
  if (edge != WMSZ_TOP && edge != WMSZ_BOTTOM && edge != WMSZ_LEFT && edge != WMSZ_RIGHT) {
    height_leads = !(double(rw) / iw > double(rh) / ih);
  }
  int nw, nh;
  if (height_leads) {
    nh = rh;
    nw = int(rh * aspect + 0.5);
  } else {
    nw = rw;
    nh = int(rw / aspect + 0.5);
  }
  // Only the dragged sides move: a left edge keeps the right side fixed, and a top edge keeps the
  // bottom fixed.
  if (left_moves) rect->left = rect->right - nw;
  else rect->right = rect->left + nw;
  if (top_moves) rect->top = rect->bottom - nh;
  else rect->bottom = rect->top + nh;
  // Zoom is the new width in device-independent units per image pixel. For example, 800 px at
  // scale 1.25 over a 400-pixel image gives 640 / 400 = 1.6. A value outside (0.05, 64) leaves the
  // zoom unchanged, but the pan is recentred either way.
  const float zoom = float((nw / dpi_scale()) / iw);
  if (zoom > 0.05f && zoom < 64.0f) ui_image_set_zoom(g_main.image_view, zoom);
  ui_image_set_pan(g_main.image_view, 0, 0);
}

void borderless_wheel(WPARAM wparam) {
  const float zoom = ui_image_get_zoom(g_main.image_view);
  if (!(zoom > 0)) return;
  // Wheel up multiplies by 1.15 and wheel down by about 1 / 1.15, so one step each way returns
  // close to the starting zoom.
  const float factor = GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? 1.15f : 0.86956525f;
  float next = zoom * factor;
  // Crossing 100% in either direction snaps to exactly 1; for example, 0.9 * 1.15 = 1.035 becomes
  // 1.0. The result is then clamped to [0.05, 64].
  if ((zoom < 1 && next > 1) || (zoom > 1 && next < 1)) next = 1.0f;
  next = next < 0.05f ? 0.05f : (next > 64.0f ? 64.0f : next);
  ui_image_set_zoom(g_main.image_view, next);
  borderless_resize_to_image();
}

// Steps 1 to 4: the borderless mode's own window behaviour. True when the message is done.
bool borderless_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  // Outside borderless mode nothing is handled here, so ipc_wnd_proc goes on to its own switch.
  if (!is_borderless()) return false;
  result = 0;
  switch (message) {
    // A right press on the caption opens the app's context menu at the client point in
    // device-independent units, and the message is not passed on.
    case WM_NCRBUTTONDOWN:
      if (wparam != HTCAPTION) return false;
      {
        POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(hwnd, &pt);
        const float scale = dpi_scale();
        show_context_menu(g_main.window, pt.x / scale, pt.y / scale, nullptr);
      }
      return true;
    case WM_NCLBUTTONDOWN:
      // A left press on the caption closes an open menu but still goes on to the toolkit.
      if (wparam == HTCAPTION) ui_menu_close(g_main.window);
      return false;
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption is swallowed, so neither the toolkit nor the default
      // handling sees it.
      return wparam == HTCAPTION;
    case WM_EXITSIZEMOVE: {
      RECT rc;
      if (GetWindowRect(hwnd, &rc)) {
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        // After a move or a resize, the longer side in device-independent units is remembered.
        borderless_remember_side((w > h ? w : h) / dpi_scale());
      }
      return false;
    }
    case WM_SIZING:
      if (ui_image_width(g_main.image_view) < 1 || ui_image_height(g_main.image_view) < 1) return false;
      keep_image_aspect(wparam, reinterpret_cast<RECT*>(lparam));
      // Returning TRUE for WM_SIZING tells Windows that the rectangle was changed.
      result = TRUE;
      return true;
    case WM_MOUSEWHEEL:
      borderless_wheel(wparam);
      return true;
    default:
      return false;
  }
}

void CALLBACK open_dropped_file_timer(HWND, UINT, UINT_PTR id, DWORD) {
  // The timer is killed on its first firing so that it runs only once, and clearing the id lets a
  // later drop arm a new one.
  KillTimer(nullptr, id);
  g_drop_timer = 0;
  open_path(g_pending_drop);
}

}  // namespace

void install_main_wnd_proc(HWND window) {
  if (!window) return;
  g_toolkit_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ipc_wnd_proc)));
}

LRESULT CALLBACK ipc_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // The borderless handling comes first, so while it is active it can take these messages ahead of
  // both the switch and the toolkit.
  if (borderless_message(hwnd, message, wparam, lparam, result)) return result;
  switch (message) {
    case WM_IPC_COMMAND: handle_ipc_command(); return 0;
    case WM_DEFERRED_INFO: on_deferred_info(); return 0;
    case WM_LOAD_START: on_load_start(uint32_t(wparam)); return 0;
    case WM_LOAD_END: on_load_end(uint32_t(wparam)); return 0;
    case WM_LOAD_REVEAL: on_load_reveal(uint32_t(wparam)); return 0;
    case WM_SPINNER_TICK: loading_overlay_tick(); return 0;
    case WM_BG_DECODE_DONE: on_bg_decode_message(); return 0;
    case WM_BG_FULL_READY: on_bg_full_image(uint32_t(wparam)); return 0;
    case WM_SOURCE_FILLED: on_source_cache_filled(uint32_t(wparam)); return 0;
    case WM_LARGE_FIRST_READ: on_large_first_read(); return 0;
    case WM_COPY_DONE: on_copy_done(CopyResult(wparam)); return 0;
    case WM_SAVE_DONE: on_save_done(wparam, lparam); return 0;
    case WM_WALLPAPER_DONE: on_wallpaper_done(wparam != 0, uint32_t(lparam)); return 0;
    case WM_PSD_CONVERTED: on_psd_converted(uint32_t(wparam)); return 0;
    default: break;
  }
  if (!g_toolkit_proc) return DefWindowProcW(hwnd, message, wparam, lparam);
  return CallWindowProcW(g_toolkit_proc, hwnd, message, wparam, lparam);
}

void schedule_loading_reveal(HWND window, unsigned generation) {
  win::start_detached([window, generation] {
    // The thread only sleeps and posts; whether the reveal still applies is decided on the UI
    // thread by the generation check.
    Sleep(300);
    PostMessageW(window, WM_LOAD_REVEAL, generation, 0);
  });
}

void on_window_drop(uint64_t window, const wchar_t* path, void* user) {
  if (!path || !is_supported_extension(path)) return;
  // A cut path would name another file; one that does not fit is not opened.
  const size_t n = wcslen(path);
  // Example: a 300-character path is refused rather than cut to 259.
  if (n > 259) return;
  wmemcpy(g_pending_drop, path, n + 1);
  // While a timer is armed, later drops only overwrite the path, so the last supported path of a
  // drop wins.
  if (!g_drop_timer) g_drop_timer = SetTimer(nullptr, 0, 1, open_dropped_file_timer);
}

uint32_t loading_overlay_generation() { return g_overlay_generation; }
bool loading_overlay_shown() { return g_overlay_shown; }
