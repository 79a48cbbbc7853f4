/*
 * View geometry for the tiled display: zoom limits, pan clamping, pyramid level choice, the tiles
 * under the view, and the full-image rectangle the view shows. Zoom maps pixels of the shown level
 * (imageWidth x imageHeight, in the view's rotated frame) to view units. Pan is the offset of the
 * image centre from the view centre in view units. Tile ranges and level switches work in the
 * levels' unrotated frame, reached through unturn or turn. Fit, clamping and the viewport
 * rectangle stay in the view's frame, swapping the full width and height when sideways.
 */
#include "viewer/pipeline/tile_view_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Lowest zoom in general; tile_min_zoom goes below it only when the fit zoom itself is smaller.
constexpr float kMinZoom = 0.05f;
// Zooms at or below this count as not yet known, and the viewport and level-switch functions
// refuse them.
constexpr float kUnknownZoom = 1e-6f;

bool usable(const TileViewGeometry& g) {
  // View sides of 1 or less count as not laid out yet.
  return g.imageWidth >= 1 && g.imageHeight >= 1 && g.viewWidth > 1 && g.viewHeight > 1;
}

// The view taken into the unrotated image frame: view size (bounding box) and the pan that gives
// the same view centre there.
struct Unturned {
  float vw, vh, px, py;
  int iw, ih;
};

Unturned unturn(const TileViewGeometry& g, float px, float py) {
  Unturned u{g.viewWidth, g.viewHeight, px, py, g.imageWidth, g.imageHeight};
  // Normalised to 0..359, so -90 becomes 270.
  const int r = ((g.rotation % 360) + 360) % 360;
  if (r == 0) return u;
  // Sideways, the unrotated image has its width and height exchanged.
  if (tile_rotation_sideways(r)) std::swap(u.iw, u.ih);
  double c = 1, s = 0;
  switch (r) {
    // Right angles use exact cosines and sines so that 90-degree views pick up no rounding.
    case 90: c = 0; s = 1; break;
    case 180: c = -1; s = 0; break;
    case 270: c = 0; s = -1; break;
    default: {
      const double a = r * 3.14159265358979323846 / 180.0;
      c = std::cos(a);
      s = std::sin(a);
    }
  }
  // The view centre's offset from the image centre is minus the pan; the view turns clockwise by
  // r, so the offset is turned back by -r.
  const double ox = -px, oy = -py;
  // Turns the offset back by -r. For example, at 90 degrees a pan of (10, 0) becomes (0, -10) in
  // the unrotated frame.
  const double ux = ox * c + oy * s, uy = -ox * s + oy * c;
  u.px = static_cast<float>(-ux);
  u.py = static_cast<float>(-uy);
  // The unrotated view size is the bounding box of the turned view: an 800 x 600 view is 600 x 800
  // at 90 degrees and about 990 x 990 at 45 degrees.
  u.vw = static_cast<float>(std::fabs(g.viewWidth * c) + std::fabs(g.viewHeight * s));
  u.vh = static_cast<float>(std::fabs(g.viewWidth * s) + std::fabs(g.viewHeight * c));
  return u;
}

// Turns a vector clockwise on screen by `rotation` degrees (sign -1 turns it back).
void turn(int rotation, int sign, float* x, float* y) {
  const int r = ((rotation % 360) + 360) % 360;
  if (r == 0) return;
  const double a = sign * r * 3.14159265358979323846 / 180.0;
  double c = std::cos(a), s = std::sin(a);
  // At multiples of 90 degrees, cos and sin are rounded to exactly 0, 1 or -1.
  if (r % 90 == 0) {
    c = std::round(c);
    s = std::round(s);
  }
  const double nx = *x * c - *y * s, ny = *x * s + *y * c;
  *x = static_cast<float>(nx);
  *y = static_cast<float>(ny);
}

}  // namespace

// Normalised first, so -90 and 450 also count as sideways.
bool tile_rotation_sideways(int rotation) {
  const int r = ((rotation % 360) + 360) % 360;
  return r == 90 || r == 270;
}

float tile_fit_zoom(const TileViewGeometry& g, int fullWidth, int fullHeight) {
  if (!usable(g)) return 0;
  // pixelsPerDip converts view units to device pixels and is taken as 1 when unset.
  const double s = g.pixelsPerDip > 0 ? g.pixelsPerDip : 1.0;
  const double iw = g.imageWidth, ih = g.imageHeight;
  // An optional fit box smaller than the view narrows the space the image is fitted into.
  const double aw = g.fitWidth > 0 ? std::min(g.fitWidth, g.viewWidth) : g.viewWidth;
  const double ah = g.fitHeight > 0 ? std::min(g.fitHeight, g.viewHeight) : g.viewHeight;
  // Whole pixels: 1022.67 DIPs at 150 % are 1534 pixels, and a zoom a hair above that would
  // reach into a 1535th.
  const double vw = std::floor(aw * s + 1e-3), vh = std::floor(ah * s + 1e-3);
  if (vw < 1 || vh < 1) return 0;
  // Both sides must fit: a 4000 x 3000 image in a 1600 x 900 pixel view at a scale of 1 gives
  // min(0.4, 0.3) = 0.3.
  double z = std::min(vw / (iw * s), vh / (ih * s));
  // With the full size known, the fit never exceeds one view unit per full-image pixel. Without
  // it, the fit never exceeds one view unit per level pixel.
  if (fullWidth >= 1 && fullHeight >= 1) {
    const bool sideways = tile_rotation_sideways(g.rotation);
    const double fw = sideways ? fullHeight : fullWidth, fh = sideways ? fullWidth : fullHeight;
    z = std::min(z, std::min(fw / iw, fh / ih));
  } else {
    z = std::min(z, 1.0);
  }
  float f = static_cast<float>(z);
  while (f > 0 && (double(f) * iw * s > vw || double(f) * ih * s > vh)) f = std::nextafter(f, 0.0f);
  return f;
}

float tile_min_zoom(const TileViewGeometry& g, int fullWidth, int fullHeight) {
  // Without usable geometry, the floor is the fixed minimum.
  if (!usable(g)) return kMinZoom;
  // box is the zoom at which the image shrinks to 12 % of the view (at least 96 units), taking
  // whichever side needs more and never going below 0.05. A 1000 x 800 view and a 10000 x 8000
  // image give 0.012, raised to 0.05.
  const float bw = std::max(0.12f * g.viewWidth, 96.0f);
  const float bh = std::max(0.12f * g.viewHeight, 96.0f);
  const float box =
      std::max(kMinZoom, std::max(bw / static_cast<float>(g.imageWidth), bh / static_cast<float>(g.imageHeight)));
  const float fit = tile_fit_zoom(g, fullWidth, fullHeight);
  // An image whose fit is below box may still be zoomed out to its fit.
  return fit > 0 ? std::min(box, fit) : box;
}

float tile_clamp_zoom(const TileViewGeometry& g, float zoom, bool active, int fullWidth, int fullHeight) {
  // Without active, the full size is left out of the minimum.
  const float m = active ? tile_min_zoom(g, fullWidth, fullHeight) : tile_min_zoom(g);
  if (m > zoom) return m;
  if (active && fullWidth > 0 && fullHeight > 0 && g.imageWidth > 0) {
    // The full width in the view's frame, so the ratio is full size / shown level size.
    const int fw = tile_rotation_sideways(g.rotation) ? fullHeight : fullWidth;
    // The upper limit is two view units per full-image pixel, but never below 1: a 1024-wide level
    // of a 4096-wide image caps zoom at 8.
    const float most = std::max(1.0f, 2.0f * static_cast<float>(fw) / static_cast<float>(g.imageWidth));
    if (zoom > most) return most;
  }
  return zoom;
}

void tile_clamp_pan(const TileViewGeometry& g, float zoom, float* panX, float* panY) {
  if (zoom <= 0 || !usable(g)) {
    *panX = *panY = 0;
    return;
  }
  // The image centre may move by half the size difference. A larger image therefore keeps the view
  // covered, and a smaller one stays inside it: 2000 wide at zoom 0.5 in an 800 view allows 100.
  const float mx = std::fabs(static_cast<float>(g.imageWidth) * zoom - g.viewWidth) / 2;
  const float my = std::fabs(static_cast<float>(g.imageHeight) * zoom - g.viewHeight) / 2;
  *panX = std::clamp(*panX, -mx, mx);
  *panY = std::clamp(*panY, -my, my);
}

int tile_desired_level(const std::vector<PyramidLevel>& levels, int currentLevel, int coarsest, int fullWidth,
                       int fullHeight, float zoom) {
  // Empty levels or an out-of-range current level select level 0.
  if (levels.empty() || currentLevel < 0 || currentLevel >= static_cast<int>(levels.size())) return 0;
  const bool bounded = coarsest >= 0 && coarsest < static_cast<int>(levels.size());
  // Without a valid coarsest bound, images whose longer side is at most kLevelZeroOnlySide always
  // use level 0.
  if (!bounded && std::max(fullWidth, fullHeight) <= kLevelZeroOnlySide) return 0;
  const float w = static_cast<float>(levels[currentLevel].width);
  const float need = zoom * w;
  int best = currentLevel;
  // The current level is kept while zoom stays between 0.4 and 1, so small zoom changes do not
  // flip levels.
  if (!(need <= w && need >= 0.4f * w)) {
    best = 0;
    int bestWidth = levels[0].width;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
      const auto& l = levels[i];
      // Otherwise the narrowest level at least need wide is chosen, with level 0 when none is. For
      // example, levels 4000, 2000 and 1000 wide with a need of 1500 pick the 2000-wide level.
      if (l.valid() && need <= static_cast<float>(l.width) && l.width <= bestWidth) {
        best = i;
        bestWidth = l.width;
      }
    }
  }
  // A valid coarsest keeps the result from being any coarser than that level.
  return bounded ? std::min(best, coarsest) : best;
}

namespace {

// The tiles under the view widened by `margin` views on every side.
TileRange range_around_view(const PyramidLevel& level, const TileViewGeometry& g, float zoom, float panX, float panY,
                            double margin) {
  TileRange whole{0, 0, level.tilesX, level.tilesY};
  // Without a usable view or zoom, every tile of the level counts.
  if (g.viewWidth <= 0 || g.viewHeight <= 0 || zoom <= 0 || g.imageWidth <= 0 || g.imageHeight <= 0) return whole;
  const Unturned u = unturn(g, panX, panY);
  const double iw = u.iw, ih = u.ih;
  // The view's left and top edges in unrotated shown-image pixels: the view centre minus half the
  // view, divided by zoom.
  const double left = iw / 2 - (u.vw / 2 + u.px) / zoom;
  const double top = ih / 2 - (u.vh / 2 + u.py) / zoom;
  const double ww = u.vw / zoom, wh = u.vh / zoom;
  // Scales shown-image pixels to this level's pixels, so the range can be asked for any level.
  const double sx = level.width / iw, sy = level.height / ih;
  // Clamped in double before truncation: a far pan must not overflow int.
  auto trunc_clamped = [](double v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
  };
  // margin views are added on each side; tile_visible_range's 0.5 covers twice the view in each
  // direction.
  const int x0 = trunc_clamped((left - margin * ww) * sx, 0, level.width);
  const int y0 = trunc_clamped((top - margin * wh) * sy, 0, level.height);
  const int x1 = trunc_clamped(std::ceil((left + (1 + margin) * ww) * sx), 0, level.width);
  const int y1 = trunc_clamped(std::ceil((top + (1 + margin) * wh) * sy), 0, level.height);
  TileRange r;
  // c1 and r1 are exclusive, and the end pixel rounds up to a whole tile: x0 700 and x1 1100 give
  // columns 1 and 2.
  r.c0 = x0 / kTileSize;
  r.r0 = y0 / kTileSize;
  r.c1 = std::min((x1 + kTileSize - 1) / kTileSize, level.tilesX);
  r.r1 = std::min((y1 + kTileSize - 1) / kTileSize, level.tilesY);
  return r;
}

}  // namespace

TileRange tile_visible_range(const PyramidLevel& level, const TileViewGeometry& g, float zoom, float panX, float panY) {
  return range_around_view(level, g, zoom, panX, panY, 0.5);
}

TileRange tile_shown_range(const PyramidLevel& level, const TileViewGeometry& g, float zoom, float panX, float panY) {
  return range_around_view(level, g, zoom, panX, panY, 0.0);
}

TileRange tile_widen_range(const TileRange& r, const PyramidLevel& level) {
  // One more tile on each side, kept inside the level.
  return {std::max(0, r.c0 - 1), std::max(0, r.r0 - 1), std::min(level.tilesX, r.c1 + 1),
          std::min(level.tilesY, r.r1 + 1)};
}

int tile_first_level(const std::vector<PyramidLevel>& levels, int fullWidth, int fullHeight, float viewWidth,
                     float viewHeight) {
  // Small images start on level 0.
  if (std::max(fullWidth, fullHeight) <= kLevelZeroOnlySide) return 0;
  // t is the view's longer side, at least one tile. The last, coarsest level with both sides at
  // least t is chosen, so the first level covers the view.
  const int t = std::max(kTileSize, static_cast<int>(std::max(viewWidth, viewHeight)));
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    if (levels[i].valid() && levels[i].width >= t && levels[i].height >= t) chosen = i;
  }
  if (chosen >= 0) return chosen;
  // A long thin image has no such level, and its level 0 is wider than any bitmap: the smallest
  // level whose longer side reaches t.
  chosen = 0;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    if (levels[i].valid() && std::max(levels[i].width, levels[i].height) >= t) chosen = i;
  }
  return chosen;
}

int tile_preview_level(const std::vector<PyramidLevel>& levels, int fullWidth, int fullHeight, int previewWidth,
                       int previewHeight) {
  if (levels.empty()) return -1;
  const int last = static_cast<int>(levels.size()) - 1;
  // Without a preview size, the choice falls back on the image size alone.
  if (previewWidth < 1 || previewHeight < 1) return std::max(fullWidth, fullHeight) <= kLevelZeroOnlySide ? 0 : last;
  auto covers = [&](int i) {
    return levels[i].valid() && levels[i].width >= previewWidth && levels[i].height >= previewHeight;
  };
  // Finds the first level that covers the preview on both sides, then moves on to the coarsest
  // level in the unbroken run after it that still covers it. When no level covers it, the last
  // level is used.
  int i = 0;
  while (i <= last && !covers(i)) ++i;
  if (i > last) return last;
  while (i + 1 <= last && covers(i + 1)) ++i;
  return i;
}

bool tile_viewport_in_image(const TileViewGeometry& g, int fullWidth, int fullHeight, float zoom, float panX,
                            float panY, TileViewportInfo* info) {
  *info = TileViewportInfo{};
  if (!usable(g) || zoom <= kUnknownZoom || fullWidth < 1 || fullHeight < 1) return false;
  const bool sideways = tile_rotation_sideways(g.rotation);
  const int fw = sideways ? fullHeight : fullWidth, fh = sideways ? fullWidth : fullHeight;
  const double iw = g.imageWidth, ih = g.imageHeight;
  // The view centre in shown-image pixels. sx and sy scale it to full-image pixels in the view's
  // frame.
  const double cx = iw / 2 - panX / zoom, cy = ih / 2 - panY / zoom;
  const double ww = g.viewWidth / zoom, wh = g.viewHeight / zoom;
  const double sx = fw / iw, sy = fh / ih;
  info->valid = true;
  info->fullWidth = fw;
  info->fullHeight = fh;
  info->zoom = zoom;
  info->panX = panX;
  info->panY = panY;
  // The corners are clamped to the full image, so a view wider than the image reports the whole
  // width.
  info->x0 = static_cast<float>(std::clamp((cx - ww / 2) * sx, 0.0, static_cast<double>(fw)));
  info->y0 = static_cast<float>(std::clamp((cy - wh / 2) * sy, 0.0, static_cast<double>(fh)));
  info->x1 = static_cast<float>(std::clamp((cx + ww / 2) * sx, 0.0, static_cast<double>(fw)));
  info->y1 = static_cast<float>(std::clamp((cy + wh / 2) * sy, 0.0, static_cast<double>(fh)));
  return true;
}

bool tile_center_pan(const TileViewGeometry& g, int fullWidth, int fullHeight, float zoom, float x, float y,
                     float* panX, float* panY) {
  if (g.imageWidth < 1 || g.imageHeight < 1 || fullWidth < 1 || fullHeight < 1) return false;
  const bool sideways = tile_rotation_sideways(g.rotation);
  const float fw = static_cast<float>(sideways ? fullHeight : fullWidth);
  const float fh = static_cast<float>(sideways ? fullWidth : fullHeight);
  // The target point is clamped into the full image before conversion.
  const float cx = std::clamp(x, 0.0f, fw), cy = std::clamp(y, 0.0f, fh);
  const float iw = static_cast<float>(g.imageWidth), ih = static_cast<float>(g.imageHeight);
  *panX = (iw / 2 - iw * cx / fw) * zoom;
  *panY = (ih / 2 - ih * cy / fh) * zoom;
  // The pan puts full-image point (x, y) at the view centre. For example, x = fw/4 on a 1000-wide
  // level at zoom 2 gives panX = (500 - 250) x 2 = 500, which is then clamped.
  tile_clamp_pan(g, zoom, panX, panY);
  return true;
}

void tile_switch_pan(const PyramidLevel& from, const PyramidLevel& to, int fullWidth, int fullHeight, int rotation,
                     float zoom, float panX, float panY, float newZoom, float* outX, float* outY) {
  *outX = panX;
  *outY = panY;
  // Invalid levels, sizes below 1 or an unknown zoom leave the pan unchanged.
  if (!from.valid() || !to.valid() || fullWidth < 1 || fullHeight < 1 || zoom <= kUnknownZoom) return;
  // The point under the view centre is found in the unrotated frame, where the level sizes apply.
  turn(rotation, -1, &panX, &panY);
  const double cx = from.width / 2.0 - panX / zoom, cy = from.height / 2.0 - panY / zoom;
  // Mapped through full-image coordinates: centre x 500 on a 1000-wide level of a 4000-wide image
  // is full x 2000, which is x 1000 on a 2000-wide target level.
  const double fx = cx * fullWidth / from.width, fy = cy * fullHeight / from.height;
  const double nx = fx * to.width / fullWidth, ny = fy * to.height / fullHeight;
  // The pan that puts that point at the centre at newZoom, turned back into the view's frame
  // below.
  float x = static_cast<float>((to.width / 2.0 - nx) * newZoom);
  float y = static_cast<float>((to.height / 2.0 - ny) * newZoom);
  turn(rotation, 1, &x, &y);
  *outX = x;
  *outY = y;
}
