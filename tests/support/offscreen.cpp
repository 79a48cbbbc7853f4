/*
 * Offscreen gives a ui::Renderer a Direct2D device context that draws into a GPU bitmap of width x
 * height. Tests draw through the renderer, call ReadBack, then inspect the copied BGRA bytes with
 * Pixel, CountNear or SavePng. The constructor sets ok_ only when every step succeeded, and
 * ReadBack does nothing before that. The inspectors see no pixels until a ReadBack has succeeded.
 * ReadBitmapPixels does the same copy for any given bitmap and context.
 */
#include "tests/support/offscreen.h"

#include <wincodec.h>

#include <cstring>
#include <cstdlib>

using Microsoft::WRL::ComPtr;

namespace testsupport {

Offscreen::Offscreen(ui::Renderer& renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  // The renderer must initialize and have its shared device before that device can create a
  // context; any failure here leaves ok_ false.
  if (!renderer_.Init() || !renderer_.EnsureSharedDevice()) return;
  if (FAILED(ui::Renderer::SharedD2DDevice()->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context_)))
    return;
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(context_->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &props, &target_))) return;
  context_->SetTarget(target_.Get());
  // At 96 DPI one DIP is one pixel, so drawn and read coordinates match.
  context_->SetDpi(96, 96);
  context_->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  // From here on the renderer draws into this bitmap, not into a window.
  renderer_.SetTarget(context_.Get());
  ok_ = true;
}

bool Offscreen::ReadBack() {
  if (!ok_) return false;
  // The target bitmap cannot be mapped, so its pixels are copied into a CPU-readable bitmap and
  // mapped there.
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> cpu;
  if (FAILED(context_->CreateBitmap(D2D1::SizeU(width_, height_), nullptr, 0, &props, &cpu))) return false;
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U all{0, 0, UINT32(width_), UINT32(height_)};
  if (FAILED(cpu->CopyFromBitmap(&origin, target_.Get(), &all))) return false;
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
  pixels_.resize(size_t(width_) * height_ * 4);
  // Rows are copied one at a time because the mapped pitch can exceed width*4.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&pixels_[size_t(y) * width_ * 4], mapped.bits + size_t(y) * mapped.pitch, size_t(width_) * 4);
  cpu->Unmap();
  return true;
}

std::array<int, 4> Offscreen::Pixel(int x, int y) const {
  // Out of range, or before any ReadBack, gives -1 for all four channels.
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {-1, -1, -1, -1};
  const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  // The order is B, G, R, A, with colours premultiplied by alpha.
  return {p[0], p[1], p[2], p[3]};
}

// Compares only blue, green and red, each within the tolerance; alpha is ignored.
int Offscreen::CountNear(int b, int g, int r, int tolerance) const {
  int n = 0;
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4)
    if (std::abs(pixels_[i] - b) <= tolerance && std::abs(pixels_[i + 1] - g) <= tolerance &&
        std::abs(pixels_[i + 2] - r) <= tolerance)
      ++n;
  return n;
}

bool Offscreen::SavePng(const std::wstring& path) const {
  IWICImagingFactory* factory = renderer_.WICFactory();
  // Needs a prior successful ReadBack; the read-back bytes are written as 32bpp BGRA.
  if (!factory || pixels_.empty()) return false;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(UINT(width_), UINT(height_))))
    return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->SetPixelFormat(&format))) return false;
  return SUCCEEDED(frame->WritePixels(UINT(height_), UINT(width_ * 4), UINT(pixels_.size()),
                                      const_cast<uint8_t*>(pixels_.data()))) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

std::vector<uint8_t> ReadBitmapPixels(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap) {
  if (!context || !bitmap) return {};
  const D2D1_SIZE_U size = bitmap->GetPixelSize();
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> cpu;
  D2D1_MAPPED_RECT mapped{};
  // Null point and rectangle copy the whole bitmap. Rows are then copied row by row, skipping the
  // mapped pitch, as in ReadBack.
  if (FAILED(context->CreateBitmap(size, nullptr, 0, &props, &cpu)) ||
      FAILED(cpu->CopyFromBitmap(nullptr, bitmap, nullptr)) || FAILED(cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped)))
    return {};
  std::vector<uint8_t> out(size_t(size.width) * size.height * 4);
  for (UINT32 y = 0; y < size.height; ++y)
    std::memcpy(&out[size_t(y) * size.width * 4], mapped.bits + size_t(y) * mapped.pitch, size_t(size.width) * 4);
  cpu->Unmap();
  return out;
}

}  // namespace testsupport
