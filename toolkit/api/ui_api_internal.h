// Look-ups shared by the flat interface's source files, never exported: handles to objects and the
// value types to the renderer's records. Every function of the flat interface starts by resolving
// its handle through these and does nothing when the answer is null. UI thread only.
#pragma once

#include <d2d1.h>

#include <cstdint>
#include <memory>

#include "toolkit/api/ui_api_types.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace ui::api {

inline Context* Ctx() { return GetContext(); }

// Null when the context holds no window under that id.
inline UiWindowImpl* Win(uint64_t id) { return Ctx()->GetWindow(id); }

// The widget behind a handle, without touching its reference count; null for a handle not held.
inline Widget* W(uint64_t handle) { return Ctx()->handles.LookupRaw(handle); }

// A new handle for the widget; 0 for an empty pointer.
inline uint64_t Reg(std::shared_ptr<Widget> widget) { return Ctx()->handles.Insert(std::move(widget)); }

// The widget behind a handle as a T; null when the handle is not held or names another kind.
template <class T>
T* As(uint64_t handle) {
  return dynamic_cast<T*>(W(handle));
}

// Member for member, no clamping or scaling.
inline D2D1_COLOR_F ToD2D(const UiColor& c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
inline UiColor FromD2D(const D2D1_COLOR_F& c) { return UiColor{c.r, c.g, c.b, c.a}; }
inline D2D1_RECT_F ToD2DRect(const UiRect& r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }

}  // namespace ui::api
