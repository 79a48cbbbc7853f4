// The zoom rule the three image views share. Zoom is image pixels to DIPs and must stay positive:
// the wheel divides the new zoom by the old one, and the crop and tile mappings divide by it.
// Ranges are stored as given, so a minimum of 0 or below, a crossed range or a fit of a view
// without size is caught here, where every zoom change ends.
#pragma once

#include <algorithm>

namespace ui {

// The least zoom any view takes, whatever range it was given: a picture of 16384 pixels is still
// more than one DIP wide.
constexpr float kZoomFloor = 1e-4f;

// `value` within [lo, hi], the lower bound first (crossed bounds give lo); a result under the
// floor, NaN included, becomes the floor.
inline float ClampZoom(float value, float lo, float hi) {
  const float z = std::max(lo, std::min(value, hi));
  return z >= kZoomFloor ? z : kZoomFloor;
}

}  // namespace ui
