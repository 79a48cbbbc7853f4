/*
 * The shared main-window state, a forced relayout and the zoom clamp used by the view actions.
 */
#include "viewer/app/main_window.h"

#include <algorithm>

#include "viewer/pipeline/large_image_controller.h"

MainWindowState g_main;

void relayout_main_window() {
  if (!g_main.hwnd) return;
  RECT rc{};
  GetClientRect(g_main.hwnd, &rc);
  // Resends the current client size so the WM_SIZE handler lays the window out again.
  SendMessageW(g_main.hwnd, WM_SIZE, 0, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
}

float clamp_zoom(float zoom) {
  zoom = std::clamp(zoom, 0.05f, 64.0f);
  if (g_large_image) zoom = g_large_image->clampZoom(zoom);
  return zoom;
}
