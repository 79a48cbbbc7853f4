// What the source files of the flat interface share and programs never see: the look-ups from
// handles to toolkit objects and the conversions between the flat value records and Direct2D's.
// Every look-up returns null for a handle the toolkit does not hold, so each exported function
// starts with one and returns early. UI thread only.
#pragma once

#include <d2d1_1.h>

#include <memory>
#include <string>

#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace ui::flat {

inline Context& Ctx() { return *GetContext(); }

// Window id to window object; null when the context holds no window under that id.
inline UiWindowImpl* Win(uint64_t window) { return window ? Ctx().GetWindow(window) : nullptr; }

// Widget handle to the widget, without touching its reference count.
inline Widget* W(uint64_t widget) { return widget ? Ctx().handles.LookupRaw(widget) : nullptr; }

// Enters a widget into the handle table: its new handle, 0 for an empty pointer.
inline uint64_t Reg(std::shared_ptr<Widget> widget) { return Ctx().handles.Insert(std::move(widget)); }

// Widget handle to a widget of type T; null when the handle is unknown or the widget is another kind.
template <class T>
T* As(uint64_t widget) {
  return dynamic_cast<T*>(W(widget));
}

// Member for member, without clamping or scaling.
inline D2D1_COLOR_F ToD2D(UiColor c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
inline UiColor FromD2D(const D2D1_COLOR_F& c) { return UiColor{c.r, c.g, c.b, c.a}; }
inline D2D1_RECT_F ToD2DRect(UiRect r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }

// Null is empty: for texts the toolkit builds something from.
inline std::wstring TextOrEmpty(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace ui::flat
