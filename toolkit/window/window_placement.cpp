#include "toolkit/window/window_placement.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace ui {

namespace {

bool Known(const ScreenRect& area) { return area.Width() > 0 && area.Height() > 0; }

// One axis: the start and length of the window within [low, high).
void KeepSpan(int& start, int& length, int low, int high) {
  length = std::min(length, high - low);
  // The length now fits, so pulling the far edge in first never pushes the near edge out.
  start = std::max(std::min(start, high - length), low);
}

}  // namespace

int ScaleRounded(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(value) * numerator;
  int64_t divisor = denominator;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  const int64_t result = product >= 0 ? (product + divisor / 2) / divisor : (product - divisor / 2) / divisor;
  return result > INT_MAX || result < INT_MIN ? -1 : int(result);
}

ScreenRect KeptInWorkArea(const ScreenRect& window, const ScreenRect& workArea) {
  if (!Known(workArea)) return window;
  int x = window.left, y = window.top, width = window.Width(), height = window.Height();
  KeepSpan(x, width, workArea.left, workArea.right);
  KeepSpan(y, height, workArea.top, workArea.bottom);
  return ScreenRect{x, y, x + width, y + height};
}

ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const ScreenRect& workArea) {
  int width = ScaleRounded(widthDips, dpi, 96), height = ScaleRounded(heightDips, dpi, 96);
  if (Known(workArea)) {
    // Centred at the size it will have, so that a window cut on one side only stays centred on
    // the other.
    width = std::min(width, workArea.Width());
    height = std::min(height, workArea.Height());
  }
  // Integer division truncates toward zero, as the centring always did.
  const int x = (screenWidth - width) / 2, y = (screenHeight - height) / 2;
  return KeptInWorkArea(ScreenRect{x, y, x + width, y + height}, workArea);
}

ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi, const ScreenRect& workArea) {
  const int x = ScaleRounded(xDips, dpi, 96), y = ScaleRounded(yDips, dpi, 96);
  return KeptInWorkArea(
      ScreenRect{x, y, x + ScaleRounded(widthDips, dpi, 96), y + ScaleRounded(heightDips, dpi, 96)}, workArea);
}

}  // namespace ui
