// A toolkit window for the flat-interface tests, made through the context object the DLL exports
// (as the viewer reaches it), its painted frame read back, and a look-up of a handle's widget for
// driving input.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"
#include "toolkit/widgets/widget.h"

namespace apitest {

// Owns one hidden window registered in the context; `prepared` gives it a render target and layout
// as ui_window_prepare_rt does. Its end is the end of the toolkit: every handle goes with it.
class TestWindow {
 public:
  explicit TestWindow(bool prepared, int width = 400, int height = 300) {
    ui::Context* ctx = ui::GetContext();
    if (!ctx->Init()) return;
    auto window = std::make_unique<ui::UiWindowImpl>();
    const ui::WindowCreateOptions options{.borderless = true, .noActivate = true, .noLayered = true};
    if (!window->Create(L"api test", width, height, options)) return;
    if (prepared) window->PrepareRT();
    impl_ = window.get();
    id_ = ctx->RegisterWindow(std::move(window));
    impl_->id = id_;
  }
  // Shuts the toolkit down as a program does before it exits: graphics objects still alive when
  // the DLL unloads would be released inside the loader lock, where Wine's Direct3D hangs.
  ~TestWindow() {
    ui::GetContext()->Shutdown();
    // A window destroyed outside a shutdown may have posted WM_QUIT; nothing later may find it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  uint64_t id() const { return id_; }
  ui::UiWindowImpl* impl() const { return impl_; }

 private:
  uint64_t id_ = 0;
  ui::UiWindowImpl* impl_ = nullptr;
};

// A painted frame: blue, green, red, alpha bytes, rows packed.
struct Frame {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  std::array<int, 4> At(int x, int y) const {
    const uint8_t* p = &bgra[(size_t(y) * width + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Writes the window's last frame as a PNG into the temp folder under `name` and reads it back.
inline bool Screenshot(const TestWindow& window, const wchar_t* name, Frame& out) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  const std::wstring path = std::wstring(dir) + name;
  if (window.impl()->Screenshot(path.c_str()) != 0) return false;
  Microsoft::WRL::ComPtr<IWICImagingFactory> wic;
  Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
  Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
      FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&out.width, &out.height)))
    return false;
  out.bgra.resize(size_t(out.width) * out.height * 4);
  return SUCCEEDED(converter->CopyPixels(nullptr, out.width * 4, UINT(out.bgra.size()), out.bgra.data()));
}

inline ui::Widget* Raw(uint64_t handle) { return ui::GetContext()->handles.LookupRaw(handle); }

inline ui::MouseEvent At(float x, float y) {
  ui::MouseEvent e;
  e.x = x;
  e.y = y;
  e.leftButton = true;
  return e;
}

}  // namespace apitest
