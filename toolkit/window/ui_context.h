// ui::Context, the one process-wide object of bexa-ui. Initialising the toolkit initialises it: it
// joins the calling thread to a single-threaded COM apartment (owning that initialisation only when
// it made it), asks for per-monitor DPI awareness, and creates the Direct2D, DirectWrite and WIC
// factories every renderer shares, and the measuring renderer through which size hints measure
// text outside a window's layout pass (`ui::g_measureRenderer`). It keeps the registries through
// which the flat interface names things by 64-bit ids: the top-level windows (owned), the context
// menus (shared) and the widget handles. Window ids, menu ids and widget handles come from three
// counters that only grow, so an id is never reused for the life of the process, across Shutdown
// and a later Init too.
// UI thread only; no locks.
#pragma once

#include <d2d1_1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "toolkit/ui_export.h"
#include "toolkit/window/handle_table.h"

namespace ui {

class UiWindowImpl;
class ContextMenu;
class Renderer;

class BEXA_API Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool Init();
  void Shutdown();

  uint64_t RegisterWindow(std::unique_ptr<UiWindowImpl> window);
  UiWindowImpl* GetWindow(uint64_t id) const;
  UiWindowImpl* FirstWindow() const;
  void RemoveWindow(uint64_t id);
  bool HasWindows() const { return !windows.empty(); }
  void InvalidateAllWindows();

  uint64_t RegisterMenu(std::shared_ptr<ContextMenu> menu);
  std::shared_ptr<ContextMenu> GetMenu(uint64_t id) const;
  void RemoveMenu(uint64_t id);

  bool IsShuttingDown() const { return shuttingDown; }
  bool IsInitialized() const { return initialized; }
  bool OwnsCom() const { return comInitialized; }

  // The measuring renderer follows the theme's fallback families; the flat interface calls this
  // when they change.
  void RefreshMeasuringRenderer();

  ID2D1Factory1* D2DFactory() const { return d2dFactory.Get(); }
  IDWriteFactory* DWFactory() const { return dwFactory.Get(); }
  IWICImagingFactory* WICFactory() const { return wicFactory.Get(); }

  HandleTable handles;

 private:
  void ReleaseFactories();

  Microsoft::WRL::ComPtr<ID2D1Factory1> d2dFactory;
  Microsoft::WRL::ComPtr<IDWriteFactory> dwFactory;
  Microsoft::WRL::ComPtr<IWICImagingFactory> wicFactory;
  std::unique_ptr<Renderer> measuringRenderer;  // no render target; published as g_measureRenderer
  std::unordered_map<uint64_t, std::unique_ptr<UiWindowImpl>> windows;
  uint64_t nextWindowId = 1;
  std::unordered_map<uint64_t, std::shared_ptr<ContextMenu>> menus;
  uint64_t nextMenuId = 1;
  bool initialized = false;
  bool comInitialized = false;
  bool shuttingDown = false;
};

BEXA_API Context* GetContext();

}  // namespace ui
