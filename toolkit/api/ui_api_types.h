// The value records of the flat interface: colours, rectangles and the window descriptor. They
// travel by value (or by pointer to a read-only record in callbacks) and keep plain C layouts, so a
// program in any language can build them.
#pragma once

#include <stdint.h>
#include <wchar.h>

// Straight (not premultiplied) alpha; each channel 0 to 1.
typedef struct UiColor {
  float r;
  float g;
  float b;
  float a;
} UiColor;

// A rectangle in DIPs of a window's client area.
typedef struct UiRect {
  float left;
  float top;
  float right;
  float bottom;
} UiRect;

// What ui_window_create reads. A size of 0 or less takes the default (800 by 600); x and y both 0
// centre the window on the primary screen. Icon pixels are R, G, B, A bytes, rows top-down.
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
  const uint8_t* iconPixels;
  int32_t iconWidth;
  int32_t iconHeight;
} UiWindowDesc;
