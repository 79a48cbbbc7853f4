// Bitmap members of ui::Renderer: Direct2D bitmaps from caller pixels and from image files decoded
// with WIC, the ways of drawing them, tiled fills, and opening multi-frame images for
// Renderer::AnimatedPlayer (animated_player.cpp), which composes their frames. A caller that wants
// either (the image views) opens the file once for both (LoadImageOrAnimation).
//
// Sizes read from files are checked against the device's largest bitmap before anything is
// allocated for them, and large buffers are allocated without throwing: a crafted header must end
// in an empty result, never in std::bad_alloc crossing the library's boundary. Before the imaging
// component sees a file, its header's claims are checked against the file (image_file_check.h),
// and only the first few frames of a multi-image file are ever opened. Decoders read the file from
// memory (image_file_stream.h), so neither a still load nor a playing animation holds it open.
#include "toolkit/render/renderer.h"

#include "toolkit/render/buffer_alloc.h"
#include "toolkit/render/image_file_stream.h"
#include "toolkit/render/pixel_cover.h"

#include <d2d1effects.h>

#include <algorithm>
#include <new>

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kStripRows = 512;
// Direct3D 11's texture limit, for when no device context can be asked.
constexpr uint32_t kDefaultMaxBitmapSize = 16384;

uint32_t MaxBitmapSize(ID2D1DeviceContext* context) {
  const uint32_t reported = context ? context->GetMaximumBitmapSize() : 0;
  return reported ? reported : kDefaultMaxBitmapSize;
}

bool FitsBitmap(ID2D1DeviceContext* context, uint64_t width, uint64_t height) {
  const uint64_t limit = MaxBitmapSize(context);
  return width >= 1 && height >= 1 && width <= limit && height <= limit;
}

D2D1_BITMAP_PROPERTIES1 DrawableBitmapProperties(ID2D1DeviceContext* context) {
  float dpiX = 96, dpiY = 96;
  context->GetDpi(&dpiX, &dpiY);
  return D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE,
                                 D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
                                 dpiY);
}

ComPtr<ID2D1Bitmap> CreateBitmap(ID2D1DeviceContext* context, UINT width, UINT height, const void* pixels,
                                 UINT pitch) {
  const D2D1_BITMAP_PROPERTIES1 props = DrawableBitmapProperties(context);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(context->CreateBitmap(D2D1::SizeU(width, height), pixels, pitch, &props, &bitmap))) return nullptr;
  return bitmap;
}

// A multi-image file worth showing holds few images; a damaged one may report thousands (a TIFF
// whose directory chain loops is counted as 65535 images, and opening them all ends the process
// or never ends).
constexpr UINT kMaxStillFrames = 64;
// Animations hold more frames than that; a GIF's frames are cheap to open, other containers'
// are not.
constexpr UINT kMaxGifFrames = 8192;
constexpr UINT kMaxOtherAnimatedFrames = 64;

// Multi-image files (icons above all) hold one picture at several sizes: the largest is wanted.
UINT LargestFrameIndex(IWICBitmapDecoder* decoder) {
  UINT count = 0;
  if (FAILED(decoder->GetFrameCount(&count)) || count <= 1) return 0;
  count = std::min(count, kMaxStillFrames);
  UINT best = 0;
  uint64_t bestArea = 0;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(decoder->GetFrame(i, &frame)) || FAILED(frame->GetSize(&w, &h))) continue;
    const uint64_t area = uint64_t(w) * h;
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  return best;
}

ComPtr<IWICFormatConverter> ConvertTo(IWICImagingFactory* factory, IWICBitmapSource* source,
                                      REFWICPixelFormatGUID format) {
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut)))
    return nullptr;
  return converter;
}

// Copies the source into the bitmap a strip at a time, so the temporary buffer stays at 512 rows
// whatever the image's height.
bool UploadInStrips(IWICBitmapSource* source, ID2D1Bitmap* bitmap, UINT width, UINT height) {
  const UINT stride = width * 4;  // width is within the device's bitmap limit, so this fits
  std::vector<uint8_t> strip;
  if (!TryZeroFill(strip, uint64_t(stride) * std::min(kStripRows, height))) return false;
  for (UINT y = 0; y < height; y += kStripRows) {
    const UINT rows = std::min(kStripRows, height - y);
    const WICRect rect{0, INT(y), INT(width), INT(rows)};
    if (FAILED(source->CopyPixels(&rect, stride, stride * rows, strip.data()))) return false;
    const D2D1_RECT_U dest{0, y, width, y + rows};
    if (FAILED(bitmap->CopyFromMemory(&dest, strip.data(), stride))) return false;
  }
  return true;
}

// A metadata value of the query reader, taken as the unsigned integer the format defines for it.
template <class T>
bool ReadMetadataValue(IWICMetadataQueryReader* reader, const wchar_t* query, T* value) {
  PROPVARIANT var;
  PropVariantInit(&var);
  const bool ok = SUCCEEDED(reader->GetMetadataByName(query, &var));
  if (ok) *value = sizeof(T) == 1 ? T(var.bVal) : T(var.uiVal);
  PropVariantClear(&var);
  return ok;
}

// Reads the logical screen size of a GIF; any other format leaves both at 0.
void ReadLogicalScreenSize(IWICBitmapDecoder* decoder, uint16_t* width, uint16_t* height) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(decoder->GetMetadataQueryReader(&reader)) || !reader) return;
  ReadMetadataValue(reader.Get(), L"/logscrdesc/Width", width);
  ReadMetadataValue(reader.Get(), L"/logscrdesc/Height", height);
}

// Hundredths of a second as milliseconds; 0 and the very short delays that browsers also slow
// down would otherwise spin the animation.
int GifDelayMs(uint16_t hundredths) {
  int ms = int(hundredths) * 10;
  if (ms == 0) ms = 100;
  if (ms < 20) ms = 20;
  return ms;
}

// Only a GIF's frames carry the delay, disposal and offset; the queries fail for every other
// container, so they are not made there (the imaging component's TIFF metadata reader ends the
// process on a directory chain that loops).
Renderer::AnimatedPlayer::FrameMeta ReadFrameMeta(IWICBitmapFrameDecode* frame, bool gif) {
  Renderer::AnimatedPlayer::FrameMeta meta;
  frame->GetSize(&meta.width, &meta.height);
  if (!gif) return meta;
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(&reader)) || !reader) return meta;
  uint16_t delay = 0, left = 0, top = 0;
  uint8_t disposal = 0;
  if (ReadMetadataValue(reader.Get(), L"/grctlext/Delay", &delay)) meta.delayMs = GifDelayMs(delay);
  if (ReadMetadataValue(reader.Get(), L"/grctlext/Disposal", &disposal)) meta.disposal = disposal;
  if (ReadMetadataValue(reader.Get(), L"/imgdesc/Left", &left)) meta.left = left;
  if (ReadMetadataValue(reader.Get(), L"/imgdesc/Top", &top)) meta.top = top;
  return meta;
}

bool ReadCanvasSize(IWICBitmapDecoder* decoder, bool gif, uint32_t* width, uint32_t* height) {
  uint16_t w = 0, h = 0;
  if (gif) ReadLogicalScreenSize(decoder, &w, &h);
  *width = w;
  *height = h;
  if (*width == 0 || *height == 0) {
    ComPtr<IWICBitmapFrameDecode> first;
    if (SUCCEEDED(decoder->GetFrame(0, &first))) first->GetSize(width, height);
  }
  return *width != 0 && *height != 0;
}

bool ReadFrameMetas(IWICBitmapDecoder* decoder, UINT count, bool gif,
                    std::vector<Renderer::AnimatedPlayer::FrameMeta>* out) {
  try {
    out->reserve(count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<IWICBitmapFrameDecode> frame;
      if (FAILED(decoder->GetFrame(i, &frame))) break;
      out->push_back(ReadFrameMeta(frame.Get(), gif));
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

ComPtr<IWICBitmapDecoder> Renderer::OpenImageDecoder(const std::wstring& path, WICDecodeOptions metadata) {
  if (!wicFactory) return nullptr;
  const ComPtr<IStream> stream = ReadImageFileStream(path);
  ComPtr<IWICBitmapDecoder> decoder;
  if (!stream || FAILED(wicFactory->CreateDecoderFromStream(stream.Get(), nullptr, metadata, &decoder)))
    return nullptr;
  return decoder;
}

ComPtr<ID2D1Bitmap> Renderer::LoadImageFromFile(const std::wstring& path) {
  if (!deviceContext) return nullptr;
  ComPtr<IWICBitmapDecoder> decoder = OpenImageDecoder(path, WICDecodeMetadataCacheOnLoad);
  return decoder ? LoadImageFromDecoder(std::move(decoder)) : nullptr;
}

Renderer::LoadedImage Renderer::LoadImageOrAnimation(const std::wstring& path, bool animate) {
  LoadedImage loaded;
  if (!deviceContext) return loaded;
  // One opening serves both: a file the imaging component refuses is refused once (a damaged
  // file can cost it seconds each time).
  ComPtr<IWICBitmapDecoder> decoder = OpenImageDecoder(path, WICDecodeMetadataCacheOnDemand);
  if (!decoder) return loaded;
  if (animate) loaded.player = OpenAnimatedDecoder(decoder);
  if (!loaded.player) loaded.bitmap = LoadImageFromDecoder(std::move(decoder));
  return loaded;
}

ComPtr<ID2D1Bitmap> Renderer::LoadImageFromDecoder(ComPtr<IWICBitmapDecoder> decoder) {
  if (!wicFactory || !deviceContext || !decoder) return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(LargestFrameIndex(decoder.Get()), &frame))) return nullptr;
  ComPtr<IWICFormatConverter> converter = ConvertTo(wicFactory, frame.Get(), GUID_WICPixelFormat32bppPBGRA);
  if (!converter) return nullptr;
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || !FitsBitmap(deviceContext.Get(), width, height)) return nullptr;
  ComPtr<ID2D1Bitmap> bitmap = CreateEmptyBitmap(int(width), int(height));
  if (!bitmap || !UploadInStrips(converter.Get(), bitmap.Get(), width, height)) return nullptr;

  converter.Reset();
  frame.Reset();
  decoder.Reset();
  // Decoders free large blocks on release; hand them back to the system instead of keeping
  // them in the heap until the next load.
  HeapCompact(GetProcessHeap(), 0);
  return bitmap;
}

ComPtr<ID2D1Bitmap> Renderer::CreateBitmapFromPixels(const void* pixels, int width, int height, int stride) {
  if (!deviceContext || !pixels || width <= 0 || height <= 0) return nullptr;
  const uint64_t rowBytes = uint64_t(width) * 4;
  const uint64_t pitch = stride > 0 ? uint64_t(stride) : rowBytes;
  // A stride shorter than a row would make Direct2D read past the end of the caller's buffer.
  if (pitch < rowBytes || pitch > UINT32_MAX) return nullptr;
  return CreateBitmap(deviceContext.Get(), UINT(width), UINT(height), pixels, UINT(pitch));
}

ComPtr<ID2D1Bitmap> Renderer::CreateEmptyBitmap(int width, int height) {
  if (!deviceContext || width < 1 || height < 1) return nullptr;
  return CreateBitmap(deviceContext.Get(), UINT(width), UINT(height), nullptr, 0);
}

namespace {

bool IgnoresAlpha(ID2D1Bitmap* bitmap) {
  const D2D1_ALPHA_MODE mode = bitmap->GetPixelFormat().alphaMode;
  return mode != D2D1_ALPHA_MODE_PREMULTIPLIED && mode != D2D1_ALPHA_MODE_STRAIGHT;
}

// Pixels of a bitmap without alpha carry whatever bytes sit in their alpha slot; copy blending
// writes them as opaque instead of blending with that garbage.
template <class Draw>
void WithBlendFor(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap, Draw draw) {
  if (!IgnoresAlpha(bitmap)) {
    draw();
    return;
  }
  const D2D1_PRIMITIVE_BLEND found = context->GetPrimitiveBlend();
  context->SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND_COPY);
  draw();
  context->SetPrimitiveBlend(found);
}

}  // namespace

void Renderer::DrawBitmap(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float opacity,
                          D2D1_BITMAP_INTERPOLATION_MODE mode) {
  if (!bitmap || !deviceContext) return;
  WithBlendFor(deviceContext.Get(), bitmap, [&] { deviceContext->DrawBitmap(bitmap, dest, opacity, mode, nullptr); });
}

void Renderer::DrawBitmapHQ(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float opacity, D2D1_INTERPOLATION_MODE mode) {
  if (!bitmap || !deviceContext) return;
  WithBlendFor(deviceContext.Get(), bitmap,
               [&] { deviceContext->DrawBitmap(bitmap, &dest, opacity, mode, nullptr, nullptr); });
}

void Renderer::DrawBitmapSharpened(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float amount,
                                   D2D1_INTERPOLATION_MODE mode) {
  if (!bitmap || !deviceContext) return;
  ComPtr<ID2D1Effect> effect;
  // Systems without the built-in effects (Wine among them) still get the picture, unsharpened.
  if (FAILED(deviceContext->CreateEffect(CLSID_D2D1ConvolveMatrix, &effect)) || !effect) {
    deviceContext->DrawBitmap(bitmap, &dest, 1.0f, mode, nullptr, nullptr);
    return;
  }
  const float kernel[9] = {0, -amount, 0, -amount, 1 + 4 * amount, -amount, 0, -amount, 0};
  const UINT32 kernelSize = 3;
  effect->SetInput(0, bitmap);
  effect->SetValue(D2D1_CONVOLVEMATRIX_PROP_KERNEL_SIZE_X, kernelSize);
  effect->SetValue(D2D1_CONVOLVEMATRIX_PROP_KERNEL_SIZE_Y, kernelSize);
  effect->SetValue(D2D1_CONVOLVEMATRIX_PROP_KERNEL_MATRIX, reinterpret_cast<const BYTE*>(kernel), sizeof kernel);

  const D2D1_SIZE_F size = bitmap->GetSize();
  D2D1::Matrix3x2F saved;
  deviceContext->GetTransform(&saved);
  const D2D1::Matrix3x2F place =
      D2D1::Matrix3x2F::Scale((dest.right - dest.left) / size.width, (dest.bottom - dest.top) / size.height) *
      D2D1::Matrix3x2F::Translation(dest.left, dest.top) * saved;
  deviceContext->SetTransform(place);
  ComPtr<ID2D1Image> output;
  effect->GetOutput(&output);
  deviceContext->DrawImage(output.Get(), D2D1::Point2F(0, 0), D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                           D2D1_COMPOSITE_MODE_SOURCE_OVER);
  deviceContext->SetTransform(saved);
}

void Renderer::FillRectWithBitmap(ID2D1Bitmap* bitmap, const D2D_RECT_F& rect) {
  if (!deviceContext || !bitmap) return;
  ComPtr<ID2D1BitmapBrush> brush;
  const D2D1_BITMAP_BRUSH_PROPERTIES props = D2D1::BitmapBrushProperties(
      D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  if (FAILED(deviceContext->CreateBitmapBrush(bitmap, props, D2D1::BrushProperties(), &brush))) return;
  deviceContext->FillRectangle(rect, brush.Get());
}

D2D_RECT_F Renderer::AtLeastOnePixel(const D2D_RECT_F& dest) const {
  if (!deviceContext) return dest;
  D2D1::Matrix3x2F transform;
  deviceContext->GetTransform(&transform);
  float dpiX = 96, dpiY = 96;
  deviceContext->GetDpi(&dpiX, &dpiY);
  const D2D1::Matrix3x2F m = transform * D2D1::Matrix3x2F::Scale(dpiX / 96, dpiY / 96);
  const PixelRect out = CoverOnePixel(PixelRect{dest.left, dest.top, dest.right, dest.bottom},
                                      PixelMap{m._11, m._12, m._21, m._22, m._31, m._32});
  return D2D1::RectF(out.left, out.top, out.right, out.bottom);
}

std::unique_ptr<Renderer::AnimatedPlayer> Renderer::OpenAnimatedImage(const std::wstring& path) {
  ComPtr<IWICBitmapDecoder> decoder = OpenImageDecoder(path, WICDecodeMetadataCacheOnDemand);
  return decoder ? OpenAnimatedDecoder(std::move(decoder)) : nullptr;
}

std::unique_ptr<Renderer::AnimatedPlayer> Renderer::OpenAnimatedDecoder(ComPtr<IWICBitmapDecoder> decoder) {
  if (!wicFactory || !decoder) return nullptr;
  std::unique_ptr<AnimatedPlayer> player(new (std::nothrow) AnimatedPlayer());
  if (!player) return nullptr;
  player->factory = wicFactory;
  player->decoder = std::move(decoder);
  UINT count = 0;
  if (FAILED(player->decoder->GetFrameCount(&count)) || count <= 1) return nullptr;
  GUID container{};
  const bool gif = SUCCEEDED(player->decoder->GetContainerFormat(&container)) &&
                   IsEqualGUID(container, GUID_ContainerFormatGif);
  count = std::min(count, gif ? kMaxGifFrames : kMaxOtherAnimatedFrames);

  uint32_t width = 0, height = 0;
  if (!ReadCanvasSize(player->decoder.Get(), gif, &width, &height)) return nullptr;
  // The canvas size comes straight from the file's header: refuse what no bitmap could show
  // before asking for memory.
  if (!FitsBitmap(deviceContext.Get(), width, height)) return nullptr;
  if (!TryZeroFill(player->canvas, uint64_t(width) * height * 4)) return nullptr;
  player->canvasWidth = int(width);
  player->canvasHeight = int(height);

  if (!ReadFrameMetas(player->decoder.Get(), count, gif, &player->frames)) return nullptr;
  if (player->frames.size() <= 1) return nullptr;
  return player;
}

}  // namespace ui
