// The automation family's value setters, menu walking and dialog answers. Unlike the plain setters
// of the widget family, the value setters call the control's change callback, as a user's change
// would; the menu functions act on the menu open in the window, whose choice reaches the program
// through the queue as the menu message.
#include "toolkit/api/ui_api.h"

#include <memory>
#include <string>

#include "toolkit/api/ui_api_debug_internal.h"
#include "toolkit/api/ui_api_internal.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/tab_control.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/context_menu.h"

using namespace ui::flat;

namespace {

// Keeps the widget alive while its callback runs: the program may drop its last share in it.
std::shared_ptr<ui::Widget> Hold(uint64_t widget) { return Ctx().handles.Lookup(widget); }

// Animated state changes need the window's animation timer; the callback may have closed the window.
void AnimateAndRepaint(uint64_t window) {
  // Win resolves the id again after the callback, so a window the callback closed yields null and
  // is neither animated nor repainted.
  if (ui::UiWindowImpl* win = Win(window)) {
    win->UpdateToggleAnimTimer();
    win->Invalidate();
  }
}

// Invokes a callback member with arguments passed by value; an empty callback is skipped, so the
// setters need not check whether the program registered one.
template <class Callback, class... Args>
void Call(const Callback& callback, Args... args) {
  if (!callback) return;
  const auto copy = callback;  // the handler may replace its own registration
  // The running handler is the copy, so it stays alive even if it reassigns or clears the member
  // it came from.
  copy(args...);
}

// The menu open and shown in the window, or null.
std::shared_ptr<ui::ContextMenu> OpenMenu(uint64_t window) {
  // An unknown window, a window with no active menu, and a menu that exists but is hidden all give
  // null, so the menu functions treat them alike as no menu open.
  ui::UiWindowImpl* win = Win(window);
  std::shared_ptr<ui::ContextMenu> menu = win ? win->ActiveMenu() : nullptr;
  return menu && menu->IsVisible() ? menu : nullptr;
}

// Delivers a key to the window's active dialog as a user's press would: 0 when delivered, -1 when
// there is no window or dialog, or the dialog is inactive or hidden.
int Answer(uint64_t window, int virtualKey) {
  ui::UiWindowImpl* win = Win(window);
  ui::DialogWidget* dialog = win ? win->activeDialog : nullptr;
  if (!dialog || !dialog->IsActive() || !dialog->visible) return -1;
  // The dialog lives in the tree; the answer may replace the tree.
  const std::shared_ptr<ui::Widget> root = win->Root();
  // `root` keeps the old tree's share until this function returns, so the dialog whose OnKeyDown
  // is running outlives a handler that swaps in a new root.
  dialog->OnKeyDown(virtualKey);
  // The repaint goes by the window id, not through `win`.
  RepaintIfValid(window);
  return 0;
}

}  // namespace

// ---- Value setters ----

int ui_debug_checkbox_set(uint64_t window, uint64_t checkbox, int checked) {
  // As gives null for an unknown handle or a widget of another type; both return -1 before
  // anything changes.
  auto* c = As<ui::CheckBoxWidget>(checkbox);
  if (!c) return -1;
  const auto hold = Hold(checkbox);
  c->SetChecked(checked != 0);
  // The callback gets the state read back, so any nonzero `checked` reaches it as true.
  FireValueChanged(c, c->Checked());
  AnimateAndRepaint(window);
  return 0;
}

// Sets the opposite of the current state through ui_debug_checkbox_set, so the callback and
// repaint happen there: a checked box is set with 0, an unchecked one with 1.
int ui_debug_checkbox_toggle(uint64_t window, uint64_t checkbox) {
  const auto* c = As<ui::CheckBoxWidget>(checkbox);
  if (!c) return -1;
  return ui_debug_checkbox_set(window, checkbox, c->Checked() ? 0 : 1);
}

int ui_debug_toggle_set(uint64_t window, uint64_t toggle, int on) {
  auto* t = As<ui::ToggleWidget>(toggle);
  if (!t) return -1;
  const auto hold = Hold(toggle);
  t->SetOn(on != 0);
  FireValueChanged(t, t->On());
  AnimateAndRepaint(window);
  return 0;
}

int ui_debug_radio_select(uint64_t window, uint64_t radio) {
  auto* r = As<ui::RadioButtonWidget>(radio);
  if (!r) return -1;
  const auto hold = Hold(radio);
  r->SetSelected(true);
  // The callback always receives true; this function only selects.
  FireValueChanged(r, true);
  AnimateAndRepaint(window);
  return 0;
}

int ui_debug_combo_select(uint64_t window, uint64_t combo, int index) {
  auto* c = As<ui::ComboBoxWidget>(combo);
  // `index` must lie in 0..ItemCount()-1: with 3 items, 3 or -1 returns -1 and leaves the
  // selection alone.
  if (!c || index < 0 || size_t(index) >= c->ItemCount()) return -1;
  const auto hold = Hold(combo);
  c->SetSelectedIndex(index);
  Call(c->onSelectionChanged, index);
  // The dropdown is closed after the callback has seen the new index.
  c->Close();
  RepaintIfValid(window);
  return 0;
}

// Opens by simulating a left press at the widget's centre through OnMouseDown, the same path a
// click takes; an already open box returns 0 without pressing again.
int ui_debug_combo_open(uint64_t combo) {
  auto* c = As<ui::ComboBoxWidget>(combo);
  if (!c) return -1;
  if (c->IsOpen()) return 0;
  float x = 0, y = 0;
  if (!WidgetCenter(c, x, y)) return -1;
  ui::MouseEvent press{};
  press.x = x;
  press.y = y;
  press.leftButton = true;
  c->OnMouseDown(press);
  // Success is judged by the outcome: a press that leaves the box closed returns -1.
  return c->IsOpen() ? 0 : -1;
}

int ui_debug_combo_close(uint64_t combo) {
  auto* c = As<ui::ComboBoxWidget>(combo);
  if (!c) return -1;
  // Closes without a callback or a repaint.
  c->Close();
  return 0;
}

int ui_debug_slider_set(uint64_t window, uint64_t slider, float value) {
  auto* s = As<ui::SliderWidget>(slider);
  if (!s) return -1;
  const auto hold = Hold(slider);
  s->SetValue(value);
  // The callback gets the value the slider holds after SetValue, which need not be the one passed;
  // the number box below does the same.
  Call(s->onValue, s->Value());
  RepaintIfValid(window);
  return 0;
}

int ui_debug_number_set(uint64_t window, uint64_t numberbox, float value) {
  auto* n = As<ui::NumberBoxWidget>(numberbox);
  if (!n) return -1;
  const auto hold = Hold(numberbox);
  n->SetValue(value);
  Call(n->onValue, n->Value());
  RepaintIfValid(window);
  return 0;
}

int ui_debug_tab_set(uint64_t tabs, int index) {
  auto* t = As<ui::TabControlWidget>(tabs);
  // `index` must lie in 0..tabs.size()-1. No hold, callback call or repaint follows here.
  if (!t || index < 0 || size_t(index) >= t->tabs.size()) return -1;
  t->SetActiveIndex(index);
  return 0;
}

int ui_debug_expander_set(uint64_t expander, int expanded) {
  auto* e = As<ui::ExpanderWidget>(expander);
  if (!e) return -1;
  const auto hold = Hold(expander);
  e->SetExpanded(expanded != 0);
  // No window id is taken, so nothing is repainted here; the same holds for the split view below.
  Call(e->onExpandedChanged, e->IsExpanded());
  return 0;
}

int ui_debug_splitview_set(uint64_t splitview, int open) {
  auto* s = As<ui::SplitViewWidget>(splitview);
  if (!s) return -1;
  const auto hold = Hold(splitview);
  s->SetPaneOpen(open != 0);
  Call(s->onPaneChanged, s->IsPaneOpen());
  return 0;
}

int ui_debug_flyout_show(uint64_t flyout, uint64_t anchor) {
  auto* f = As<ui::FlyoutWidget>(flyout);
  ui::Widget* a = W(anchor);
  // Both the flyout and its anchor must resolve, else -1 and nothing is shown.
  if (!f || !a) return -1;
  f->Show(a);
  return 0;
}

int ui_debug_flyout_hide(uint64_t flyout) {
  auto* f = As<ui::FlyoutWidget>(flyout);
  if (!f) return -1;
  const auto hold = Hold(flyout);
  f->Hide();
  return 0;
}

// Tries text input, then text area, then label; the first kind the handle matches takes the text,
// and no change callback is called. A null text or any other widget gives -1.
int ui_debug_text_set(uint64_t widget, const wchar_t* text) {
  if (!text) return -1;
  if (auto* t = As<ui::TextInputWidget>(widget)) {
    t->SetText(text);
  } else if (auto* a = As<ui::TextAreaWidget>(widget)) {
    a->SetText(text);
  } else if (auto* l = As<ui::LabelWidget>(widget)) {
    l->SetText(text);
  } else {
    return -1;
  }
  return 0;
}

int ui_debug_scroll_set(uint64_t scroll, float y) {
  auto* s = As<ui::ScrollViewWidget>(scroll);
  if (!s) return -1;
  s->SetScrollY(y);
  // Lays out right away so the children follow the new offset before the next paint.
  s->DoLayout();
  return 0;
}

// ---- Menus ----

int ui_debug_menu_is_open(uint64_t window) { return OpenMenu(window) ? 1 : 0; }

int ui_debug_menu_item_count(uint64_t window) {
  const auto menu = OpenMenu(window);
  // -1 tells "no menu open" apart from an open menu with 0 items.
  return menu ? menu->ItemCount() : -1;
}

int ui_debug_menu_click_index(uint64_t window, int index) {
  const auto menu = OpenMenu(window);
  return menu && menu->SimulateClickIndex(index) ? 0 : -1;
}

int ui_debug_menu_click_id(uint64_t window, int id) {
  const auto menu = OpenMenu(window);
  // The id is turned into its index in the open menu and clicked as by index; -1 when no menu is
  // open or the click is refused.
  return menu && menu->SimulateClickIndex(menu->FindIndexById(id)) ? 0 : -1;
}

int ui_debug_menu_close(uint64_t window) {
  ui::UiWindowImpl* win = Win(window);
  // Only an unknown window gives -1; CloseMenu is called even when no menu is visible.
  if (!win) return -1;
  win->CloseMenu();
  return 0;
}

int ui_debug_menu_item_count_at(uint64_t window, const int* path, int length) {
  const auto menu = OpenMenu(window);
  // A null path is accepted only with length 0; a negative length, or a null path with steps,
  // gives -1.
  if (!menu || length < 0 || (!path && length > 0)) return -1;
  // The open menu itself for an empty path.
  static const int none = 0;
  // `&none` keeps ItemCountAtPath from ever receiving null.
  return menu->ItemCountAtPath(path ? path : &none, length);
}

int ui_debug_menu_item_id_at(uint64_t window, const int* path, int length) {
  const auto menu = OpenMenu(window);
  // These name an item, so an empty path is refused.
  if (!menu || !path || length < 1) return -1;
  return menu->ItemIdAtPath(path, length);
}

int ui_debug_menu_has_submenu_at(uint64_t window, const int* path, int length) {
  const auto menu = OpenMenu(window);
  // Bad input answers 0, "no submenu", rather than -1.
  if (!menu || !path || length < 1) return 0;
  return menu->HasSubmenuAtPath(path, length) ? 1 : 0;
}

int ui_debug_menu_click_path(uint64_t window, const int* path, int length) {
  const auto menu = OpenMenu(window);
  if (!menu || !path || length < 1) return -1;
  return menu->SimulateClickPath(path, length) ? 0 : -1;
}

// A single static setting that applies to every ContextMenu, not to one window.
void ui_debug_set_menu_autoclose(int on) { ui::ContextMenu::SetAutoClose(on != 0); }

// ---- Dialogs ----

int ui_debug_dialog_confirm(uint64_t window) { return Answer(window, VK_RETURN); }

// Escape is sent as cancel, as Return is sent as confirm above.
int ui_debug_dialog_cancel(uint64_t window) { return Answer(window, VK_ESCAPE); }
