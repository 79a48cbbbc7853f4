// The value types and callback types every family of the flat interface shares. Colours and
// rectangles travel by value as small float records; events come back through plain function
// pointers that receive the handle they were registered on and the caller's user pointer.
// Plain C: programs in any language that can call C functions may use it.
#pragma once

#include <stdint.h>
#include <wchar.h>

// A colour: r, g, b, a from 0 to 1, straight (not premultiplied) alpha.
typedef struct UiColor {
  float r;
  float g;
  float b;
  float a;
} UiColor;

// A rectangle in DIPs (96 per inch) of a window's client area.
typedef struct UiRect {
  float left;
  float top;
  float right;
  float bottom;
} UiRect;

// What ui_window_create reads. Sizes and positions are DIPs; see ui_window_create for defaults.
typedef struct UiWindowDesc {
  const wchar_t* title;  // null means empty
  int32_t width;         // outer width; 0 or less means 800
  int32_t height;        // outer height; 0 or less means 600
  int32_t systemFrame;   // non-zero: the system's frame and caption; 0: the toolkit draws its own
  int32_t resizable;
  int32_t acceptFiles;  // non-zero: files dropped from the shell reach ui_window_on_drop
  int32_t x;            // x and y both 0: centred on the primary screen
  int32_t y;
  int32_t noActivate;  // non-zero: a tool window that never comes to the foreground when shown
  int32_t noLayered;   // non-zero: the window does not start fully transparent
  const uint8_t* iconPixels;  // optional: R, G, B, A bytes, straight alpha, rows top-down
  int32_t iconWidth;
  int32_t iconHeight;
} UiWindowDesc;

// Window events. Sizes of the resize callback are client pixels; right-click positions are DIPs.
// The path of a drop is valid only during the call.
typedef void (*UiCloseCallback)(uint64_t window, void* user);
typedef void (*UiResizeCallback)(uint64_t window, int width, int height, void* user);
typedef void (*UiDropCallback)(uint64_t window, const wchar_t* path, void* user);
typedef void (*UiKeyCallback)(uint64_t window, int virtualKey, void* user);
typedef void (*UiMenuCallback)(uint64_t window, int itemId, void* user);
typedef void (*UiRightClickCallback)(uint64_t window, float x, float y, void* user);
typedef void (*UiInvokeFn)(void* user);

// Callbacks of the custom widget. `rect` points to a copy valid only during the call; `renderer`
// may be passed to the drawing functions during the call only. Coordinates are window DIPs; a
// non-zero result means handled (or consumed).
typedef void (*UiDrawCallback)(uint64_t widget, void* renderer, const UiRect* rect, void* user);
typedef int (*UiMouseCallback)(uint64_t widget, float x, float y, int leftButton, void* user);
typedef int (*UiWheelCallback)(uint64_t widget, float x, float y, float delta, void* user);
typedef int (*UiKeyDownCallback)(uint64_t widget, int virtualKey, void* user);
typedef int (*UiCharCallback)(uint64_t widget, wchar_t ch, void* user);
typedef void (*UiLayoutCallback)(uint64_t widget, const UiRect* rect, void* user);
