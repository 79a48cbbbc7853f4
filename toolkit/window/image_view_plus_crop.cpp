// ui::ImageViewPlusWidget crop mode: the rectangle in the source's own pixels, its mapping to
// window DIPs through the image box, and the overlay. The rectangle's arithmetic (clamp, hit test,
// drag step with the optional aspect ratio) is ui::CropBox's, the mapping ui::ZoomPan's.
#include "toolkit/window/image_view_plus.h"

namespace ui {

namespace {

constexpr float kHandleSize = 8;  // DIPs

}  // namespace

// Every switch on starts from the whole image, unlike the Direct2D view, which keeps an earlier
// rectangle.
void ImageViewPlusWidget::SetCropMode(bool on) {
  cropMode = on;
  if (on && source) ResetCrop();
}

void ImageViewPlusWidget::SetCropRect(float x, float y, float w, float h) {
  PlaceCrop(x, y, w, h);
  ClampCrop();
}

void ImageViewPlusWidget::GetCropRect(float& x, float& y, float& w, float& h) const {
  x = cropX;
  y = cropY;
  w = cropW;
  h = cropH;
}

void ImageViewPlusWidget::ResetCrop() { PlaceCrop(0, 0, float(RawImageWidth()), float(RawImageHeight())); }

// Trimmed to the image rather than moved, unlike the Direct2D view: a rectangle dragged against an
// edge loses what lies beyond it.
void ImageViewPlusWidget::ClampCrop() {
  if (source) TrimCropTo(float(source->Width()), float(source->Height()));
}

// Proportionally over the image box: at a quarter turn the source's width lies along the box's
// height, and the drawn rectangle and the dragged amount no longer agree along each axis.
void ImageViewPlusWidget::ImageToScreen(float ix, float iy, float& sx, float& sy) const {
  const ViewPoint p = source ? FrameToView(Frame(), float(source->Width()), float(source->Height()), ix, iy)
                             : ViewPoint{};
  sx = p.x;
  sy = p.y;
}

void ImageViewPlusWidget::ScreenToImage(float sx, float sy, float& ix, float& iy) const {
  const ViewPoint p = source ? ViewToFrame(Frame(), float(source->Width()), float(source->Height()), sx, sy)
                             : ViewPoint{};
  ix = p.x;
  iy = p.y;
}

D2D1_RECT_F ImageViewPlusWidget::CropScreenRect() const {
  D2D1_RECT_F r{};
  ImageToScreen(cropX, cropY, r.left, r.top);
  ImageToScreen(cropX + cropW, cropY + cropH, r.right, r.bottom);
  return r;
}

// Unlike the Direct2D view, the side zones run along the whole lines and the inside includes the
// rectangle's edges.
int ImageViewPlusWidget::HitTestCropHandle(float x, float y) const {
  const D2D1_RECT_F r = CropScreenRect();
  return CropHandleAt({r.left, r.top, r.right, r.bottom}, x, y, CropSides::kAlongLines);
}

void ImageViewPlusWidget::StepCropDrag(const MouseEvent& e) {
  if (!DragCropTo(e.x, e.y, zoom, cropAspect)) return;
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
