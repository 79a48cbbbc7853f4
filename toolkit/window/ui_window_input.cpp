// Input side of ui::UiWindowImpl: hover, tooltips, press, capture, click on release, wheel
// bubbling, keyboard focus and Tab order, key routing and shortcuts, the caret timer, dropped
// files, the simulated input of the automation interface, and the window's side of context menus.
//
// Any callback (a click, a shortcut, a drop) may destroy the window and so this object; every
// step after one checks the life token first.
#include <algorithm>

#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/window/ui_window_internal.h"

namespace ui {

namespace {

MouseEvent MakeEvent(float x, float y, float wheel, bool leftButton) {
  MouseEvent e{};
  e.x = x;
  e.y = y;
  e.wheelDelta = wheel;
  e.leftButton = leftButton;
  return e;
}

// Builds the modifier mask that shortcuts are matched against: 1 for Ctrl, 2 for Shift and 4 for
// Alt, each set when GetKeyState reports the key down (negative). Ctrl and Shift held together
// give 3, so a shortcut registered with 1 does not fire then.
int ModifiersNow() {
  int mods = 0;
  if (GetKeyState(VK_CONTROL) < 0) mods |= 1;
  if (GetKeyState(VK_SHIFT) < 0) mods |= 2;
  if (GetKeyState(VK_MENU) < 0) mods |= 4;
  return mods;
}

}  // namespace

// Positions arrive in physical pixels and are divided into layout units; at a scale of 1.5, a
// pointer at 300 becomes 200.
void UiWindowImpl::OnMouseMove(float px, float py) {
  const float x = px / dpiScale, y = py / dpiScale;
  const std::weak_ptr<char> life = lifeToken;
  // While a widget is pressed, every move goes to it alone as a drag with the button down, and
  // hover is not updated until the release.
  if (pressedWidget) {
    const auto hold = Hold(pressedWidget);
    pressedWidget->OnMouseMove(MakeEvent(x, y, 0, true));
    if (!life.expired()) Invalidate();
    return;
  }
  if (root) {
    Widget* hit = root->HitTest(x, y);
    if (hit != hoveredWidget) {
      // The widget left behind gets one last move with hovered already false, so it can react to
      // the pointer leaving. It is held because its handler may free it.
      if (Widget* old = hoveredWidget) {
        const auto hold = Hold(old);
        old->hovered = false;
        old->OnMouseMove(MakeEvent(x, y, 0, false));
        if (life.expired()) return;
      }
      if (hit) hit->hovered = true;
      hoveredWidget = hit;
      tooltip.Hover(hwnd, hit);
    }
    if (hit) {
      const auto hold = Hold(hit);
      hit->OnMouseMove(MakeEvent(x, y, 0, false));
      if (life.expired()) return;
    }
    // Runs after the hit widget's own handler, so open combo boxes and scroll bars also see moves
    // outside their rectangles.
    HookPointerMove(x, y);
    if (life.expired()) return;
  }
  Invalidate();
  UpdateToggleAnimTimer();
  if (!hwnd) return;
  // Windows sends one leave notice per request, so the request is made again on every move.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = hwnd;
  TrackMouseEvent(&track);
}

void UiWindowImpl::TickTooltip() {
  if (tooltip.Tick(hoveredWidget)) Invalidate();
}

void UiWindowImpl::OnMouseDown(float px, float py) {
  const float x = px / dpiScale, y = py / dpiScale;
  tooltip.Hide();
  if (activeMenu) CloseMenu();
  if (!root) return;
  // A mouse press hides the focus ring that Tab navigation shows.
  ShowFocusRing() = false;
  const std::weak_ptr<char> life = lifeToken;
  Widget* hit = root->HitTest(x, y);
  Widget* target = hit;
  while (target && !target->focusable) target = target->Parent();
  SetFocus(target);
  // The focus target is passed on so that a number box which is just gaining focus does not have
  // its editing ended.
  const bool consumed = HookPress(hit, target, x, y);
  if (life.expired()) return;
  if (!consumed && hit) {
    PressWidget(hit, x, y);
    if (life.expired()) return;
  }
  // The press may have moved focus onto or off a text editor, so the caret timer is started or
  // stopped here.
  UpdateCaretBlinkTimer();
  Invalidate();
}

void UiWindowImpl::PressWidget(Widget* hit, float x, float y) {
  const auto hold = Hold(hit);
  hit->pressed = true;
  // Recording the widget here sends later moves and the release to it, wherever the pointer goes.
  pressedWidget = hit;
  // Drags of these kinds go on outside the window.
  if (HookCapturesPointer(hit) && hwnd) SetCapture(hwnd);
  hit->OnMouseDown(MakeEvent(x, y, 0, true));
}

void UiWindowImpl::OnMouseUp(float px, float py) {
  const float x = px / dpiScale, y = py / dpiScale;
  const std::weak_ptr<char> life = lifeToken;
  if (Widget* w = pressedWidget) {
    // Held so that a click that replaces the tree cannot free the widget under its own handler.
    const auto hold = Hold(w);
    w->pressed = false;
    pressedWidget = nullptr;
    // onClick runs only when the release lands inside the pressed widget: a press dragged off and
    // released outside does not click. When RunCallback returns false, the widget's own release
    // handling is skipped.
    if (w->Contains(x, y) && w->onClick && !RunCallback(w->onClick)) return;
    w->OnMouseUp(MakeEvent(x, y, 0, false));
    if (life.expired()) return;
    // Capture is given back only when this window holds it, and the cursor is reset so a sizing
    // cursor does not linger after a drag.
    if (hwnd && GetCapture() == hwnd) {
      ReleaseCapture();
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
  }
  UpdateToggleAnimTimer();
  Invalidate();
}

void UiWindowImpl::OnMouseWheel(float px, float py, int delta) {
  if (!root) return;
  const float x = px / dpiScale, y = py / dpiScale;
  const MouseEvent e = MakeEvent(x, y, float(delta), false);
  const std::weak_ptr<char> life = lifeToken;
  // The wheel bubbles up from the hit widget through its parents. Widgets that are not receivers,
  // or that decline the wheel, pass it to their parent; the first taker ends the walk.
  for (Widget* w = root->HitTest(x, y); w; w = w->Parent()) {
    if (!HookWheelReceiver(w)) continue;
    const auto hold = Hold(w);
    const bool taken = w->OnMouseWheel(e);
    if (life.expired()) return;
    if (!taken) continue;
    HookAfterWheel(w);
    Invalidate();
    return;
  }
}

// The simulated calls take layout units and scale them up, so the handlers' division restores
// them; at scale 2, (10, 20) passes as (20, 40) and arrives as (10, 20).
void UiWindowImpl::SimMouseMove(float x, float y) { OnMouseMove(x * dpiScale, y * dpiScale); }
void UiWindowImpl::SimMouseDown(float x, float y) { OnMouseDown(x * dpiScale, y * dpiScale); }
void UiWindowImpl::SimMouseUp(float x, float y) { OnMouseUp(x * dpiScale, y * dpiScale); }
void UiWindowImpl::SimMouseWheel(float x, float y, float delta) {
  // The delta is truncated, so 1.5 is delivered as 1.
  OnMouseWheel(x * dpiScale, y * dpiScale, int(delta));
}

void UiWindowImpl::SimRightClick(float x, float y) {
  const std::weak_ptr<char> life = lifeToken;
  if (onRightClick) {
    const auto callback = onRightClick;
    // The callback is copied before the call so that the handler can replace onRightClick without
    // freeing the running function.
    callback(x, y);
  }
  if (!life.expired()) Invalidate();
}

bool UiWindowImpl::SimKeyDown(int virtualKey) { return DispatchKeyDown(virtualKey); }

void UiWindowImpl::SimKeyChar(wchar_t ch) {
  if (!focusedWidget) return;
  const std::weak_ptr<char> life = lifeToken;
  const auto hold = Hold(focusedWidget);
  // The window repaints only when the focused widget consumed the character and the window still
  // exists.
  if (focusedWidget->OnKeyChar(ch) && !life.expired()) Invalidate();
}

void UiWindowImpl::RegisterShortcut(int modifiers, int virtualKey, std::function<void()> action) {
  Shortcut s;
  s.modifiers = modifiers;
  s.virtualKey = virtualKey;
  s.action = std::move(action);
  // Duplicate registrations are kept; RunShortcut fires only the first one that matches.
  shortcuts.push_back(std::move(s));
}

bool UiWindowImpl::RunShortcut(int vk) {
  if (shortcuts.empty()) return false;
  const int mods = ModifiersNow();
  for (const Shortcut& s : shortcuts) {
    if (s.virtualKey != vk || s.modifiers != mods) continue;
    // Reports true even when the action destroys the window; the caller checks the life token
    // afterwards.
    RunCallback(s.action);
    return true;
  }
  return false;
}

bool UiWindowImpl::DispatchKeyDown(int vk) {
  const std::weak_ptr<char> life = lifeToken;
  // Marks a key as handled and repaints, unless the window is already gone.
  const auto consumed = [&] {
    if (!life.expired()) Invalidate();
    return true;
  };
  // Escape closes an open menu before anything else sees it: menus take no keys of their own, and
  // they lie above everything the window shows, its dialog included.
  if (vk == VK_ESCAPE) {
    if (activeMenu && activeMenu->IsVisible()) {
      CloseMenu();
      return consumed();
    }
    if (HookCloseMenuBarMenu()) return consumed();
  }
  // The active dialog sees the key before Tab, shortcuts and the focused widget.
  if (HookKeyFirst(vk)) return consumed();
  if (life.expired()) return true;
  if (vk == VK_TAB && tabNavigation) {
    ShowFocusRing() = true;
    FocusNext(GetKeyState(VK_SHIFT) < 0);
    return consumed();
  }
  if (RunShortcut(vk)) return consumed();
  Widget* f = focusedWidget;
  if (!f) return false;
  const auto hold = Hold(f);
  // Space first tries to flip a check box or toggle; otherwise Enter or Space runs the focused
  // widget's onClick.
  if (vk == VK_RETURN || vk == VK_SPACE) {
    if (vk == VK_SPACE && HookSpace(f)) return consumed();
    if (life.expired()) return true;
    if (f->onClick) {
      RunCallback(f->onClick);
      return consumed();
    }
  }
  if (HookKeys(vk, f)) return consumed();
  if (life.expired()) return true;
  if (f->OnKeyDown(vk)) return consumed();
  // Returns false for an unhandled key, but true when the widget's handler destroyed the window.
  return life.expired();
}

void UiWindowImpl::SetFocus(Widget* widget) {
  // The old widget loses focus before the new one gains it; the hooks and the caret timer are
  // updated last.
  if (widget == focusedWidget) return;
  Widget* old = focusedWidget;
  if (old) old->SetFocused(false);
  focusedWidget = widget;
  if (widget) widget->SetFocused(true);
  HookFocusChanged(old, widget);
  UpdateCaretBlinkTimer();
}

void UiWindowImpl::FocusNext(bool backwards) {
  if (!root || !tabNavigation) return;
  std::vector<Widget*> stops;
  root->CollectFocusable(stops);
  if (stops.empty()) return;
  // Explicitly numbered stops first; the rest keep tree order.
  const auto order = [](const Widget* w) { return w->tabIndex < 0 ? 10000 : w->tabIndex; };
  std::stable_sort(stops.begin(), stops.end(), [&](Widget* a, Widget* b) { return order(a) < order(b); });
  const int count = int(stops.size());
  int next;
  if (!focusedWidget) {
    next = backwards ? count - 1 : 0;
  } else {
    const auto it = std::find(stops.begin(), stops.end(), focusedWidget);
    // If the focused widget is not a stop, i is -1: forward goes to the first stop and backward to
    // the last. Both directions wrap around at the ends.
    const int i = it == stops.end() ? -1 : int(it - stops.begin());
    if (backwards)
      next = i > 0 ? i - 1 : count - 1;
    else
      next = (i == -1 || i >= count - 1) ? 0 : i + 1;
  }
  SetFocus(stops[size_t(next)]);
}

bool UiWindowImpl::HasFocusedTextInput() const { return root && HookHasFocusedTextInput(); }

void UiWindowImpl::UpdateCaretBlinkTimer() {
  if (!hwnd) return;
  const bool wanted = HasFocusedTextInput();
  // The period is read only when the timer starts, so a change of period does not reach a timer
  // that is already running. caretTimerOn records whether SetTimer succeeded.
  if (wanted && !caretTimerOn) {
    caretTimerOn = SetTimer(hwnd, kCaretTimer, HookCaretBlinkMs(), nullptr) != 0;
  } else if (!wanted && caretTimerOn) {
    KillTimer(hwnd, kCaretTimer);
    caretTimerOn = false;
  }
}

void UiWindowImpl::TickCaret() {
  // Each tick repaints the window for the blink, or stops the timer once nothing needs a caret.
  if (HasFocusedTextInput())
    Invalidate();
  else
    UpdateCaretBlinkTimer();
}

// Each path is read at the length the drop reports for it, so long paths arrive whole. The drop is
// finished before any callback runs: a callback may close the window.
void UiWindowImpl::OnDropFiles(HDROP drop) {
  std::vector<std::wstring> paths;
  // Called with 0xFFFFFFFF, DragQueryFileW gives the file count; called with a null buffer, it
  // gives a path's length without the terminator, so the buffer is sized one longer.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(size_t(length) + 1, L'\0');
    const UINT read = DragQueryFileW(drop, i, &path[0], length + 1);
    if (read == 0) continue;
    // Trims the buffer to the characters actually read, which drops the terminator.
    path.resize(std::min<size_t>(read, length));
    paths.push_back(std::move(path));
  }
  DragFinish(drop);
  const std::weak_ptr<char> life = lifeToken;
  for (const std::wstring& path : paths) {
    // Both the life token and onDrop are checked again before each path, because the previous
    // callback may have closed the window or cleared the handler.
    if (life.expired() || !onDrop) return;
    const auto callback = onDrop;
    callback(path);
  }
}

void UiWindowImpl::ShowMenu(std::shared_ptr<ContextMenu> menu, float x, float y) {
  // The previous menu is closed first. A null menu only clears the active one.
  if (activeMenu) activeMenu->Close();
  activeMenu = std::move(menu);
  if (!activeMenu || !hwnd) return;
  // Layout units become client pixels and then screen pixels; at scale 1.25, (100, 40) becomes
  // (125, 50) before ClientToScreen.
  POINT p{int(dpiScale * x), int(dpiScale * y)};
  ClientToScreen(hwnd, &p);
  // A menu whose popup could not be made is closed: the window keeps no open menu.
  if (!activeMenu->ShowPopup(hwnd, p.x, p.y)) activeMenu.reset();
}

void UiWindowImpl::CloseMenu() {
  if (activeMenu) {
    activeMenu->Close();
    activeMenu.reset();
  }
  // Repaints even when no menu was open.
  Invalidate();
}

}  // namespace ui
