// The crop rectangle both raster image views lay over their image, free of Windows so that it also
// builds natively: the rectangle in image pixels, the handle codes, the hit test of a point against
// the rectangle on screen, the handle drag, and the two ways of keeping the rectangle on the image.
// ui::CropBox is a value: the Direct2D view and the view over image sources derive from it, so
// `cropMode`, `cropX`, `cropHandle` and the rest are their fields under the names they always had.
//
// The box knows image pixels and, for the hit test, the rectangle's place on screen; each view maps
// between the two in its own frame (the Direct2D view in pixels of the image as displayed, the view
// over sources in the source's own pixels). Where the views' rules differ (pushed inside or trimmed;
// side zones between the corners or along the whole lines) both are here and each view picks its own.
#pragma once

#include "toolkit/window/image_view_zoom.h"

namespace ui {

// The shortest side a crop rectangle keeps, image pixels.
constexpr float kMinCropSide = 10;
// How near a line of the rectangle on screen a point must be to take its handle: less than this,
// DIPs, either side.
constexpr float kCropHandleReach = 8;

// Which points near a side's line take that side.
enum class CropSides {
  kBetweenCorners,  // only beside the rectangle, between its corners
  kAlongLines,      // anywhere along the line, also past the rectangle's ends
};

struct CropBox {
  // Handle codes: what the hit test returns and `cropHandle` holds; corners and sides run clockwise
  // from the top-left.
  enum CropHandle {
    kCropNone = 0,
    kCropInside = 1,
    kCropTopLeft = 2,
    kCropTop = 3,
    kCropTopRight = 4,
    kCropRight = 5,
    kCropBottomRight = 6,
    kCropBottom = 7,
    kCropBottomLeft = 8,
    kCropLeft = 9,
  };

  bool cropMode = false;
  float cropX = 0, cropY = 0, cropW = 0, cropH = 0;
  int cropHandle = kCropNone;  // the handle being dragged
  // The press point of the handle drag (DIPs) and the rectangle at the press.
  float cropPressX = 0, cropPressY = 0;
  float cropStartX = 0, cropStartY = 0, cropStartW = 0, cropStartH = 0;

  void PlaceCrop(float x, float y, float w, float h) {
    cropX = x;
    cropY = y;
    cropW = w;
    cropH = h;
  }
  // Sides of at least kMinCropSide and at most the image's, then pushed back inside a w x h image at
  // that size. Nothing for an image without size.
  void PushCropInside(float w, float h);
  // Trimmed to a w x h image, losing what lies beyond its edges, then sides of at least
  // kMinCropSide.
  void TrimCropTo(float w, float h);

  // The handle at (x, y) for a rectangle lying at `onScreen`: corners first (top-left, top-right,
  // bottom-left, bottom-right), then the sides, then the inside.
  static int CropHandleAt(const ViewRect& onScreen, float x, float y, CropSides sides);

  // Starts a drag of handle `code` pressed at (x, y); false, starting nothing, for kCropNone.
  bool BeginCropDrag(int code, float x, float y);
  // One drag step to (x, y) at `zoom` DIPs per image pixel, computed afresh from the rectangle at
  // the press, so a dropped or clamped step leaves no trace once the pointer comes back. With an
  // aspect above 0, every handle but the inside sets the height to width / aspect. A step that
  // would leave a side under kMinCropSide, or a zoom of 0 or less, is dropped: false, nothing
  // changed. Otherwise the rectangle is stored unclamped and true returned: the view clamps it.
  bool DragCropTo(float x, float y, float zoom, float aspect);
  void EndCropDrag() { cropHandle = kCropNone; }
};

}  // namespace ui
