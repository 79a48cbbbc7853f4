// The animated GIF source: one player composing frames onto its canvas, and one bitmap of the
// canvas size overwritten in place for each new frame. Frames advance on the view's ticks.
#include "toolkit/render/image_source.h"

namespace ui {

// The file is opened as an animation directly, without the still-image fallback that
// IImageSource::CreateFromFile has.
std::unique_ptr<IImageSource> CreateGifSourceFromFile(const std::wstring& path, Renderer& renderer) {
  return CreateGifSourceFromPlayer(renderer.OpenAnimatedImage(path), renderer);
}

// Frame 0 is composed up front so the bitmap starts with real pixels. A missing player, a failed
// compose or a failed bitmap gives null. Rows are four bytes per pixel, so a canvas 300 wide has a
// stride of 1200.
std::unique_ptr<IImageSource> CreateGifSourceFromPlayer(std::unique_ptr<Renderer::AnimatedPlayer> player,
                                                        Renderer& renderer) {
  if (!player) return nullptr;
  const uint8_t* pixels = player->ComposeTo(0);
  if (!pixels) return nullptr;
  const int w = player->CanvasWidth();
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap = renderer.CreateBitmapFromPixels(pixels, w, player->CanvasHeight(), w * 4);
  if (!bitmap) return nullptr;
  return std::make_unique<GifSource>(std::move(player), std::move(bitmap));
}

GifSource::GifSource(std::unique_ptr<Renderer::AnimatedPlayer> p, ComPtr<ID2D1Bitmap> b)
    : player(std::move(p)), frameBitmap(std::move(b)) {
  if (player) {
    width = player->CanvasWidth();
    height = player->CanvasHeight();
  }
}

// The animation capability is reported only when the player has more than one frame.
uint32_t GifSource::Caps() const { return MakeImageCaps(false, player && player->FrameCount() > 1, false, true); }

int GifSource::FrameCount() const { return player ? player->FrameCount() : 1; }

void GifSource::Draw(Renderer& renderer, const ImageDrawContext ctx) {
  if (!frameBitmap) return;
  // Filtering is linear when antialiasing is on or the image is shrunk; at scale 2 without
  // antialiasing, pixels stay nearest neighbour.
  const D2D1_BITMAP_INTERPOLATION_MODE mode = ctx.antialias || ctx.scale < 1.0f
                                                  ? D2D1_BITMAP_INTERPOLATION_MODE_LINEAR
                                                  : D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  if (ctx.rotation == 0) {
    renderer.DrawBitmap(frameBitmap.Get(), ctx.destination, 1.0f, mode);
    return;
  }
  DrawTurned(renderer.RT(), float(width), float(height), ctx,
             [&](const D2D_RECT_F& at) { renderer.DrawBitmap(frameBitmap.Get(), at, 1.0f, mode); });
}

// Returns true only when a new frame was uploaded. A delay of 0 or less counts as 100 ms. For
// example, with a delay of 80 ms, ticks of 50 and 50 ms reach 100, advance one frame and keep 20
// ms.
bool GifSource::Tick(double elapsedMs) {
  if (!player || !frameBitmap || player->FrameCount() <= 1) return false;
  elapsed += elapsedMs;
  int delay = player->DelayMs(frameIndex);
  if (delay <= 0) delay = 100;
  if (elapsed < delay) return false;
  // The rest carries over, but at most one frame moves per tick.
  elapsed -= delay;
  frameIndex = (frameIndex + 1) % player->FrameCount();
  Upload();
  return true;
}

void GifSource::SeekFrame(int frame) {
  if (!player || !frameBitmap) return;
  const int count = player->FrameCount();
  if (count <= 0) return;
  // Any index wraps into range, including negative ones: with 10 frames, -1 gives ((-1 % 10) + 10)
  // % 10 = 9.
  frameIndex = ((frame % count) + count) % count;
  Upload();
  // The count restarts after a seek, so the new frame is shown for its full delay.
  elapsed = 0;
}

// The whole bitmap is overwritten in place with rows of width times 4 bytes, taken from the canvas
// size read at construction.
void GifSource::Upload() {
  const uint8_t* pixels = player->ComposeTo(frameIndex);
  if (!pixels || !frameBitmap) return;
  frameBitmap->CopyFromMemory(nullptr, pixels, UINT32(width) * 4);
}

}  // namespace ui
