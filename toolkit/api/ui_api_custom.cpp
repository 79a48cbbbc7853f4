/*
 * Creates custom widgets and stores a program's callback and user pointer on them, one pair per
 * event. Each setter looks the handle up as a CustomWidget. An unknown handle, or one of another
 * widget class, is ignored. Registering again for an event replaces the earlier pair.
 */
#include "toolkit/api/ui_api_custom.h"

#include <memory>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/widgets/custom_widget.h"

using namespace ui::flat;
using ui::CustomWidget;

uint64_t ui_custom(void) {
  auto widget = std::make_shared<CustomWidget>();
  const uint64_t handle = Reg(widget);
  // The widget keeps its own handle so that it can pass that handle as the first argument of each
  // callback.
  widget->handle = handle;
  return handle;
}

void ui_custom_on_draw(uint64_t widget, UiDrawCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->drawFn = callback;
    w->drawUser = user;
  }
}

void ui_custom_on_layout(uint64_t widget, UiLayoutCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->layoutFn = callback;
    w->layoutUser = user;
  }
}

void ui_custom_on_mouse_down(uint64_t widget, UiMouseCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->mouseDownFn = callback;
    w->mouseDownUser = user;
  }
}

void ui_custom_on_mouse_move(uint64_t widget, UiMouseCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->mouseMoveFn = callback;
    w->mouseMoveUser = user;
  }
}

void ui_custom_on_mouse_up(uint64_t widget, UiMouseCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->mouseUpFn = callback;
    w->mouseUpUser = user;
  }
}

void ui_custom_on_mouse_wheel(uint64_t widget, UiWheelCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->wheelFn = callback;
    w->wheelUser = user;
  }
}

void ui_custom_on_key_down(uint64_t widget, UiKeyDownCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->keyDownFn = callback;
    w->keyDownUser = user;
  }
}

void ui_custom_on_char(uint64_t widget, UiCharCallback callback, void* user) {
  if (CustomWidget* w = As<CustomWidget>(widget)) {
    w->charFn = callback;
    w->charUser = user;
  }
}

void ui_custom_set_focused(uint64_t widget, int focused) {
  // Any non-zero value sets the focus flag.
  if (CustomWidget* w = As<CustomWidget>(widget)) w->keyFocus = focused != 0;
}

int ui_custom_get_focused(uint64_t widget) {
  const CustomWidget* w = As<CustomWidget>(widget);
  // Returns 0 for an unknown handle or for a widget of another class.
  return (w && w->keyFocus) ? 1 : 0;
}
