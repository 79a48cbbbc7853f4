// The drawing stack the toolkit stands on: a Direct3D 11 device with BGRA support, a flip-model
// swap chain on a hidden window, a Direct2D device context drawing into its back buffer, and the
// pixels read back through a staging texture.
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

using Microsoft::WRL::ComPtr;

namespace {

// Owns a popup window that is never shown, giving the swap chain a window to present to. The
// destructor destroys it, and copying is deleted so no two objects destroy the same handle. The
// class is registered on every construction; if it already exists, CreateWindowExW still finds it
// by name.
struct HiddenWindow {
  HWND hwnd = nullptr;
  HiddenWindow(int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TalvoTestHidden";
    RegisterClassW(&wc);
    // WS_POPUP without WS_VISIBLE keeps the window hidden, with a client area of exactly w by h.
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~HiddenWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
};

TEST(D3dD2dReadbackTest, DrawsIntoSwapChainOfHiddenWindowAndReadsPixelsBack) {
  const int w = 128, h = 96;
  HiddenWindow window(w, h);
  ASSERT_NE(window.hwnd, nullptr);

  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> immediate;
  // BGRA support is needed for Direct2D to draw through this device; if no hardware device can be
  // made, the WARP software rasterizer is tried instead.
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                 nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, &immediate);
  if (FAILED(hr))
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                           D3D11_SDK_VERSION, &device, nullptr, &immediate);
  ASSERT_HRESULT_SUCCEEDED(hr);

  // The factory is taken from the adapter that owns the device, so the swap chain is created by
  // the same factory as the device.
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIFactory2> dxgiFactory;
  ASSERT_HRESULT_SUCCEEDED(device.As(&dxgiDevice));
  ASSERT_HRESULT_SUCCEEDED(dxgiDevice->GetAdapter(&adapter));
  ASSERT_HRESULT_SUCCEEDED(adapter->GetParent(IID_PPV_ARGS(&dxgiFactory)));

  // The back buffer format matches the Direct2D pixel format below. The flip model needs at least
  // two buffers and no multisampling.
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = w;
  desc.Height = h;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
  ComPtr<IDXGISwapChain1> swapChain;
  ASSERT_HRESULT_SUCCEEDED(dxgiFactory->CreateSwapChainForHwnd(device.Get(), window.hwnd, &desc, nullptr, nullptr, &swapChain));

  ComPtr<ID2D1Factory1> d2dFactory;
  ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                             reinterpret_cast<void**>(d2dFactory.GetAddressOf())));
  ComPtr<ID2D1Device> d2dDevice;
  ComPtr<ID2D1DeviceContext> dc;
  ASSERT_HRESULT_SUCCEEDED(d2dFactory->CreateDevice(dxgiDevice.Get(), &d2dDevice));
  ASSERT_HRESULT_SUCCEEDED(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc));

  ComPtr<IDXGISurface> surface;
  ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)));
  // TARGET lets the context draw into the swap chain's buffer 0. CANNOT_DRAW is set because that
  // surface cannot serve as a source for drawing.
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
  ComPtr<ID2D1Bitmap1> target;
  ASSERT_HRESULT_SUCCEEDED(dc->CreateBitmapFromDxgiSurface(surface.Get(), &props, &target));
  dc->SetTarget(target.Get());

  ComPtr<ID2D1SolidColorBrush> red;
  ASSERT_HRESULT_SUCCEEDED(dc->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0), &red));
  // White background, with a red rectangle covering x 10 to 50 and y 10 to 40.
  dc->BeginDraw();
  dc->Clear(D2D1::ColorF(1, 1, 1));
  dc->FillRectangle(D2D1::RectF(10, 10, 50, 40), red.Get());
  ASSERT_HRESULT_SUCCEEDED(dc->EndDraw());

  // The back buffer cannot be mapped for reading, so it is copied into a staging texture of the
  // same size and format with CPU read access and no bind flags.
  ComPtr<ID3D11Texture2D> backBuffer;
  ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)));
  D3D11_TEXTURE2D_DESC td{};
  backBuffer->GetDesc(&td);
  td.Usage = D3D11_USAGE_STAGING;
  td.BindFlags = 0;
  td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  td.MiscFlags = 0;
  ComPtr<ID3D11Texture2D> staging;
  ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&td, nullptr, &staging));
  immediate->CopyResource(staging.Get(), backBuffer.Get());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  ASSERT_HRESULT_SUCCEEDED(immediate->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
  // Rows may be padded, so a row is stepped by RowPitch, not width times 4: pixel (20, 20) starts
  // at 20 * RowPitch + 80.
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch + size_t(x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // One point lies inside the rectangle and one outside it. Both are read before Unmap, after
  // which pData no longer points at the pixels.
  const auto inside = pixel(20, 20), outside = pixel(100, 80);
  immediate->Unmap(staging.Get(), 0);

  // Bytes are in BGRA order, so red reads as 0, 0, 255.
  EXPECT_EQ(inside, (std::array<int, 3>{0, 0, 255}));  // B, G, R
  EXPECT_EQ(outside, (std::array<int, 3>{255, 255, 255}));
  EXPECT_HRESULT_SUCCEEDED(swapChain->Present(0, 0));
}

}  // namespace
