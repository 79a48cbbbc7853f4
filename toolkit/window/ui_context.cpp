#include "toolkit/window/ui_context.h"

#include "shared/win/unique_handle.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/context_menu.h"
#include "toolkit/window/ui_window.h"

namespace ui {

Context* GetContext() {
  static Context ctx;
  return &ctx;
}

Context::Context() = default;

// At process exit the registries go first, in the same order as Shutdown, with shuttingDown set
// so that the windows' WM_DESTROY leaves the registry alone. COM is not uninitialised here.
Context::~Context() {
  shuttingDown = true;
  auto droppedMenus = std::move(menus);
  droppedMenus.clear();
  auto droppedWindows = std::move(windows);
  droppedWindows.clear();
  ReleaseFactories();
}

bool Context::Init() {
  if (initialized) return true;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
  comInitialized = SUCCEEDED(com);

  // Looked up at run time: absent before Windows 10 1703 (and refused by Wine 8); either way the
  // toolkit goes on at the system's DPI.
  if (const win::UniqueModule user32{LoadLibraryW(L"user32.dll")}) {
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    if (auto set = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(user32.get(), "SetProcessDpiAwarenessContext"))))
      set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
  }

  // A factory left over from an earlier failed Init is replaced, not kept.
  ReleaseFactories();
  const bool made =
      SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                  reinterpret_cast<void**>(d2dFactory.GetAddressOf()))) &&
      SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                    reinterpret_cast<IUnknown**>(dwFactory.GetAddressOf()))) &&
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(wicFactory.GetAddressOf())));
  if (!made) {
    if (comInitialized) CoUninitialize();
    comInitialized = false;
    return false;
  }
  measuringRenderer = std::make_unique<Renderer>();
  RefreshMeasuringRenderer();
  g_measureRenderer = measuringRenderer.get();
  initialized = true;
  return true;
}

void Context::RefreshMeasuringRenderer() {
  if (!measuringRenderer) return;
  // Init forgets the cached text formats, which keep the fallback they were made with.
  measuringRenderer->Init(d2dFactory.Get(), dwFactory.Get(), wicFactory.Get());
  measuringRenderer->RebuildFontFallback();
}

void Context::ReleaseFactories() {
  // The shared Direct3D and Direct2D devices were made from this Direct2D factory; they go with it
  // so that a later Init builds them again from the new factory.
  Renderer::ReleaseSharedDevices();
  if (g_measureRenderer == measuringRenderer.get()) g_measureRenderer = nullptr;
  measuringRenderer.reset();
  wicFactory.Reset();
  dwFactory.Reset();
  d2dFactory.Reset();
}

void Context::Shutdown() {
  if (shuttingDown) return;
  shuttingDown = true;
  {
    auto dropped = std::move(menus);
    menus.clear();
  }
  {
    auto dropped = std::move(windows);
    windows.clear();
  }
  handles.Clear();
  ReleaseFactories();
  initialized = false;
  if (comInitialized) {
    CoUninitialize();
    comInitialized = false;
  }
  shuttingDown = false;
}

uint64_t Context::RegisterWindow(std::unique_ptr<UiWindowImpl> window) {
  const uint64_t id = nextWindowId++;
  windows[id] = std::move(window);
  return id;
}

UiWindowImpl* Context::GetWindow(uint64_t id) const {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second.get();
}

UiWindowImpl* Context::FirstWindow() const {
  for (const auto& [id, w] : windows)
    if (w) return w.get();
  return nullptr;
}

void Context::RemoveWindow(uint64_t id) {
  auto it = windows.find(id);
  if (it == windows.end()) return;
  // The window's destructor may send messages that look the registry up again; take the entry out
  // before destroying it.
  std::unique_ptr<UiWindowImpl> doomed = std::move(it->second);
  windows.erase(it);
}

void Context::InvalidateAllWindows() {
  for (auto& [id, w] : windows)
    if (w) w->Invalidate();
}

uint64_t Context::RegisterMenu(std::shared_ptr<ContextMenu> menu) {
  const uint64_t id = nextMenuId++;
  menus[id] = std::move(menu);
  return id;
}

std::shared_ptr<ContextMenu> Context::GetMenu(uint64_t id) const {
  auto it = menus.find(id);
  return it == menus.end() ? nullptr : it->second;
}

void Context::RemoveMenu(uint64_t id) {
  auto it = menus.find(id);
  if (it == menus.end()) return;
  std::shared_ptr<ContextMenu> dropped = std::move(it->second);
  menus.erase(it);
}

}  // namespace ui
