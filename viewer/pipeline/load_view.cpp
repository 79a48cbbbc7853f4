#include "viewer/pipeline/load_view.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/api/ui_api.h"
#include "viewer/app/log/decode_path.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"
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

void end_load_failed(const char* method) {
  stop_repaint_timer();
  ui_image_set_loading(image_target().image_view, 0);
  ui_image_clear(image_target().image_view);
  window_link().show_open_failed_hint();
  refresh_load_labels();
  decode_path_end(method, 0, 0, 0, 0, 0);
}

void apply_preview_zoom() {
  const ImageTarget& target = image_target();
  const uint64_t box = target.image_panel ? target.image_panel : target.image_view;
  const UiRect rect = ui_widget_get_rect(box);
  const float vw = rect.right - rect.left, vh = rect.bottom - rect.top;
  const int iw = ui_image_width(target.image_view);
  if (!(vw > 1 && vh > 1 && iw > 0) || !g_large_image) return;
  if (g_large_image->imageWidth() < 1 || g_large_image->imageHeight() < 1) return;
  // Both the full size and the view's image size as shown, turned alike.
  const float fw = float(g_large_image->shownImageWidth()), fh = float(g_large_image->shownImageHeight());
  const float s = std::min(vw / fw, vh / fh);
  ui_image_set_zoom(target.image_view, window_link().clamp_zoom((fw / float(iw)) * s));
  ui_image_set_pan(target.image_view, 0, 0);
}

int view_width() { return ui_image_width(image_target().image_view); }
int view_height() { return ui_image_height(image_target().image_view); }
