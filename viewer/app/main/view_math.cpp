/*
 * Pure arithmetic behind the view actions and labels. Zoom steps multiply or divide by 1.2 and
 * snap to 100 % when they cross it. Also here are the percentage shown in the zoom label, the
 * file-size text and the pull-back of a saved window position onto the virtual screen.
 */
#include "viewer/app/main/view_math.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

float zoom_in_step(float zoom, float actual) {
  const float z = zoom > 0.0f ? zoom : 1.0f;
  float n = std::min(z * 1.2f, kZoomMax);
  // A step that would cross 100 % stops on it. With zoom 0.9 and actual 1, 0.9 × 1.2 = 1.08 lies
  // above 1, so the result is exactly 1.
  if (z < actual && n > actual) n = actual;
  return n;
}

float zoom_out_step(float zoom, float actual, float least) {
  const float z = zoom > 0.0f ? zoom : 1.0f;
  // A zoom already below the least is not raised to it by a step out.
  float n = std::max(z / 1.2f, std::min(least, z));
  if (z > actual && n < actual) n = actual;
  return n;
}

int zoom_percent(float view_zoom, int shown_width, int full_width) {
  double z = view_zoom > 0.0f ? view_zoom : 1.0;
  // For a tiled image the view zoom is relative to the shown level. A view zoom of 2 on a
  // 1000-wide level of a 4000-wide image gives 0.5, or 50 %.
  if (full_width >= 1 && shown_width > 0) z = z * (static_cast<double>(static_cast<float>(shown_width)) / full_width);
  return static_cast<int>(z * 100.0 + 0.5);
}

std::string format_file_size(uint64_t bytes) {
  char text[64];
  const double size = static_cast<double>(bytes);
  if (bytes >= (1ull << 30)) {
    std::snprintf(text, sizeof(text), "%.2fGB", size / (1ull << 30));
  } else if (bytes >= (1ull << 20)) {
    std::snprintf(text, sizeof(text), "%.1fMB", size / (1ull << 20));
  } else if (bytes >= 1024) {
    std::snprintf(text, sizeof(text), "%.0fKB", size / 1024);
  } else {
    std::snprintf(text, sizeof(text), "%" PRIu64 "B", bytes);
  }
  return text;
}

void clamp_restored_position(int& x, int& y, int window_width, int window_height, int screen_left, int screen_top,
                             int screen_width, int screen_height) {
  // On a screen 1920 wide starting at 0, an x of 1821 or more is pulled back to 1920 minus the
  // window width.
  if (x >= screen_left + screen_width - 99) x = screen_left + screen_width - window_width;
  if (y >= screen_top + screen_height - 49) y = screen_top + screen_height - window_height;
  x = std::max(x, screen_left);
  y = std::max(y, screen_top);
}
