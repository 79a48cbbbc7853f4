// ui::ImageViewWidget tiled mode: a very large image handed in tile by tile over a low-resolution
// preview of the whole. Tiles may arrive in any order and be evicted; where one is missing the
// preview shows through. A rotated tiled image turns exactly like a rotated bitmap: the preview and
// the tile grid are laid out unrotated around the image centre and drawn under one rotation about
// that centre.
//
// Tiles live in tile-size bitmaps that are refilled rather than made anew (a dropped tile's bitmap
// serves the next), and where opaque tiles cover the whole view the preview under them is not
// drawn: under software rendering both are most of a pan's cost on the UI thread.
#include "toolkit/window/image_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ui {

namespace {

constexpr int kDefaultTileSize = 512;
// Enough for the tiles a pan drops before it asks for new ones; each holds a texture.
constexpr size_t kSpareTiles = 16;

bool AllOpaque(const void* pixels, int w, int h, int stride) {
  const auto* p = static_cast<const uint8_t*>(pixels);
  const size_t pitch = stride > 0 ? size_t(stride) : size_t(w) * 4;
  for (int y = 0; y < h; ++y, p += pitch) {
    for (int x = 0; x < w; ++x)
      if (p[size_t(x) * 4 + 3] != 255) return false;
  }
  return true;
}

// Truncation toward zero, kept inside int for views far away from the image.
int TruncToInt(double v) {
  v = std::trunc(v);
  if (v < double(INT_MIN / 2)) return INT_MIN / 2;
  if (v > double(INT_MAX / 2)) return INT_MAX / 2;
  return int(v);
}

int CeilDiv(int n, int t) { return n <= 0 ? 0 : int((int64_t(n) + t - 1) / t); }

D2D1_POINT_2F Apply(const D2D1::Matrix3x2F& m, float x, float y) { return m.TransformPoint(D2D1::Point2F(x, y)); }

}  // namespace

void ImageViewWidget::SetTiled(int fw, int fh, int ts, Renderer& renderer) {
  tilePreview.Reset();
  tilePreviewWidth = tilePreviewHeight = 0;
  Retile(fw, fh, ts, renderer);
}

void ImageViewWidget::Retile(int fw, int fh, int ts, Renderer&) {
  const int size = ts > 0 ? ts : kDefaultTileSize;
  for (auto& [key, tile] : tiles) SpareTile(tile);
  tiles.clear();
  if (size != tileSize) spareTiles.clear();
  if (!tiled) {
    tilePreview.Reset();
    tilePreviewWidth = tilePreviewHeight = 0;
  }
  bitmap.Reset();
  bitmapWidth = bitmapHeight = 0;
  tiled = true;
  fullWidth = fw;
  fullHeight = fh;
  tileSize = size;
}

void ImageViewWidget::SpareTile(TileBitmap& tile) {
  if (tile.reusable && tile.bitmap && spareTiles.size() < kSpareTiles) spareTiles.push_back(std::move(tile.bitmap));
  tile.bitmap.Reset();
}

void ImageViewWidget::SetTile(int column, int row, const void* pixels, int w, int h, int stride, Renderer& renderer) {
  if (!tiled || !pixels || w <= 0 || h <= 0) return;
  TileBitmap& tile = tiles[{column, row}];
  ComPtr<ID2D1Bitmap> into;
  if (w <= tileSize && h <= tileSize) {
    if (tile.reusable && tile.bitmap) {
      into = tile.bitmap;
    } else if (!spareTiles.empty()) {
      into = std::move(spareTiles.back());
      spareTiles.pop_back();
    } else {
      into = renderer.CreateTileBitmap(tileSize);
    }
  }
  const bool filled = into && renderer.FillTile(into.Get(), pixels, w, h, stride);
  ComPtr<ID2D1Bitmap> made = filled ? into : renderer.CreateBitmapFromPixels(pixels, w, h, stride);
  if (!made) {
    if (!tile.bitmap) tiles.erase({column, row});
    return;
  }
  tile.bitmap = std::move(made);
  tile.reusable = filled;
  tile.width = w;
  tile.height = h;
  tile.opaque = AllOpaque(pixels, w, h, stride);
}

void ImageViewWidget::SetTilePreview(ComPtr<ID2D1Bitmap> preview, int w, int h) {
  tilePreview = std::move(preview);
  tilePreviewWidth = w;
  tilePreviewHeight = h;
}

void ImageViewWidget::EvictTile(int column, int row) {
  const auto it = tiles.find({column, row});
  if (it == tiles.end()) return;
  SpareTile(it->second);
  tiles.erase(it);
}

void ImageViewWidget::ClearTiles() {
  tiles.clear();
  spareTiles.clear();
  tilePreview.Reset();
  tilePreviewWidth = tilePreviewHeight = 0;
  if (!tiled) return;
  tiled = false;
  fullWidth = fullHeight = 0;
}

bool ImageViewWidget::TilesCoverView(const TileRange& range) const {
  if (range.c1 <= range.c0 || range.r1 <= range.r0) return false;
  for (int row = range.r0; row < range.r1; ++row) {
    for (int col = range.c0; col < range.c1; ++col) {
      const auto it = tiles.find({col, row});
      if (it == tiles.end() || !it->second.opaque) return false;
    }
  }
  return true;
}

// The view rectangle taken into the unrotated image's frame (its bounding box there when the image
// is turned), then into image pixels.
ImageViewWidget::TileRange ImageViewWidget::VisibleTileRange() const {
  TileRange range;
  if (zoom <= 0 || tileSize <= 0) return range;
  const D2D1_POINT_2F c = ViewCentre();
  const float cx = c.x + panX, cy = c.y + panY;
  const float left = cx - zoom * float(fullWidth) / 2, top = cy - zoom * float(fullHeight) / 2;

  float x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
  if (rotation != 0) {
    D2D1::Matrix3x2F unturn = ImageRotation();
    unturn.Invert();
    const D2D1_POINT_2F p[4] = {Apply(unturn, rect.left, rect.top), Apply(unturn, rect.right, rect.top),
                                Apply(unturn, rect.left, rect.bottom), Apply(unturn, rect.right, rect.bottom)};
    x0 = x1 = p[0].x;
    y0 = y1 = p[0].y;
    for (const D2D1_POINT_2F& q : p) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
  }
  const double vx0 = (x0 - left) / zoom, vy0 = (y0 - top) / zoom;
  const double vx1 = (x1 - left) / zoom, vy1 = (y1 - top) / zoom;
  range.c0 = std::max(0, TruncToInt(vx0 / tileSize));
  range.c1 = std::min(CeilDiv(fullWidth, tileSize), TruncToInt(vx1 / tileSize) + 1);
  range.r0 = std::max(0, TruncToInt(vy0 / tileSize));
  range.r1 = std::min(CeilDiv(fullHeight, tileSize), TruncToInt(vy1 / tileSize) + 1);
  return range;
}

void ImageViewWidget::DrawTiled(Renderer& r) {
  ID2D1DeviceContext* target = r.RT();
  if (!target) return;
  const TileRange range = VisibleTileRange();
  const bool covered = TilesCoverView(range);
  if (tilePreview && checkerboard && !covered) DrawCheckerboard(r, r.AtLeastOnePixel(ImageBox()));

  // The unrotated box: the whole image at its own width and height, centred on the image centre.
  const D2D1_POINT_2F c = ViewCentre();
  const float cx = c.x + panX, cy = c.y + panY;
  const D2D1_RECT_F box = D2D1::RectF(cx - zoom * float(fullWidth) / 2, cy - zoom * float(fullHeight) / 2,
                                      cx + zoom * float(fullWidth) / 2, cy + zoom * float(fullHeight) / 2);
  D2D1::Matrix3x2F found;
  target->GetTransform(&found);
  if (rotation != 0) target->SetTransform(ImageRotation() * found);

  if (tilePreview && !covered) {
    // A layer shown smaller than its own pixels is reduced like a still bitmap; a magnified one is
    // smoothed as far as 4x.
    const bool reduced = tilePreviewWidth > 0 && zoom * float(fullWidth) < float(tilePreviewWidth);
    const D2D1_RECT_F shown = r.AtLeastOnePixel(box);
    if (reduced)
      r.DrawBitmapHQ(tilePreview.Get(), shown, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    else
      r.DrawBitmap(tilePreview.Get(), shown, 1,
                   antialias || zoom < 4 ? D2D1_BITMAP_INTERPOLATION_MODE_LINEAR
                                         : D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
  const float ts = float(tileSize);
  // Each tile fills exactly its own part of the image box, drawn aliased: a pixel belongs to the
  // tile that holds its centre, so neighbours meet without a seam or an overlap, and at 100% every
  // screen pixel is one image pixel (a tile stretched over its neighbours would double and drop
  // rows and columns at each seam). A tile thinner than a device pixel still takes one.
  const D2D1_ANTIALIAS_MODE savedMode = target->GetAntialiasMode();
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  for (int row = range.r0; row < range.r1; ++row) {
    for (int col = range.c0; col < range.c1; ++col) {
      const auto it = tiles.find({col, row});
      if (it == tiles.end()) continue;
      const TileBitmap& tile = it->second;
      const D2D1_RECT_F dest = D2D1::RectF(box.left + zoom * float(col) * ts, box.top + zoom * float(row) * ts,
                                           box.left + zoom * (float(col) * ts + float(tile.width)),
                                           box.top + zoom * (float(row) * ts + float(tile.height)));
      // The tile's own pixels of a possibly larger bitmap, in the bitmap's DIPs.
      const D2D1_SIZE_F dips = tile.bitmap->GetSize();
      const D2D1_SIZE_U px = tile.bitmap->GetPixelSize();
      const D2D1_RECT_F source = D2D1::RectF(0, 0, px.width ? float(tile.width) * dips.width / float(px.width) : 0,
                                             px.height ? float(tile.height) * dips.height / float(px.height) : 0);
      r.DrawBitmapPart(tile.bitmap.Get(), r.AtLeastOnePixel(dest), source, 1,
                       D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    }
  }
  target->SetAntialiasMode(savedMode);
  target->SetTransform(found);
}

}  // namespace ui
