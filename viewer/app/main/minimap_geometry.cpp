/*
 * Geometry helpers for the minimap, in DIPs and image pixels, with no window calls. The box
 * rectangle comes first, then the picture fitted inside it, and from these two the hit parts, the
 * point-to-pixel mapping and the drawn view rectangle follow. The other helpers are separate: one
 * turns an image point into a pan for ordinary images, and the rest make the minimap's small and
 * turned RGBA copies, 4 bytes per pixel.
 */
#include "viewer/app/main/minimap_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Example: a panel of 0..800 x 0..600 with no offset puts x at 800 - 192 - 8 = 600 and y at 444.
// An offset of +100 gives x = 700, which is held to 608. The last two max calls run after the min
// calls, so a panel smaller than the box pins it to the panel's left and top edges.
UiRect minimap_box_rect(UiRect panel, float offsetX, float offsetY) {
  float x = panel.left + (panel.right - panel.left) - kMinimapWidth - kMinimapMargin + offsetX;
  float y = panel.top + (panel.bottom - panel.top) - kMinimapHeight - kMinimapMargin + offsetY;
  x = std::max(x, panel.left);
  y = std::max(y, panel.top);
  x = std::min(x, panel.right - kMinimapWidth);
  y = std::min(y, panel.bottom - kMinimapHeight);
  x = std::max(x, panel.left);
  y = std::max(y, panel.top);
  return {x, y, x + kMinimapWidth, y + kMinimapHeight};
}

// Fits the full image into the box minus the 2 DIP inset on each side, centred on the short axis.
// Example: a 4000 x 3000 image in 188 x 144 gives s = 0.047, a 188 x 141 picture, and 1.5 DIPs
// above and below it.
MinimapPicture minimap_fit_rect(UiRect box, const TileViewportInfo& info) {
  MinimapPicture pic;
  if (!info.valid || info.fullWidth < 1 || info.fullHeight < 1) return pic;
  const float ax = box.left + kMinimapInset, ay = box.top + kMinimapInset;
  const float aw = std::max(0.0f, box.right - box.left - 2 * kMinimapInset);
  const float ah = std::max(0.0f, box.bottom - box.top - 2 * kMinimapInset);
  if (aw <= 1 || ah <= 1) return pic;
  const float w = static_cast<float>(info.fullWidth), h = static_cast<float>(info.fullHeight);
  const float s = std::min(aw / w, ah / h);
  if (s <= 0) return pic;
  pic.valid = true;
  pic.x = ax + (aw - w * s) / 2;
  pic.y = ay + (ah - h * s) / 2;
  pic.width = w * s;
  pic.height = h * s;
  pic.scale = s;
  return pic;
}

// The top 18 DIPs are the title strip, and its rightmost 18 DIPs are the close button. Everything
// below is body, and x is not compared with the box's left edge.
int minimap_hit_test(UiRect box, float x, float y) {
  if (y < box.top + kMinimapStrip) return x >= box.right - kMinimapStrip ? kMinimapClose : kMinimapTitle;
  return kMinimapBody;
}

bool minimap_box_to_image(const MinimapPicture& pic, const TileViewportInfo& info, float mx, float my, float* ix,
                          float* iy) {
  // The point is first clamped onto the picture, so a click in the inset margin maps to the
  // nearest edge pixel. The result is then clamped again to guard against rounding.
  if (!pic.valid || !info.valid || pic.scale <= 0) return false;
  const float x = std::clamp(mx, pic.x, pic.x + pic.width);
  const float y = std::clamp(my, pic.y, pic.y + pic.height);
  *ix = std::clamp((x - pic.x) / pic.scale, 0.0f, static_cast<float>(info.fullWidth));
  *iy = std::clamp((y - pic.y) / pic.scale, 0.0f, static_cast<float>(info.fullHeight));
  return true;
}

// Example: at scale 0.047 a view 10 pixels wide spans 0.47 DIPs. It is widened to 6 DIPs around
// its centre so it stays visible and can be dragged.
UiRect minimap_view_box(const MinimapPicture& pic, const TileViewportInfo& info) {
  float l = pic.x + pic.scale * info.x0, t = pic.y + pic.scale * info.y0;
  float r = pic.x + pic.scale * info.x1, b = pic.y + pic.scale * info.y1;
  if (r - l < 6) {
    const float c = (l + r) / 2;
    l = c - 3;
    r = c + 3;
  }
  if (b - t < 6) {
    const float c = (t + b) / 2;
    t = c - 3;
    b = c + 3;
  }
  // The clamp is applied after the widening, so near an edge the rectangle can end up narrower
  // than 6 DIPs again.
  const float pr = pic.x + pic.width, pb = pic.y + pic.height;
  return {std::clamp(l, pic.x, pr), std::clamp(t, pic.y, pb), std::clamp(r, pic.x, pr), std::clamp(b, pic.y, pb)};
}

// Example: w = 1000, zoom 2 and x = 250 give panX = 2 * (500 - 250) = 500. With a view 800 wide
// the limit is |2000 - 800| / 2 = 600, so 500 is kept. Without a known view size there is no
// limit.
void minimap_ordinary_pan(const TileViewportInfo& info, float x, float y, float viewWidth, float viewHeight,
                          float* panX, float* panY) {
  const float w = static_cast<float>(info.fullWidth), h = static_cast<float>(info.fullHeight);
  const float cx = std::clamp(x, 0.0f, w), cy = std::clamp(y, 0.0f, h);
  *panX = info.zoom * (w / 2 - cx);
  *panY = info.zoom * (h / 2 - cy);
  if (viewWidth > 1 && viewHeight > 1) {
    const float mx = std::abs(info.zoom * w - viewWidth) / 2, my = std::abs(info.zoom * h - viewHeight) / 2;
    *panX = std::clamp(*panX, -mx, mx);
    *panY = std::clamp(*panY, -my, my);
  }
}

// Example: 4000 x 3000 gives s = 0.048 and 192 x 144. A picture of 100 x 50 keeps its size, since
// s never exceeds 1. 10000 x 10 gets a height of 1 rather than 0.
void minimap_thumbnail_size(int width, int height, int* outWidth, int* outHeight) {
  const double s = std::min(1.0, static_cast<double>(kMinimapPictureEdge) / std::max(width, height));
  *outWidth = std::max(1, static_cast<int>(width * s));
  *outHeight = std::max(1, static_cast<int>(height * s));
}

uint8_t* minimap_make_thumbnail(const uint8_t* pixels, int width, int height, int stride, int* outWidth,
                                int* outHeight) {
  if (!pixels || width < 1 || height < 1) return nullptr;
  const size_t rowBytes = stride > 0 ? static_cast<size_t>(stride) : static_cast<size_t>(width) * 4;
  int tw, th;
  minimap_thumbnail_size(width, height, &tw, &th);
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(tw) * th * 4));
  if (!out) return nullptr;
  for (int y = 0; y < th; ++y) {
    // The product is computed in 64 bits so that height * y cannot overflow for tall images; each
    // output row takes the source row at the same fraction.
    const int sy = static_cast<int>(static_cast<int64_t>(height) * y / th);
    for (int x = 0; x < tw; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(width) * x / tw);
      std::memcpy(out + (static_cast<size_t>(y) * tw + x) * 4, pixels + sy * rowBytes + static_cast<size_t>(sx) * 4, 4);
    }
  }
  *outWidth = tw;
  *outHeight = th;
  return out;
}

void minimap_rotate(const uint8_t* pixels, int width, int height, int rotation, uint8_t* out, int* outWidth,
                    int* outHeight) {
  const bool sideways = rotation == 90 || rotation == 270;
  const int ow = sideways ? height : width, oh = sideways ? width : height;
  *outWidth = ow;
  *outHeight = oh;
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      int sx = x, sy = y;
      switch (rotation) {
        // Clockwise: with width 4 and height 2, output pixel (0, 0) takes source (0, 1), so the
        // bottom left moves to the top left.
        case 90: sx = y; sy = height - 1 - x; break;
        case 180: sx = width - 1 - x; sy = height - 1 - y; break;
        case 270: sx = width - 1 - y; sy = x; break;
        default: break;
      }
      sx = std::clamp(sx, 0, width - 1);
      sy = std::clamp(sy, 0, height - 1);
      std::memcpy(out + (static_cast<size_t>(y) * ow + x) * 4, pixels + (static_cast<size_t>(sy) * width + sx) * 4, 4);
    }
  }
}
