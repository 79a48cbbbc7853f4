#include "viewer/pipeline/psd_road.h"

#include <cstdio>
#include <functional>
#include <string>

#include "toolkit/api/ui_api.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_messages.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/load_view.h"
#include "viewer/pipeline/psd_tile_cache.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/window_link.h"

namespace {

// The PSD load whose picture is on its way (its conversion, then its TIFF's first read), else 0:
// the loading state lasts while it is set, and zoom commands given meanwhile wait for its picture.
uint32_t g_pending_generation = 0;
// That PSD's turn, which the view takes with its picture; the picture on screen keeps its own.
int g_pending_turn = -1;

uint32_t begin_pending(int turn) {
  end_pending_psd_load();
  g_pending_generation = next_load_generation();
  g_pending_turn = turn;
  PostMessageW(image_target().hwnd, WM_LOAD_START, g_pending_generation, 0);
  return g_pending_generation;
}

// The PSD's picture is read back from its TIFF.
void shown_tiled(const wchar_t* psd, const std::wstring& tiff, const char* method) {
  note_shown_image(psd, g_large_image->imageWidth(), g_large_image->imageHeight(), ShownFrom::Tiles, tiff.c_str());
  stop_repaint_timer();
  ui_image_set_loading(image_target().image_view, 0);
  refresh_load_labels();
  ui_window_invalidate(image_target().window);
  decode_path_record().tiled = true;
  decode_path_end(method, 0, 0, view_width(), view_height(), 1);
}

void end_failed(const char* method) {
  end_pending_psd_load();
  end_load_failed(method);
}

void schedule_conversion(const wchar_t* path, uint32_t generation) {
  if (!psd_tile_cache::schedule_convert(path, image_target().hwnd, generation)) {
    memlog_write("psd_tile_cache: no thread for the conversion");
    end_failed("psd-tiff-new");
    return;
  }
  memlog_write("load_current: PSD \xE2\x86\x92 schedule_convert (bg)");
}

// The controller takes the TIFF as a tiled image; `shown` runs once its first frame is shown,
// `failed` when it cannot open it or finds it small (a large PSD never is, so that counts as a
// failure too) or when it cannot even start. The load stays pending until then.
void open_tiff(const std::wstring& tiff, std::function<void()> shown, std::function<void()> failed) {
  const bool started =
      g_large_image && g_large_image->open(
                           tiff.c_str(),
                           [shown, failed](LargeImageController::OpenOutcome o) {
                             if (o == LargeImageController::OpenOutcome::Shown)
                               shown();
                             else
                               failed();
                           },
                           g_pending_turn);
  if (!started) {
    failed();
    return;
  }
  // As for the background road: the first frame comes from a thread.
  std::snprintf(decode_path_record().method, sizeof decode_path_record().method, "%s", "bg-pending");
}

// The picture is up: the load ends, and zoom commands given while it was on its way act on it.
void picture_shown(uint32_t generation) {
  end_pending_psd_load();
  window_link().replay_held_zoom(generation);
}

}  // namespace

void road_psd(const wchar_t* path, int turn) {
  const uint32_t generation = begin_pending(turn);
  const std::wstring cached = psd_cached_tiff(path);
  if (cached.empty()) {
    schedule_conversion(path, generation);
    return;
  }
  const std::wstring source = path;
  open_tiff(
      cached,
      [source, cached, generation] {
        memlog_write("load_current: PSD cache HIT \xE2\x86\x92 controller.open");
        shown_tiled(source.c_str(), cached, "psd-tiff-cache");
        picture_shown(generation);
      },
      [source, generation] {
        // A fresh TIFF that does not open would fail at every opening; converting anew replaces it.
        memlog_write("load_current: PSD cache unreadable, converting again");
        psd_discard_cached_tiff(source.c_str());
        schedule_conversion(source.c_str(), generation);
      });
}

void on_psd_converted(uint32_t) {
  uint32_t generation = 0;
  std::wstring tiff;
  bool success = false;
  if (!psd_take_result(&generation, &tiff, &success)) return;
  if (generation != psd_current_generation() || generation != g_pending_generation) {
    PostMessageW(image_target().hwnd, WM_LOAD_END, generation, 0);
    return;
  }
  if (!success || tiff.empty()) {
    memlog_write("psd_tile_cache: conversion FAILED");
    end_failed("psd-tiff-new");
    return;
  }
  open_tiff(
      tiff,
      [generation, tiff] {
        memlog_write("psd_tile_cache: converted \xE2\x86\x92 controller.open OK");
        wchar_t psd[260];
        shown_tiled(g_file_list.currentPath(psd, 260) ? psd : tiff.c_str(), tiff, "psd-tiff-new");
        picture_shown(generation);
      },
      [] {
        memlog_write("psd_tile_cache: controller.open FAILED on converted TIFF");
        end_failed("psd-tiff-new");
      });
}

void end_pending_psd_load() {
  if (!g_pending_generation) return;
  PostMessageW(image_target().hwnd, WM_LOAD_END, g_pending_generation, 0);
  g_pending_generation = 0;
  g_pending_turn = -1;
}

uint32_t psd_first_frame_pending() { return g_pending_generation; }
