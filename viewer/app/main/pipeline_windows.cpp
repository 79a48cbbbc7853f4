/*
 * Fills a WindowLink with the main window as its target and the window-side functions the loading
 * pipeline calls, then installs it. The link's fields are plain function pointers, so each one has
 * to name a function that exists at start-up.
 */
#include "viewer/app/main/pipeline_windows.h"

#include "viewer/app/main/main_window.h"
#include "viewer/app/main/minimap.h"
#include "viewer/app/main/pin_borderless.h"
#include "viewer/app/main/view_actions.h"
#include "viewer/app/windows/info_window.h"
#include "viewer/pipeline/window_link.h"

void install_pipeline_windows() {
  WindowLink link;
  link.target = &g_main;
  link.show_image_view = show_image_view;
  link.show_open_failed_hint = show_open_failed_hint;
  link.relayout_main_window = relayout_main_window;
  link.fit_image = fit_image;
  link.borderless_fit_zoom = borderless_fit_zoom;
  link.clamp_zoom = clamp_zoom;
  link.follow_zoom_range = follow_zoom_range;
  link.replay_held_zoom = replay_held_zoom;
  link.update_title = update_title;
  link.update_index_label = update_index_label;
  link.update_zoom_label = update_zoom_label;
  link.update_file_info_label = update_file_info_label;
  link.update_file_info_label_loading = update_file_info_label_loading;
  link.refresh_info_if_visible = refresh_info_if_visible;
  link.update_minimap_thumbnail = update_minimap_thumbnail;
  install_window_link(link);
}
