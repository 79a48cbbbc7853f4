// Screenshots of ui::UiWindowImpl: the last painted frame written as a PNG file.
//
// Each paint keeps a GPU copy of the frame it drew before presenting it: after Present a
// flip-model swap chain hands the target the next back buffer, which holds an older frame (or
// nothing defined), so reading the target then would capture the wrong picture. The copy is read
// back on request and un-premultiplied, since PNG stores straight alpha.
#include <wincodec.h>

#include <vector>

#include "toolkit/window/ui_window.h"

namespace ui {

namespace {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// Straight from premultiplied BGRA, rounding to the nearest value.
void Unpremultiply(uint8_t* px, size_t count) {
  for (size_t i = 0; i < count; ++i, px += 4) {
    const unsigned a = px[3];
    if (a == 255) continue;
    if (a == 0) {
      px[0] = px[1] = px[2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const unsigned v = (px[c] * 255u + a / 2) / a;
      px[c] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

int WritePng(IWICImagingFactory* wic, const wchar_t* path, UINT w, UINT h, UINT stride, std::vector<uint8_t>& bits) {
  ComPtr<IWICStream> stream;
  if (!wic || FAILED(wic->CreateStream(&stream))) return -7;
  if (FAILED(stream->InitializeFromFilename(path, GENERIC_WRITE))) return -8;
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))) return -9;
  if (FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))) return -10;
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(&frame, nullptr))) return -11;
  if (FAILED(frame->Initialize(nullptr))) return -12;
  if (FAILED(frame->SetSize(w, h))) return -13;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA) return -14;
  if (FAILED(frame->WritePixels(h, stride, UINT(bits.size()), bits.data()))) return -15;
  if (FAILED(frame->Commit())) return -16;
  if (FAILED(encoder->Commit())) return -17;
  return 0;
}

ComPtr<ID2D1Bitmap1> CurrentTarget(ID2D1DeviceContext* dc) {
  ComPtr<ID2D1Image> image;
  dc->GetTarget(&image);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (image) image.As(&bitmap);
  return bitmap;
}

}  // namespace

// Runs inside BeginDraw, after the last drawing call of the frame and before Present.
void UiWindowImpl::KeepFrameCopy() {
  ID2D1DeviceContext* dc = renderer.RT();
  const ComPtr<ID2D1Bitmap1> target = CurrentTarget(dc);
  if (!target) {
    lastFrame.Reset();
    return;
  }
  const D2D1_SIZE_U size = target->GetPixelSize();
  if (lastFrame) {
    const D2D1_SIZE_U have = lastFrame->GetPixelSize();
    if (have.width != size.width || have.height != size.height) lastFrame.Reset();
  }
  if (!lastFrame) {
    if (size.width == 0 || size.height == 0) return;
    const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    if (FAILED(dc->CreateBitmap(size, nullptr, 0, &props, &lastFrame))) return;
  }
  dc->Flush();
  if (FAILED(lastFrame->CopyFromBitmap(nullptr, target.Get(), nullptr))) lastFrame.Reset();
}

// Results: 0 written; -1 no render target or no root; -2 the frame has no pixels; -3 no readable
// bitmap; -4 no frame to read (never painted and no target); -5 the copy failed; -6 the copy
// cannot be mapped; -7 no imaging stream; -8 the file cannot be opened for writing; -9 no PNG
// encoder; -10 the encoder cannot start; -11 no frame; -12 the frame cannot start; -13 size
// refused; -14 pixel format refused; -15 writing the pixels failed; -16, -17 committing failed.
int UiWindowImpl::Screenshot(const wchar_t* path) {
  ID2D1DeviceContext* dc = renderer.RT();
  if (!dc || !root) return -1;
  ComPtr<ID2D1Bitmap1> source = lastFrame ? lastFrame : CurrentTarget(dc);
  const ComPtr<ID2D1Bitmap1> target = CurrentTarget(dc);
  if (!source && !target) return -4;
  const D2D1_SIZE_U size = (source ? source : target)->GetPixelSize();
  if (size.width == 0 || size.height == 0) return -2;
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> readable;
  if (FAILED(dc->CreateBitmap(size, nullptr, 0, &props, &readable))) return -3;
  if (!source) return -4;
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U all{0, 0, size.width, size.height};
  if (FAILED(readable->CopyFromBitmap(&origin, source.Get(), &all))) return -5;
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return -6;
  const UINT stride = size.width * 4;
  std::vector<uint8_t> bits(size_t(stride) * size.height);
  for (UINT y = 0; y < size.height; ++y)
    memcpy(bits.data() + size_t(y) * stride, mapped.bits + size_t(y) * mapped.pitch, stride);
  readable->Unmap();
  Unpremultiply(bits.data(), size_t(size.width) * size.height);
  return WritePng(renderer.WICFactory(), path, size.width, size.height, stride, bits);
}

}  // namespace ui
