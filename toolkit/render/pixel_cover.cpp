#include "toolkit/render/pixel_cover.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A quarter turn built from sines leaves terms of about 4e-8 where zeros belong.
constexpr float kAxisSlack = 1e-6f;

struct Point {
  double x, y;
};

Point Apply(const PixelMap& m, double x, double y) {
  return {x * m.m11 + y * m.m21 + m.dx, x * m.m12 + y * m.m22 + m.dy};
}

}  // namespace

bool CoverOnePixel(float* lo, float* hi) {
  const float size = *hi - *lo;
  // The negated test also lets NaN through unchanged.
  if (!(size > 0 && size < 1)) return false;
  const float pixel = std::floor(*lo + size / 2);
  *lo = pixel;
  *hi = pixel + 1;
  return true;
}

PixelRect CoverOnePixel(const PixelRect& dest, const PixelMap& m) {
  const float w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (!(w > 0 && h > 0)) return dest;
  const double det = double(m.m11) * m.m22 - double(m.m12) * m.m21;
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return dest;

  const float scale = std::fabs(m.m11) + std::fabs(m.m12) + std::fabs(m.m21) + std::fabs(m.m22);
  const bool straight = std::fabs(m.m12) + std::fabs(m.m21) <= kAxisSlack * scale;
  const bool quarter = std::fabs(m.m11) + std::fabs(m.m22) <= kAxisSlack * scale;
  if (!straight && !quarter) {
    // Each side's length on the device, along its own turned direction.
    const float across = w * std::hypot(m.m11, m.m12), down = h * std::hypot(m.m21, m.m22);
    PixelRect out = dest;
    if (across < 1) {
      const float half = w / across / 2, cx = dest.left + w / 2;
      out.left = cx - half;
      out.right = cx + half;
    }
    if (down < 1) {
      const float half = h / down / 2, cy = dest.top + h / 2;
      out.top = cy - half;
      out.bottom = cy + half;
    }
    return out;
  }

  // Axes kept (perhaps exchanged): the destination is a device rectangle too.
  const Point a = Apply(m, dest.left, dest.top), b = Apply(m, dest.right, dest.bottom);
  float x0 = float(std::min(a.x, b.x)), x1 = float(std::max(a.x, b.x));
  float y0 = float(std::min(a.y, b.y)), y1 = float(std::max(a.y, b.y));
  const bool changedX = CoverOnePixel(&x0, &x1);
  const bool changedY = CoverOnePixel(&y0, &y1);
  if (!changedX && !changedY) return dest;

  // Back through the inverse map; only the sides that were widened change.
  const double i11 = m.m22 / det, i12 = -m.m12 / det, i21 = -m.m21 / det, i22 = m.m11 / det;
  const double idx = -(m.dx * i11 + m.dy * i21), idy = -(m.dx * i12 + m.dy * i22);
  const PixelMap inverse{float(i11), float(i12), float(i21), float(i22), float(idx), float(idy)};
  const Point p = Apply(inverse, x0, y0), q = Apply(inverse, x1, y1);
  const float left = float(std::min(p.x, q.x)), right = float(std::max(p.x, q.x));
  const float top = float(std::min(p.y, q.y)), bottom = float(std::max(p.y, q.y));
  // Which drawing axis a device axis came from: along x when the map is straight, else along y.
  const bool widenAcross = straight ? changedX : changedY;
  const bool widenDown = straight ? changedY : changedX;
  PixelRect out = dest;
  if (widenAcross) {
    out.left = left;
    out.right = right;
  }
  if (widenDown) {
    out.top = top;
    out.bottom = bottom;
  }
  return out;
}

}  // namespace ui
