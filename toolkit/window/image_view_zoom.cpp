// ui::ZoomPan: fit, zoom about a point, the wheel notch, the two pan limits, the pan drag and the
// mappings. The expressions keep the order of evaluation the views' results were checked with: the
// same inputs give the same floats in every view.
#include "toolkit/window/image_view_zoom.h"

namespace ui {

namespace {

// Lower bound first: crossed bounds give the lower one, and so does NaN.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// The displayed width and height swap only when IsSideways holds, and it compares `rotation` as
// given, so -90 or 450 count as sideways only after NormalRotation; a raw 400x300 image at 90
// gives imageWidth 300, imageHeight 400.
ViewFrame ViewFrame::Of(float left, float top, float right, float bottom, int rawWidth, int rawHeight,
                        int rotation) {
  const bool sideways = IsSideways(rotation);
  ViewFrame f;
  f.left = left;
  f.top = top;
  f.right = right;
  f.bottom = bottom;
  f.imageWidth = float(sideways ? rawHeight : rawWidth);
  f.imageHeight = float(sideways ? rawWidth : rawHeight);
  return f;
}

bool ZoomPan::FitInto(const ViewFrame& f) {
  if (f.imageWidth <= 0 || f.imageHeight <= 0) return false;
  zoom = FitZoom(f.imageWidth, f.imageHeight, f.Width(), f.Height(), zoomMin, zoomMax);
  panX = panY = 0;
  return true;
}

// Scaling by k moves the image point dx from the image centre to k*dx, so the pan takes back (k -
// 1)*dx. For example, going from zoom 1 to 2 with the cursor 100 DIPs right of the centre moves
// panX left by 100, and the point stays under the cursor.
void ZoomPan::ZoomAbout(const ViewFrame& f, float x, float y, float next) {
  const float dx = x - (f.CentreX() + panX), dy = y - (f.CentreY() + panY);
  const float k = next / zoom;
  panX -= (k - 1) * dx;
  panY -= (k - 1) * dy;
  zoom = next;
}

// The zoom is applied first, so the rule limits the pan that the new zoom produced.
void ZoomPan::WheelStepAbout(const ViewFrame& f, float x, float y, bool up, PanRule rule) {
  ZoomAbout(f, x, y, WheelZoom(zoom, up, zoomMin, zoomMax));
  KeepPan(f, rule);
}

void ZoomPan::LimitPan(const ViewFrame& f) {
  panX = LimitedPan(panX, zoom * f.imageWidth, f.Width());
  panY = LimitedPan(panY, zoom * f.imageHeight, f.Height());
}

// On an axis where the image is wider than the view, the pan has slack (shown - view) / 2: an
// 800-DIP image in a 600-DIP view may lie within ±100.
void ZoomPan::CentreOrLimitPan(const ViewFrame& f) {
  const float sw = zoom * f.imageWidth, sh = zoom * f.imageHeight;
  const float vw = f.Width(), vh = f.Height();
  panX = vw >= sw ? 0 : Clamp(panX, -(sw - vw) / 2, (sw - vw) / 2);
  panY = vh >= sh ? 0 : Clamp(panY, -(sh - vh) / 2, (sh - vh) / 2);
}

void ZoomPan::KeepPan(const ViewFrame& f, PanRule rule) {
  if (rule == PanRule::Limit) LimitPan(f);
  else if (rule == PanRule::CentreOrLimit) CentreOrLimitPan(f);
}

// Keeping the press point and the pan at the press lets each PanDragTo set the pan from the total
// travel instead of adding up per-move steps.
void ZoomPan::BeginPanDrag(float x, float y) {
  dragging = true;
  dragStartX = x;
  dragStartY = y;
  dragStartPanX = panX;
  dragStartPanY = panY;
}

void ZoomPan::PanDragTo(float x, float y) {
  panX = dragStartPanX + (x - dragStartX);
  panY = dragStartPanY + (y - dragStartY);
}

ViewRect ZoomPan::ImageBoxIn(const ViewFrame& f) const {
  const float cx = f.CentreX() + panX, cy = f.CentreY() + panY;
  const float hw = zoom * f.imageWidth / 2, hh = zoom * f.imageHeight / 2;
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

ViewPoint ZoomPan::ImageToView(const ViewFrame& f, float ix, float iy) const {
  return {f.CentreX() + panX + zoom * (ix - f.imageWidth / 2), f.CentreY() + panY + zoom * (iy - f.imageHeight / 2)};
}

ViewPoint ZoomPan::ViewToImage(const ViewFrame& f, float sx, float sy) const {
  ViewPoint p{f.imageWidth / 2, f.imageHeight / 2};
  if (!(zoom > 0)) return p;
  p.x += (sx - f.CentreX() - panX) / zoom;
  p.y += (sy - f.CentreY() - panY) / zoom;
  return p;
}

// Proportional rather than through zoom: with w = 400 and a box from 50 to 250, ix = 200 maps to
// 150.
ViewPoint ZoomPan::FrameToView(const ViewFrame& f, float w, float h, float ix, float iy) const {
  if (!(w > 0) || !(h > 0)) return {};
  const ViewRect d = ImageBoxIn(f);
  return {d.left + (d.right - d.left) * ix / w, d.top + (d.bottom - d.top) * iy / h};
}

// The inverse of FrameToView; a point outside the box gives a value outside 0..w or 0..h.
ViewPoint ZoomPan::ViewToFrame(const ViewFrame& f, float w, float h, float sx, float sy) const {
  const ViewRect d = ImageBoxIn(f);
  if (d.right <= d.left || d.bottom <= d.top) return {};
  return {(sx - d.left) / (d.right - d.left) * w, (sy - d.top) / (d.bottom - d.top) * h};
}

}  // namespace ui
