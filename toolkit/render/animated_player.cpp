// Renderer::AnimatedPlayer: plays a multi-frame image by decoding one frame at a time from the
// open decoder and compositing it onto a straight-alpha BGRA canvas, honouring the GIF disposal
// methods. Only the canvas and at most one saved copy of it are kept, never all decoded frames.
//
// Frame offsets and sizes come from the file and are not trusted: every write is clipped to the
// canvas, and a frame is decoded only where it overlaps the canvas, so the temporary buffer is
// never larger than the canvas whatever size the frame claims.
#include "toolkit/render/renderer.h"

#include "toolkit/render/buffer_alloc.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// The part of a frame placed at (left, top) that lies on the canvas; empty when none does.
struct Overlap {
  uint32_t width = 0, height = 0;
};

Overlap OverlapOnCanvas(uint64_t left, uint64_t top, uint64_t width, uint64_t height, uint64_t canvasWidth,
                        uint64_t canvasHeight) {
  Overlap o;
  if (left < canvasWidth) o.width = uint32_t(std::min(width, canvasWidth - left));
  if (top < canvasHeight) o.height = uint32_t(std::min(height, canvasHeight - top));
  if (o.width == 0 || o.height == 0) o = Overlap{};
  return o;
}

// Source-over of straight-alpha pixels in integers, every division truncating, so a frame
// composes to the same bytes on every machine.
void BlendPixel(const uint8_t* s, uint8_t* d) {
  const int sa = s[3];
  if (sa == 0) return;
  if (sa == 255) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
    return;
  }
  const int da = d[3];
  const int outA = sa + (da * (255 - sa)) / 255;
  if (outA == 0) return;
  for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * sa + (d[c] * da * (255 - sa)) / 255) / outA);
  d[3] = uint8_t(outA);
}

}  // namespace

Renderer::AnimatedPlayer::~AnimatedPlayer() = default;

int Renderer::AnimatedPlayer::DelayMs(int index) const {
  if (index < 0 || index >= FrameCount()) return 100;
  return frames[size_t(index)].delayMs;
}

void Renderer::AnimatedPlayer::ResetCanvas() {
  std::fill(canvas.begin(), canvas.end(), uint8_t(0));
  composedIndex = -1;
}

bool Renderer::AnimatedPlayer::DecodeOne(int index) {
  if (index < 0 || index >= FrameCount() || !decoder || !factory) return false;
  const FrameMeta& meta = frames[size_t(index)];
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(UINT(index), &frame))) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut)))
    return false;
  UINT frameWidth = 0, frameHeight = 0;
  if (FAILED(converter->GetSize(&frameWidth, &frameHeight))) return false;

  const Overlap area = OverlapOnCanvas(meta.left, meta.top, frameWidth, frameHeight, uint32_t(canvasWidth),
                                       uint32_t(canvasHeight));
  if (area.width == 0) return true;  // wholly off the canvas: nothing of it can show

  // The overlap is no larger than the canvas, so stride and buffer size fit in 32 bits.
  const UINT stride = area.width * 4;
  std::vector<uint8_t> pixels;
  if (!TryZeroFill(pixels, uint64_t(stride) * area.height)) return false;
  const WICRect rect{0, 0, INT(area.width), INT(area.height)};
  if (FAILED(converter->CopyPixels(&rect, stride, UINT(pixels.size()), pixels.data()))) return false;

  const size_t canvasStride = size_t(canvasWidth) * 4;
  for (uint32_t y = 0; y < area.height; ++y) {
    const uint8_t* src = &pixels[size_t(y) * stride];
    uint8_t* dst = &canvas[(size_t(meta.top) + y) * canvasStride + size_t(meta.left) * 4];
    for (uint32_t x = 0; x < area.width; ++x) BlendPixel(src + size_t(x) * 4, dst + size_t(x) * 4);
  }
  return true;
}

const uint8_t* Renderer::AnimatedPlayer::ComposeTo(int index) {
  if (index < 0 || index >= FrameCount() || canvas.empty()) return nullptr;
  if (index == composedIndex) return canvas.data();
  if (index < composedIndex) ResetCanvas();

  const size_t canvasStride = size_t(canvasWidth) * 4;
  for (int k = composedIndex + 1; k <= index; ++k) {
    if (k > 0) {
      const FrameMeta& previous = frames[size_t(k - 1)];
      if (previous.disposal == 2) {
        const Overlap area = OverlapOnCanvas(previous.left, previous.top, previous.width, previous.height,
                                             uint32_t(canvasWidth), uint32_t(canvasHeight));
        for (uint32_t j = 0; j < area.height; ++j)
          std::memset(&canvas[(size_t(previous.top) + j) * canvasStride + size_t(previous.left) * 4], 0,
                      size_t(area.width) * 4);
      } else if (previous.disposal == 3 && !savedCanvas.empty()) {
        std::copy(savedCanvas.begin(), savedCanvas.end(), canvas.begin());
      }
    }
    // Without room for the copy the frame could not be undone later; stop as for a bad frame.
    if (frames[size_t(k)].disposal == 3 && !TryCopy(savedCanvas, canvas)) break;
    if (!DecodeOne(k)) break;
    composedIndex = k;
  }
  return canvas.data();
}

}  // namespace ui
