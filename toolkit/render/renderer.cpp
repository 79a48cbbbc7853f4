/*
 * Per-window Direct2D drawing over a flip-model swap chain, with one Direct3D 11 device and one
 * Direct2D device shared by every renderer. Init supplies the factories, EnsureSharedDevice builds
 * the shared devices from the Direct2D factory, and CreateRenderTarget makes this window's
 * context, swap chain and back-buffer bitmap. Frames run BeginDraw, drawing, then EndDraw, which
 * also presents. Solid brushes are cached by exact colour bits. Opacity layers and their clip
 * fallbacks are tracked on a stack so pops match pushes.
 */
#include "toolkit/render/renderer.h"

#include <dxgi1_3.h>

#include <cstring>

namespace ui {

using Microsoft::WRL::ComPtr;

// The holders are allocated once during static initialisation; ReleaseSharedDevices empties them,
// but the holders themselves stay alive.
Renderer::ComPtr<ID3D11Device>& Renderer::s_d3dDevice = *new Renderer::ComPtr<ID3D11Device>;
Renderer::ComPtr<ID2D1Device>& Renderer::s_d2dDevice = *new Renderer::ComPtr<ID2D1Device>;

// memcpy copies the float's bytes into the integer, avoiding the undefined behaviour of reading it
// through a cast pointer.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The channel order matters: red 1 and green 0 hash differently from red 0 and green 1, because
// each word is mixed in before the multiply.
size_t Renderer::ColorKeyHash::operator()(const ColorKey& k) const {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t word : {k.rBits, k.gBits, k.bBits, k.aBits}) {
    h ^= uint64_t(word);
    h *= 0x100000001B3ull;
  }
  return size_t(h);
}

// Each field is folded into the running value with shifts of that value, so the same size, weight
// and family always give the same hash, while swapping two fields' values generally does not.
size_t Renderer::TextFormatKeyHash::operator()(const TextFormatKey& k) const {
  uint64_t h = std::hash<unsigned>{}(k.sizeBits);
  h ^= uint64_t(std::hash<unsigned>{}(k.weight)) + 0x9e3779b9ull + (h << 6) + (h >> 2);
  h ^= uint64_t(std::hash<std::wstring>{}(k.family)) + 0x9e3779b9ull + (h << 6) + (h >> 2);
  return size_t(h);
}

Renderer::Renderer() = default;

// Members are released in reverse order of declaration by the compiler, as required.
Renderer::~Renderer() = default;

// A null factory fails before anything changes. Both caches are cleared so that nothing made under
// earlier factories is handed out again.
bool Renderer::Init(ID2D1Factory1* d2d, IDWriteFactory* dwrite, IWICImagingFactory* wic) {
  if (!d2d || !dwrite || !wic) return false;
  // The stroke style belongs to the factory that made it; a new factory needs a new one.
  if (d2d != d2dFactory) roundStrokeStyle.Reset();
  d2dFactory = d2d;
  dwriteFactory = dwrite;
  wicFactory = wic;
  brushCache.clear();
  textFormatCache.clear();
  return true;
}

// Makes factories owned by this renderer and lends them to the other Init. CoCreateInstance needs
// COM initialised on this thread. A failure part-way leaves the factories already made in place.
bool Renderer::Init() {
  D2D1_FACTORY_OPTIONS options{};
  options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                               reinterpret_cast<void**>(ownD2DFactory.ReleaseAndGetAddressOf()))))
    return false;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(ownDWriteFactory.ReleaseAndGetAddressOf()))))
    return false;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(ownWicFactory.ReleaseAndGetAddressOf()))))
    return false;
  return Init(ownD2DFactory.Get(), ownDWriteFactory.Get(), ownWicFactory.Get());
}

// Both devices are process-wide, so the first renderer to get here decides which factory the
// Direct2D device comes from. When only the Direct3D device exists, only the Direct2D device is
// made.
bool Renderer::EnsureSharedDevice() {
  if (s_d3dDevice && s_d2dDevice) return true;
  if (!d2dFactory) return false;
  static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                              D3D_FEATURE_LEVEL_10_0};
  // BGRA support is required for Direct2D to draw on the Direct3D device.
  const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT | D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS;
  if (!s_d3dDevice) {
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, kLevels, ARRAYSIZE(kLevels),
                                   D3D11_SDK_VERSION, &s_d3dDevice, nullptr, nullptr);
    // Falls back to the software WARP driver when no hardware device can be made.
    if (FAILED(hr))
      hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, kLevels, ARRAYSIZE(kLevels),
                             D3D11_SDK_VERSION, &s_d3dDevice, nullptr, nullptr);
    if (FAILED(hr)) return false;
  }
  ComPtr<IDXGIDevice> dxgiDevice;
  if (FAILED(s_d3dDevice.As(&dxgiDevice))) return false;
  return SUCCEEDED(d2dFactory->CreateDevice(dxgiDevice.Get(), &s_d2dDevice));
}

// The tile staging texture belongs to the Direct3D device, and the Direct2D device is built on top
// of it, so both are released before the device.
void Renderer::ReleaseSharedDevices() {
  ReleaseTileStaging();
  s_d2dDevice.Reset();
  s_d3dDevice.Reset();
}

namespace {
// GetDpiForWindow returns 0 for an invalid window; 96 is the one-to-one DIP scale.
float WindowDpi(HWND hwnd) {
  const UINT dpi = GetDpiForWindow(hwnd);
  return dpi ? float(dpi) : 96.0f;
}

D2D1_BITMAP_PROPERTIES1 TargetBitmapProperties(float dpi) {
  // A swap-chain back buffer can only be a target, never a drawing source, hence CANNOT_DRAW.
  return D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                 D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpi,
                                 dpi);
}
}  // namespace

// Everything tied to the previous window or context is dropped first, so a failure at any step
// leaves no half-built target from before.
bool Renderer::CreateRenderTarget(HWND window) {
  hwnd = window;
  targetBitmap.Reset();
  swapChain.Reset();
  deviceContext.Reset();
  deviceContext5.Reset();
  brushCache.clear();

  if (!EnsureSharedDevice()) return false;
  if (FAILED(s_d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &deviceContext))) return false;
  deviceContext.As(&deviceContext5);  // absent before Windows 10 1703 and on Wine; not an error

  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIFactory2> dxgiFactory;
  // The swap chain has to come from the DXGI factory that owns the shared device's adapter.
  if (FAILED(s_d3dDevice.As(&dxgiDevice)) || FAILED(dxgiDevice->GetAdapter(&adapter)) ||
      FAILED(adapter->GetParent(IID_PPV_ARGS(&dxgiFactory))))
    return false;

  RECT client{};
  GetClientRect(window, &client);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  // For a zero-sized client area, DXGI takes the size from the window itself.
  desc.Width = UINT(client.right - client.left);
  desc.Height = UINT(client.bottom - client.top);
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.Stereo = FALSE;
  desc.SampleDesc.Count = 1;
  desc.SampleDesc.Quality = 0;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  // Flip-model swap effects need at least two buffers and single-sample surfaces.
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_NONE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  desc.Flags = 0;
  if (FAILED(dxgiFactory->CreateSwapChainForHwnd(s_d3dDevice.Get(), window, &desc, nullptr, nullptr, &swapChain)))
    return false;

  ComPtr<IDXGISurface> surface;
  if (FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)))) return false;
  // The same DPI goes on the bitmap and the context, so at 144 DPI one DIP draws as 1.5 pixels.
  const float dpi = WindowDpi(window);
  const D2D1_BITMAP_PROPERTIES1 props = TargetBitmapProperties(dpi);
  if (FAILED(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &props, &targetBitmap))) return false;
  deviceContext->SetTarget(targetBitmap.Get());
  deviceContext->SetDpi(dpi, dpi);
  deviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

  ApplyTextRenderMode();
  RebuildFontFallback();
  return true;
}

// Nothing may hold the back buffer while ResizeBuffers runs, so the target is unset and released
// first. A count of 0 and DXGI_FORMAT_UNKNOWN keep the existing buffer count and format. Any
// failure leaves the context without a target until the next Resize.
void Renderer::Resize(unsigned width, unsigned height) {
  if (!deviceContext || !swapChain) return;
  deviceContext->SetTarget(nullptr);
  targetBitmap.Reset();
  brushCache.clear();
  if (FAILED(swapChain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0))) return;
  ComPtr<IDXGISurface> surface;
  if (FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)))) return;
  const float dpi = WindowDpi(hwnd);
  const D2D1_BITMAP_PROPERTIES1 props = TargetBitmapProperties(dpi);
  if (FAILED(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &props, &targetBitmap))) return;
  deviceContext->SetTarget(targetBitmap.Get());
  deviceContext->SetDpi(dpi, dpi);
}

void Renderer::BeginDraw() {
  deviceContext->BeginDraw();
  // A transform left over from the last frame would otherwise move everything drawn in this one.
  deviceContext->SetTransform(D2D1::Matrix3x2F::Identity());
}

// Presents even when EndDraw failed, and returns EndDraw's result so the caller can recreate the
// target. The result of Present1 is not checked.
HRESULT Renderer::EndDraw() {
  const HRESULT hr = deviceContext->EndDraw();
  if (swapChain) {
    DXGI_PRESENT_PARAMETERS params{};
    // A sync interval of 0 presents without waiting for vertical blank, for one frame only.
    swapChain->Present1(presentNoVsyncOnce ? 0 : 1, 0, &params);
    presentNoVsyncOnce = false;
  }
  return hr;
}

void Renderer::FlushAndTrimGpu() {
  if (!deviceContext) return;
  // Queued commands are submitted before Trim releases the driver's temporary allocations.
  deviceContext->Flush();
  ComPtr<ID2D1Device> device;
  deviceContext->GetDevice(&device);
  if (!device) return;
  ComPtr<IDXGIDevice3> dxgi3;
  // The Direct2D device is not a DXGI device itself; on systems where it does not answer, the
  // shared Direct3D device is asked instead, which is the same adapter's memory.
  if (FAILED(device.As(&dxgi3)) || !dxgi3) {
    if (s_d3dDevice) s_d3dDevice.As(&dxgi3);
  }
  if (dxgi3) dxgi3->Trim();
}

void Renderer::Clear(const D2D1_COLOR_F& color) { deviceContext->Clear(color); }

// A brush is cached only after it is created successfully, so a failed creation is tried again on
// the next call. Without a context, the result is null.
ComPtr<ID2D1SolidColorBrush> Renderer::GetBrush(const D2D1_COLOR_F& color) {
  if (!deviceContext) return nullptr;
  const ColorKey key{FloatBits(color.r), FloatBits(color.g), FloatBits(color.b), FloatBits(color.a)};
  auto it = brushCache.find(key);
  if (it != brushCache.end()) return it->second;
  ComPtr<ID2D1SolidColorBrush> brush;
  if (SUCCEEDED(deviceContext->CreateSolidColorBrush(color, &brush)) && brush) brushCache.emplace(key, brush);
  return brush;
}

void Renderer::FillRect(const D2D_RECT_F& rect, const D2D1_COLOR_F& color) {
  if (auto brush = GetBrush(color)) deviceContext->FillRectangle(rect, brush.Get());
}

void Renderer::FillRoundedRect(const D2D_RECT_F& rect, float rx, float ry, const D2D1_COLOR_F& color) {
  if (auto brush = GetBrush(color)) deviceContext->FillRoundedRectangle(D2D1::RoundedRect(rect, rx, ry), brush.Get());
}

// A null stroke style draws a plain solid stroke, strokeWidth DIPs wide, centred on the outline.
void Renderer::DrawRect(const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float strokeWidth) {
  if (auto brush = GetBrush(color)) deviceContext->DrawRectangle(rect, brush.Get(), strokeWidth, nullptr);
}

void Renderer::DrawRoundedRect(const D2D_RECT_F& rect, float rx, float ry, const D2D1_COLOR_F& color,
                               float strokeWidth) {
  if (auto brush = GetBrush(color))
    deviceContext->DrawRoundedRectangle(D2D1::RoundedRect(rect, rx, ry), brush.Get(), strokeWidth, nullptr);
}

void Renderer::DrawLine(float x1, float y1, float x2, float y2, const D2D1_COLOR_F& color, float strokeWidth) {
  if (auto brush = GetBrush(color))
    deviceContext->DrawLine(D2D1::Point2F(x1, y1), D2D1::Point2F(x2, y2), brush.Get(), strokeWidth, nullptr);
}

// Each PushClip must be matched by a PopClip before EndDraw; a layer pushed in between must be
// popped first.
void Renderer::PushClip(const D2D_RECT_F& rect) {
  deviceContext->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

void Renderer::PopClip() { deviceContext->PopAxisAlignedClip(); }

// A layer that could not be created is still popped by PopOpacity; to keep pushes and pops
// balanced, a failed creation pushes an axis-aligned clip of the same bounds instead, and the
// pop removes whichever was pushed.
void Renderer::PushOpacity(float opacity, const D2D_RECT_F& rect) {
  ComPtr<ID2D1Layer> layer;
  if (FAILED(deviceContext->CreateLayer(nullptr, &layer))) {
    deviceContext->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    layerKinds.push_back(false);
    return;
  }
  // The rect bounds the layer's content, and no geometric mask is used, so the opacity applies
  // across the whole rect.
  const D2D1_LAYER_PARAMETERS params = D2D1::LayerParameters(rect, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                             D2D1::IdentityMatrix(), opacity, nullptr,
                                                             D2D1_LAYER_OPTIONS_NONE);
  deviceContext->PushLayer(params, layer.Get());
  layerKinds.push_back(true);
}

void Renderer::PopOpacity() {
  // With nothing recorded, a layer is popped.
  const bool wasLayer = layerKinds.empty() || layerKinds.back();
  if (!layerKinds.empty()) layerKinds.pop_back();
  if (wasLayer)
    deviceContext->PopLayer();
  else
    deviceContext->PopAxisAlignedClip();
}

}  // namespace ui
