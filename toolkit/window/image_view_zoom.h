// The viewing model the image views share, free of Windows so that it also builds natively: a zoom
// (DIPs per image pixel) between limits, a pan (the offset of the image's centre from the view's
// centre, DIPs), the fit, the wheel step about the cursor, the pan drag, and the mapping between
// image pixels and view DIPs. ui::ZoomPan is a value: the Direct2D view and the view over image
// sources derive from it, so `zoom`, `panX`, `zoomMin`, `dragging` and the rest are their fields
// under the names they always had. The GDI view pans in its own window's pixels and takes only the
// zoom rules (ClampZoom, WheelZoom, FitZoom).
//
// Zoom must stay positive: the wheel divides the new zoom by the old one, and the crop and tile
// mappings divide by it. Ranges are stored as given, so a minimum of 0 or below, a crossed range or
// a fit of a view without size is caught by ClampZoom, where every zoom change ends.
//
// Where the views' rules differ, both are here under their own names (LimitPan, CentreOrLimitPan)
// and each view names its own (PanRule); a view decides for itself when a fit has nothing to do.
#pragma once

#include <algorithm>

namespace ui {

// The least zoom any view takes, whatever range it was given: a picture of 16384 pixels is still
// more than one DIP wide.
constexpr float kZoomFloor = 1e-4f;
// One wheel notch multiplies or divides the zoom by this.
constexpr float kWheelStep = 1.15f;

// `value` within [lo, hi], the lower bound first (crossed bounds give lo); a result under the
// floor, NaN included, becomes the floor.
inline float ClampZoom(float value, float lo, float hi) {
  const float z = std::max(lo, std::min(value, hi));
  return z >= kZoomFloor ? z : kZoomFloor;
}

// The zoom after one wheel notch from `old` (up: larger), within [lo, hi]. A step that crosses one
// DIP per pixel stops there, so the true size is always one notch away; a step from exactly 1 does
// not stop. A notch never turns the zoom the other way: a zoom left below a range that has since
// risen (a view grown larger) stays where it is at a notch out, one above it at a notch in.
inline float WheelZoom(float old, bool up, float lo, float hi) {
  float next = ClampZoom(old * (up ? kWheelStep : 1.0f / kWheelStep), lo, hi);
  if ((old < 1 && next > 1) || (old > 1 && next < 1)) next = 1;
  if (up ? next < old : next > old) next = old;
  return next;
}

// Where a picture of `shown` DIPs may lie on one axis of a view of `view` DIPs: its centre's
// offset from the view's centre within +-|shown - view| / 2. A picture larger than the view keeps
// it covered; a smaller one stays wholly inside it.
inline float LimitedPan(float pan, float shown, float view) {
  const float m = (shown > view ? shown - view : view - shown) / 2;
  return std::max(-m, std::min(pan, m));
}

// The zoom that shows the whole of an image of iw x ih pixels in a view of vw x vh DIPs, within
// [lo, hi]. A fit never enlarges: small images stay at one DIP per pixel.
inline float FitZoom(float iw, float ih, float vw, float vh, float lo, float hi) {
  return ClampZoom(std::min(1.0f, std::min(vw / iw, vh / ih)), lo, hi);
}

// Turns of any sign and size to 0..359: -90 is 270, 450 is 90.
inline int NormalRotation(int degrees) { return ((degrees % 360) + 360) % 360; }

// At a quarter turn either way the displayed image's width and height swap.
inline bool IsSideways(int degrees) { return degrees == 90 || degrees == 270; }

struct ViewPoint {
  float x = 0, y = 0;
};

struct ViewRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Besides zoom and pan, what the mapping depends on: the view's rectangle (DIPs, window client
// coordinates) and the size of the image as displayed (pixels, rotation included).
struct ViewFrame {
  float left = 0, top = 0, right = 0, bottom = 0;
  float imageWidth = 0, imageHeight = 0;

  // A view over a raw image of rawWidth x rawHeight pixels turned by `rotation` degrees.
  static ViewFrame Of(float left, float top, float right, float bottom, int rawWidth, int rawHeight, int rotation);

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  float CentreX() const { return left + (right - left) / 2; }
  float CentreY() const { return top + (bottom - top) / 2; }
};

// How a view keeps its pan after a press, a drag step or a wheel notch: LimitPan, CentreOrLimitPan,
// or not at all.
enum class PanRule { Limit, CentreOrLimit, Free };

struct ZoomPan {
  float zoom = 1;
  float panX = 0, panY = 0;
  float zoomMin = 0.01f, zoomMax = 64;
  // The pan drag: its press point (DIPs) and the pan at the press.
  bool dragging = false;
  float dragStartX = 0, dragStartY = 0;
  float dragStartPanX = 0, dragStartPanY = 0;

  void ZoomTo(float z) { zoom = ClampZoom(z, zoomMin, zoomMax); }
  void ResetZoomAndPan() {
    zoom = 1;
    panX = panY = 0;
  }
  // The fit zoom and a centred pan; false, changing nothing, for an image without size.
  bool FitInto(const ViewFrame& f);
  // Zooms to `next` about the view point (x, y): the image point under it stays under it. The pan
  // is not limited here.
  void ZoomAbout(const ViewFrame& f, float x, float y, float next);
  // One wheel notch about the view point (x, y), then the pan kept by `rule` as a press keeps it:
  // zooming out beside a picture, or in beside a small one, would otherwise carry it off the view.
  // A notch that leaves the zoom as it was (at a limit) moves nothing but a pan out of bounds.
  void WheelStepAbout(const ViewFrame& f, float x, float y, bool up, PanRule rule);

  // An image larger than the view stops where its edge meets the view's edge; a smaller one may
  // move about inside the view until its edge meets the view's edge.
  void LimitPan(const ViewFrame& f);
  // As LimitPan for an image larger than the view on an axis; on an axis where it fits, centred.
  void CentreOrLimitPan(const ViewFrame& f);
  void KeepPan(const ViewFrame& f, PanRule rule);

  void BeginPanDrag(float x, float y);
  // The pan at the press moved by the pointer's travel since; the caller limits it.
  void PanDragTo(float x, float y);

  // zoom x the displayed size, centred on the view centre moved by the pan.
  ViewRect ImageBoxIn(const ViewFrame& f) const;
  // Between displayed image pixels and view DIPs. At a zoom of 0 or less the whole image sits on
  // one point: every view point maps to the image centre instead of to infinity.
  ViewPoint ImageToView(const ViewFrame& f, float ix, float iy) const;
  ViewPoint ViewToImage(const ViewFrame& f, float sx, float sy) const;
  // Between pixels of a w x h frame stretched over the image box and view DIPs (the view over
  // image sources keeps its crop in the source's own pixels whatever the rotation). (0, 0) when the
  // frame (towards the view) or the box (from it) has no size.
  ViewPoint FrameToView(const ViewFrame& f, float w, float h, float ix, float iy) const;
  ViewPoint ViewToFrame(const ViewFrame& f, float w, float h, float sx, float sy) const;
};

}  // namespace ui
