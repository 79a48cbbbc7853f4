// ui::UiWindowImpl, the toolkit's top-level window: one Win32 window of the class "UiBexa_Window",
// one renderer drawing into it, one widget tree (a share of its root), and the state that input,
// painting and menus need. Its toast (window_toast.h), hover tooltip (window_tooltip.h) and open
// and close animation (window_open_close_animation.h) are small machines of their own that it
// holds and drives from its timers.
//
// The class is split over files by concern: creation, frame, geometry and life cycle
// (ui_window.cpp); keeping it within its monitor's work area (window_work_area.cpp); the window
// procedure, timers, size changes and invoke-sync (ui_window_proc.cpp); the paint cycle
// (ui_window_paint.cpp); input, focus, keys and shortcuts (ui_window_input.cpp); what the window
// does for particular widget kinds (ui_window_hooks.cpp); screenshots (ui_window_screenshot.cpp).
//
// Ownership: the context's window registry owns every registered window; the Win32 window's
// destruction removes the object from the registry, which deletes it. The widget pointers below
// (focused, hovered, pressed, and the tooltip's) are not owning: they point into the tree held by
// `root` and are cleared when the root is replaced or a widget is forgotten (ForgetWidget).
//
// Threads: everything runs on the thread that created the window, except InvokeSyncOn, the one
// entry meant for other threads.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/win/unique_handle.h"
#include "toolkit/ui_export.h"
#include "toolkit/render/renderer.h"
#include "toolkit/window/window_open_close_animation.h"
#include "toolkit/window/window_toast.h"
#include "toolkit/window/window_tooltip.h"

namespace ui {

class Widget;
class ContextMenu;
class DialogWidget;

// How UiWindowImpl::Create makes the Win32 window.
struct WindowCreateOptions {
  // The top-left corner in DIPs; INT_MIN in either centres the window on the primary screen.
  int x = INT_MIN;
  int y = INT_MIN;
  bool borderless = false;   // the toolkit draws the frame: title bars, border, resize edges
  bool resizable = true;
  bool acceptFiles = false;  // files dropped on the window reach `onDrop`
  bool noActivate = false;   // a tool window that never takes the foreground or the taskbar
  bool noLayered = false;    // starts opaque instead of fully transparent until shown
};

class BEXA_API UiWindowImpl {
 public:
  struct Shortcut {
    int32_t modifiers = 0;  // Ctrl 1 | Shift 2 | Alt 4
    int32_t virtualKey = 0;
    std::function<void()> action;
  };
  using InvokeFn = void (*)(void*);

  UiWindowImpl();
  UiWindowImpl(const UiWindowImpl&) = delete;
  UiWindowImpl& operator=(const UiWindowImpl&) = delete;
  // Destroys the Win32 window if there still is one, so clearing the context's registry closes
  // every window.
  ~UiWindowImpl();

  // ---- Creation, frame and geometry (ui_window.cpp) ----
  // Sizes in DIPs, scaled by the system DPI and cut to the monitor's work area; a centred window
  // starts inside the work area (window_placement.h).
  bool Create(const wchar_t* title, int width, int height, const WindowCreateOptions& options = {});
  // R, G, B, A bytes, straight alpha, rows top-down.
  void SetIconFromPixels(const uint8_t* pixels, int width, int height);
  void Show();
  void PrepareRT();
  void ShowImmediate();
  void Hide();
  void StartWindowOpenAnimation();
  void StartWindowCloseAnimation();
  // Positions are screen pixels, sizes DIPs.
  void SetWindowRect(int x, int y, int width, int height);
  void SetWindowSize(int width, int height);
  // Moves the window to (x, y), then on onto the screens where part of it would lie off them.
  void SetWindowPosition(int x, int y);
  void GetWindowRectScreen(int* x, int* y, int* width, int* height) const;
  void ResizeWithAnchor(int width, int height, float anchorX, float anchorY, int screenX, int screenY);
  // Puts the window on the screens, the work areas of all monitors together (window_placement.h):
  // moved the least distance in, and cut to one monitor only when no place holds it whole;
  // nothing when it lies on them already, or while it is maximised or minimised. Show, PrepareRT
  // and ShowImmediate apply it first, so every window is shown on the screen wherever the program
  // put it.
  void KeepInWorkArea();
  void SetMinSize(int width, int height) {
    minWindowWidth = width;
    minWindowHeight = height;
  }
  void SetBackgroundMode(int mode) { backgroundMode = mode; }
  void EnableCanvasMode(bool on);
  void SetTitle(const std::wstring& text);
  void SetRoot(std::shared_ptr<Widget> newRoot);
  void LayoutRoot();
  void SetTabNavigation(bool on) { tabNavigation = on; }
  LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcHitTest(int screenX, int screenY);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  // Clears every pointer the window keeps into the subtree of `widget`; call it before a widget
  // leaves the tree of a live window.
  void ForgetWidget(Widget* widget);

  Renderer* GetRenderer() { return &renderer; }
  std::shared_ptr<Widget> Root() const { return root; }
  std::shared_ptr<ContextMenu> ActiveMenu() const { return activeMenu; }
  HWND Handle() const { return hwnd; }
  float DpiScale() const { return dpiScale; }

  // ---- Messages, paint cycle and timers (ui_window_proc.cpp, ui_window_paint.cpp) ----
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void Invalidate();
  void OnResize(uint32_t width, uint32_t height);
  void OnDpiChanged(uint32_t newDpi, const RECT* suggested);
  void UpdateToggleAnimTimer();
  // Runs fn(user) on the window's thread and returns whether it ran. From the window's thread it
  // runs at once; from another it blocks until the window's thread has run it. It reads the
  // object's `hwnd`, so another thread may call it only while it knows the window lives; a worker
  // should take Handle() on the UI thread before it starts and call InvokeSyncOn.
  bool InvokeSync(InvokeFn fn, void* user);
  // The thread-safe form: needs only the window handle. false when fn is null, when the handle
  // names no toolkit window (destroyed meanwhile), or when the window went away before it ran.
  static bool InvokeSyncOn(HWND window, InvokeFn fn, void* user);

  // ---- Input, focus, keys and shortcuts (ui_window_input.cpp) ----
  // Client pixels.
  void OnMouseMove(float px, float py);
  void OnMouseDown(float px, float py);
  void OnMouseUp(float px, float py);
  void OnMouseWheel(float px, float py, int delta);
  // Simulated input of the automation interface: DIPs.
  void SimMouseMove(float x, float y);
  void SimMouseDown(float x, float y);
  void SimMouseUp(float x, float y);
  void SimMouseWheel(float x, float y, float delta);
  void SimRightClick(float x, float y);
  bool SimKeyDown(int virtualKey);
  void SimKeyChar(wchar_t ch);
  bool DispatchKeyDown(int virtualKey);
  // The registered shortcut for the key and the modifiers held now, run; false when none matches.
  bool RunShortcut(int virtualKey);
  void RegisterShortcut(int modifiers, int virtualKey, std::function<void()> action);
  void SetFocus(Widget* widget);
  void ClearFocus() { SetFocus(nullptr); }
  void FocusNext(bool backwards);
  bool HasFocusedTextInput() const;
  void UpdateCaretBlinkTimer();
  void OnDropFiles(HDROP drop);
  void ShowMenu(std::shared_ptr<ContextMenu> menu, float x, float y);
  void CloseMenu();

  // ---- Toast, debug highlight and screenshots (ui_window_paint.cpp, ui_window_screenshot.cpp) ----
  // Position and icon are the flat interface's UiToastPosition and UiToastIcon.
  void ShowToast(const std::wstring& text, int durationMs, int position, int icon);
  void SetDebugHighlight(const char* widgetId);
  // Writes the last painted frame as a PNG file: 0, or a negative step code (see the source).
  int Screenshot(const wchar_t* path);

  // Written directly by the flat interface.
  uint64_t id = 0;
  std::function<void()> onClose;
  std::function<void(int, int)> onResize;  // client pixels
  std::function<void(const std::wstring&)> onDrop;
  std::function<void(int)> onKey;
  std::function<void(float, float)> onRightClick;  // DIPs
  std::function<void(int)> onMenu;
  DialogWidget* activeDialog = nullptr;  // kept alive by the tree

 private:
  friend class UiWindowTestAccess;

  // Message handlers; each returns true when the message is done (no default processing).
  bool Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT NonClientStep(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnDestroyMessage();
  void OnSizeMessage(WPARAM wParam, LPARAM lParam);
  void ApplySize(WPARAM kind, uint32_t width, uint32_t height);
  void OnKillFocusMessage();
  void OnCloseMessage();
  void OnSetCursorMessage(LPARAM lParam);
  bool OnKeyDownMessage(WPARAM key);
  bool OnSysKeyDownMessage(WPARAM key);
  bool OnSysCharMessage();
  bool OnCharMessage(WPARAM ch);
  bool OnTimerMessage(WPARAM timerId);
  void OnRightButtonUp(LPARAM lParam);
  void OnWheelMessage(WPARAM wParam, LPARAM lParam);
  void OnMouseLeaveMessage();
  void OnMenuChosen(WPARAM itemId);
  void OnActivateMessage(WPARAM wParam);
  // While this window is active: puts back above it any window it owns that sank below it.
  void KeepOwnedAbove();
  // Once an owned window is active: it on top of the z-order, the windows it owns above it.
  void StackOnActivation();
  void ExtendFrame();
  // Moves the window to `wanted` (screen pixels, its size unchanged or cut) kept on the work
  // areas of the monitors.
  void MoveWithinWorkArea(const RECT& wanted);

  // Timer ticks.
  void TickOpenAnimation();
  void TickCloseAnimation();
  // What follows the open animation, whether it ran or could not start.
  void FinishOpenAnimation();
  void EndOpenAnimation();
  void TickWidgetAnimations();
  void TickTooltip();
  void TickCaret();
  void TickToast();

  // Paint parts.
  void DrawDebugHighlight(Renderer& r);
  void KeepFrameCopy();
  D2D1_SIZE_F TargetSizeDips() const;

  // Input parts.
  void PressWidget(Widget* hit, float x, float y);
  // Calls `callback` with a copy kept alive during the call; false when the window died in it.
  bool RunCallback(const std::function<void()>& callback);
  static std::shared_ptr<Widget> Hold(Widget* w);

  // Hooks for the widget kinds beyond the base widget, title bar and image view.
  void HookWireMenuBar(Widget* w);
  void HookFocusLoss();
  bool HookClientCursor();
  bool HookWidgetAnimates(Widget* w) const;
  bool HookAdvanceAnimations();
  bool HookImageViewLoading() const;
  void HookPointerMove(float x, float y);
  bool HookPress(Widget* hit, Widget* focusTarget, float x, float y);
  bool HookCapturesPointer(Widget* w) const;
  bool HookWheelReceiver(Widget* w) const;
  void HookAfterWheel(Widget* w);
  void HookFocusChanged(Widget* lost, Widget* gained);
  bool HookKeyFirst(int vk);
  bool HookCloseMenuBarMenu();
  bool HookSpace(Widget* focused);
  bool HookKeys(int vk, Widget* focused);
  bool HookHasFocusedTextInput() const;
  UINT HookCaretBlinkMs() const;

  Widget* focusedWidget = nullptr;
  bool tabNavigation = false;
  std::vector<Shortcut> shortcuts;
  bool sysCharSwallowed = false;  // a shortcut took the Alt key; its WM_SYSCHAR goes nowhere

  HWND hwnd = nullptr;
  win::UniqueIcon icon;
  bool borderless = false;
  bool resizable = true;
  bool noActivate = false;
  bool maximized = false;
  int32_t initialWidth = 0, initialHeight = 0;
  int32_t minWindowWidth = 0, minWindowHeight = 0;
  int32_t backgroundMode = 0;
  uint32_t dpi = 96;
  float dpiScale = 1;
  std::wstring title;
  Renderer renderer;
  std::shared_ptr<Widget> root;
  Widget* hoveredWidget = nullptr;
  Widget* pressedWidget = nullptr;
  std::shared_ptr<ContextMenu> activeMenu;
  WindowToast toast;
  WindowTooltip tooltip;
  WindowOpenCloseAnimation openClose;
  bool caretTimerOn = false;
  bool animTimerOn = false;
  std::string debugHighlightId;

  // A size change that arrived during the open or close animation, applied when the animation ends.
  bool pendingSize = false;
  WPARAM pendingSizeKind = 0;
  uint32_t pendingWidth = 0, pendingHeight = 0;
  // The window is the active window: its paints and pointer moves check that the windows it owns
  // still lie above it (owned_window_order.h).
  bool watchOwnedOrder = false;
  // A copy of the last painted frame: after Present a flip-model back buffer may hold an older one.
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> lastFrame;
  // Expires with the object: handlers that call out to callbacks check it before going on, since
  // a callback may destroy the window (and so this object).
  std::shared_ptr<char> lifeToken;
};

}  // namespace ui
