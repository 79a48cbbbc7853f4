#include "toolkit/window/owned_window_order.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Ownership chains are short; a longer one (or a loop) is not followed.
constexpr int kMaxOwnerDepth = 16;

struct OwnedWindow {
  HWND hwnd;
  int depth;     // 1: owned by the owner itself, 2: by a window it owns, ...
  size_t place;  // in the z-order, 0 at the top
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// How many owner steps lead from `hwnd` to `owner`; 0 when none do.
int OwnerDepth(HWND hwnd, HWND owner) {
  int depth = 0;
  for (HWND w = GetWindow(hwnd, GW_OWNER); w && depth < kMaxOwnerDepth; w = GetWindow(w, GW_OWNER)) {
    ++depth;
    if (w == owner) return depth;
  }
  return 0;
}

// The window `hwnd` must lie above: its nearest shown owner on the way to `owner` (`owner` when
// none between is shown). A window whose own owner is hidden stays above the owners still shown.
HWND ShownOwner(HWND hwnd, HWND owner) {
  HWND w = GetWindow(hwnd, GW_OWNER);
  for (int depth = 1; w && w != owner && !IsWindowVisible(w) && depth < kMaxOwnerDepth; ++depth)
    w = GetWindow(w, GW_OWNER);
  return w;
}

bool IsTopmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

bool KeepOwnedWindowsAbove(HWND owner) {
  if (!owner) return false;
  // The thread's top-level windows in z-order, top first (the order both Windows and Wine
  // enumerate them in).
  std::vector<HWND> order;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&order));
  const auto placeOf = [&order](HWND hwnd) {
    return size_t(std::find(order.begin(), order.end(), hwnd) - order.begin());
  };
  std::vector<OwnedWindow> owned;
  bool outOfOrder = false;
  for (size_t i = 0; i < order.size(); ++i) {
    const HWND hwnd = order[i];
    if (hwnd == owner || !IsWindowVisible(hwnd)) continue;
    const int depth = OwnerDepth(hwnd, owner);
    if (depth == 0) continue;
    owned.push_back({hwnd, depth, i});
    // A shown owner above it (an owner of another thread is not found: past the end).
    const HWND below = ShownOwner(hwnd, owner);
    if (placeOf(below) < i && IsWindowVisible(below)) outOfOrder = true;
  }
  if (!outOfOrder) return false;
  // Each raise puts its window on top: owners go first, and within a level the lowest first, so
  // the level keeps its order.
  std::stable_sort(owned.begin(), owned.end(), [](const OwnedWindow& a, const OwnedWindow& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.place > b.place;
  });
  for (const OwnedWindow& w : owned) {
    // A window owned by a topmost window is topmost itself; so is one that must lie above a
    // topmost window through a hidden owner.
    const bool topmost = IsTopmost(GetWindow(w.hwnd, GW_OWNER)) || IsTopmost(ShownOwner(w.hwnd, owner));
    const HWND after = topmost ? HWND_TOPMOST : HWND_TOP;
    SetWindowPos(w.hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return true;
}

}  // namespace ui
