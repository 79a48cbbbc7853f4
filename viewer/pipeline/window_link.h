// The loading pipeline's one door to the viewer's windows. The pipeline draws into the main
// window's image view (the ImageTarget) and tells the windows what became of it: the image view
// shown or fitted, a failure to show, the labels and the information window to refresh, the
// minimap's picture. The application installs the windows' side once at start-up, before the
// first load; until then every call does nothing and the target is empty, so the pipeline also
// runs with no windows at all.
//
// UI thread only, except the target's `hwnd`, which workers are handed when they start and only
// post to.
#pragma once

#include <windows.h>

#include <cstdint>

// The main window's parts the pipeline draws into: toolkit ids, 0 when absent. The main window's
// own state extends it, so the pipeline and the windows read the very same handles.
struct ImageTarget {
  uint64_t window = 0;  // toolkit window id
  HWND hwnd = nullptr;
  uint64_t image_view = 0;
  uint64_t image_panel = 0;  // the box a fitted image fills; the view itself when 0
};

struct WindowLink {
  // Kept by the application for the whole run.
  const ImageTarget* target = nullptr;

  // The image view and toolbar (true) or the empty-state hint (false).
  void (*show_image_view)(bool show) = [](bool) {};
  // The empty-state hint saying the file could not be opened, in place of the image view.
  void (*show_open_failed_hint)() = [] {};
  void (*relayout_main_window)() = [] {};
  // Fits the shown image into the content area; the borderless mode's window size after it.
  void (*fit_image)() = [] {};
  void (*borderless_fit_zoom)() = [] {};
  // The zoom bounded as the view actions bound it.
  float (*clamp_zoom)(float zoom) = [](float zoom) { return zoom; };
  // The image view's zoom range set to those bounds for what it shows now (a new size or level);
  // its zoom stays.
  void (*follow_zoom_range)() = [] {};
  // The zoom commands given while the first frame of the load `generation` was on its way, run on
  // the frame now shown and fitted.
  void (*replay_held_zoom)(uint32_t generation) = [](uint32_t) {};

  void (*update_title)() = [] {};
  void (*update_index_label)() = [] {};
  void (*update_zoom_label)() = [] {};
  void (*update_file_info_label)() = [] {};
  // The size label while the file still loads: its own size in pixels when known (0 x 0 when not).
  void (*update_file_info_label_loading)(int width, int height) = [](int, int) {};
  void (*refresh_info_if_visible)() = [] {};

  // The minimap's picture: the shown pixels (null for none) and, when the road made one, a small
  // copy to draw from.
  void (*update_minimap_thumbnail)(const uint8_t* pixels, int width, int height, int stride,
                                   const uint8_t* smallPixels, int smallWidth, int smallHeight) =
      [](const uint8_t*, int, int, int, const uint8_t*, int, int) {};
};

// Replaces the windows' side as a whole.
void install_window_link(const WindowLink& link);
const WindowLink& window_link();
// The installed target, or an empty one.
const ImageTarget& image_target();
