// The tiled source: a large image delivered tile by tile (by the flat interface, from the
// viewer's decoders), drawn over a stretched preview that shows wherever tiles are missing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/render/image_source.h"

namespace ui {

std::unique_ptr<IImageSource> CreateTiledSource(int width, int height, int tileSize, Renderer& renderer) {
  return std::make_unique<TiledSource>(width, height, tileSize, &renderer);
}

TiledSource::TiledSource(int w, int h, int size, Renderer* r)
    : width(w), height(h), tileSize(size > 0 ? size : 512), renderer(r) {}

void TiledSource::SetTile(int column, int row, const void* pixels, int w, int h, int stride) {
  if (!renderer || !pixels || w <= 0 || h <= 0) return;
  ComPtr<ID2D1Bitmap> bitmap = renderer->CreateBitmapFromPixels(pixels, w, h, stride);
  if (!bitmap) return;
  tiles[{column, row}] = Tile{std::move(bitmap), w, h};
}

void TiledSource::SetPreview(ComPtr<ID2D1Bitmap> bitmap, int, int) { preview = std::move(bitmap); }

void TiledSource::ClearTiles() {
  tiles.clear();
  preview.Reset();
}

void TiledSource::Draw(Renderer& r, const ImageDrawContext ctx) {
  const D2D_RECT_F& d = ctx.destination;
  if (preview) {
    const bool linear = ctx.antialias || ctx.scale < 4.0f;
    r.DrawBitmap(preview.Get(), d, 1.0f,
                 linear ? D2D1_BITMAP_INTERPOLATION_MODE_LINEAR : D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
  if (d.right - d.left <= 0 || d.bottom - d.top <= 0) return;
  const int64_t n = tileSize;
  const int64_t columns = (int64_t(width) + n - 1) / n;
  const int64_t rows = (int64_t(height) + n - 1) / n;
  const double s = ctx.scale;
  // Only present tiles are visited; they are drawn row by row, each row left to right, so the
  // overlaps fall the same way whatever order the tiles arrived in.
  std::vector<std::pair<std::pair<int, int>, const Tile*>> present;  // ((row, column), tile)
  present.reserve(tiles.size());
  for (const auto& [key, tile] : tiles) {
    if (key.first < 0 || key.second < 0 || key.first >= columns || key.second >= rows) continue;
    present.push_back({{key.second, key.first}, &tile});
  }
  std::sort(present.begin(), present.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [place, tile] : present) {
    const int64_t row = place.first, column = place.second;
    // One pixel of overlap on every side hides the seams between neighbours.
    const D2D_RECT_F at = D2D1::RectF(float(std::floor(d.left + s * double(column * n)) - 1),
                                      float(std::floor(d.top + s * double(row * n)) - 1),
                                      float(std::ceil(d.left + s * double(column * n + tile->width)) + 1),
                                      float(std::ceil(d.top + s * double(row * n + tile->height)) + 1));
    r.DrawBitmap(tile->bitmap.Get(), at, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
}

}  // namespace ui
