// Image sources: what the image view over image sources shows. A source knows its pixel size,
// what it can do (vector, animated, tiled, has alpha) and how to draw itself into a destination
// rectangle at the view's zoom and rotation. Five kinds: a still bitmap, a tiled image filled in
// tile by tile, an animated GIF, an SVG document drawn by Direct2D's SVG support, and an SVG drawn
// by the toolkit's own icon renderer where that support is missing (Wine 8 among them).
//
// The view owns its source exclusively and calls it on the UI thread only. A source borrows the
// renderer it was made with only where it says so (the tiled source, for delivering tiles); it
// owns its bitmaps, document, player and tiles.
//
// Files: image_source_bitmap.cpp (factories, file helpers, the turned draw, the bitmap source),
// image_source_tiled.cpp, image_source_gif.cpp, image_source_svg.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/render/renderer.h"

namespace ui {

// The arguments of one draw, built by the view for each paint.
struct ImageDrawContext {
  D2D_RECT_F destination = {0, 0, 0, 0};  // DIPs; already turned for 90 and 270 degrees
  float scale = 1.0f;                     // display pixels per image pixel
  int rotation = 0;                       // degrees clockwise, 0 ... 359
  bool antialias = false;
  bool checkerboard = true;  // drawn by the view; no source reads it
};

// Byte 0 vector, byte 1 animated, byte 2 tiled, byte 3 has alpha.
constexpr uint32_t MakeImageCaps(bool vector, bool animated, bool tiled, bool alpha) {
  return (vector ? 1u : 0u) | (animated ? 1u << 8 : 0u) | (tiled ? 1u << 16 : 0u) | (alpha ? 1u << 24 : 0u);
}
constexpr bool CapsVector(uint32_t caps) { return (caps & 0xFFu) != 0; }
constexpr bool CapsAnimated(uint32_t caps) { return ((caps >> 8) & 0xFFu) != 0; }
constexpr bool CapsTiled(uint32_t caps) { return ((caps >> 16) & 0xFFu) != 0; }
constexpr bool CapsAlpha(uint32_t caps) { return ((caps >> 24) & 0xFFu) != 0; }

class IImageSource {
 public:
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  // The second interface of tiled sources, reached by a cross-cast from the source.
  class ITiledSource {
   public:
    virtual ~ITiledSource() = default;
    virtual void SetTile(int column, int row, const void* pixels, int width, int height, int stride) = 0;
    virtual void SetPreview(ComPtr<ID2D1Bitmap> bitmap, int width, int height) = 0;
    virtual void ClearTiles() = 0;
    virtual int TileSize() const = 0;
  };

  virtual ~IImageSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual uint32_t Caps() const = 0;
  virtual void Draw(Renderer& renderer, const ImageDrawContext ctx) = 0;
  virtual bool Tick(double elapsedMs) {
    (void)elapsedMs;
    return false;
  }
  virtual int FrameCount() const { return 1; }
  virtual int CurrentFrame() const { return 0; }
  virtual void SeekFrame(int frame) { (void)frame; }
  virtual const char* TypeName() const = 0;

  // Factories: an empty pointer for any failure.
  static std::unique_ptr<IImageSource> CreateFromFile(const std::wstring& path, Renderer& renderer);
  static std::unique_ptr<IImageSource> CreateFromBitmap(ComPtr<ID2D1Bitmap> bitmap);
  static std::unique_ptr<IImageSource> CreateFromPixels(const void* pixels, int width, int height, int stride,
                                                        Renderer& renderer);
  // Never empty: an empty tiled source waiting for its tiles.
  static std::unique_ptr<IImageSource> CreateTiled(int width, int height, int tileSize, Renderer& renderer);
};

class ISvgFallbackSource : public IImageSource {
 public:
  virtual const SvgIcon* Icon() const = 0;
};

class BitmapSource : public IImageSource {
 public:
  explicit BitmapSource(ComPtr<ID2D1Bitmap> bitmap);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t Caps() const override { return MakeImageCaps(false, false, false, hasAlpha); }
  void Draw(Renderer& renderer, const ImageDrawContext ctx) override;
  const char* TypeName() const override { return "BitmapSource"; }

  ComPtr<ID2D1Bitmap> bitmap;  // shared with whoever handed it over
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
};

class TiledSource : public IImageSource, public IImageSource::ITiledSource {
 public:
  struct Tile {
    ComPtr<ID2D1Bitmap> bitmap;
    int width = 0;
    int height = 0;
  };

  TiledSource(int width, int height, int tileSize, Renderer* renderer);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t Caps() const override { return MakeImageCaps(false, false, true, false); }
  void Draw(Renderer& renderer, const ImageDrawContext ctx) override;
  const char* TypeName() const override { return "TiledSource"; }

  void SetTile(int column, int row, const void* pixels, int width, int height, int stride) override;
  void SetPreview(ComPtr<ID2D1Bitmap> bitmap, int width, int height) override;
  void ClearTiles() override;
  int TileSize() const override { return tileSize; }

  int width = 0;
  int height = 0;
  int tileSize = 512;
  Renderer* renderer = nullptr;  // borrowed: the view's window keeps its renderer alive
  std::map<std::pair<int, int>, Tile> tiles;  // keyed by (column, row)
  ComPtr<ID2D1Bitmap> preview;
};

class GifSource : public IImageSource {
 public:
  GifSource(std::unique_ptr<Renderer::AnimatedPlayer> player, ComPtr<ID2D1Bitmap> frameBitmap);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t Caps() const override;
  void Draw(Renderer& renderer, const ImageDrawContext ctx) override;
  bool Tick(double elapsedMs) override;
  int FrameCount() const override;
  int CurrentFrame() const override { return frameIndex; }
  void SeekFrame(int frame) override;
  const char* TypeName() const override { return "GifSource"; }

  std::unique_ptr<Renderer::AnimatedPlayer> player;
  ComPtr<ID2D1Bitmap> frameBitmap;  // canvas size, overwritten in place for each frame
  int width = 0;
  int height = 0;
  int frameIndex = 0;
  double elapsed = 0;

 private:
  void Upload();
};

class SvgSourceNative : public IImageSource {
 public:
  SvgSourceNative(ComPtr<ID2D1SvgDocument> document, int width, int height);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t Caps() const override { return MakeImageCaps(true, false, false, true); }
  void Draw(Renderer& renderer, const ImageDrawContext ctx) override;
  const char* TypeName() const override { return "SvgSourceNative"; }

  ComPtr<ID2D1SvgDocument> document;
  int width = 0;
  int height = 0;
};

class SvgSourceFallback : public ISvgFallbackSource {
 public:
  explicit SvgSourceFallback(SvgIcon icon);
  int Width() const override { return width; }
  int Height() const override { return height; }
  uint32_t Caps() const override { return MakeImageCaps(true, false, false, true); }
  void Draw(Renderer& renderer, const ImageDrawContext ctx) override;
  const char* TypeName() const override { return "SvgSourceFallback"; }
  const SvgIcon* Icon() const override { return &icon; }

  SvgIcon icon;
  int width = 0;
  int height = 0;
};

std::unique_ptr<IImageSource> CreateBitmapSourceFromBitmap(Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap);
std::unique_ptr<IImageSource> CreateBitmapSourceFromPixels(const void* pixels, int width, int height, int stride,
                                                           Renderer& renderer);
std::unique_ptr<IImageSource> CreateBitmapSourceFromFile(const std::wstring& path, Renderer& renderer);
std::unique_ptr<IImageSource> CreateTiledSource(int width, int height, int tileSize, Renderer& renderer);
std::unique_ptr<IImageSource> CreateGifSourceFromFile(const std::wstring& path, Renderer& renderer);
// Takes the player; empty when it is empty or its first frame cannot be shown.
std::unique_ptr<IImageSource> CreateGifSourceFromPlayer(std::unique_ptr<Renderer::AnimatedPlayer> player,
                                                        Renderer& renderer);
std::unique_ptr<IImageSource> CreateSvgSourceFromFile(const std::wstring& path, Renderer& renderer);

// The text after the path's last ".", lower-cased; empty without a ".".
std::wstring ExtLower(const std::wstring& path);
// The whole file as bytes (1 byte to 1 GiB); empty on any failure.
std::string ReadFileUtf8(const std::wstring& path);

// Draws an image of w x h turned by ctx.rotation so that it fills ctx.destination exactly:
// `draw` is called with the target's transform set and draws the image at (0, 0, w, h). The
// target's transform is put back afterwards.
template <class DrawFn>
void DrawTurned(ID2D1DeviceContext* target, float w, float h, const ImageDrawContext& ctx, DrawFn draw) {
  if (!target || w <= 0 || h <= 0) return;
  D2D1::Matrix3x2F saved;
  target->GetTransform(&saved);
  const bool quarter = ctx.rotation == 90 || ctx.rotation == 270;
  const float dw = ctx.destination.right - ctx.destination.left;
  const float dh = ctx.destination.bottom - ctx.destination.top;
  const float sx = dw / (quarter ? h : w);
  const float sy = dh / (quarter ? w : h);
  const D2D1::Matrix3x2F m = D2D1::Matrix3x2F::Translation(-w / 2, -h / 2) *
                             D2D1::Matrix3x2F::Rotation(float(ctx.rotation)) * D2D1::Matrix3x2F::Scale(sx, sy) *
                             D2D1::Matrix3x2F::Translation(ctx.destination.left + dw / 2,
                                                           ctx.destination.top + dh / 2) *
                             saved;
  target->SetTransform(m);
  draw(D2D1::RectF(0, 0, w, h));
  target->SetTransform(saved);
}

}  // namespace ui
