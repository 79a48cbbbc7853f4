// The arithmetic of the tiled display, kept apart from the controller so it can be checked as
// tables and built without Windows: zoom and pan limits, the level a zoom wants, the tiles a view
// needs, the first level of an image, and the visible rectangle and centring for the minimap.
//
// Zoom is the view's zoom relative to the shown level's pixel grid; pan is the view's pan in DIPs.
// The view's image size is what the view reports (width and height exchanged at 90 and 270
// degrees); level and full sizes are the unrotated image's. A turned image's view rectangle is
// taken back into the unrotated frame (its bounding box there) before tiles are chosen.
#pragma once

#include <vector>

#include "viewer/pipeline/tile_pyramid.h"

struct TileViewGeometry {
  float viewWidth = 0, viewHeight = 0;  // the view's rectangle, DIPs
  int imageWidth = 0, imageHeight = 0;  // the view's image size as the view reports it
  int rotation = 0;                     // degrees, 0..359
  // What a fit may fill, DIPs around the view's centre: less than the view where the window's
  // frame line lies over its outer pixels; 0 for the whole view.
  float fitWidth = 0, fitHeight = 0;
  double pixelsPerDip = 1.0;
};

// Tile columns [c0, c1) and rows [r0, r1) of one level.
struct TileRange {
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  bool operator==(const TileRange& o) const { return c0 == o.c0 && r0 == o.r0 && c1 == o.c1 && r1 == o.r1; }
};

// Where the view lies in the whole picture, in full-image pixels of the picture as shown (turned
// with the view, so it matches the minimap's turned picture).
struct TileViewportInfo {
  bool valid = false;
  int fullWidth = 0, fullHeight = 0;  // as shown: exchanged at 90 and 270 degrees
  float zoom = 1.0f;
  float panX = 0, panY = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// `open` shows an image up to this longer side whole at level 0; one opened from a preview
// changes levels whatever its size.
constexpr int kLevelZeroOnlySide = 16384;

bool tile_rotation_sideways(int rotation);

// The zoom that shows the whole view image inside the fit area: never past the full image's 1:1
// (full sizes unrotated, as elsewhere here; 0 for an image shown whole, whose 1:1 is zoom 1), and
// counted in whole device pixels, so the drawn picture never runs past the area's last pixel
// column or row, however the DIPs round. 0 when the geometry is unusable.
float tile_fit_zoom(const TileViewGeometry& g, int fullWidth = 0, int fullHeight = 0);

// The least zoom: the picture is never made smaller than a box of 12 % of the view (at least 96
// DIPs) on either axis, 0.05 at the least, except that the fit zoom always stays in reach: a thin
// strip or a tiny image that the box would enlarge fits whole instead.
float tile_min_zoom(const TileViewGeometry& g, int fullWidth = 0, int fullHeight = 0);
// `active`: a pyramid is open (its current level >= 0); its full size then bounds the zoom.
float tile_clamp_zoom(const TileViewGeometry& g, float zoom, bool active, int fullWidth, int fullHeight);
void tile_clamp_pan(const TileViewGeometry& g, float zoom, float* panX, float* panY);

// The level a zoom on the current level wants: kept while the shown width lies between 0.4 and 1.0
// of the level's width, else the narrowest level at least as wide as the shown width. An image
// opened from a preview passes the level covering its preview as `coarsest` (-1 for none): it never
// shows a coarser one, so its fitted view stays on the preview's level, and the "level 0 only"
// rule of images up to 16384 pixels does not hold for it.
int tile_desired_level(const std::vector<PyramidLevel>& levels, int currentLevel, int coarsest, int fullWidth,
                       int fullHeight, float zoom);

// The level's tiles under the view plus half a view on every side; the whole level when the
// geometry is unusable.
TileRange tile_visible_range(const PyramidLevel& level, const TileViewGeometry& g, float zoom, float panX, float panY);
// The level's tiles under the view alone; the whole level when the geometry is unusable.
TileRange tile_shown_range(const PyramidLevel& level, const TileViewGeometry& g, float zoom, float panX, float panY);
// One more tile on every side, within the level.
TileRange tile_widen_range(const TileRange& r, const PyramidLevel& level);
inline bool tile_range_holds(const TileRange& r, int column, int row) {
  return column >= r.c0 && column < r.c1 && row >= r.r0 && row < r.r1;
}

// The level `open` starts with: level 0 up to 16384 on the longer side, else the smallest level
// whose both sides reach max(512, the view's larger side); for a long thin image, where none
// does, the smallest whose longer side reaches it.
int tile_first_level(const std::vector<PyramidLevel>& levels, int fullWidth, int fullHeight, float viewWidth,
                     float viewHeight);
// The level `openWithPreview` starts with: with a usable preview the smallest level still covering
// it (the last level when none does); without one level 0 up to 16384, else the last level.
int tile_preview_level(const std::vector<PyramidLevel>& levels, int fullWidth, int fullHeight, int previewWidth,
                       int previewHeight);

bool tile_viewport_in_image(const TileViewGeometry& g, int fullWidth, int fullHeight, float zoom, float panX,
                            float panY, TileViewportInfo* info);
// The pan that puts the shown picture's point (x, y) (full-image pixels as shown) at the view
// centre, within the pan limits; false when the geometry is unusable.
bool tile_center_pan(const TileViewGeometry& g, int fullWidth, int fullHeight, float zoom, float x, float y,
                     float* panX, float* panY);

// Pan after a level switch from `from` to `to` that keeps the full-image point under the view
// centre in place; `zoom` is the old zoom, `newZoom` the new one; pans are in the view's frame.
void tile_switch_pan(const PyramidLevel& from, const PyramidLevel& to, int fullWidth, int fullHeight, int rotation,
                     float zoom, float panX, float panY, float newZoom, float* outX, float* outY);
