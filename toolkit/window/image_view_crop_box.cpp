// ui::CropBox: the two clamps, the hit test and the drag step.
#include "toolkit/window/image_view_crop_box.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Lower bound first: crossed bounds (an image narrower than the smallest crop) and NaN give the
// lower one.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Strictly less than kCropHandleReach, so a point exactly 8 DIPs from a line takes nothing from
// it, and a NaN distance is never near.
bool Near(float a, float b) { return std::fabs(a - b) < kCropHandleReach; }

}  // namespace

// The sides are settled before the position, so each clamp's upper bound w - cropW is not below 0
// once the image is at least kMinCropSide across. Example: a 100-pixel-wide image with the crop at
// x 80, width 40 keeps width 40 and moves to x 60.
void CropBox::PushCropInside(float w, float h) {
  if (w <= 0 || h <= 0) return;
  cropW = std::max(kMinCropSide, std::min(cropW, w));
  cropH = std::max(kMinCropSide, std::min(cropH, h));
  cropX = Clamp(cropX, 0, w - cropW);
  cropY = Clamp(cropY, 0, h - cropH);
}

// The overshoot past the left or top edge comes off that side, so x -15 with width 50 becomes x 0,
// width 35; the far edges are then cut at w and h. The minimum side is applied last, so a
// remainder under kMinCropSide grows back to it from the kept corner.
void CropBox::TrimCropTo(float w, float h) {
  if (cropX < 0) {
    cropW += cropX;
    cropX = 0;
  }
  if (cropY < 0) {
    cropH += cropY;
    cropY = 0;
  }
  if (cropX + cropW > w) cropW = w - cropX;
  if (cropY + cropH > h) cropH = h - cropY;
  cropW = std::max(kMinCropSide, cropW);
  cropH = std::max(kMinCropSide, cropH);
}

int CropBox::CropHandleAt(const ViewRect& r, float x, float y, CropSides sides) {
  const bool nearL = Near(x, r.left), nearR = Near(x, r.right);
  const bool nearT = Near(y, r.top), nearB = Near(y, r.bottom);
  if (nearL && nearT) return kCropTopLeft;
  if (nearR && nearT) return kCropTopRight;
  if (nearL && nearB) return kCropBottomLeft;
  if (nearR && nearB) return kCropBottomRight;
  if (sides == CropSides::kAlongLines) {
    if (nearT) return kCropTop;
    if (nearB) return kCropBottom;
    if (nearL) return kCropLeft;
    if (nearR) return kCropRight;
    const bool inside = r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
    return inside ? kCropInside : kCropNone;
  }
  // Strict bounds here. For a rectangle spanning 100 to 200 across, a point at (150, 95) takes
  // kCropTop. A point at (250, 95) takes kCropNone here, but kCropTop with kAlongLines.
  const bool withinX = r.left < x && x < r.right, withinY = r.top < y && y < r.bottom;
  if (nearL && withinY) return kCropLeft;
  if (nearR && withinY) return kCropRight;
  if (nearT && withinX) return kCropTop;
  if (nearB && withinX) return kCropBottom;
  if (withinX && withinY) return kCropInside;
  return kCropNone;
}

bool CropBox::BeginCropDrag(int code, float x, float y) {
  if (code == kCropNone) return false;
  cropHandle = code;
  cropPressX = x;
  cropPressY = y;
  cropStartX = cropX;
  cropStartY = cropY;
  cropStartW = cropW;
  cropStartH = cropH;
  return true;
}

bool CropBox::DragCropTo(float px, float py, float zoom, float aspect) {
  if (!(zoom > 0)) return false;
  // Pointer travel is turned into image pixels, so 30 DIPs at zoom 2 is 15 pixels. It is added to
  // the rectangle held at the press, never to the last step's.
  const float dx = (px - cropPressX) / zoom, dy = (py - cropPressY) / zoom;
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
    default: return false;
  }
  if (aspect > 0 && cropHandle != kCropInside) h = w / aspect;
  if (w < kMinCropSide || h < kMinCropSide) return false;
  PlaceCrop(x, y, w, h);
  return true;
}

}  // namespace ui
