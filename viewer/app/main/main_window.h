// The main window's process-wide state: its window id, native handle and the flat-interface
// handles of the named widgets of the main-window markup (0 when a widget was not found; every
// flat call on 0 does nothing). Filled once by start-up, read by the view actions, the command
// pipe and the secondary windows; the loading pipeline reads its ImageTarget part through the
// window link.
//
// Each named widget gets exactly one handle, made once at start-up. A handle holds a reference
// to its widget, so it can never outlive it; the markup's tree and the window keep the same
// widgets, and ui_shutdown drops the handles together with the rest of the toolkit.
//
// UI thread only, except `hwnd`, which workers are handed when they start and only post to.
#pragma once

#include <windows.h>

#include <cstdint>

#include "viewer/pipeline/window_link.h"

// The window id, native handle, image view and image panel come from the pipeline's ImageTarget,
// which the pipeline is handed at start-up (pipeline_windows.h).
struct MainWindowState : ImageTarget {
  // Named widgets of the main-window markup.
  uint64_t image_stack = 0;
  uint64_t hint_panel = 0;
  uint64_t hint_label = 0;
  uint64_t toolbar = 0;
  uint64_t zoom_label = 0;
  uint64_t file_index = 0;
  uint64_t img_meta = 0;
  uint64_t titlebar = 0;
  uint64_t btn_nav_prev = 0;
  uint64_t btn_nav_next = 0;
  uint64_t minimap = 0;

  uint64_t pin_button = 0;
  uint64_t delete_dialog = 0;

  bool image_view_shown = false;
};

extern MainWindowState g_main;

// Sends WM_SIZE with the current client size and show state (maximised or not) to the main
// window, so the toolkit lays it out now.
void relayout_main_window();
// The least zoom of the shown picture: 0.05, or its fit where that lies below (a strip far longer
// than the view still fits whole); for a picture the large-image controller shows tiled, the
// controller's own least, which is never below that.
float least_zoom();
// The most: 64, or less where the large-image controller bounds a tiled picture.
float most_zoom();
// The image view's zoom range set to least_zoom ... most_zoom for the view's present size, picture
// and level, so that the wheel stops where the zoom commands stop. The zoom itself is left alone.
void follow_zoom_range();
// least_zoom ... 64, then the large-image controller's own limits when it exists; the image view's
// zoom range follows first (follow_zoom_range).
float clamp_zoom(float zoom);

// The handle of the main markup's widget with this id: the same handle for every call with the
// same widget; 0 when the markup has no such widget.
uint64_t find_widget_handle(const char* id);
// Gives the markup's icon button with this id its SVG; nothing for a missing id or another kind.
void set_button_svg(const char* id, const char* svg);

// The image view's mouse-move callback: fades the navigation arrows in near the view's edges.
int update_nav_arrows(uint64_t view, float x, float y, void* user);
