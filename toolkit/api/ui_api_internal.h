// Look-ups shared by the sources of the flat interface (not exported): handles to objects, widgets
// into the handle table, and the value records to and from Direct2D's. Every family resolves its
// handles through these, so an unknown handle or a widget of another class reads as none.
#pragma once

#include <d2d1.h>

#include <memory>

#include "toolkit/api/ui_api_types.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/widgets/widget.h"

inline ui::Context* Ctx() { return ui::GetContext(); }

inline ui::UiWindowImpl* Win(uint64_t id) { return Ctx()->GetWindow(id); }

inline ui::Widget* W(uint64_t handle) { return Ctx()->handles.LookupRaw(handle); }

inline uint64_t Reg(std::shared_ptr<ui::Widget> widget) { return Ctx()->handles.Insert(std::move(widget)); }

template <class T>
T* As(uint64_t handle) {
  return dynamic_cast<T*>(W(handle));
}

inline D2D1_COLOR_F ToD2D(const UiColor& c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
inline UiColor FromD2D(const D2D1_COLOR_F& c) { return UiColor{c.r, c.g, c.b, c.a}; }
inline D2D1_RECT_F ToD2DRect(const UiRect& r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }
