// ui::ImageViewWidget: content, the viewing model (zoom, pan, fit, rotation) and mouse input.
#include "toolkit/window/image_view.h"

#include <cmath>
#include <cstdint>

namespace ui {

namespace {

// Icons and cursors hold one picture at several sizes, never an animation.
bool IsIconOrCursor(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  const wchar_t* ext = path.c_str() + dot;
  const int len = int(path.size() - dot);
  return CompareStringOrdinal(ext, len, L".ico", 4, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(ext, len, L".cur", 4, TRUE) == CSTR_EQUAL;
}

}  // namespace

ImageViewWidget::ImageViewWidget() { expand = true; }

// The timer must go before the view: its procedure finds the view through the timer map.
ImageViewWidget::~ImageViewWidget() { StopAnimation(); }

// ---- Content ----

void ImageViewWidget::LoadFromFile(const std::wstring& path, Renderer& renderer) {
  Renderer::LoadedImage loaded = renderer.LoadImageOrAnimation(path, !IsIconOrCursor(path));
  if (!loaded.player) {
    SetBitmap(std::move(loaded.bitmap));
    return;
  }
  StopAnimation();
  gifPlayer = std::move(loaded.player);
  gifFrame = 0;
  const int w = gifPlayer->CanvasWidth(), h = gifPlayer->CanvasHeight();
  const uint8_t* canvas = gifPlayer->ComposeTo(0);
  bitmap = canvas ? renderer.CreateBitmapFromPixels(canvas, w, h, w * 4) : nullptr;
  bitmapWidth = bitmap ? w : 0;
  bitmapHeight = bitmap ? h : 0;
  StartAnimation();
}

void ImageViewWidget::SetBitmap(ComPtr<ID2D1Bitmap> b) {
  StopAnimation();
  gifPlayer.reset();
  gifFrame = 0;
  bitmap = std::move(b);
  if (bitmap) {
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    bitmapWidth = int(size.width);
    bitmapHeight = int(size.height);
  } else {
    bitmapWidth = bitmapHeight = 0;
  }
}

void ImageViewWidget::SetBitmapFromPixels(const void* pixels, int width, int height, int stride,
                                          Renderer& renderer) {
  SetBitmap(renderer.CreateBitmapFromPixels(pixels, width, height, stride));
}

void ImageViewWidget::CreateEmpty(int width, int height, Renderer& renderer) {
  SetBitmap(renderer.CreateEmptyBitmap(width, height));
}

void ImageViewWidget::UpdateRegion(int x, int y, const void* pixels, int width, int height, int stride) {
  if (!bitmap || !pixels || width <= 0 || height <= 0 || x < 0 || y < 0) return;
  const D2D1_SIZE_U size = bitmap->GetPixelSize();
  if (int64_t(x) + width > int64_t(size.width) || int64_t(y) + height > int64_t(size.height)) return;
  // The rectangle lies inside the bitmap, so a row's bytes fit 32 bits. A stride shorter than a
  // row would make Direct2D read past the end of the caller's buffer.
  const UINT32 rowBytes = UINT32(width) * 4;
  if (stride > 0 && UINT32(stride) < rowBytes) return;
  const UINT32 pitch = stride > 0 ? UINT32(stride) : rowBytes;
  const D2D1_RECT_U dest{UINT32(x), UINT32(y), UINT32(x + width), UINT32(y + height)};
  bitmap->CopyFromMemory(&dest, pixels, pitch);
}

// ---- View state ----

void ImageViewWidget::SetZoom(float z) {
  ZoomTo(z);
  NotifyViewport();
}

void ImageViewWidget::SetPan(float x, float y) {
  panX = x;
  panY = y;
  NotifyViewport();
}

// A view without size fits nothing in: its fit zoom is the least the range allows.
void ImageViewWidget::FitToView() {
  if (FitInto(Frame())) NotifyViewport();
}

void ImageViewWidget::ResetView() {
  ResetZoomAndPan();
  NotifyViewport();
}

void ImageViewWidget::SetZoomRange(float min, float max) {
  zoomMin = min;
  zoomMax = max;
}

// A picture panned to its edge and turned would otherwise lie beside the view, the turned size
// no longer reaching across it, until the next press. The turn is told even when the pan stays:
// the part of the picture under the view has changed (the large-image controller asks for its
// tiles).
void ImageViewWidget::SetRotation(int degrees) {
  const int turned = NormalRotation(degrees);
  if (turned == rotation) return;
  rotation = turned;
  if (!HasImage() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  ConstrainPan();
  NotifyViewport();
}

void ImageViewWidget::SetLoading(bool on) {
  if (on == loading) return;
  loading = on;
  spinnerAngle = 0;
}

// Neither a larger nor a smaller image is forced to the centre.
void ImageViewWidget::ConstrainPan() { KeepPan(Frame(), kPanRule); }

// A picture panned to its corner and then a larger view (a maximised window) would leave the
// picture's edge inside the view and an empty band beside it until the next press.
void ImageViewWidget::DoLayout() {
  Widget::DoLayout();
  const float w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w == laidOutWidth && h == laidOutHeight) return;
  laidOutWidth = w;
  laidOutHeight = h;
  if (!HasImage() || w <= 0 || h <= 0) return;
  ConstrainPan();
  NotifyViewport();
}

void ImageViewWidget::NotifyViewport() {
  if (onViewport) onViewport(zoom, panX, panY);
}

// ---- Accessors ----

int ImageViewWidget::ImageWidth() const {
  const int w = tiled ? fullWidth : bitmapWidth, h = tiled ? fullHeight : bitmapHeight;
  return IsSideways(rotation) ? h : w;
}

int ImageViewWidget::ImageHeight() const {
  const int w = tiled ? fullWidth : bitmapWidth, h = tiled ? fullHeight : bitmapHeight;
  return IsSideways(rotation) ? w : h;
}

ViewFrame ImageViewWidget::Frame() const {
  return ViewFrame::Of(rect.left, rect.top, rect.right, rect.bottom, tiled ? fullWidth : bitmapWidth,
                       tiled ? fullHeight : bitmapHeight, rotation);
}

D2D1_POINT_2F ImageViewWidget::ViewCentre() const {
  const ViewFrame f = Frame();
  return D2D1::Point2F(f.CentreX(), f.CentreY());
}

D2D1_RECT_F ImageViewWidget::ImageBox() const {
  const ViewRect b = ImageBoxIn(Frame());
  return D2D1::RectF(b.left, b.top, b.right, b.bottom);
}

D2D1::Matrix3x2F ImageViewWidget::ImageRotation() const {
  const D2D1_POINT_2F c = ViewCentre();
  const float cx = c.x + panX, cy = c.y + panY;
  float cosA = 1, sinA = 0;
  switch (rotation) {
    case 0: break;
    case 90: cosA = 0; sinA = 1; break;
    case 180: cosA = -1; sinA = 0; break;
    case 270: cosA = 0; sinA = -1; break;
    default: {
      const double a = double(rotation) * 3.14159265358979323846 / 180.0;
      cosA = float(std::cos(a));
      sinA = float(std::sin(a));
    }
  }
  // Direct2D's row-vector form: x' = x cos - y sin, y' = x sin + y cos, clockwise on screen.
  return D2D1::Matrix3x2F(cosA, sinA, -sinA, cosA, cx - cx * cosA + cy * sinA, cy - cx * sinA - cy * cosA);
}

// ---- Input ----

bool ImageViewWidget::OnMouseWheel(const MouseEvent& e) {
  if (!Contains(e.x, e.y) || !HasImage()) return false;
  WheelStepAbout(Frame(), e.x, e.y, e.wheelDelta > 0, kPanRule);
  NotifyViewport();
  return true;
}

bool ImageViewWidget::OnMouseDown(const MouseEvent& e) {
  if (!Contains(e.x, e.y) || !HasImage()) return false;
  if (onMouseDown && onMouseDown(e.x, e.y, e.leftButton ? 1 : 0)) return true;
  if (cropMode && BeginCropDrag(HitTestCropHandle(e.x, e.y), e.x, e.y)) return true;
  StartPanDrag(e);
  return true;
}

void ImageViewWidget::StartPanDrag(const MouseEvent& e) {
  ConstrainPan();
  BeginPanDrag(e.x, e.y);
}

bool ImageViewWidget::OnMouseMove(const MouseEvent& e) {
  if (onMouseMove && onMouseMove(e.x, e.y)) {
    dragging = false;
    EndCropDrag();
    return true;
  }
  if (cropMode && cropHandle != kCropNone) {
    StepCropDrag(e);
    return true;
  }
  if (dragging) {
    PanDragTo(e.x, e.y);
    ConstrainPan();
    NotifyViewport();
    return true;
  }
  hovered = Contains(e.x, e.y);
  return hovered;
}

bool ImageViewWidget::OnMouseUp(const MouseEvent&) {
  if (cropHandle != kCropNone) {
    EndCropDrag();
    return true;
  }
  if (dragging) {
    dragging = false;
    return true;
  }
  return false;
}

D2D1_SIZE_F ImageViewWidget::SizeHint() const {
  return D2D1::SizeF(width > 0 ? width : 200, height > 0 ? height : 200);
}

}  // namespace ui
