// Custom widgets and immediate drawing of the flat interface. A custom widget is a widget whose
// painting, input and layout a program handles in plain callbacks (types in ui_api_types.h); its
// own handle is the first argument of every callback. Inside a draw callback the program paints
// with the ui_draw_ functions, passing on the renderer pointer it was given; that pointer is valid
// only during the callback, and every drawing function does nothing for a null renderer.
//
// When the callbacks run: draw at each paint after the widget's background; layout after each
// layout pass of the widget; mouse down for a press inside (which also sets the focus flag; a
// press outside clears it); mouse move for every move the widget receives; mouse up for every
// release it receives, always with a button flag of 0; wheel only inside; key down and character
// only while the focus flag is set and the window's focused widget is this one.
#pragma once

#include "toolkit/api/ui_api_types.h"
#include "toolkit/ui_export.h"

// A new custom widget; 100 by 100 DIPs unless it is given a fixed size.
BEXA_FLAT uint64_t ui_custom(void);
BEXA_FLAT void ui_custom_on_draw(uint64_t widget, UiDrawCallback callback, void* user);
BEXA_FLAT void ui_custom_on_layout(uint64_t widget, UiLayoutCallback callback, void* user);
BEXA_FLAT void ui_custom_on_mouse_down(uint64_t widget, UiMouseCallback callback, void* user);
BEXA_FLAT void ui_custom_on_mouse_move(uint64_t widget, UiMouseCallback callback, void* user);
BEXA_FLAT void ui_custom_on_mouse_up(uint64_t widget, UiMouseCallback callback, void* user);
BEXA_FLAT void ui_custom_on_mouse_wheel(uint64_t widget, UiWheelCallback callback, void* user);
BEXA_FLAT void ui_custom_on_key_down(uint64_t widget, UiKeyDownCallback callback, void* user);
BEXA_FLAT void ui_custom_on_char(uint64_t widget, UiCharCallback callback, void* user);
BEXA_FLAT void ui_custom_set_focused(uint64_t widget, int focused);
BEXA_FLAT int ui_custom_get_focused(uint64_t widget);

// Immediate drawing; DIPs, straight-alpha colours.
BEXA_FLAT void ui_draw_fill_rect(void* renderer, UiRect rect, UiColor color);
BEXA_FLAT void ui_draw_rect(void* renderer, UiRect rect, UiColor color, float strokeWidth);
BEXA_FLAT void ui_draw_fill_rounded_rect(void* renderer, UiRect rect, float radiusX, float radiusY, UiColor color);
BEXA_FLAT void ui_draw_rounded_rect(void* renderer, UiRect rect, float radiusX, float radiusY, UiColor color,
                                    float strokeWidth);
BEXA_FLAT void ui_draw_line(void* renderer, float x1, float y1, float x2, float y2, UiColor color, float width);
// One line, weight 400, leading edge, centred vertically, cut with an ellipsis.
BEXA_FLAT void ui_draw_text(void* renderer, const wchar_t* text, UiRect rect, UiColor color, float fontSize);
// alignment: 0 leading, 1 trailing, 2 centre, 3 justified; bold non-zero gives weight 700.
BEXA_FLAT void ui_draw_text_ex(void* renderer, const wchar_t* text, UiRect rect, UiColor color, float fontSize,
                               int alignment, int bold);
// Width of the text as one line in the default family at weight 400; 0 for a null renderer or text.
BEXA_FLAT float ui_draw_measure_text(void* renderer, const wchar_t* text, float fontSize);
// Premultiplied B, G, R, A pixels; a stride of 0 or less means width * 4. Uploaded on every call.
// A destination thinner than a device pixel, but not empty, is drawn one device pixel thick.
BEXA_FLAT void ui_draw_bitmap(void* renderer, const void* pixels, int width, int height, int stride, UiRect dest);
// Pushes and pops must pair within the draw callback.
BEXA_FLAT void ui_draw_push_clip(void* renderer, UiRect rect);
BEXA_FLAT void ui_draw_pop_clip(void* renderer);
