// Widget constructors, tree operations and the properties every widget shares.
#include "toolkit/api/ui_api.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/api/ui_api_widgets_internal.h"
#include "toolkit/render/theme.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/layouts.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/separator.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/title_bar.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/ui_window_internal.h"

using namespace ui::flat;

namespace {

// Turns a null text into an empty string, because constructing a std::wstring from a null pointer
// is undefined; a non-null text is copied.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Builds a widget of type T under a shared pointer, forwarding the arguments to its constructor,
// and returns whatever handle Reg gives for it; every constructor below goes through here except
// the themed panel.
template <class T, class... Args>
uint64_t Make(Args&&... args) {
  return Reg(std::make_shared<T>(std::forward<Args>(args)...));
}

// Walks up from w through Parent() and reports whether ancestor is w itself or one of its recorded
// parents; a null w gives false. Only each widget's one recorded parent is followed.
bool IsWithin(const ui::Widget* w, const ui::Widget* ancestor) {
  for (; w; w = w->Parent())
    if (w == ancestor) return true;
  return false;
}

// Windows keep raw pointers to the widgets under the pointer, with focus and being pressed, and to
// their active dialog; a widget leaving a tree must leave none of those behind, or dropping its
// last handle later would leave them dangling. The removed widget keeps its parent pointer, which
// is how a window still finds it in its tree. A toolkit window's procedure keeps its object in
// GWLP_USERDATA from WM_NCCREATE on.
BOOL CALLBACK ForgetInWindow(HWND hwnd, LPARAM param) {
  // Windows of other classes on this thread are skipped before GWLP_USERDATA is read, since that
  // slot means something else for them.
  wchar_t name[32] = {};
  if (!GetClassNameW(hwnd, name, 32) || std::wcscmp(name, ui::kWindowClassName) != 0) return TRUE;
  auto* window = reinterpret_cast<ui::UiWindowImpl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  auto* widget = reinterpret_cast<ui::Widget*>(param);
  // A toolkit window can still have no object here if it is enumerated before WM_NCCREATE has
  // stored it.
  if (!window) return TRUE;
  window->ForgetWidget(widget);
  // The active dialog is cleared when it is the removed widget or sits anywhere below it, e.g.
  // removing a panel that holds a shown dialog.
  if (IsWithin(window->activeDialog, widget)) window->activeDialog = nullptr;
  // TRUE keeps the enumeration going, so every toolkit window of the thread gets the chance to
  // forget the widget.
  return TRUE;
}

}  // namespace

void ForgetWidgetInWindows(ui::Widget* widget) {
  // Only this thread's non-child windows are visited, which matches the toolkit keeping every
  // window and widget on the UI thread.
  EnumThreadWindows(GetCurrentThreadId(), ForgetInWindow, reinterpret_cast<LPARAM>(widget));
}

// ---- Constructors ----

uint64_t ui_vbox(void) { return Make<ui::VBoxWidget>(); }
uint64_t ui_hbox(void) { return Make<ui::HBoxWidget>(); }
uint64_t ui_spacer(float size) { return Make<ui::SpacerWidget>(size); }
uint64_t ui_panel(UiColor color) { return Make<ui::PanelWidget>(ToD2D(color)); }

// The colour is held as a function, so each call reads the theme at that time rather than a colour
// copied at construction.
uint64_t ui_panel_themed(int kind) {
  auto panel = std::make_shared<ui::PanelWidget>();
  switch (kind) {
    case 1:
      panel->bgColorProvider = [] { return theme::kToolbarBg(); };
      break;
    case 2:
      panel->bgColorProvider = [] { return theme::kContentBg(); };
      break;
    default:
      panel->bgColorProvider = [] { return theme::kSidebarBg(); };
      break;
  }
  return Reg(panel);
}

uint64_t ui_label(const wchar_t* text) { return Make<ui::LabelWidget>(Text(text)); }
uint64_t ui_button(const wchar_t* text) { return Make<ui::ButtonWidget>(Text(text)); }
uint64_t ui_checkbox(const wchar_t* text) { return Make<ui::CheckBoxWidget>(Text(text)); }
uint64_t ui_slider(float min, float max, float value) { return Make<ui::SliderWidget>(min, max, value); }
uint64_t ui_separator(void) { return Make<ui::SeparatorWidget>(false); }
uint64_t ui_vseparator(void) { return Make<ui::SeparatorWidget>(true); }
uint64_t ui_text_input(const wchar_t* placeholder) { return Make<ui::TextInputWidget>(Text(placeholder)); }
uint64_t ui_text_area(const wchar_t* placeholder) { return Make<ui::TextAreaWidget>(Text(placeholder)); }

uint64_t ui_combobox(const wchar_t* const* items, int count) {
  // Example: count 2 with a null array gives 0, while count 0 with a null array builds an empty
  // combo box.
  if (count < 0 || (count > 0 && !items)) return 0;
  std::vector<std::wstring> texts;
  // Reached only with a count of 0 or more, so the size_t conversion cannot wrap to a huge value.
  texts.reserve(size_t(count));
  for (int i = 0; i < count; ++i) texts.push_back(Text(items[i]));
  return Make<ui::ComboBoxWidget>(std::move(texts));
}

// A null group becomes the empty group name.
uint64_t ui_radio_button(const wchar_t* text, const char* group) {
  return Make<ui::RadioButtonWidget>(Text(text), group ? std::string(group) : std::string());
}

uint64_t ui_toggle(const wchar_t* text) { return Make<ui::ToggleWidget>(Text(text)); }
uint64_t ui_progress_bar(float min, float max, float value) { return Make<ui::ProgressBarWidget>(min, max, value); }
uint64_t ui_tab_control(void) { return Make<ui::TabControlWidget>(); }
uint64_t ui_scroll_view(void) { return Make<ui::ScrollViewWidget>(); }
uint64_t ui_dialog(void) { return Make<ui::DialogWidget>(); }

uint64_t ui_icon_button(const char* svg, int ghost) {
  return Make<ui::IconButtonWidget>(svg ? std::string(svg) : std::string(), ghost != 0);
}

uint64_t ui_titlebar(const wchar_t* title) { return Make<ui::TitleBarWidget>(Text(title)); }

// ---- Tree ----

// The tree before the call has no loop, so the walk ends. A widget may sit under several parents,
// so the child's subtree is searched rather than the parent's chain of (last) parents.
bool WouldMakeCycle(const ui::Widget* parent, const ui::Widget* child) {
  // Depth-first search with an explicit stack, starting at the child itself, so adding a widget to
  // itself is refused too. Example: A holds B and a call asks to add A under B; A is popped, is
  // not B, and B is pushed; B then equals the parent, so the result is true.
  std::vector<const ui::Widget*> pending{child};
  while (!pending.empty()) {
    const ui::Widget* w = pending.back();
    pending.pop_back();
    if (w == parent) return true;
    for (const auto& c : w->Children())
      if (c) pending.push_back(c.get());
  }
  return false;
}

void ui_widget_add_child(uint64_t parent, uint64_t child) {
  ui::Widget* p = W(parent);
  // Lookup gives shared ownership, which the parent takes over; W only yields a raw pointer.
  std::shared_ptr<ui::Widget> c = Ctx().handles.Lookup(child);
  // An unknown handle or a would-be loop returns silently, leaving both widgets unchanged.
  if (!p || !c || WouldMakeCycle(p, c.get())) return;
  p->AddChild(std::move(c));
}

void ui_widget_remove_child(uint64_t parent, uint64_t child) {
  ui::Widget* p = W(parent);
  ui::Widget* c = W(child);
  if (!p || !c) return;
  // Windows are told to forget the child only when p is its recorded parent; a child recorded
  // under another parent stays reachable from a window through that one.
  if (c->Parent() == p) ForgetWidgetInWindows(c);
  p->RemoveChild(c);
}

// Only the table's share of ownership goes; parents and other owners keep theirs.
void ui_widget_destroy(uint64_t widget) { Ctx().handles.Remove(widget); }

uint64_t ui_widget_find_by_id(uint64_t root, const char* id) {
  ui::Widget* r = W(root);
  if (!r || !id) return 0;
  ui::Widget* found = r->FindById(id);
  if (!found) return 0;
  // A widget that already has a handle gets it back, so repeated searches do not pile up handles
  // for one widget.
  if (const uint64_t existing = Ctx().handles.FindHandle(found)) return existing;
  // Every widget of a tree is held by a shared pointer (its parent's); one that is not cannot be
  // handed out safely.
  return Reg(found->weak_from_this().lock());
}

void ui_widget_set_id(uint64_t widget, const char* id) {
  // A null id leaves the current id in place.
  if (ui::Widget* w = W(widget); w && id) w->id = id;
}

// ---- Common properties ----

void ui_widget_set_width(uint64_t widget, float width) {
  if (ui::Widget* w = W(widget)) w->width = width;
}

void ui_widget_set_height(uint64_t widget, float height) {
  if (ui::Widget* w = W(widget)) w->height = height;
}

void ui_widget_set_size(uint64_t widget, float width, float height) {
  if (ui::Widget* w = W(widget)) {
    w->width = width;
    w->height = height;
  }
}

void ui_widget_set_expand(uint64_t widget, int expand) {
  if (ui::Widget* w = W(widget)) w->expand = expand != 0;
}

void ui_widget_set_padding(uint64_t widget, float left, float top, float right, float bottom) {
  if (ui::Widget* w = W(widget)) {
    w->padding.left = left;
    w->padding.top = top;
    w->padding.right = right;
    w->padding.bottom = bottom;
  }
}

// Delegates, so the handle check and the four writes live in one place.
void ui_widget_set_padding_uniform(uint64_t widget, float padding) {
  ui_widget_set_padding(widget, padding, padding, padding, padding);
}

void ui_widget_set_gap(uint64_t widget, float gap) {
  // Gap is a method call rather than a field write, so the widget itself decides how to store or
  // use the gap.
  if (ui::Widget* w = W(widget)) w->Gap(gap);
}

void ui_widget_set_visible(uint64_t widget, int visible) {
  if (ui::Widget* w = W(widget)) w->visible = visible != 0;
}

int ui_widget_get_visible(uint64_t widget) {
  // An unknown handle reads as 0, the same as a hidden widget, so the result alone cannot tell the
  // two apart.
  const ui::Widget* w = W(widget);
  return w && w->visible ? 1 : 0;
}

void ui_widget_set_enabled(uint64_t widget, int enabled) {
  if (ui::Widget* w = W(widget)) w->enabled = enabled != 0;
}

int ui_widget_get_enabled(uint64_t widget) {
  const ui::Widget* w = W(widget);
  return w && w->enabled ? 1 : 0;
}

// Examples: 1.5 is stored as 1, -0.2 as 0 and 0.4 unchanged.
void ui_widget_set_opacity(uint64_t widget, float opacity) {
  ui::Widget* w = W(widget);
  if (!w) return;
  // Written so that NaN lands on 0 rather than passing through a clamp untouched.
  w->opacity = opacity > 1 ? 1 : (opacity >= 0 ? opacity : 0);
}

float ui_widget_get_opacity(uint64_t widget) {
  const ui::Widget* w = W(widget);
  return w ? w->opacity : 1.0f;
}

void ui_widget_set_bg_color(uint64_t widget, UiColor color) {
  if (ui::Widget* w = W(widget)) w->bgColor = ToD2D(color);
}

void ui_widget_set_tooltip(uint64_t widget, const wchar_t* text) {
  if (ui::Widget* w = W(widget)) w->tooltip = Text(text);
}

// The rect is returned as edges (left, top, right, bottom), not as an origin and size; an unknown
// handle gives all zeros.
UiRect ui_widget_get_rect(uint64_t widget) {
  const ui::Widget* w = W(widget);
  if (!w) return UiRect{0, 0, 0, 0};
  return UiRect{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
}

void ui_widget_set_rect(uint64_t widget, UiRect rect) {
  if (ui::Widget* w = W(widget)) w->rect = ToD2DRect(rect);
}

// A null callback clears any earlier one instead of wrapping a null pointer that would be called
// on a click.
void ui_widget_on_click(uint64_t widget, UiClickCallback callback, void* user) {
  ui::Widget* w = W(widget);
  if (!w) return;
  if (!callback) {
    w->onClick = nullptr;
    return;
  }
  // The lambda captures the handle value rather than the widget pointer, so the program's callback
  // receives the handle it registered, along with its user pointer unchanged.
  w->onClick = [callback, widget, user] { callback(widget, user); };
}
