// What the source files of ui::UiWindowImpl and its parts (toast, tooltip, open and close
// animation) share and nobody else needs: the toolkit's private messages, the window timer ids,
// the class name, the layered window's alpha and the whole-tree walk.
#pragma once

#include <windows.h>

#include <vector>

#include "toolkit/widgets/widget.h"
#include "toolkit/window/window_placement.h"

namespace ui {

inline constexpr wchar_t kWindowClassName[] = L"UiBexa_Window";

inline constexpr UINT kMsgMenuChosen = WM_APP + 100;
inline constexpr UINT kMsgInvokeSync = WM_APP + 120;

inline constexpr UINT_PTR kTooltipTimer = 9999;
inline constexpr UINT_PTR kCaretTimer = 0xCA11;
inline constexpr UINT_PTR kWidgetAnimTimer = 0xCA12;
inline constexpr UINT_PTR kOpenAnimTimer = 0xCA13;
inline constexpr UINT_PTR kCloseAnimTimer = 0xCA14;
inline constexpr UINT_PTR kToastTimer = 0xCA15;

inline constexpr UINT kTooltipDelayMs = 500;
inline constexpr UINT kFrameMs = 16;

inline void SetWindowAlpha(HWND hwnd, BYTE alpha) { SetLayeredWindowAttributes(hwnd, 0, alpha, LWA_ALPHA); }

// The record a thread hands to the window's thread with kMsgInvokeSync; it lives on the sender's
// stack until SendMessageW returns. `tag` tells our record from a stray message of that number.
struct InvokeRecord {
  void (*fn)(void*) = nullptr;
  void* user = nullptr;
  uint32_t tag = 0;
  bool ran = false;
};
inline constexpr uint32_t kInvokeTag = 0x1E40C5A1;

// Parent before children, every widget whatever its visibility. `start` must not be null.
template <class Fn>
void ForEachWidget(Widget* start, Fn&& fn) {
  fn(start);
  for (auto& child : start->Children()) ForEachWidget(child.get(), fn);
}

// Gives the maximise button of every title bar the restore glyph while maximised, else the
// maximise glyph (icon font).
void UpdateMaxButtonIcon(Widget* w, bool maximized);

// The work areas (each monitor less its taskbar) of every monitor in screen pixels, the primary's
// first; empty when the system cannot tell, which leaves a window's size and place as asked.
std::vector<ScreenRect> MonitorWorkAreas();

// True when `inner` is `outer` or lies in its subtree (by parent links).
inline bool IsInSubtree(const Widget* inner, const Widget* outer) {
  for (const Widget* w = inner; w; w = w->Parent())
    if (w == outer) return true;
  return false;
}

}  // namespace ui
