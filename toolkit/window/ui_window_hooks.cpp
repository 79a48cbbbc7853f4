// What the window does for particular widget kinds beyond the base widget and the title bar: text
// editors, number boxes, combo boxes, flyouts, scroll views, splitters, sliders, check boxes,
// toggles, radio buttons, progress bars, expanders, split views, dialogs, custom widgets, menu bars
// and the image view. Each hook is called at its place in the window's dispatch; the kinds are
// told apart by run-time type tests.
//
// Hooks that call into controls may run user callbacks (a selection, a toggle, a dialog's answer),
// and a callback may replace the tree or destroy the window. So the walks first collect the
// widgets they will call, each held by a shared pointer, and every step after a callback checks
// the window's life token.
#include <cmath>
#include <memory>
#include <vector>

#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/combo_box.h"
#include "toolkit/widgets/custom_widget.h"
#include "toolkit/widgets/dialog.h"
#include "toolkit/widgets/expander.h"
#include "toolkit/widgets/flyout.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/number_box.h"
#include "toolkit/widgets/progress_bar.h"
#include "toolkit/widgets/radio_button.h"
#include "toolkit/widgets/scroll_view.h"
#include "toolkit/widgets/slider.h"
#include "toolkit/widgets/split_view.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_input.h"
#include "toolkit/widgets/toggle.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/image_view.h"
#include "toolkit/window/image_view_plus.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

constexpr float kSplitterBar = 5;        // the pointer's bar, whatever the splitter's thickness
constexpr float kTextAreaStrip = 8;      // the text area's scrollbar strip for the cursor
constexpr float kScrollBarPress = 10;    // the scroll view's strip that takes presses first
constexpr float kSliderSettled = 0.001f;  // the slider's dot has reached its size

MouseEvent MakeEvent(float x, float y, bool leftButton) {
  MouseEvent e{};
  e.x = x;
  e.y = y;
  e.leftButton = leftButton;
  return e;
}

template <class T>
std::shared_ptr<T> HoldAs(T* w) {
  return std::static_pointer_cast<T>(w->weak_from_this().lock());
}

// Every widget of kind T in the tree, in tree order, each held so that callbacks run while the list
// is worked through cannot free the rest.
template <class T, class Pred>
std::vector<std::shared_ptr<T>> Collect(Widget* root, Pred&& pred) {
  std::vector<std::shared_ptr<T>> out;
  ForEachWidget(root, [&](Widget* w) {
    auto* t = dynamic_cast<T*>(w);
    if (!t || !pred(*t)) return;
    if (auto held = HoldAs(t)) out.push_back(std::move(held));
  });
  return out;
}

template <class T>
std::vector<std::shared_ptr<T>> Collect(Widget* root) {
  return Collect<T>(root, [](const T&) { return true; });
}

bool SliderUnsettled(const SliderWidget& s) { return std::fabs(s.thumbScale - s.thumbTarget) > kSliderSettled; }

// The number box draws its own fixed blink phase; the window only has to repaint it.
bool NumberBoxShowsCaret(const NumberBoxWidget& n) { return n.editing && n.textEdited; }

bool TextEditorEditing(const Widget* w) {
  if (auto* input = dynamic_cast<const TextInputWidget*>(w)) return input->editing;
  if (auto* area = dynamic_cast<const TextAreaWidget*>(w)) return area->editing;
  return false;
}

void CallToggle(Widget& w, bool state) {
  if (!w.onToggle) return;
  const auto callback = w.onToggle;  // the widget may be let go by its own callback
  callback(state);
}

// The bar of a splitter along its axis, at the ratio over the content box less the fixed bar. The
// pointer must also lie across the content box: a bar does not reach past its splitter, or every
// point of the window in line with it would show the sizing cursor.
bool OnSplitterBar(const SplitterWidget& s, float x, float y) {
  const bool stacked = s.IsVertical();
  const float start = stacked ? s.ContentTop() : s.ContentLeft();
  const float extent = stacked ? s.ContentHeight() : s.ContentWidth();
  const float p = stacked ? y : x, q = stacked ? x : y;
  const float qLo = stacked ? s.ContentLeft() : s.ContentTop();
  const float qHi = stacked ? s.ContentRight() : s.ContentBottom();
  const float bar = s.Ratio() * (extent - kSplitterBar) + start;
  return bar <= p && p <= bar + kSplitterBar && qLo <= q && q <= qHi;
}

}  // namespace

// Menu bars get the window as their host during the title-bar wiring walk: a point of the bar
// becomes a screen pixel at the window's scale, and the menus post their commands to the window.
// The tree may outlive the window; a bar left behind opens nothing.
void UiWindowImpl::HookWireMenuBar(Widget* w) {
  auto* bar = dynamic_cast<MenuBarWidget*>(w);
  if (!bar) return;
  MenuBarHost host;
  host.openMenu = [this, life = std::weak_ptr<char>(lifeToken)](ContextMenu& menu, float x, float y) {
    if (life.expired() || !hwnd) return false;
    POINT p{int(dpiScale * x), int(dpiScale * y)};
    ClientToScreen(hwnd, &p);
    return menu.ShowPopup(hwnd, p.x, p.y);
  };
  host.closeMenu = [](ContextMenu& menu) { menu.Close(); };
  host.isMenuOpen = [](const ContextMenu& menu) { return menu.IsVisible(); };
  bar->SetHost(std::move(host));
}

// Text editors stop editing and custom widgets lose key focus; the focused widget stays focused.
void UiWindowImpl::HookFocusLoss() {
  ForEachWidget(root.get(), [](Widget* w) {
    if (auto* input = dynamic_cast<TextInputWidget*>(w)) input->editing = false;
    if (auto* area = dynamic_cast<TextAreaWidget*>(w)) area->editing = false;
    if (auto* custom = dynamic_cast<CustomWidget*>(w)) custom->keyFocus = false;
  });
}

// Splitter bars and text editors choose their cursor; true when one did.
bool UiWindowImpl::HookClientCursor() {
  if (!root || !hwnd) return false;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  const float x = float(p.x) / dpiScale, y = float(p.y) / dpiScale;
  const SplitterWidget* claimed = nullptr;
  ForEachWidget(root.get(), [&](Widget* w) {
    if (claimed) return;
    auto* s = dynamic_cast<SplitterWidget*>(w);
    if (s && (s->IsDragging() || OnSplitterBar(*s, x, y))) claimed = s;
  });
  LPCWSTR cursor = nullptr;
  if (claimed) {
    cursor = claimed->IsVertical() ? IDC_SIZENS : IDC_SIZEWE;
  } else if (dynamic_cast<TextInputWidget*>(hoveredWidget)) {
    cursor = IDC_IBEAM;
  } else if (auto* area = dynamic_cast<TextAreaWidget*>(hoveredWidget)) {
    cursor = area->NeedsScrollbar() && x >= area->rect.right - kTextAreaStrip ? IDC_ARROW : IDC_IBEAM;
  }
  if (!cursor) return false;
  SetCursor(LoadCursorW(nullptr, cursor));
  return true;
}

// Toggles, check boxes, radio buttons, progress bars, sliders, expanders and split views animate.
bool UiWindowImpl::HookWidgetAnimates(Widget* w) const {
  if (auto* t = dynamic_cast<const ToggleWidget*>(w)) return t->animating;
  if (auto* c = dynamic_cast<const CheckBoxWidget*>(w)) return c->animating;
  if (auto* r = dynamic_cast<const RadioButtonWidget*>(w)) return r->animating;
  if (auto* p = dynamic_cast<const ProgressBarWidget*>(w)) return p->animating || p->IsIndeterminate();
  if (auto* s = dynamic_cast<const SliderWidget*>(w)) return SliderUnsettled(*s);
  if (auto* e = dynamic_cast<const ExpanderWidget*>(w)) return e->animating;
  if (auto* v = dynamic_cast<const SplitViewWidget*>(w)) return v->animating;
  return false;
}

// Advances those animations by one tick; true while any still runs. Toggles step first, then the
// rest in tree order. A slider only counts: its dot eases while it is drawn.
bool UiWindowImpl::HookAdvanceAnimations() {
  bool still = false;
  for (auto& t : Collect<ToggleWidget>(root.get(), [](const ToggleWidget& t) { return t.animating; })) {
    t->UpdateAnimation();
    still = still || t->animating;
  }
  std::vector<std::shared_ptr<Widget>> all;
  ForEachWidget(root.get(), [&](Widget* w) {
    if (auto held = w->weak_from_this().lock()) all.push_back(std::move(held));
  });
  for (auto& w : all) {
    if (auto* c = dynamic_cast<CheckBoxWidget*>(w.get())) {
      if (c->animating) c->UpdateAnimation();
      still = still || c->animating;
    } else if (auto* r = dynamic_cast<RadioButtonWidget*>(w.get())) {
      if (r->animating) r->UpdateAnimation();
      still = still || r->animating;
    } else if (auto* p = dynamic_cast<ProgressBarWidget*>(w.get())) {
      if (p->animating) p->UpdateAnimation();
      still = still || p->animating || p->IsIndeterminate();
    } else if (auto* s = dynamic_cast<SliderWidget*>(w.get())) {
      still = still || SliderUnsettled(*s);
    } else if (auto* v = dynamic_cast<SplitViewWidget*>(w.get())) {
      if (!v->animating) continue;
      v->UpdateAnimation();
      v->DoLayout();
      still = still || v->animating;
    } else if (auto* e = dynamic_cast<ExpanderWidget*>(w.get())) {
      if (!e->animating) continue;
      e->UpdateAnimation();
      LayoutRoot();  // the expander's size hint changed with its openness
      still = still || e->animating;
    }
  }
  return still;
}

// A Direct2D image view of the tree shows its loading spinner, which needs a frame every time.
bool UiWindowImpl::HookImageViewLoading() const {
  if (!root) return false;
  bool loading = false;
  ForEachWidget(root.get(), [&](Widget* w) {
    const auto* view = dynamic_cast<const ImageViewWidget*>(w);
    if (view && view->IsLoading()) loading = true;
  });
  return loading;
}

// Open combo boxes and scroll bars track the pointer outside their own rectangles.
void UiWindowImpl::HookPointerMove(float x, float y) {
  const MouseEvent e = MakeEvent(x, y, false);
  for (auto& combo : Collect<ComboBoxWidget>(root.get(), [](const ComboBoxWidget& c) { return c.IsOpen(); }))
    combo->OnMouseMove(e);
  const auto scrolls = Collect<ScrollViewWidget>(
      root.get(), [](const ScrollViewWidget& s) { return s.visible && s.NeedsScrollbar(); });
  for (auto& view : scrolls) view->OnMouseMove(e);
}

// Number boxes end editing; open combo boxes, open flyouts, scroll bars and splitters take the
// press first. true when one consumed it.
bool UiWindowImpl::HookPress(Widget* hit, Widget* focusTarget, float x, float y) {
  const std::weak_ptr<char> life = lifeToken;
  const std::weak_ptr<Widget> hitRef = hit ? hit->weak_from_this() : std::weak_ptr<Widget>();
  const auto editingBoxes = Collect<NumberBoxWidget>(root.get(), [&](const NumberBoxWidget& n) {
    return n.editing && &n != hit && &n != focusTarget;
  });
  for (auto& box : editingBoxes) {
    box->EndEditing();  // commits pending text, which may report a value
    if (life.expired()) return true;
  }
  // A committed value's callback may have replaced the tree; the press then reaches nothing.
  if (!root || (hit && hitRef.expired())) return true;

  // The list's place depends on this window's client area, and the viewport may last have been
  // set by another window.
  Viewport() = root->rect;
  for (auto& combo : Collect<ComboBoxWidget>(root.get(), [](const ComboBoxWidget& c) { return c.IsOpen(); })) {
    if (!combo->IsOpen()) continue;
    const bool consumed = combo->PreviewPress(x, y);
    if (life.expired()) return true;
    if (consumed) return true;
  }

  const MouseEvent e = MakeEvent(x, y, true);
  for (auto& flyout : Collect<FlyoutWidget>(root.get(), [](const FlyoutWidget& f) { return f.IsOpen(); })) {
    if (!flyout->IsOpen()) continue;
    const bool consumed = flyout->OnMouseDown(e);
    if (life.expired()) return true;
    if (!consumed) continue;
    if (IsInSubtree(flyout.get(), root.get())) pressedWidget = flyout.get();
    return true;
  }

  const auto scrolls = Collect<ScrollViewWidget>(root.get(), [&](const ScrollViewWidget& s) {
    return s.visible && s.NeedsScrollbar() && s.Contains(x, y) && x >= s.rect.right - kScrollBarPress;
  });
  for (auto& view : scrolls) {
    if (!view->OnMouseDown(e)) continue;
    pressedWidget = view.get();
    if (hwnd) SetCapture(hwnd);
    return true;
  }

  for (Widget* w = root->HitTest(x, y); w; w = w->Parent()) {
    auto* splitter = dynamic_cast<SplitterWidget*>(w);
    if (!splitter || !splitter->OnMouseDown(e)) continue;
    pressedWidget = splitter;
    if (hwnd) SetCapture(hwnd);
    Invalidate();
    return true;
  }
  return false;
}

// The image views, sliders and scroll views capture the mouse while pressed, so that a drag goes
// on outside the window; the release gives the capture back with the arrow cursor.
bool UiWindowImpl::HookCapturesPointer(Widget* w) const {
  return dynamic_cast<ImageViewWidget*>(w) || dynamic_cast<ImageViewPlusWidget*>(w) || dynamic_cast<SliderWidget*>(w) ||
         dynamic_cast<ScrollViewWidget*>(w);
}

// Visible image views (of both kinds), text areas with a scrollbar and scroll views receive the wheel.
bool UiWindowImpl::HookWheelReceiver(Widget* w) const {
  if (!w->visible) return false;
  if (auto* area = dynamic_cast<TextAreaWidget*>(w)) return area->NeedsScrollbar();
  return dynamic_cast<ImageViewWidget*>(w) || dynamic_cast<ImageViewPlusWidget*>(w) ||
         dynamic_cast<ScrollViewWidget*>(w);
}

void UiWindowImpl::HookAfterWheel(Widget* w) {
  if (auto* view = dynamic_cast<ScrollViewWidget*>(w)) view->DoLayout();
}

// Text editors start and stop editing with the focus, and open the clipboard with this window.
void UiWindowImpl::HookFocusChanged(Widget* lost, Widget* gained) {
  if (auto* input = dynamic_cast<TextInputWidget*>(lost)) input->editing = false;
  if (auto* area = dynamic_cast<TextAreaWidget*>(lost)) area->editing = false;
  if (auto* input = dynamic_cast<TextInputWidget*>(gained)) {
    input->editing = true;
    input->clipboardOwner = hwnd;
    input->ResetCaretBlink();
  }
  if (auto* area = dynamic_cast<TextAreaWidget*>(gained)) {
    area->editing = true;
    area->clipboardOwner = hwnd;
    area->ResetCaretBlink();
  }
}

// The window's active dialog sees keys before everything else.
bool UiWindowImpl::HookKeyFirst(int vk) {
  if (!activeDialog || !activeDialog->IsActive()) return false;
  const auto hold = HoldAs(activeDialog);
  return activeDialog->OnKeyDown(vk);
}

// A menu bar's open menu closes; true when one was open.
bool UiWindowImpl::HookCloseMenuBarMenu() {
  if (!root) return false;
  bool closed = false;
  ForEachWidget(root.get(), [&closed](Widget* w) {
    auto* bar = dynamic_cast<MenuBarWidget*>(w);
    if (!bar || bar->openIndex < 0 || size_t(bar->openIndex) >= bar->menus.size()) return;
    const std::shared_ptr<ContextMenu>& menu = bar->menus[size_t(bar->openIndex)].menu;
    if (!menu || !menu->IsVisible()) return;
    bar->CloseOpenMenu();
    closed = true;
  });
  return closed;
}

// Space on a focused check box or toggle flips it.
bool UiWindowImpl::HookSpace(Widget* focused) {
  const std::weak_ptr<char> life = lifeToken;
  if (auto* check = dynamic_cast<CheckBoxWidget*>(focused)) {
    check->SetChecked(!check->Checked());
    CallToggle(*check, check->Checked());
  } else if (auto* toggle = dynamic_cast<ToggleWidget*>(focused)) {
    toggle->SetOn(!toggle->On());
    CallToggle(*toggle, toggle->On());
  } else {
    return false;
  }
  if (!life.expired()) UpdateToggleAnimTimer();
  return true;
}

// Arrows on sliders and radio buttons, Escape on an open combo box.
bool UiWindowImpl::HookKeys(int vk, Widget* focused) {
  const std::weak_ptr<char> life = lifeToken;
  if (auto* slider = dynamic_cast<SliderWidget*>(focused); slider && (vk == VK_LEFT || vk == VK_RIGHT)) {
    slider->SetValue(slider->Value() + (vk == VK_LEFT ? -1.0f : 1.0f));
    if (slider->onValue) {
      const auto callback = slider->onValue;
      callback(slider->Value());
    }
    return true;
  }
  auto* radio = dynamic_cast<RadioButtonWidget*>(focused);
  if (radio && radio->Parent() && (vk == VK_UP || vk == VK_DOWN)) {
    std::vector<std::shared_ptr<RadioButtonWidget>> group;
    for (auto& child : radio->Parent()->Children()) {
      auto* other = dynamic_cast<RadioButtonWidget*>(child.get());
      if (other && other->Group() == radio->Group()) group.push_back(std::static_pointer_cast<RadioButtonWidget>(child));
    }
    const size_t n = group.size();
    size_t i = 0;
    while (i < n && group[i].get() != radio) ++i;
    if (i == n) i = 0;
    const auto& next = group[vk == VK_DOWN ? (i + 1) % n : (i + n - 1) % n];
    next->SetSelected(true);
    CallToggle(*next, true);
    if (life.expired()) return true;
    // The callback may have taken the button out of this window's tree.
    if (root && IsInSubtree(next.get(), root.get())) SetFocus(next.get());
    UpdateToggleAnimTimer();
    return true;
  }
  if (auto* combo = dynamic_cast<ComboBoxWidget*>(focused); combo && vk == VK_ESCAPE && combo->IsOpen()) {
    combo->Close();
    return true;
  }
  return false;
}

// A text editor is editing, a custom widget has key focus, or a number box shows its caret.
bool UiWindowImpl::HookHasFocusedTextInput() const {
  bool any = false;
  ForEachWidget(root.get(), [&](Widget* w) {
    if (any) return;
    if (TextEditorEditing(w)) any = true;
    if (auto* custom = dynamic_cast<CustomWidget*>(w)) any = custom->keyFocus;
    if (auto* box = dynamic_cast<NumberBoxWidget*>(w)) any = NumberBoxShowsCaret(*box);
  });
  return any;
}

// The text editors' period; a number box that alone needs the caret repainted gets repaints at its
// own fixed phase, so each repaint flips its caret.
UINT UiWindowImpl::HookCaretBlinkMs() const {
  bool editorOrCustom = false, numberBox = false;
  if (root) {
    ForEachWidget(root.get(), [&](Widget* w) {
      if (TextEditorEditing(w)) editorOrCustom = true;
      if (auto* custom = dynamic_cast<CustomWidget*>(w); custom && custom->keyFocus) editorOrCustom = true;
      if (auto* box = dynamic_cast<NumberBoxWidget*>(w); box && NumberBoxShowsCaret(*box)) numberBox = true;
    });
  }
  if (numberBox && !editorOrCustom) return UINT(NumberBoxWidget::kCaretBlinkMs);
  return TextInputWidget::EffectiveCaretBlinkMs();
}

}  // namespace ui
