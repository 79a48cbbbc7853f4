#include "toolkit/window/window_placement.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace ui {

namespace {

bool Known(const ScreenRect& area) { return area.Width() > 0 && area.Height() > 0; }

struct Size {
  int width, height;
};

Size ScaledSize(int widthDips, int heightDips, int dpi, const ScreenRect& workArea) {
  Size size{ScaleRounded(widthDips, dpi, 96), ScaleRounded(heightDips, dpi, 96)};
  if (Known(workArea)) {
    size.width = std::min(size.width, workArea.Width());
    size.height = std::min(size.height, workArea.Height());
  }
  return size;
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

ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const ScreenRect& workArea) {
  const auto [width, height] = ScaledSize(widthDips, heightDips, dpi, workArea);
  // Integer division truncates toward zero, as the centring always did.
  int x = (screenWidth - width) / 2, y = (screenHeight - height) / 2;
  if (Known(workArea)) {
    // The size is within the work area, so the far edge is pulled in first and the near edge wins.
    x = std::max(std::min(x, workArea.right - width), workArea.left);
    y = std::max(std::min(y, workArea.bottom - height), workArea.top);
  }
  return ScreenRect{x, y, x + width, y + height};
}

ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi, const ScreenRect& workArea) {
  const auto [width, height] = ScaledSize(widthDips, heightDips, dpi, workArea);
  const int x = ScaleRounded(xDips, dpi, 96), y = ScaleRounded(yDips, dpi, 96);
  return ScreenRect{x, y, x + width, y + height};
}

}  // namespace ui
