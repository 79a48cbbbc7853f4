#include "viewer/app/main/main_window.h"

#include <algorithm>

#include "toolkit/api/ui_api.h"
#include "toolkit/markup/ui_markup.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/window/ui_context.h"
#include "viewer/app/files/file_list.h"
#include "viewer/app/main/later_features.h"
#include "viewer/app/main/main_markup.h"
#include "viewer/app/main/view_math.h"
#include "viewer/app/shell/drag_out.h"
#include "viewer/pipeline/large_image_controller.h"

MainWindowState g_main;

void relayout_main_window() {
  if (!g_main.hwnd) return;
  RECT rc{};
  GetClientRect(g_main.hwnd, &rc);
  // The toolkit takes the window's maximised state from each WM_SIZE: a plain SIZE_RESTORED here
  // would make a maximised window count as restored, and a caption double-click then maximises
  // it again instead of restoring it.
  const WPARAM kind = IsIconic(g_main.hwnd) ? SIZE_MINIMIZED : IsZoomed(g_main.hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessageW(g_main.hwnd, WM_SIZE, kind, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
}

float least_zoom() {
  float least = kZoomMin;
  if (g_large_image) {
    const float fit = g_large_image->fitZoom();
    if (fit > 0) least = std::min(least, fit);
    // A tiled picture's zoom counts pixels of the level shown, and the controller takes any zoom
    // below its own least back up to it: a wheel notch below it would come back about the view's
    // centre instead of the cursor, and carry the picture away.
    if (g_large_image->isActive()) least = std::max(least, g_large_image->minZoom());
  }
  return least;
}

float most_zoom() {
  if (g_large_image && g_large_image->isActive()) return std::min(kZoomMax, g_large_image->clampZoom(kZoomMax));
  return kZoomMax;
}

namespace {

void set_zoom_range(float least) {
  if (g_main.image_view) ui_image_set_zoom_range(g_main.image_view, least, most_zoom());
}

}  // namespace

void follow_zoom_range() { set_zoom_range(least_zoom()); }

float clamp_zoom(float zoom) {
  const float least = least_zoom();
  // The view's own range follows, or it would raise the zoom it is given.
  set_zoom_range(least);
  zoom = std::clamp(zoom, least, kZoomMax);
  if (g_large_image) zoom = g_large_image->clampZoom(zoom);
  return zoom;
}

uint64_t find_widget_handle(const char* id) {
  if (!id) return 0;
  ui::Widget* widget = main_markup().FindById(id);
  if (!widget) return 0;
  ui::HandleTable& handles = ui::GetContext()->handles;
  if (const uint64_t existing = handles.FindHandle(widget)) return existing;
  // Every widget of a built tree is held by its parent's shared pointer, so an owning share can
  // be had; the handle then keeps the widget alive for as long as it exists.
  std::shared_ptr<ui::Widget> share = widget->weak_from_this().lock();
  return share ? handles.Insert(std::move(share)) : 0;
}

void set_button_svg(const char* id, const char* svg) {
  if (!id || !svg) return;
  if (auto* button = main_markup().FindByIdAs<ui::IconButtonWidget>(id)) button->SetSvg(svg);
}

int update_nav_arrows(uint64_t view, float x, float y, void* user) {
  const UiRect rect = ui_widget_get_rect(view);
  const float width = rect.right - rect.left;
  const float offset = x - rect.left;
  bool show_prev = false, show_next = false;
  if (g_file_list.count() >= 2) {
    show_prev = offset < 0.18f * width;
    show_next = offset > 0.82f * width;
  }
  bool changed = false;
  auto apply = [&changed](uint64_t arrow, bool show) {
    if (!arrow) return;
    const float want = show ? 1.0f : 0.0f;
    if (ui_widget_get_opacity(arrow) != want) {
      ui_widget_set_opacity(arrow, want);
      changed = true;
    }
  };
  apply(g_main.btn_nav_prev, show_prev);
  apply(g_main.btn_nav_next, show_next);
  if (changed) ui_window_invalidate(g_main.window);
  return drag_out_check() ? 1 : 0;
}
