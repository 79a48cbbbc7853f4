/*
 * Holds what the load roads do to the main window once a load ends. end_load_failed empties the
 * view, refreshes the labels through refresh_load_labels and records the failure, while the size
 * getters read the image view given by image_target.
 */
#include "viewer/pipeline/load_view.h"

#include <windows.h>

#include "toolkit/api/ui_api.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
#include "viewer/pipeline/shown_image.h"
#include "viewer/pipeline/window_link.h"

void refresh_load_labels() {
  const WindowLink& windows = window_link();
  windows.borderless_fit_zoom();
  windows.update_zoom_label();
  windows.update_title();
  windows.update_index_label();
  windows.update_file_info_label();
  windows.refresh_info_if_visible();
}

// The repaint timer and the loading state end before the view is emptied. The decode path is
// closed last, with zero for every size, since nothing is shown.
void end_load_failed(const char* method) {
  stop_repaint_timer();
  ui_image_set_loading(image_target().image_view, 0);
  ui_image_clear(image_target().image_view);
  forget_shown_image();
  window_link().show_open_failed_hint();
  refresh_load_labels();
  decode_path_end(method, 0, 0, 0, 0, 0);
}

void apply_preview_zoom() {
  // The fit of the full image the preview stands for, as the zoom limits measure it.
  if (g_large_image && g_large_image->imageWidth() >= 1 && g_large_image->imageHeight() >= 1)
    g_large_image->fitView();
}

int view_width() { return ui_image_width(image_target().image_view); }
int view_height() { return ui_image_height(image_target().image_view); }
