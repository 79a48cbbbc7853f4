// ui::Renderer, the toolkit's drawing surface. Every top-level window and every context-menu popup
// owns one by value; widgets, window decorations and custom-draw callbacks draw only through the
// renderer handed to them. A renderer wraps one window's Direct2D device context, its flip-model
// swap chain and the target bitmap over the back buffer; all renderers share one Direct3D 11 device
// and one Direct2D device (the statics below).
//
// Members by concern: device, target and frame, brushes, primitives and layers (renderer.cpp);
// text, fonts and the font fallback (renderer_text.cpp); bitmaps and image files
// (renderer_bitmap.cpp) and the animated-image player (animated_player.cpp); SVG icons
// (svg_icon.cpp). Drawing coordinates are DIPs; sizes given to Resize are pixels.
//
// UI thread only. Nothing here throws or logs: failures are empty results or nothing drawn.
#pragma once

#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite_3.h>
#include <dxgi1_2.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/render/d2d1_svg_decl.h"
#include "toolkit/render/svg_icon.h"
#include "toolkit/render/theme.h"

namespace ui {

class Renderer {
 public:
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  // Brush-cache key: the exact bit patterns of the four floats, so -0.0 and +0.0 differ.
  struct ColorKey {
    uint32_t rBits = 0, gBits = 0, bBits = 0, aBits = 0;
    bool operator==(const ColorKey& o) const {
      return rBits == o.rBits && gBits == o.gBits && bBits == o.bBits && aBits == o.aBits;
    }
  };
  // 64-bit FNV-1a over the four words, each taken whole.
  struct ColorKeyHash {
    size_t operator()(const ColorKey& k) const;
  };

  struct TextFormatKey {
    uint32_t sizeBits = 0;
    uint32_t weight = 0;
    std::wstring family;
    TextFormatKey() = default;
    TextFormatKey(uint32_t size, uint32_t w, std::wstring f) : sizeBits(size), weight(w), family(std::move(f)) {}
    TextFormatKey(TextFormatKey&&) = default;
    TextFormatKey(const TextFormatKey&) = default;
    ~TextFormatKey() = default;
    bool operator==(const TextFormatKey& o) const {
      return sizeBits == o.sizeBits && weight == o.weight && family == o.family;
    }
  };
  struct TextFormatKeyHash {
    size_t operator()(const TextFormatKey& k) const;
  };

  // Plays multi-frame images (animated GIFs) by composing frames onto a straight-alpha BGRA
  // canvas, one frame decode per composed frame. Owned by its user. Its decoder reads the file's
  // bytes from memory, which the decoder's stream owns: the file itself is closed while it plays.
  class AnimatedPlayer {
   public:
    struct FrameMeta {
      uint32_t left = 0, top = 0;
      uint32_t width = 0, height = 0;
      int delayMs = 100;
      int disposal = 0;  // 2 clears the frame's rectangle afterwards, 3 restores the canvas
    };

    ~AnimatedPlayer();
    int FrameCount() const { return static_cast<int>(frames.size()); }
    int CanvasWidth() const { return canvasWidth; }
    int CanvasHeight() const { return canvasHeight; }
    int DelayMs(int index) const;
    // The canvas with frame `index` composed over the frames before it; null for an index
    // outside the frames. Points into the player: copy it before the next call.
    const uint8_t* ComposeTo(int index);
    void ResetCanvas();
    bool DecodeOne(int index);

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::vector<FrameMeta> frames;
    std::vector<uint8_t> canvas;
    std::vector<uint8_t> savedCanvas;
    int composedIndex = -1;
  };

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // ---- Set-up, target and frame (renderer.cpp) ----
  bool Init(ID2D1Factory1* d2d, IDWriteFactory* dwrite, IWICImagingFactory* wic);
  bool Init();
  bool EnsureSharedDevice();
  // Drops the process's shared Direct3D and Direct2D devices. The toolkit's shutdown calls it
  // together with releasing its factories, so a later initialisation builds devices from the new
  // Direct2D factory instead of mixing a new factory with an old device.
  static void ReleaseSharedDevices();
  // Drops the staging texture of the tile uploads (part of ReleaseSharedDevices).
  static void ReleaseTileStaging();
  static ID3D11Device* SharedD3DDevice() { return s_d3dDevice.Get(); }
  static ID2D1Device* SharedD2DDevice() { return s_d2dDevice.Get(); }
  bool CreateRenderTarget(HWND window);
  void Resize(unsigned width, unsigned height);
  void BeginDraw();
  HRESULT EndDraw();
  void FlushAndTrimGpu();
  void Clear(const D2D1_COLOR_F& color);

  // ---- Brushes, primitives and layers (renderer.cpp) ----
  ComPtr<ID2D1SolidColorBrush> GetBrush(const D2D1_COLOR_F& color);
  void FillRect(const D2D_RECT_F& rect, const D2D1_COLOR_F& color);
  void FillRoundedRect(const D2D_RECT_F& rect, float radiusX, float radiusY, const D2D1_COLOR_F& color);
  void DrawRect(const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float strokeWidth);
  void DrawRoundedRect(const D2D_RECT_F& rect, float radiusX, float radiusY, const D2D1_COLOR_F& color,
                       float strokeWidth);
  void DrawLine(float x1, float y1, float x2, float y2, const D2D1_COLOR_F& color, float strokeWidth);
  void PushClip(const D2D_RECT_F& rect);
  void PopClip();
  void PushOpacity(float opacity, const D2D_RECT_F& rect);
  void PopOpacity();

  // ---- Text, fonts and fallback (renderer_text.cpp) ----
  const wchar_t* DefaultFontFamily() const;
  const wchar_t* LatinFontFamily() const;
  const wchar_t* CjkFontFamily() const;
  void SetDefaultFontFamily(const wchar_t* family);
  void SetCjkFonts(const wchar_t* latin, const wchar_t* cjk);
  void SetTextRenderMode(theme::TextRenderMode mode);
  theme::TextRenderMode TextRenderMode() const;
  void ApplyTextRenderMode();
  void RebuildFontFallback();
  ComPtr<IDWriteTextFormat> GetTextFormat(float size, const wchar_t* family, DWRITE_FONT_WEIGHT weight);
  void DrawTextW(const std::wstring& text, const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float size,
                 DWRITE_TEXT_ALIGNMENT textAlignment, DWRITE_FONT_WEIGHT weight,
                 DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment, bool wrap);
  float MeasureTextWidth(const std::wstring& text, float size, const wchar_t* family, DWRITE_FONT_WEIGHT weight);
  float MeasureTextHeight(const std::wstring& text, float maxWidth, float size, DWRITE_FONT_WEIGHT weight);
  void DrawIcon(const std::wstring& glyphs, const D2D_RECT_F& rect, const D2D1_COLOR_F& color, float size);

  // ---- Bitmaps and image files (renderer_bitmap.cpp, animated_player.cpp) ----
  // A file's picture from one opening of its decoder: a player when `animate` and the file holds
  // several frames, otherwise (or when no player can be made) its still bitmap; both empty when
  // the imaging component refuses the file, which it is then asked only once.
  struct LoadedImage {
    ComPtr<ID2D1Bitmap> bitmap;
    std::unique_ptr<AnimatedPlayer> player;
  };
  LoadedImage LoadImageOrAnimation(const std::wstring& path, bool animate);
  ComPtr<ID2D1Bitmap> LoadImageFromFile(const std::wstring& path);
  ComPtr<ID2D1Bitmap> CreateBitmapFromPixels(const void* pixels, int width, int height, int stride);
  ComPtr<ID2D1Bitmap> CreateEmptyBitmap(int width, int height);
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float opacity, D2D1_BITMAP_INTERPOLATION_MODE mode);
  void DrawBitmapHQ(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float opacity, D2D1_INTERPOLATION_MODE mode);
  void DrawBitmapSharpened(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, float amount, D2D1_INTERPOLATION_MODE mode);
  void FillRectWithBitmap(ID2D1Bitmap* bitmap, const D2D_RECT_F& rect);
  // A picture's destination (DIPs under the target's current transform) widened where it would
  // cover less than one device pixel across or down (pixel_cover.h); unchanged otherwise.
  D2D_RECT_F AtLeastOnePixel(const D2D_RECT_F& dest) const;
  std::unique_ptr<AnimatedPlayer> OpenAnimatedImage(const std::wstring& path);
  // The same two from a decoder already open (the player keeps it; the still loader releases it).
  ComPtr<ID2D1Bitmap> LoadImageFromDecoder(ComPtr<IWICBitmapDecoder> decoder);
  std::unique_ptr<AnimatedPlayer> OpenAnimatedDecoder(ComPtr<IWICBitmapDecoder> decoder);

  // ---- Tile bitmaps (renderer_tiles.cpp) ----
  // A drawable bitmap over a size x size texture of its own, for tiles filled again and again
  // with FillTile; null when the device cannot make one.
  ComPtr<ID2D1Bitmap> CreateTileBitmap(int size);
  // Copies width x height pixels (32-bit premultiplied BGRA; a stride of 0 means width x 4) into
  // the top left of a bitmap from CreateTileBitmap; false when they do not fit or it failed.
  bool FillTile(ID2D1Bitmap* tile, const void* pixels, int width, int height, int stride);
  // Draws the `source` part of a bitmap (its pixels) into `dest`.
  void DrawBitmapPart(ID2D1Bitmap* bitmap, const D2D_RECT_F& dest, const D2D_RECT_F& source, float opacity,
                      D2D1_BITMAP_INTERPOLATION_MODE mode);

  // ---- SVG icons (svg_icon.cpp) ----
  SvgIcon ParseSvgIcon(const std::string& svgUtf8);
  void DrawSvgIcon(const SvgIcon& icon, const D2D_RECT_F& rect, const D2D1_COLOR_F& color);
  ID2D1StrokeStyle* GetRoundStrokeStyle();

  // ---- Accessors ----
  ID2D1DeviceContext* RT() const { return deviceContext.Get(); }
  ID2D1DeviceContext5* RT5() const { return deviceContext5.Get(); }
  ID2D1Factory1* Factory() const { return d2dFactory; }
  IDWriteFactory* DWFactory() const { return dwriteFactory; }
  IWICImagingFactory* WICFactory() const { return wicFactory; }
  // Draws into another device context (an offscreen bitmap, say) from now on. The brush cache
  // stays: brushes belong to the shared Direct2D device, not to one context.
  void SetTarget(ID2D1DeviceContext* context) { deviceContext = context; }

  bool presentNoVsyncOnce = false;

 private:
  // The file's decoder, over the file's bytes read into memory, when its header's claims fit the
  // file and the imaging component takes it.
  ComPtr<IWICBitmapDecoder> OpenImageDecoder(const std::wstring& path, WICDecodeOptions metadata);

  ComPtr<ID2D1Factory1> ownD2DFactory;
  ComPtr<IDWriteFactory> ownDWriteFactory;
  ComPtr<IWICImagingFactory> ownWicFactory;
  ID2D1Factory1* d2dFactory = nullptr;  // borrowed: the caller of Init keeps these alive
  IDWriteFactory* dwriteFactory = nullptr;
  IWICImagingFactory* wicFactory = nullptr;
  ComPtr<ID2D1DeviceContext> deviceContext;
  ComPtr<ID2D1DeviceContext5> deviceContext5;
  ComPtr<IDXGISwapChain1> swapChain;
  ComPtr<ID2D1Bitmap1> targetBitmap;
  HWND hwnd = nullptr;
  std::unordered_map<ColorKey, ComPtr<ID2D1SolidColorBrush>, ColorKeyHash> brushCache;
  std::unordered_map<TextFormatKey, ComPtr<IDWriteTextFormat>, TextFormatKeyHash> textFormatCache;
  ComPtr<ID2D1StrokeStyle> roundStrokeStyle;
  std::wstring defaultFamilyOverride;
  std::wstring latinFamilyOverride;
  std::wstring cjkFamilyOverride;
  bool textRenderModeOverridden = false;
  int textRenderModeOverride = 0;
  ComPtr<IDWriteFontFallback> fontFallback;
  // What each open PushOpacity pushed: a layer (true) or, when no layer could be made, a clip.
  std::vector<bool> layerKinds;

  // References to holders that are never destroyed at process exit: releasing Direct3D objects
  // while the process is torn down (under the loader lock, as bexa-ui.dll detaches) can hang or
  // crash. The toolkit's shutdown releases the devices explicitly (ReleaseSharedDevices).
  static ComPtr<ID3D11Device>& s_d3dDevice;
  static ComPtr<ID2D1Device>& s_d2dDevice;

  friend class RendererTestAccess;
};

// The 32-bit pattern of a float, for cache keys that compare sizes and colours bitwise.
uint32_t FloatBits(float value);

}  // namespace ui
