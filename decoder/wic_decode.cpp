/*
 * Decodes images with the Windows Imaging Component. open_frame picks the largest frame of a file
 * and refuses it over the decode limit, describe_frame reports its depth, channels and colour
 * model, and a format converter turns the frame (clipped or scaled first where asked) into
 * premultiplied BGRA that copy_rows reads out top to bottom in bands of 256 rows. wic_size,
 * wic_full and wic_thumb each open the file inside their own COM scope and let everything go on
 * return. WicDecoder keeps one frame open across decodeRegion calls. Every failure frees or resets
 * the buffer it had taken.
 */
#include "decoder/wic_decode.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decoder/size_limits.h"
#include "decoder/com_scope.h"

namespace tvdec {
namespace {

using Microsoft::WRL::ComPtr;

// The factory is kept with the frame because the clipper, scaler and converter built over the
// frame come from it; width and height are the chosen frame's, 0 until one is picked.
struct WicFrame {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
};

// At most this many frames are looked at: a file worth showing holds few, and some readers report
// thousands for a damaged file (a TIFF whose directory chain loops) and fail on opening them.
constexpr UINT kMaxFramesLooked = 256;

// The frame with the most pixels (icons hold several sizes; other formats one frame). A frame
// over the decode limit is refused whatever is later asked of it: a clipper or scaler over it
// makes the imaging component decode it whole, and for a header that lies about its size, read
// rows the file does not have.
bool open_frame(const wchar_t* path, WicFrame* f) {
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f->factory))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(f->factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)))
    return false;
  UINT count = 0;
  // Zero frames counts as failure, so the loop below always has something to consider.
  if (FAILED(decoder->GetFrameCount(&count)) || count == 0) return false;
  uint64_t best = 0;
  // Frames that fail to open or report a size are skipped, and the strict comparison keeps the
  // first of equal sizes: frames of 16x16, 32x32 and 32x32 pick the first 32x32 (1024 pixels).
  for (UINT i = 0; i < count && i < kMaxFramesLooked; ++i) {
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(decoder->GetFrame(i, &frame)) || FAILED(frame->GetSize(&w, &h))) continue;
    if (uint64_t(w) * h > best) {
      best = uint64_t(w) * h;
      f->frame = frame;
      f->width = w;
      f->height = h;
    }
  }
  // The limit is checked only on the chosen frame, so a file whose largest frame is too big fails
  // even when smaller frames would fit.
  return f->frame != nullptr && output_size_ok(f->width, f->height);
}

// The defaults of 8 bits, 4 channels and RGB stay whenever the pixel format cannot be queried.
void describe_frame(WicFrame& f, SourceInfo* info) {
  info->bitsPerSample = 8;
  info->channels = 4;
  info->colorModel = "RGB";
  WICPixelFormatGUID format{};
  ComPtr<IWICComponentInfo> component;
  ComPtr<IWICPixelFormatInfo> pixel;
  if (FAILED(f.frame->GetPixelFormat(&format)) || FAILED(f.factory->CreateComponentInfo(format, &component)) ||
      FAILED(component.As(&pixel)))
    return;
  UINT bpp = 0, channels = 0;
  if (SUCCEEDED(pixel->GetBitsPerPixel(&bpp)) && SUCCEEDED(pixel->GetChannelCount(&channels)) && channels > 0) {
    info->channels = int(channels);
    // Bits per sample is bits per pixel over channels: a 64-bit four-channel format gives 16, a
    // 24-bit three-channel one 8.
    info->bitsPerSample = int(bpp / channels);
  }
  if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK) || IsEqualGUID(format, GUID_WICPixelFormat64bppCMYK))
    info->colorModel = "CMYK";
  else if (channels == 1)
    info->colorModel = "Grey";
  else if (channels == 4 || channels == 2)
    info->colorModel += "A";
}

// Converts `source` to premultiplied BGRA and copies rows [y, y + rows) of it into dst.
ComPtr<IWICFormatConverter> to_pbgra(IWICImagingFactory* factory, IWICBitmapSource* source) {
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  return converter;
}

// Rows are packed at width x 4 bytes, as bgra_bytes sizes them. *cancelled is set only when the
// cancel value stops the copy, not when CopyPixels fails.
bool copy_rows(IWICBitmapSource* source, UINT width, UINT height, uint8_t* dst, const int* cancel, bool* cancelled) {
  const UINT stride = width * 4;
  constexpr UINT kRows = 256;
  for (UINT y = 0; y < height; y += kRows) {
    if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0) {
      if (cancelled) *cancelled = true;
      return false;
    }
    // The last band is shorter: a height of 600 gives bands of 256, 256 and 88 rows.
    const UINT rows = std::min(kRows, height - y);
    const WICRect rect{0, INT(y), INT(width), INT(rows)};
    if (FAILED(source->CopyPixels(&rect, stride, stride * rows, dst + size_t(y) * stride))) return false;
  }
  return true;
}

// A null result tells callers to give up before building a converter.
ComPtr<IWICBitmapSource> scaled(WicFrame& f, IWICBitmapSource* source, UINT w, UINT h) {
  ComPtr<IWICBitmapScaler> scaler;
  if (FAILED(f.factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(source, w, h, WICBitmapInterpolationModeFant)))
    return nullptr;
  return scaler;
}

class WicDecoder : public ImageDecoder {
 public:
  bool open(const wchar_t* path) override {
    // Closing first means a failed open leaves no frame from an earlier file behind.
    close();
    if (!com_.usable() || !open_frame(path, &f_)) return false;
    describe_frame(f_, &info_);
    return true;
  }
  // Assigning a fresh WicFrame releases the factory and frame pointers.
  void close() override { f_ = WicFrame(); }
  int width() const override { return int(f_.width); }
  int height() const override { return int(f_.height); }
  int bitsPerSample() const override { return info_.bitsPerSample; }
  const char* name() const override { return "wic"; }

  uint8_t* decodeRegion(int x, int y, int w, int h, int outW, int outH, int* gotW, int* gotH, int flags) override {
    // Any flag bit other than kBoxScale refuses the request.
    if (!f_.frame || (flags & ~kBoxScale) != 0 || w < 1 || h < 1 || !output_size_ok(outW, outH)) return nullptr;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // The sums are taken in 64 bits so x + w cannot overflow; x = -10, w = 100 on a 50-pixel-wide
    // frame gives x0 = 0, x1 = 50.
    const int x1 = std::min<int64_t>(width(), int64_t(x) + w), y1 = std::min<int64_t>(height(), int64_t(y) + h);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    ComPtr<IWICBitmapClipper> clipper;
    const WICRect rect{x0, y0, x1 - x0, y1 - y0};
    if (FAILED(f_.factory->CreateBitmapClipper(&clipper)) || FAILED(clipper->Initialize(f_.frame.Get(), &rect)))
      return nullptr;
    ComPtr<IWICBitmapSource> source = clipper;
    // The scaler is added only when the output size differs from the clipped rectangle.
    if (outW != rect.Width || outH != rect.Height) source = scaled(f_, clipper.Get(), UINT(outW), UINT(outH));
    ComPtr<IWICFormatConverter> converter = source ? to_pbgra(f_.factory.Get(), source.Get()) : nullptr;
    if (!converter) return nullptr;
    // The block comes from malloc and belongs to the caller on success.
    auto* block = static_cast<uint8_t*>(std::malloc(bgra_bytes(outW, outH)));
    if (!block) return nullptr;
    if (!copy_rows(converter.Get(), UINT(outW), UINT(outH), block, nullptr, nullptr)) {
      std::free(block);
      return nullptr;
    }
    if (gotW) *gotW = outW;
    if (gotH) *gotH = outH;
    return block;
  }

 private:
  // Declared before f_, so members are destroyed in reverse order and f_ drops its WIC objects
  // while COM is still initialised.
  ComScope com_;  // the decoder's thread stays in COM while it holds WIC objects
  WicFrame f_;
  SourceInfo info_;
};

}  // namespace

bool wic_size(const wchar_t* path, int* width, int* height) {
  // Declared before f for the same reason: f's objects are released before the scope leaves COM.
  ComScope com;
  WicFrame f;
  if (!com.usable() || !open_frame(path, &f)) return false;
  *width = int(f.width);
  *height = int(f.height);
  return true;
}

bool wic_full(const wchar_t* path, const int* cancel, MappedPixels* out, int* width, int* height, SourceInfo* info,
              bool* cancelled) {
  *cancelled = false;
  ComScope com;
  WicFrame f;
  if (!com.usable() || !open_frame(path, &f)) return false;
  describe_frame(f, info);
  ComPtr<IWICFormatConverter> converter = to_pbgra(f.factory.Get(), f.frame.Get());
  // The mapping is allocated only once the converter exists, so a conversion failure costs no
  // allocation.
  if (!converter || !out->allocate(bgra_bytes(f.width, f.height))) return false;
  if (!copy_rows(converter.Get(), f.width, f.height, out->data(), cancel, cancelled)) {
    out->reset();
    return false;
  }
  *width = int(f.width);
  *height = int(f.height);
  return true;
}

bool wic_thumb(const wchar_t* path, int edge, MappedPixels* out, int* width, int* height, SourceInfo* info) {
  ComScope com;
  WicFrame f;
  if (!com.usable() || !open_frame(path, &f) || edge < 1) return false;
  describe_frame(f, info);
  // The scale is capped at 1 so a thumbnail never enlarges: 4000x3000 with edge 256 gives s =
  // 0.064, then 256x192 after rounding.
  const double s = std::min(1.0, double(edge) / std::max(f.width, f.height));
  const UINT w = std::max<UINT>(1, UINT(f.width * s + 0.5)), h = std::max<UINT>(1, UINT(f.height * s + 0.5));
  ComPtr<IWICBitmapSource> source = f.frame;
  if (w != f.width || h != f.height) source = scaled(f, f.frame.Get(), w, h);
  ComPtr<IWICFormatConverter> converter = source ? to_pbgra(f.factory.Get(), source.Get()) : nullptr;
  if (!converter || !out->allocate(bgra_bytes(w, h))) return false;
  if (!copy_rows(converter.Get(), w, h, out->data(), nullptr, nullptr)) {
    out->reset();
    return false;
  }
  *width = int(w);
  *height = int(h);
  return true;
}

std::unique_ptr<ImageDecoder> wic_open_decoder(const wchar_t* path) {
  auto decoder = std::make_unique<WicDecoder>();
  // A failed open yields null rather than a decoder with no frame.
  if (!decoder->open(path)) return nullptr;
  return decoder;
}

}  // namespace tvdec
