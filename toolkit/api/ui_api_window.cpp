// Top-level windows of the flat interface: creation, showing, root, callbacks, geometry, modes and
// invoke-sync.
#include "toolkit/api/ui_api_window.h"

#include "toolkit/api/ui_api_internal.h"

using namespace ui::flat;

namespace {

// Each window carries its id as a window property, so another thread can find its native window
// through Win32 alone, without reading the registry that only the UI thread may touch. The
// property is named by an atom the process keeps, so windows that go without removing it leave no
// atom reference behind.
LPCWSTR IdProperty() {
  static const ATOM atom = GlobalAddAtomW(L"BexaUiWindowId");
  return atom ? MAKEINTATOM(atom) : L"BexaUiWindowId";
}

struct FindById {
  uint64_t id;
  HWND found;
};

BOOL CALLBACK MatchWindowId(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<FindById*>(param);
  if (reinterpret_cast<uintptr_t>(GetPropW(hwnd, IdProperty())) != search->id) return TRUE;
  DWORD process = 0;
  if (!GetWindowThreadProcessId(hwnd, &process) || process != GetCurrentProcessId()) return TRUE;
  search->found = hwnd;
  return FALSE;
}

HWND FindNativeWindow(uint64_t id) {
  FindById search{id, nullptr};
  EnumWindows(&MatchWindowId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Icon resource 1 of the program, at the system's large and small icon sizes. Shared icons: the
// system frees them with the program.
void SetProgramIcon(HWND hwnd) {
  const HINSTANCE program = GetModuleHandleW(nullptr);
  const struct {
    WPARAM kind;
    int cx, cy;
  } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
  for (const auto& s : sizes) {
    HANDLE icon = LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(s.cx),
                             GetSystemMetrics(s.cy), LR_SHARED);
    if (icon) SendMessageW(hwnd, WM_SETICON, s.kind, reinterpret_cast<LPARAM>(icon));
  }
}

}  // namespace

uint64_t ui_window_create(const UiWindowDesc* desc) {
  if (!desc) return 0;
  auto window = std::make_unique<ui::UiWindowImpl>();
  ui::WindowCreateOptions options;
  // x and y both 0 centre the window.
  if (desc->x != 0 || desc->y != 0) {
    options.x = desc->x;
    options.y = desc->y;
  }
  options.borderless = desc->systemFrame == 0;
  options.resizable = desc->resizable != 0;
  options.acceptFiles = desc->acceptFiles != 0;
  options.noActivate = desc->noActivate != 0;
  options.noLayered = desc->noLayered != 0;
  const int width = desc->width > 0 ? desc->width : 800, height = desc->height > 0 ? desc->height : 600;
  const std::wstring title = TextOrEmpty(desc->title);
  if (!window->Create(title.c_str(), width, height, options)) return 0;
  const HWND hwnd = window->Handle();
  if (desc->iconPixels && desc->iconWidth > 0 && desc->iconHeight > 0)
    window->SetIconFromPixels(desc->iconPixels, desc->iconWidth, desc->iconHeight);
  else
    SetProgramIcon(hwnd);
  ui::UiWindowImpl* raw = window.get();
  const uint64_t id = Ctx().RegisterWindow(std::move(window));
  raw->id = id;
  SetPropW(hwnd, IdProperty(), reinterpret_cast<HANDLE>(uintptr_t(id)));
  return id;
}

void ui_window_destroy(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window))
    if (HWND hwnd = w->Handle()) DestroyWindow(hwnd);  // WM_DESTROY frees the object
}

void ui_window_show(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->Show();
}

void ui_window_show_immediate(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->ShowImmediate();
}

void ui_window_prepare_rt(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->PrepareRT();
}

void ui_window_hide(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->Hide();
}

void ui_window_set_root(uint64_t window, uint64_t widget) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  if (std::shared_ptr<ui::Widget> root = Ctx().handles.Lookup(widget)) w->SetRoot(std::move(root));
}

void ui_window_set_title(uint64_t window, const wchar_t* title) {
  ui::UiWindowImpl* w = Win(window);
  if (w && title) w->SetTitle(title);
}

void ui_window_invalidate(uint64_t window) {
  if (ui::UiWindowImpl* w = Win(window)) w->Invalidate();
}

void ui_window_relayout(uint64_t window) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->LayoutRoot();
  w->Invalidate();
}

HWND ui_window_hwnd(uint64_t window) {
  ui::UiWindowImpl* w = Win(window);
  return w ? w->Handle() : nullptr;
}

// ---- Callbacks: closures of (callback, window id, user) ----

void ui_window_on_close(uint64_t window, UiCloseCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onClose = nullptr;
  if (callback) w->onClose = [callback, window, user] { callback(window, user); };
}

void ui_window_on_resize(uint64_t window, UiResizeCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onResize = nullptr;
  if (callback) w->onResize = [callback, window, user](int width, int height) { callback(window, width, height, user); };
}

void ui_window_on_drop(uint64_t window, UiDropCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onDrop = nullptr;
  if (callback) w->onDrop = [callback, window, user](const std::wstring& path) { callback(window, path.c_str(), user); };
}

void ui_window_on_key(uint64_t window, UiKeyCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onKey = nullptr;
  if (callback) w->onKey = [callback, window, user](int key) { callback(window, key, user); };
}

void ui_window_on_menu(uint64_t window, UiMenuCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onMenu = nullptr;
  if (callback) w->onMenu = [callback, window, user](int item) { callback(window, item, user); };
}

void ui_window_on_right_click(uint64_t window, UiRightClickCallback callback, void* user) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->onRightClick = nullptr;
  if (callback) w->onRightClick = [callback, window, user](float x, float y) { callback(window, x, y, user); };
}

// ---- Geometry and modes ----

void ui_window_set_min_size(uint64_t window, int width, int height) {
  if (ui::UiWindowImpl* w = Win(window)) w->SetMinSize(width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void ui_window_set_rect(uint64_t window, int x, int y, int width, int height) {
  if (ui::UiWindowImpl* w = Win(window)) w->SetWindowRect(x, y, width, height);
}

void ui_window_set_size(uint64_t window, int width, int height) {
  if (ui::UiWindowImpl* w = Win(window)) w->SetWindowSize(width, height);
}

void ui_window_set_position(uint64_t window, int x, int y) {
  if (ui::UiWindowImpl* w = Win(window)) w->SetWindowPosition(x, y);
}

void ui_window_get_rect_screen(uint64_t window, int* x, int* y, int* width, int* height) {
  if (ui::UiWindowImpl* w = Win(window)) w->GetWindowRectScreen(x, y, width, height);
}

void ui_window_resize_with_anchor(uint64_t window, int width, int height, float anchorX, float anchorY, int screenX,
                                  int screenY) {
  if (ui::UiWindowImpl* w = Win(window)) w->ResizeWithAnchor(width, height, anchorX, anchorY, screenX, screenY);
}

void ui_window_set_background_mode(uint64_t window, int mode) {
  ui::UiWindowImpl* w = Win(window);
  if (!w) return;
  w->SetBackgroundMode(mode);
  w->Invalidate();
}

void ui_window_enable_canvas_mode(uint64_t window, int on) {
  if (ui::UiWindowImpl* w = Win(window)) w->EnableCanvasMode(on != 0);
}

void ui_widget_set_drag_window(uint64_t widget, int on) {
  if (ui::Widget* w = W(widget)) w->dragWindow = on != 0;
}

// ---- Other threads ----

// Never touches the registry: the native window is found by its id property, and
// InvokeSyncOn sends the call to the window's thread (or runs it at once on that thread). A
// window that is gone, or goes while the call waits, runs nothing.
void ui_window_invoke_sync(uint64_t window, UiInvokeFn fn, void* user) {
  if (!fn || !window) return;
  if (HWND hwnd = FindNativeWindow(window)) ui::UiWindowImpl::InvokeSyncOn(hwnd, fn, user);
}
