// ui::ImageViewWidget crop mode: the crop rectangle in pixels of the image as displayed, its
// mapping to window DIPs, the handle hit test, the handle drag and the dimmed overlay.
#include "toolkit/window/image_view.h"

#include <algorithm>
#include <cmath>

#include "toolkit/render/theme.h"

namespace ui {

namespace {

constexpr float kMinCropSide = 10;  // image pixels
constexpr float kHandleReach = 8;   // DIPs either side of a line of the rectangle
constexpr float kHandleSize = 10;   // DIPs

// Lower bound first: crossed bounds (an image narrower than the smallest crop) and NaN give the
// lower one.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

bool Near(float a, float b) { return std::fabs(a - b) < kHandleReach; }

}  // namespace

// ---- Rectangle ----

void ImageViewWidget::SetCropMode(bool on) {
  cropMode = on;
  if (on && cropW <= 0 && HasImage()) ResetCrop();
}

void ImageViewWidget::SetCropRect(float x, float y, float w, float h) {
  cropX = x;
  cropY = y;
  cropW = w;
  cropH = h;
  ClampCrop();
}

void ImageViewWidget::GetCropRect(float& x, float& y, float& w, float& h) const {
  x = cropX;
  y = cropY;
  w = cropW;
  h = cropH;
}

void ImageViewWidget::ResetCrop() {
  cropX = 0;
  cropY = 0;
  cropW = float(ImageWidth());
  cropH = float(ImageHeight());
}

void ImageViewWidget::ClampCrop() {
  const float w = float(ImageWidth()), h = float(ImageHeight());
  if (w <= 0 || h <= 0) return;
  cropW = std::max(kMinCropSide, std::min(cropW, w));
  cropH = std::max(kMinCropSide, std::min(cropH, h));
  cropX = Clamp(cropX, 0, w - cropW);
  cropY = Clamp(cropY, 0, h - cropH);
}

// ---- Mapping ----

void ImageViewWidget::ImageToScreen(float ix, float iy, float& sx, float& sy) const {
  const D2D1_POINT_2F c = ViewCentre();
  sx = c.x + panX + zoom * (ix - float(ImageWidth()) / 2);
  sy = c.y + panY + zoom * (iy - float(ImageHeight()) / 2);
}

void ImageViewWidget::ScreenToImage(float sx, float sy, float& ix, float& iy) const {
  const D2D1_POINT_2F c = ViewCentre();
  ix = float(ImageWidth()) / 2;
  iy = float(ImageHeight()) / 2;
  // At a zoom of 0 the whole image sits on one point; every screen point maps to its centre
  // instead of to infinity.
  if (!(zoom > 0)) return;
  ix += (sx - c.x - panX) / zoom;
  iy += (sy - c.y - panY) / zoom;
}

D2D1_RECT_F ImageViewWidget::CropScreenRect() const {
  D2D1_RECT_F out;
  ImageToScreen(cropX, cropY, out.left, out.top);
  ImageToScreen(cropX + cropW, cropY + cropH, out.right, out.bottom);
  return out;
}

int ImageViewWidget::HitTestCropHandle(float x, float y) const {
  const D2D1_RECT_F r = CropScreenRect();
  const bool nearL = Near(x, r.left), nearR = Near(x, r.right);
  const bool nearT = Near(y, r.top), nearB = Near(y, r.bottom);
  const bool withinX = r.left < x && x < r.right, withinY = r.top < y && y < r.bottom;
  if (nearL && nearT) return kCropTopLeft;
  if (nearR && nearT) return kCropTopRight;
  if (nearL && nearB) return kCropBottomLeft;
  if (nearR && nearB) return kCropBottomRight;
  if (nearL && withinY) return kCropLeft;
  if (nearR && withinY) return kCropRight;
  if (nearT && withinX) return kCropTop;
  if (nearB && withinX) return kCropBottom;
  if (withinX && withinY) return kCropInside;
  return kCropNone;
}

// ---- Handle drag ----

bool ImageViewWidget::StartCropDrag(const MouseEvent& e) {
  const int code = HitTestCropHandle(e.x, e.y);
  if (code == kCropNone) return false;
  cropHandle = code;
  cropPressX = e.x;
  cropPressY = e.y;
  cropStartX = cropX;
  cropStartY = cropY;
  cropStartW = cropW;
  cropStartH = cropH;
  return true;
}

// Each step starts again from the rectangle at the press, so a dropped or clamped step leaves no
// trace once the pointer comes back.
void ImageViewWidget::StepCropDrag(const MouseEvent& e) {
  if (!(zoom > 0)) return;
  const float dx = (e.x - cropPressX) / zoom, dy = (e.y - cropPressY) / zoom;
  float x = cropStartX, y = cropStartY, w = cropStartW, h = cropStartH;
  switch (cropHandle) {
    case kCropInside: x += dx; y += dy; break;
    case kCropTopLeft: x += dx; y += dy; w -= dx; h -= dy; break;
    case kCropTop: y += dy; h -= dy; break;
    case kCropTopRight: y += dy; w += dx; h -= dy; break;
    case kCropRight: w += dx; break;
    case kCropBottomRight: w += dx; h += dy; break;
    case kCropBottom: h += dy; break;
    case kCropBottomLeft: x += dx; w -= dx; h += dy; break;
    case kCropLeft: x += dx; w -= dx; break;
    default: return;
  }
  if (w < kMinCropSide || h < kMinCropSide) return;
  cropX = x;
  cropY = y;
  cropW = w;
  cropH = h;
  ClampCrop();
  if (onCropChanged) onCropChanged(cropX, cropY, cropW, cropH);
}

// ---- Overlay ----

void ImageViewWidget::DrawCropOverlay(Renderer& r) {
  const D2D1_RECT_F c = CropScreenRect();
  const D2D1_COLOR_F dim{0, 0, 0, 0.5f};
  // Aliased, so the four bands meet without a faint seam where their antialiased edges overlap.
  ID2D1DeviceContext* target = r.RT();
  if (target) target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  r.FillRect(D2D1::RectF(rect.left, rect.top, rect.right, c.top), dim);
  r.FillRect(D2D1::RectF(rect.left, c.bottom, rect.right, rect.bottom), dim);
  r.FillRect(D2D1::RectF(rect.left, c.top, c.left, c.bottom), dim);
  r.FillRect(D2D1::RectF(c.right, c.top, rect.right, c.bottom), dim);
  if (target) target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);

  r.DrawRect(c, theme::white, 1);

  const D2D1_COLOR_F thirds{1, 1, 1, 0.3f};
  const float w = c.right - c.left, h = c.bottom - c.top;
  for (int i = 1; i <= 2; ++i) {
    const float x = c.left + float(i) * w / 3;
    r.DrawLine(x, c.top, x, c.bottom, thirds, 0.5f);
  }
  for (int i = 1; i <= 2; ++i) {
    const float y = c.top + float(i) * h / 3;
    r.DrawLine(c.left, y, c.right, y, thirds, 0.5f);
  }

  const float midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
  const D2D1_POINT_2F handles[] = {{c.left, c.top}, {c.right, c.top},  {c.left, c.bottom}, {c.right, c.bottom},
                                   {midX, c.top},   {midX, c.bottom}, {c.left, midY},     {c.right, midY}};
  const D2D1_COLOR_F outline{0, 0, 0, 0.3f};
  const float half = kHandleSize / 2;
  for (const D2D1_POINT_2F& p : handles) {
    const D2D1_RECT_F box = D2D1::RectF(p.x - half, p.y - half, p.x + half, p.y + half);
    r.FillRect(box, theme::white);
    r.DrawRect(box, outline, 1);
  }
}

}  // namespace ui
