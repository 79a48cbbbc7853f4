// A real toolkit window for the flat interface's tests: the context initialised, one window
// registered and shown at once with a plain root widget, client pixels read back through the
// window's own PNG screenshot, and custom widgets placed at fixed DIP rectangles.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "toolkit/api/ui_api.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/ui_context.h"
#include "toolkit/window/ui_window.h"

namespace apitest {

// Straight-alpha B, G, R, A pixels of a PNG, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  const uint8_t* At(int x, int y) const { return bgra.data() + (size_t(y) * width + x) * 4; }
};

inline Picture ReadPng(const std::wstring& path) {
  Picture pic;
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return pic;
  Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
  Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return pic;
  UINT w = 0, h = 0;
  converter->GetSize(&w, &h);
  std::vector<uint8_t> bits(size_t(w) * h * 4);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, UINT(bits.size()), bits.data()))) return pic;
  pic.width = int(w);
  pic.height = int(h);
  pic.bgra = std::move(bits);
  return pic;
}

inline bool Near(const uint8_t* px, int r, int g, int b, int tolerance = 3) {
  return std::abs(px[2] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[0] - b) <= tolerance;
}

inline bool Near(const uint8_t* px, const UiColor& c, int tolerance = 3) {
  return Near(px, int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), tolerance);
}

class ApiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx->Init());
    win = MakeWindow(root);
    ASSERT_NE(win, nullptr);
  }
  void TearDown() override {
    ctx->Shutdown();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  ui::UiWindowImpl* MakeWindow(std::shared_ptr<ui::Widget>& rootSlot) {
    rootSlot = std::make_shared<ui::Widget>();
    auto window = std::make_unique<ui::UiWindowImpl>();
    const ui::WindowCreateOptions options{
        .x = 20, .y = 20, .borderless = true, .resizable = false, .noActivate = true, .noLayered = true};
    if (!window->Create(L"api", 320, 240, options)) return nullptr;
    ui::UiWindowImpl* w = window.get();
    w->id = ctx->RegisterWindow(std::move(window));
    return w;
  }

  static void Show(ui::UiWindowImpl* w, const std::shared_ptr<ui::Widget>& r) {
    w->SetRoot(r);
    w->PrepareRT();
    w->ShowImmediate();
  }
  void Show() { Show(win, root); }

  // Runs the paint the window asked for, if any, then reads the frame it shows.
  Picture Capture(ui::UiWindowImpl* w) {
    UpdateWindow(w->Handle());
    const std::wstring path = dir.Path() + L"\\shot" + std::to_wstring(++shots) + L".png";
    if (w->Screenshot(path.c_str()) != 0) return Picture{};
    return ReadPng(path);
  }
  Picture Capture() { return Capture(win); }

  // The client pixel at a DIP point.
  int Px(float dip) const { return int(dip * win->DpiScale()); }

  // A new custom widget through the flat interface, placed at a fixed DIP rectangle of the root.
  uint64_t PlaceCustom(float x, float y, float w, float h) {
    const uint64_t handle = ui_custom();
    ui::Widget* widget = ctx->handles.LookupRaw(handle);
    widget->absolute = true;
    widget->anchorLeft = x;
    widget->anchorTop = y;
    widget->width = w;
    widget->height = h;
    root->AddChild(ctx->handles.Lookup(handle));
    return handle;
  }

  LPARAM ClientPoint(float x, float y) const { return MAKELPARAM(Px(x), Px(y)); }

  ui::Context* ctx = ui::GetContext();
  std::shared_ptr<ui::Widget> root;
  ui::UiWindowImpl* win = nullptr;
  testsupport::TempDir dir;
  int shots = 0;
};

}  // namespace apitest
