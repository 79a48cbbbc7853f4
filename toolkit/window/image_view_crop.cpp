// ui::ImageViewWidget crop mode: the crop rectangle in pixels of the image as displayed, its
// mapping to window DIPs, and the dimmed overlay. The rectangle's arithmetic (clamp, hit test,
// drag step) is ui::CropBox's, the mapping ui::ZoomPan's.
#include "toolkit/window/image_view.h"

#include "toolkit/render/theme.h"

namespace ui {

namespace {

constexpr float kHandleSize = 10;  // DIPs

}  // namespace

// ---- Rectangle ----

void ImageViewWidget::SetCropMode(bool on) {
  cropMode = on;
  if (on && cropW <= 0 && HasImage()) ResetCrop();
}

void ImageViewWidget::SetCropRect(float x, float y, float w, float h) {
  PlaceCrop(x, y, w, h);
  ClampCrop();
}

void ImageViewWidget::GetCropRect(float& x, float& y, float& w, float& h) const {
  x = cropX;
  y = cropY;
  w = cropW;
  h = cropH;
}

void ImageViewWidget::ResetCrop() { PlaceCrop(0, 0, float(ImageWidth()), float(ImageHeight())); }

void ImageViewWidget::ClampCrop() { PushCropInside(float(ImageWidth()), float(ImageHeight())); }

// ---- Mapping ----

void ImageViewWidget::ImageToScreen(float ix, float iy, float& sx, float& sy) const {
  const ViewPoint p = ImageToView(Frame(), ix, iy);
  sx = p.x;
  sy = p.y;
}

void ImageViewWidget::ScreenToImage(float sx, float sy, float& ix, float& iy) const {
  const ViewPoint p = ViewToImage(Frame(), sx, sy);
  ix = p.x;
  iy = p.y;
}

D2D1_RECT_F ImageViewWidget::CropScreenRect() const {
  D2D1_RECT_F out;
  ImageToScreen(cropX, cropY, out.left, out.top);
  ImageToScreen(cropX + cropW, cropY + cropH, out.right, out.bottom);
  return out;
}

// Side zones only beside the rectangle: a point on the line of a side but past its end takes none.
int ImageViewWidget::HitTestCropHandle(float x, float y) const {
  const D2D1_RECT_F r = CropScreenRect();
  return CropHandleAt({r.left, r.top, r.right, r.bottom}, x, y, CropSides::kBetweenCorners);
}

// ---- Handle drag ----

// Free: this view keeps no aspect ratio.
void ImageViewWidget::StepCropDrag(const MouseEvent& e) {
  if (!DragCropTo(e.x, e.y, zoom, 0)) return;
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
