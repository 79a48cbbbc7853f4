// ui::ImageViewPlusWidget crop mode: the rectangle in the source's own pixels, its mapping to
// window DIPs through the image box, the handle hit test, the drag steps (with the optional
// aspect ratio) and the overlay.
#include <algorithm>
#include <cmath>

#include "toolkit/window/image_view_plus.h"

namespace ui {

namespace {

constexpr float kMinSide = 10;      // image pixels
constexpr float kHandleReach = 8;   // DIPs
constexpr float kHandleSize = 8;    // DIPs

bool NearLine(float a, float b) { return std::fabs(a - b) < kHandleReach; }

}  // namespace

// Every switch on starts from the whole image, unlike the Direct2D view, which keeps an earlier
// rectangle.
void ImageViewPlusWidget::SetCropMode(bool on) {
  cropMode = on;
  if (on && source) ResetCrop();
}

void ImageViewPlusWidget::SetCropRect(float x, float y, float w, float h) {
  cropX = x;
  cropY = y;
  cropW = w;
  cropH = h;
  ClampCrop();
}

void ImageViewPlusWidget::GetCropRect(float& x, float& y, float& w, float& h) const {
  x = cropX;
  y = cropY;
  w = cropW;
  h = cropH;
}

void ImageViewPlusWidget::ResetCrop() {
  cropX = cropY = 0;
  cropW = source ? float(source->Width()) : 0;
  cropH = source ? float(source->Height()) : 0;
}

// Trimmed to the image rather than moved: a rectangle dragged against an edge loses what lies
// beyond it.
void ImageViewPlusWidget::ClampCrop() {
  if (!source) return;
  const float W = float(source->Width()), H = float(source->Height());
  if (cropX < 0) {
    cropW += cropX;
    cropX = 0;
  }
  if (cropY < 0) {
    cropH += cropY;
    cropY = 0;
  }
  if (cropX + cropW > W) cropW = W - cropX;
  if (cropY + cropH > H) cropH = H - cropY;
  cropW = std::max(kMinSide, cropW);
  cropH = std::max(kMinSide, cropH);
}

void ImageViewPlusWidget::ImageToScreen(float ix, float iy, float& sx, float& sy) const {
  sx = sy = 0;
  if (!source || source->Width() <= 0 || source->Height() <= 0) return;
  const D2D1_RECT_F d = ComputeDestRect();
  sx = d.left + (d.right - d.left) * ix / float(source->Width());
  sy = d.top + (d.bottom - d.top) * iy / float(source->Height());
}

void ImageViewPlusWidget::ScreenToImage(float sx, float sy, float& ix, float& iy) const {
  ix = iy = 0;
  if (!source) return;
  const D2D1_RECT_F d = ComputeDestRect();
  if (d.right <= d.left || d.bottom <= d.top) return;
  ix = (sx - d.left) / (d.right - d.left) * float(source->Width());
  iy = (sy - d.top) / (d.bottom - d.top) * float(source->Height());
}

D2D1_RECT_F ImageViewPlusWidget::CropScreenRect() const {
  D2D1_RECT_F r{};
  ImageToScreen(cropX, cropY, r.left, r.top);
  ImageToScreen(cropX + cropW, cropY + cropH, r.right, r.bottom);
  return r;
}

// Corners first, then the sides along their whole lines, then the inside.
int ImageViewPlusWidget::HitTestCropHandle(float x, float y) const {
  const D2D1_RECT_F r = CropScreenRect();
  const bool l = NearLine(x, r.left), t = NearLine(y, r.top), rr = NearLine(x, r.right), b = NearLine(y, r.bottom);
  if (l && t) return 2;
  if (rr && t) return 4;
  if (l && b) return 8;
  if (rr && b) return 6;
  if (t) return 3;
  if (b) return 7;
  if (l) return 9;
  if (rr) return 5;
  if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return 1;
  return 0;
}

bool ImageViewPlusWidget::StartCropDrag(const MouseEvent& e) {
  const int code = HitTestCropHandle(e.x, e.y);
  if (code == 0) return false;
  cropHandle = code;
  cropPressX = e.x;
  cropPressY = e.y;
  cropStartX = cropX;
  cropStartY = cropY;
  cropStartW = cropW;
  cropStartH = cropH;
  return true;
}

// Computed afresh from the rectangle at the press, so a dropped or trimmed step leaves no trace.
void ImageViewPlusWidget::StepCropDrag(const MouseEvent& e) {
  const float dx = (e.x - cropPressX) / zoom, dy = (e.y - cropPressY) / zoom;
  float x = cropStartX, y = cropStartY, w = cropStartW, h = cropStartH;
  switch (cropHandle) {
    case 1: x += dx; y += dy; break;
    case 2: x += dx; y += dy; w -= dx; h -= dy; break;
    case 3: y += dy; h -= dy; break;
    case 4: y += dy; w += dx; h -= dy; break;
    case 5: w += dx; break;
    case 6: w += dx; h += dy; break;
    case 7: h += dy; break;
    case 8: x += dx; w -= dx; h += dy; break;
    case 9: x += dx; w -= dx; break;
    default: return;
  }
  if (cropAspect > 0 && cropHandle != 1) h = w / cropAspect;
  if (w < kMinSide || h < kMinSide) return;
  cropX = x;
  cropY = y;
  cropW = w;
  cropH = h;
  ClampCrop();
  if (onCropChanged) onCropChanged(cropX, cropY, cropW, cropH);
}

void ImageViewPlusWidget::DrawCropOverlay(Renderer& r) {
  const D2D1_RECT_F c = CropScreenRect();
  const D2D1_COLOR_F shade = D2D1::ColorF(0, 0, 0, 0.5f);
  r.FillRect(D2D1::RectF(rect.left, rect.top, rect.right, c.top), shade);
  r.FillRect(D2D1::RectF(rect.left, c.bottom, rect.right, rect.bottom), shade);
  r.FillRect(D2D1::RectF(rect.left, c.top, c.left, c.bottom), shade);
  r.FillRect(D2D1::RectF(c.right, c.top, rect.right, c.bottom), shade);
  const D2D1_COLOR_F white = D2D1::ColorF(1, 1, 1, 1);
  r.DrawRect(c, white, 1);
  const float mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
  const D2D1_POINT_2F handles[8] = {{c.left, c.top},     {mx, c.top},       {c.right, c.top},
                                    {c.right, my},       {c.right, c.bottom}, {mx, c.bottom},
                                    {c.left, c.bottom},  {c.left, my}};
  const float half = kHandleSize / 2;
  for (const D2D1_POINT_2F& p : handles) r.FillRect(D2D1::RectF(p.x - half, p.y - half, p.x + half, p.y + half), white);
}

}  // namespace ui
