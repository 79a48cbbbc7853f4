// ui::ImageViewWidget, the Direct2D view in which a window shows one raster image: a bitmap made
// from a file or from pixels or handed over whole, an animated GIF, or a very large image put
// together from tiles over a low-resolution preview. It zooms (DIPs per image pixel), pans (the
// offset of the image's centre from the view's centre, DIPs), fits, rotates in degrees about the
// image's centre, draws a checkerboard under transparent pixels and a spinner while loading, and
// reports zoom and pan through `onViewport`.
//
// The view owns its bitmaps, tiles, preview and animation player. Every bitmap it makes comes from
// the renderer's device context, so it is a Direct2D 1.1 bitmap whose DXGI surface a program can
// read back (the viewer copies the shown picture to the clipboard that way).
//
// Crop mode lays a rectangle over the image, in pixels of the image as displayed (rotation
// included), that the user moves and resizes by its inside, corners and sides; programs set and
// read it and hear of every dragged change through `onCropChanged`.
//
// Sources by concern: content, view state and input (image_view.cpp); painting, the checkerboard
// and the spinner (image_view_draw.cpp); tiled mode (image_view_tiles.cpp); GIF playback on thread
// timers (image_view_gif.cpp); crop mode, its mapping, handle drag and overlay (image_view_crop.cpp).
// The zoom-and-pan arithmetic and its state are ui::ZoomPan's (image_view_zoom.h), the crop
// rectangle's are ui::CropBox's (image_view_crop_box.h), both shared with the view over image
// sources; this class derives from them, so their fields are its own.
//
// The view asks for no repaints after input or property changes: the window repaints after input
// a widget took, keeps repainting while a view of its tree is loading, and an animation frame
// repaints every toolkit window of the thread. UI thread only; nothing throws.
#pragma once

#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/ui_export.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view_crop_box.h"
#include "toolkit/window/image_view_zoom.h"

namespace ui {

class BEXA_API ImageViewWidget : public Widget, public ZoomPan, public CropBox {
 public:
  const char* TypeName() const override { return "ImageView"; }
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  // One tile; tiles on the right and bottom edges are smaller than the tile size. The bitmap may
  // be larger than the tile (a reused tile-size bitmap): the tile is its top left.
  struct TileBitmap {
    ComPtr<ID2D1Bitmap> bitmap;
    int width = 0, height = 0;
    bool opaque = false;  // every pixel's alpha is 255: nothing under the tile shows
    bool reusable = false;  // a tile-size bitmap from Renderer::CreateTileBitmap
  };
  // Columns [c0, c1) and rows [r0, r1) of the tiles that reach into the view.
  struct TileRange {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  };

  ImageViewWidget();
  ~ImageViewWidget() override;

  // ---- Content (takes effect at the next paint) ----
  // A GIF of more than one frame plays; anything else (icons and cursors always) shows as a still.
  void LoadFromFile(const std::wstring& path, Renderer& renderer);
  void SetBitmap(ComPtr<ID2D1Bitmap> b);
  // Copies 32-bit premultiplied BGRA pixels; a stride of 0 or less means width x 4.
  void SetBitmapFromPixels(const void* pixels, int width, int height, int stride, Renderer& renderer);
  void CreateEmpty(int width, int height, Renderer& renderer);
  // Overwrites a rectangle of the shown bitmap; a rectangle not wholly inside it changes nothing.
  void UpdateRegion(int x, int y, const void* pixels, int width, int height, int stride);

  // ---- View state ----
  void SetZoom(float z);
  void SetPan(float x, float y);
  void FitToView();
  void ResetView();
  void SetZoomRange(float min, float max);
  // A turn that changes the rotation keeps the pan as a press keeps it, for the turned size, and
  // tells onViewport, once the view has an image and a size. The zoom stays.
  void SetRotation(int degrees);
  void SetAntialias(bool on) { antialias = on; }
  void SetCheckerboard(bool on) { checkerboard = on; }
  void SetLoading(bool on);
  void ConstrainPan();
  void NotifyViewport();

  // ---- Animation (image_view_gif.cpp) ----
  void StartAnimation();
  void StopAnimation();
  void AdvanceFrame();
  bool IsAnimated() const { return gifPlayer && gifPlayer->FrameCount() > 1; }
  int FrameCount() const;
  static void CALLBACK AnimTimerProc(HWND, UINT, UINT_PTR id, DWORD);

  // ---- Tiles (image_view_tiles.cpp) ----
  void SetTiled(int fullWidth, int fullHeight, int tileSize, Renderer& renderer);
  // A new grid for the same picture: the tiles go, the low-resolution layer stays (it covers the
  // whole picture at any grid). Without a tiled picture it is SetTiled.
  void Retile(int fullWidth, int fullHeight, int tileSize, Renderer& renderer);
  void SetTile(int column, int row, const void* pixels, int width, int height, int stride, Renderer& renderer);
  void SetTilePreview(ComPtr<ID2D1Bitmap> preview, int width, int height);
  void EvictTile(int column, int row);
  bool HasTile(int column, int row) const { return tiled && tiles.count({column, row}) != 0; }
  void ClearTiles();
  void DrawTiled(Renderer& r);
  // In the image's own (unrotated) pixel grid, for the view's current rectangle, zoom, pan and
  // rotation.
  TileRange VisibleTileRange() const;

  // ---- Drawing support (image_view_draw.cpp) ----
  void EnsureCheckerboardTile(Renderer& r);
  void DrawCheckerboard(Renderer& r, const D2D1_RECT_F& rect);

  // ---- Crop mode (image_view_crop.cpp) ----
  // HitTestCropHandle returns, and `cropHandle` holds, CropBox's handle codes.
  // Switching on with no rectangle yet covers the whole image; a rectangle from earlier stays.
  void SetCropMode(bool on);
  // Clamped to the image; `onCropChanged` hears only of dragged changes.
  void SetCropRect(float x, float y, float w, float h);
  void GetCropRect(float& x, float& y, float& w, float& h) const;
  void ResetCrop();
  // Sides of at least 10 pixels, the rectangle pushed back inside the image at its size.
  void ClampCrop();
  // Between image pixels as displayed and window DIPs, at the current zoom and pan.
  void ImageToScreen(float ix, float iy, float& sx, float& sy) const;
  void ScreenToImage(float sx, float sy, float& ix, float& iy) const;
  D2D1_RECT_F CropScreenRect() const;
  int HitTestCropHandle(float x, float y) const;
  // Inside the view's clip, after the image.
  void DrawCropOverlay(Renderer& r);

  // ---- Widget slots ----
  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override;
  // A change of the view's size keeps the pan within ConstrainPan's bounds and reports the
  // viewport, so whoever follows it (tiles for the new area) hears of the new view.
  void DoLayout() override;

  // ---- Accessors ----
  // The displayed size: width and height swap at 90 and 270 degrees.
  int ImageWidth() const;
  int ImageHeight() const;
  int RawImageWidth() const { return bitmapWidth; }
  int RawImageHeight() const { return bitmapHeight; }
  float Zoom() const { return zoom; }
  float PanX() const { return panX; }
  float PanY() const { return panY; }
  int Rotation() const { return rotation; }
  bool Antialias() const { return antialias; }
  bool IsTiled() const { return tiled; }
  bool IsLoading() const { return loading; }
  bool HasImage() const { return bitmap || tiled; }
  // Borrowed: the view keeps the bitmap alive until its content changes.
  ID2D1Bitmap* GetBitmap() const { return bitmap.Get(); }
  D2D1_POINT_2F ViewCentre() const;
  // zoom x the displayed size, centred on the view centre moved by the pan.
  D2D1_RECT_F ImageBox() const;

  std::function<void(float x, float y, float width, float height)> onCropChanged;
  std::function<void(float zoom, float panX, float panY)> onViewport;
  std::function<bool(float x, float y, int left)> onMouseDown;
  std::function<bool(float x, float y)> onMouseMove;

  ComPtr<ID2D1Bitmap> bitmap;  // the shown bitmap; none in tiled mode
  int bitmapWidth = 0, bitmapHeight = 0;
  int rotation = 0;  // degrees, 0..359
  // Zoom, pan, their limits and the pan drag: ZoomPan's fields. The crop rectangle, in pixels of
  // the image as displayed (rotation included), and its handle drag: CropBox's fields.
  bool checkerboard = true;
  bool antialias = false;  // smooth sampling also when magnifying

  ComPtr<ID2D1Bitmap> checkerTile;
  int checkerTileMode = -1;  // theme mode `checkerTile` was made for
  bool loading = false;
  float spinnerAngle = 0;  // degrees
  bool tiled = false;
  int fullWidth = 0, fullHeight = 0;
  int tileSize = 512;
  std::map<std::pair<int, int>, TileBitmap> tiles;  // keyed (column, row); holds the tile bitmaps
  // Tile-size bitmaps of dropped tiles, refilled for the next ones: a new bitmap costs more than
  // refilling one (renderer_tiles.cpp). Holds at most kSpareTiles.
  std::vector<ComPtr<ID2D1Bitmap>> spareTiles;
  ComPtr<ID2D1Bitmap> tilePreview;
  int tilePreviewWidth = 0, tilePreviewHeight = 0;
  std::unique_ptr<Renderer::AnimatedPlayer> gifPlayer;
  int gifFrame = 0;
  UINT_PTR animTimerId = 0;  // 0 = no timer
  uint64_t gifFrameDueMs = 0;  // on ui::AnimationTickCount's clock: when the shown frame's delay ends

 private:
  // Presses, drags and wheel notches keep the pan within LimitPan's bounds.
  static constexpr PanRule kPanRule = PanRule::Limit;
  // The view rectangle and the displayed image size, for ZoomPan's arithmetic.
  ViewFrame Frame() const;
  // Rotation by `rotation` degrees about the image centre, in DIPs; quarter turns are exact.
  D2D1::Matrix3x2F ImageRotation() const;
  void DrawImageBitmap(Renderer& r, const D2D1_RECT_F& box);
  void StartPanDrag(const MouseEvent& e);
  void StepCropDrag(const MouseEvent& e);
  void ArmFrameTimer(int frame);
  // The view's size at the last layout, to tell a size change from a relayout at the same size.
  float laidOutWidth = 0, laidOutHeight = 0;
  void SetFrameTimer(uint64_t delayMs);
  void OnFrameTimer();
  // Keeps a dropped tile's bitmap for the next tile when it is reusable and there is room.
  void SpareTile(TileBitmap& tile);
  // Every tile of the visible range is present and opaque: nothing under the tiles shows.
  bool TilesCoverView(const TileRange& range) const;
};

}  // namespace ui
