// Tile bitmaps of ui::Renderer: bitmaps over square textures of their own that the tiled image
// view fills again and again, through one staging texture of the shared device that is kept.
//
// Why not CreateBitmap or CopyFromMemory: Wine's Direct3D copies every such upload into a fresh
// buffer of its own size, and the first touch of fresh pages cost about 4 ms a MiB on the machines
// measured, so a 512-pixel tile took 4 ms to hand over whichever way. Mapping a staging texture
// that lives as long as the device and copying from it on the device costs 0.5 ms a tile there;
// on Windows it is the usual way to stream textures.
#include "toolkit/render/renderer.h"

#include <algorithm>
#include <cstring>

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// The staging texture, kept until the shared device goes.
struct Staging {
  ComPtr<ID3D11Texture2D> texture;
  UINT size = 0;
};

Staging& TheStaging() {
  static Staging& s = *new Staging;  // never destroyed at exit, like the shared devices
  return s;
}

}  // namespace

void Renderer::ReleaseTileStaging() { TheStaging() = Staging{}; }

ComPtr<ID2D1Bitmap> Renderer::CreateTileBitmap(int size) {
  if (!deviceContext || !s_d3dDevice || size < 1 || uint32_t(size) > deviceContext->GetMaximumBitmapSize())
    return nullptr;
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = desc.Height = UINT(size);
  desc.MipLevels = desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  ComPtr<ID3D11Texture2D> texture;
  ComPtr<IDXGISurface> surface;
  if (FAILED(s_d3dDevice->CreateTexture2D(&desc, nullptr, &texture)) || FAILED(texture.As(&surface))) return nullptr;
  float dpiX = 96, dpiY = 96;
  deviceContext->GetDpi(&dpiX, &dpiY);
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
      dpiY);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bitmap))) return nullptr;
  return bitmap;
}

bool Renderer::FillTile(ID2D1Bitmap* tile, const void* pixels, int width, int height, int stride) {
  if (!tile || !pixels || width < 1 || height < 1 || !s_d3dDevice) return false;
  const uint64_t rowBytes = uint64_t(width) * 4;
  const uint64_t pitch = stride > 0 ? uint64_t(stride) : rowBytes;
  if (pitch < rowBytes) return false;
  ComPtr<ID2D1Bitmap1> bitmap1;
  ComPtr<IDXGISurface> surface;
  ComPtr<ID3D11Texture2D> texture;
  if (FAILED(tile->QueryInterface(IID_PPV_ARGS(&bitmap1))) || FAILED(bitmap1->GetSurface(&surface)) ||
      FAILED(surface.As(&texture)))
    return false;
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  if (UINT(width) > desc.Width || UINT(height) > desc.Height) return false;

  Staging& staging = TheStaging();
  if (!staging.texture || staging.size < desc.Width || staging.size < desc.Height) {
    D3D11_TEXTURE2D_DESC s = desc;
    s.Width = s.Height = std::max(desc.Width, desc.Height);
    s.Usage = D3D11_USAGE_STAGING;
    s.BindFlags = 0;
    s.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    staging = Staging{};
    if (FAILED(s_d3dDevice->CreateTexture2D(&s, nullptr, &staging.texture))) return false;
    staging.size = s.Width;
  }
  ComPtr<ID3D11DeviceContext> context;
  s_d3dDevice->GetImmediateContext(&context);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // A plain write map waits for the device's copy of the previous tile, so one staging texture
  // serves every upload. (A discarding map of a dynamic texture returns at once but leaves the
  // copy, and a first map that costs a quarter of a second, to Wine's device thread.)
  if (FAILED(context->Map(staging.texture.Get(), 0, D3D11_MAP_WRITE, 0, &mapped))) return false;
  const auto* src = static_cast<const uint8_t*>(pixels);
  auto* dst = static_cast<uint8_t*>(mapped.pData);
  for (int y = 0; y < height; ++y)
    std::memcpy(dst + size_t(y) * mapped.RowPitch, src + size_t(y) * pitch, size_t(rowBytes));
  context->Unmap(staging.texture.Get(), 0);
  const D3D11_BOX box{0, 0, 0, UINT(width), UINT(height), 1};
  context->CopySubresourceRegion(texture.Get(), 0, 0, 0, 0, staging.texture.Get(), 0, &box);
  return true;
}

void Renderer::DrawBitmapPart(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, const D2D_RECT_F& source, float opacity,
                              D2D1_BITMAP_INTERPOLATION_MODE mode) {
  if (!bitmap || !deviceContext) return;
  deviceContext->DrawBitmap(bitmap, dest, opacity, mode, &source);
}

}  // namespace ui
