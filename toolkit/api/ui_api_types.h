// The value types and callback types that every family of the flat interface shares: colours and
// rectangles travel by value as plain float records, windows are described by UiWindowDesc, and
// events come back through plain function pointers with the caller's user pointer. C layout only,
// so any language that can call a C function can use them.
#pragma once

#include <stdint.h>
#include <wchar.h>

// Four floats 0..1, straight (not premultiplied) alpha.
typedef struct UiColor {
  float r;
  float g;
  float b;
  float a;
} UiColor;

// A rectangle in DIPs of the window's client area.
typedef struct UiRect {
  float left;
  float top;
  float right;
  float bottom;
} UiRect;

// What ui_window_create reads. Sizes and positions are DIPs; x and y both 0 centre the window.
typedef struct UiWindowDesc {
  const wchar_t* title;
  int32_t width;
  int32_t height;
  int32_t systemFrame;
  int32_t resizable;
  int32_t acceptFiles;
  int32_t x;
  int32_t y;
  int32_t noActivate;
  int32_t noLayered;
  const uint8_t* iconPixels;  // R, G, B, A bytes, straight alpha, rows top-down
  int32_t iconWidth;
  int32_t iconHeight;
} UiWindowDesc;

// Window events.
typedef void (*UiCloseCallback)(uint64_t window, void* user);
typedef void (*UiResizeCallback)(uint64_t window, int width, int height, void* user);  // client pixels
typedef void (*UiDropCallback)(uint64_t window, const wchar_t* path, void* user);
typedef void (*UiKeyCallback)(uint64_t window, int virtualKey, void* user);
typedef void (*UiMenuCallback)(uint64_t window, int itemId, void* user);
typedef void (*UiRightClickCallback)(uint64_t window, float x, float y, void* user);  // DIPs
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

#ifdef __cplusplus
static_assert(sizeof(UiColor) == 16, "UiColor is four floats");
static_assert(sizeof(UiRect) == 16, "UiRect is four floats");
#endif
