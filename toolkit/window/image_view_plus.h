// ui::ImageViewPlusWidget, the view that shows one image source (toolkit/render/image_source.h):
// a bitmap from a file, pixels or a Direct2D bitmap, a GIF animation, an SVG document or a tiled
// image fed tile by tile. The source draws itself; the view supplies the viewing model of the
// Direct2D image view (zoom between limits, pan, fit, rotation, checkerboard, smoothing, spinner)
// plus a free-pan switch, load callbacks and a crop rectangle with an optional aspect ratio.
//
// The view owns its source. Animation and spinner run on thread timers (SetTimer with no window)
// found through maps from timer id to view that only the UI thread touches; a view erases its
// entries before it goes away. Frames are chosen by the source from the elapsed time the view
// feeds it, read through ui::AnimationTickCount so tests can step it. UI thread only.
//
// The zoom-and-pan arithmetic and its state are ui::ZoomPan's (image_view_zoom.h), the crop
// rectangle's are ui::CropBox's (image_view_crop_box.h), both shared with the Direct2D view; this
// class derives from them, so their fields are its own.
#pragma once

#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui_export.h"
#include "toolkit/render/image_source.h"
#include "toolkit/render/renderer.h"
#include "toolkit/widgets/widget.h"
#include "toolkit/window/image_view_crop_box.h"
#include "toolkit/window/image_view_zoom.h"

namespace ui {

class BEXA_API ImageViewPlusWidget : public Widget, public ZoomPan, public CropBox {
 public:
  // Dumps name the image views over sources and over GDI plainly "Widget".
  const char* TypeName() const override { return "Widget"; }
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  ImageViewPlusWidget();
  ~ImageViewPlusWidget() override;

  // ---- Content ----
  // False, with `onLoadFailed`, when no source kind reads the file; the view keeps what it showed.
  bool LoadFromFile(const std::wstring& path, Renderer& renderer);
  void SetSource(std::unique_ptr<IImageSource> s);
  void SetBitmap(ComPtr<ID2D1Bitmap> bitmap);
  void SetPixels(const void* pixels, int width, int height, int stride, Renderer& renderer);
  void Clear();
  // The new source's tile interface (owned by the view), null when it cannot be made.
  IImageSource::ITiledSource* BeginTiled(int fullWidth, int fullHeight, int tileSize, Renderer& renderer);
  IImageSource* Source() const { return source.get(); }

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
  void SetFreePan(bool on);
  void SetLoading(bool on);
  void ConstrainPan();
  void NotifyViewport();
  D2D1_RECT_F ComputeDestRect() const;

  // ---- Animation ----
  bool IsAnimated() const;
  int FrameCount() const { return source ? source->FrameCount() : 0; }
  int CurrentFrame() const { return source ? source->CurrentFrame() : 0; }
  void StartAnimation();
  void StopAnimation();
  void OnAnimTick();
  static void InvalidateAllWindows();
  static void CALLBACK AnimTimerProc(HWND, UINT, UINT_PTR id, DWORD);
  static void CALLBACK LoadingTimerProc(HWND, UINT, UINT_PTR id, DWORD);

  // ---- Drawing support ----
  void EnsureCheckerboardTile(Renderer& r);
  void DrawCheckerboard(Renderer& r, const D2D1_RECT_F& rect);

  // ---- Crop mode (image_view_plus_crop.cpp) ----
  // The rectangle is in pixels of the source's own frame, whatever the rotation. HitTestCropHandle
  // returns, and `cropHandle` holds, CropBox's handle codes.
  void SetCropMode(bool on);
  bool IsCropMode() const { return cropMode; }
  // Trimmed to the image; `onCropChanged` hears only of dragged changes.
  void SetCropRect(float x, float y, float w, float h);
  void GetCropRect(float& x, float& y, float& w, float& h) const;
  // Width / height kept while resizing; 0 or less leaves the rectangle free.
  void SetCropAspectRatio(float ratio) { cropAspect = ratio; }
  void ResetCrop();
  void ClampCrop();
  void ImageToScreen(float ix, float iy, float& sx, float& sy) const;
  void ScreenToImage(float sx, float sy, float& ix, float& iy) const;
  D2D1_RECT_F CropScreenRect() const;
  int HitTestCropHandle(float x, float y) const;
  void DrawCropOverlay(Renderer& r);

  // ---- Widget slots ----
  void OnDraw(Renderer& r) override;
  bool OnMouseMove(const MouseEvent& e) override;
  bool OnMouseDown(const MouseEvent& e) override;
  bool OnMouseUp(const MouseEvent& e) override;
  bool OnMouseWheel(const MouseEvent& e) override;
  D2D1_SIZE_F SizeHint() const override { return D2D1::SizeF(0, 0); }

  // ---- Accessors ----
  // The displayed size: width and height swap at 90 and 270 degrees; 0 without a source.
  int ImageWidth() const;
  int ImageHeight() const;
  int RawImageWidth() const { return source ? source->Width() : 0; }
  int RawImageHeight() const { return source ? source->Height() : 0; }
  float Zoom() const { return zoom; }
  float PanX() const { return panX; }
  float PanY() const { return panY; }
  int Rotation() const { return rotation; }
  bool Antialias() const { return antialias; }
  bool FreePan() const { return freePan; }
  bool IsLoading() const { return loading; }

  std::function<void(float x, float y, float width, float height)> onCropChanged;
  std::function<void(float zoom, float panX, float panY)> onViewport;
  std::function<void()> onLoaded;
  std::function<void(const std::wstring& path)> onLoadFailed;

  std::unique_ptr<IImageSource> source;  // owned: destroyed when the content changes
  // Zoom, pan, their limits and the pan drag: ZoomPan's fields. The crop rectangle and its handle
  // drag: CropBox's fields.
  int rotation = 0;  // degrees, 0..359
  bool checkerboard = true;
  bool antialias = false;
  bool freePan = false;
  float cropAspect = 0;  // width / height, 0 or less = free
  bool loading = false;
  float spinnerAngle = 0;  // degrees
  UINT_PTR loadingTimerId = 0;  // 0 = none
  UINT_PTR animTimerId = 0;     // 0 = none
  double lastTickMs = 0;
  bool animating = false;
  ComPtr<ID2D1Bitmap> checkerTile;
  int checkerTileMode = -1;  // theme mode `checkerTile` was made for

 private:
  // The view rectangle and the displayed image size, for ZoomPan's arithmetic.
  ViewFrame Frame() const;
  // Presses, drags and wheel notches keep the pan by this rule: none while `freePan` is on.
  PanRule PanRuleNow() const;
  void StepCropDrag(const MouseEvent& e);
};

}  // namespace ui
