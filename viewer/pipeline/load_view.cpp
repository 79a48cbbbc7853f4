#include "viewer/pipeline/load_view.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/api/ui_api.h"
#include "viewer/app/decode_path.h"
#include "viewer/app/language_table.h"
#include "viewer/app/later_features.h"
#include "viewer/app/main_window.h"
#include "viewer/app/view_actions.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/load_road.h"

void refresh_load_labels() {
  borderless_fit_zoom();
  update_zoom_label();
  update_title();
  update_index_label();
  update_file_info_label();
  refresh_info_if_visible();
}

void show_open_failed_hint() {
  show_image_view(false);
  ui_widget_set_visible(g_main.hint_panel, 1);
  ui_label_set_text(g_main.hint_label, tr("open_failed"));
  ui_window_relayout(g_main.window);
  ui_window_invalidate(g_main.window);
}

void end_load_failed(const char* method) {
  stop_repaint_timer();
  ui_image_set_loading(g_main.image_view, 0);
  ui_image_clear(g_main.image_view);
  show_open_failed_hint();
  refresh_load_labels();
  decode_path_end(method, 0, 0, 0, 0, 0);
}

void apply_preview_zoom() {
  const uint64_t box = g_main.image_panel ? g_main.image_panel : g_main.image_view;
  const UiRect rect = ui_widget_get_rect(box);
  const float vw = rect.right - rect.left, vh = rect.bottom - rect.top;
  const int iw = ui_image_width(g_main.image_view);
  if (!(vw > 1 && vh > 1 && iw > 0) || !g_large_image) return;
  if (g_large_image->imageWidth() < 1 || g_large_image->imageHeight() < 1) return;
  // Both the full size and the view's image size as shown, turned alike.
  const float fw = float(g_large_image->shownImageWidth()), fh = float(g_large_image->shownImageHeight());
  const float s = std::min(vw / fw, vh / fh);
  ui_image_set_zoom(g_main.image_view, clamp_zoom((fw / float(iw)) * s));
  ui_image_set_pan(g_main.image_view, 0, 0);
}

int view_width() { return ui_image_width(g_main.image_view); }
int view_height() { return ui_image_height(g_main.image_view); }
