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

std::vector<ScreenRect> KnownAreas(const std::vector<ScreenRect>& workAreas) {
  std::vector<ScreenRect> known;
  for (const ScreenRect& area : workAreas)
    if (Known(area)) known.push_back(area);
  return known;
}

// A window moved by whole pixels; 64-bit so that a window far off the screens cannot overflow.
struct Box {
  int64_t left, top, right, bottom;
};

bool Contains(const ScreenRect& area, int64_t x, int64_t y) {
  return area.left <= x && x < area.right && area.top <= y && y < area.bottom;
}

// The edges of `areas` along one axis, and `first` before them: index 0 is `first`, then each
// area's near side and far side.
int64_t EdgeAt(const std::vector<ScreenRect>& areas, size_t i, int64_t first, int ScreenRect::*nearSide,
               int ScreenRect::*farSide) {
  if (i == 0) return first;
  const ScreenRect& a = areas[(i - 1) / 2];
  return i % 2 ? a.*nearSide : a.*farSide;
}

// The offsets tried along one axis: index 0 none, then for each area the one that puts the
// window's near side on the area's near side and the one that puts its far side on the far side.
int64_t OffsetAt(const std::vector<ScreenRect>& areas, size_t i, const ScreenRect& window, int ScreenRect::*nearSide,
                 int ScreenRect::*farSide) {
  if (i == 0) return 0;
  const ScreenRect& a = areas[(i - 1) / 2];
  return i % 2 ? int64_t(a.*nearSide) - window.*nearSide : int64_t(a.*farSide) - window.*farSide;
}

// True when every pixel of `box` lies in one of `areas`. The areas' edges that cross the box cut
// it into cells that each lie wholly inside or wholly outside every area, so the top-left pixel
// of each cell tells.
bool Covered(const Box& box, const std::vector<ScreenRect>& areas) {
  const size_t edges = 1 + 2 * areas.size();
  for (size_t i = 0; i < edges; ++i) {
    const int64_t x = EdgeAt(areas, i, box.left, &ScreenRect::left, &ScreenRect::right);
    if (x < box.left || x >= box.right) continue;
    for (size_t j = 0; j < edges; ++j) {
      const int64_t y = EdgeAt(areas, j, box.top, &ScreenRect::top, &ScreenRect::bottom);
      if (y < box.top || y >= box.bottom) continue;
      if (std::none_of(areas.begin(), areas.end(), [&](const ScreenRect& a) { return Contains(a, x, y); }))
        return false;
    }
  }
  return true;
}

// Moves `window` the least distance that puts it wholly in the union of `areas`, keeping its
// size; false when no place does. Where the union can hold the window, the nearest such place
// has each axis either unmoved or with one of the window's edges on the same edge of some area,
// so those offsets are all that need trying (on a tie, the first tried).
bool MoveOntoAreas(ScreenRect& window, const std::vector<ScreenRect>& areas) {
  const size_t edges = 1 + 2 * areas.size();
  bool found = false;
  double nearest = 0;
  int64_t bestDx = 0, bestDy = 0;
  for (size_t i = 0; i < edges; ++i) {
    const int64_t dx = OffsetAt(areas, i, window, &ScreenRect::left, &ScreenRect::right);
    for (size_t j = 0; j < edges; ++j) {
      const int64_t dy = OffsetAt(areas, j, window, &ScreenRect::top, &ScreenRect::bottom);
      const double distance = double(dx) * double(dx) + double(dy) * double(dy);
      if (found && distance >= nearest) continue;
      if (!Covered(Box{window.left + dx, window.top + dy, window.right + dx, window.bottom + dy}, areas)) continue;
      found = true;
      nearest = distance;
      bestDx = dx;
      bestDy = dy;
    }
  }
  if (!found) return false;
  // The window now lies within the areas, so its edges fit in an int.
  window = ScreenRect{int(window.left + bestDx), int(window.top + bestDy), int(window.right + bestDx),
                      int(window.bottom + bestDy)};
  return true;
}

int64_t Overlap(const ScreenRect& a, const ScreenRect& b) {
  const int64_t width = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
  const int64_t height = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles lie, squared; 0 when they touch or overlap.
double GapSquared(const ScreenRect& a, const ScreenRect& b) {
  const double gx = double(std::max<int64_t>({0, int64_t(b.left) - a.right, int64_t(a.left) - b.right}));
  const double gy = double(std::max<int64_t>({0, int64_t(b.top) - a.bottom, int64_t(a.top) - b.bottom}));
  return gx * gx + gy * gy;
}

// The area `window` overlaps most, or the nearest when it overlaps none; the first on a tie.
// `areas` is not empty.
const ScreenRect& HomeArea(const ScreenRect& window, const std::vector<ScreenRect>& areas) {
  const ScreenRect* home = nullptr;
  int64_t most = 0;
  for (const ScreenRect& a : areas) {
    const int64_t overlap = Overlap(window, a);
    if (overlap > most) {
      most = overlap;
      home = &a;
    }
  }
  if (home) return *home;
  double nearest = 0;
  for (const ScreenRect& a : areas) {
    const double gap = GapSquared(window, a);
    if (!home || gap < nearest) {
      nearest = gap;
      home = &a;
    }
  }
  return *home;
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

ScreenRect KeptInWorkAreas(const ScreenRect& window, const std::vector<ScreenRect>& workAreas) {
  const std::vector<ScreenRect> areas = KnownAreas(workAreas);
  if (areas.empty()) return window;
  // A window of no area would count as covered anywhere; it goes to the nearest monitor instead.
  if (Known(window)) {
    ScreenRect moved = window;
    if (MoveOntoAreas(moved, areas)) return moved;
  }
  return KeptInWorkArea(window, HomeArea(window, areas));
}

ScreenRect CentredWindowRect(int widthDips, int heightDips, int dpi, int screenWidth, int screenHeight,
                             const std::vector<ScreenRect>& workAreas) {
  int width = ScaleRounded(widthDips, dpi, 96), height = ScaleRounded(heightDips, dpi, 96);
  // Integer division truncates toward zero, as the centring always did.
  const int wholeX = (screenWidth - width) / 2, wholeY = (screenHeight - height) / 2;
  ScreenRect whole{wholeX, wholeY, wholeX + width, wholeY + height};
  const std::vector<ScreenRect> areas = KnownAreas(workAreas);
  if (Known(whole) && !areas.empty() && MoveOntoAreas(whole, areas)) return whole;

  const ScreenRect primary = workAreas.empty() ? ScreenRect{} : workAreas.front();
  if (Known(primary)) {
    // Centred at the size it will have, so that a window cut on one side only stays centred on
    // the other.
    width = std::min(width, primary.Width());
    height = std::min(height, primary.Height());
  }
  const int x = (screenWidth - width) / 2, y = (screenHeight - height) / 2;
  return KeptInWorkArea(ScreenRect{x, y, x + width, y + height}, primary);
}

ScreenRect PlacedWindowRect(int xDips, int yDips, int widthDips, int heightDips, int dpi,
                            const std::vector<ScreenRect>& workAreas) {
  const int x = ScaleRounded(xDips, dpi, 96), y = ScaleRounded(yDips, dpi, 96);
  return KeptInWorkAreas(
      ScreenRect{x, y, x + ScaleRounded(widthDips, dpi, 96), y + ScaleRounded(heightDips, dpi, 96)}, workAreas);
}

}  // namespace ui
