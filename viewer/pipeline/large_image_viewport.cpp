// LargeImageController: the viewport side. Every zoom and pan of the main image view arrives
// here; after a short rest (the debounce) the controller switches levels or requests the tiles
// around the view, and a 16 ms poll moves finished tiles into the view and the cache.
#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/tile_region_reader.h"
#include "viewer/pipeline/window_link.h"

namespace {

constexpr unsigned kDebounceSameLevel = 50;
constexpr unsigned kDebounceLevelChange = 200;
constexpr unsigned kTilePollMs = 16;
constexpr int kTilesPerTick = 8;
constexpr float kUnknownZoom = 1e-6f;
constexpr int kFullPreviewSide = 16384;

void CALLBACK debounce_timer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_large_image) g_large_image->debounce();
}

void CALLBACK tile_poll_timer(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_large_image) {
    KillTimer(nullptr, id);
    return;
  }
  g_large_image->collectTiles();
}

}  // namespace

void on_viewport_changed(uint64_t, float zoom, float panX, float panY, void* user) {
  if (user) static_cast<LargeImageController*>(user)->onViewportChanged(zoom, panX, panY);
}

TileViewGeometry LargeImageController::geometry() const {
  TileViewGeometry g;
  const UiRect r = ui_widget_get_rect(view_);
  g.viewWidth = r.right - r.left;
  g.viewHeight = r.bottom - r.top;
  g.imageWidth = ui_image_width(view_);
  g.imageHeight = ui_image_height(view_);
  g.rotation = ui_image_get_rotation(view_);
  g.pixelsPerDip = pixelsPerDip();
  // A window with the toolkit's own frame (its client is the whole window) draws the frame line
  // over the client's outermost pixels unless it is maximised: a view reaching the client's edge
  // gives them up to the fit on both sides alike, so the centred picture stays clear of the line.
  const HWND hwnd = reinterpret_cast<HWND>(ui_window_hwnd(window_));
  RECT client{}, outer{};
  if (hwnd && !IsZoomed(hwnd) && GetClientRect(hwnd, &client) && GetWindowRect(hwnd, &outer) &&
      outer.right - outer.left == client.right && outer.bottom - outer.top == client.bottom) {
    const double s = g.pixelsPerDip;
    const float line = float(std::ceil(0.5 * s - 1e-3) / s);  // half a DIP, in whole pixels
    const float cw = float(client.right / s), ch = float(client.bottom / s);
    const float dx = std::max({0.0f, r.left < line ? line - r.left : 0.0f,
                               r.right > cw - line ? r.right - (cw - line) : 0.0f});
    const float dy = std::max({0.0f, r.top < line ? line - r.top : 0.0f,
                               r.bottom > ch - line ? r.bottom - (ch - line) : 0.0f});
    g.fitWidth = g.viewWidth - 2 * dx;
    g.fitHeight = g.viewHeight - 2 * dy;
  }
  return g;
}

float LargeImageController::fitZoom() const {
  if (!view_) return 0;
  const TileViewGeometry g = geometry();
  return isActive() ? tile_fit_zoom(g, fullWidth_, fullHeight_) : tile_fit_zoom(g);
}

double LargeImageController::pixelsPerDip() const {
  const HWND hwnd = reinterpret_cast<HWND>(ui_window_hwnd(window_));
  const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  return dpi ? dpi / 96.0 : 1.0;
}

void LargeImageController::viewPixels(int* width, int* height) const {
  const UiRect r = ui_widget_get_rect(view_);
  const double px = pixelsPerDip();
  *width = int(std::ceil((r.right - r.left) * px));
  *height = int(std::ceil((r.bottom - r.top) * px));
}

void LargeImageController::onViewportChanged(float zoom, float panX, float panY) {
  if (!selfChange_) followViewSize();
  if (selfChange_ || currentLevel_ < 0) {
    window_link().update_zoom_label();
    return;
  }
  const float c = clampZoom(zoom);
  if (std::fabs(c - zoom) > 1e-4f) {
    if (zoom > 0) {
      panX *= c / zoom;
      panY *= c / zoom;
    }
    // Scaled about the view's centre, the pan could leave the picture beside the view.
    clampPan(c, &panX, &panY);
    selfChange_ = true;
    ui_image_set_zoom(view_, c);
    ui_image_set_pan(view_, panX, panY);
    selfChange_ = false;
    zoom = c;
  }
  zoom_ = zoom;
  panX_ = panX;
  panY_ = panY;
  window_link().update_zoom_label();
  restartDebounce(desiredLevel(zoom) == currentLevel_ ? kDebounceSameLevel : kDebounceLevelChange);
}

// A view of a new size (the window resized, maximised, restored, made borderless) has a new fit
// and with it a new least zoom: the view's range follows, so that the wheel reaches the whole
// picture again and stops there.
void LargeImageController::followViewSize() {
  const UiRect r = ui_widget_get_rect(view_);
  const float w = r.right - r.left, h = r.bottom - r.top;
  if (w == rangeViewWidth_ && h == rangeViewHeight_) return;
  rangeViewWidth_ = w;
  rangeViewHeight_ = h;
  window_link().follow_zoom_range();
}

float LargeImageController::minZoom() const {
  if (!view_) return 0.05f;
  return isActive() ? tile_min_zoom(geometry(), fullWidth_, fullHeight_) : tile_min_zoom(geometry());
}

float LargeImageController::clampZoom(float zoom) const {
  if (!view_) return zoom;
  return tile_clamp_zoom(geometry(), zoom, currentLevel_ >= 0, fullWidth_, fullHeight_);
}

void LargeImageController::clampPan(float zoom, float* panX, float* panY) const {
  if (!view_) {
    *panX = *panY = 0;
    return;
  }
  tile_clamp_pan(geometry(), zoom, panX, panY);
}

int LargeImageController::desiredLevel(float zoom) const {
  return tile_desired_level(levels_, currentLevel_, previewLevel_, fullWidth_, fullHeight_, zoom);
}

int LargeImageController::protectedLevel() const {
  return previewLevel_ >= 0 ? previewLevel_ : static_cast<int>(levels_.size()) - 1;
}

bool LargeImageController::layerServes(int level, float zoom) const {
  if (previewLevel_ >= 0 || level < 0 || level >= static_cast<int>(levels_.size()) || layerWidth_ < 1) return false;
  const PyramidLevel& l = levels_[level];
  const double px = zoom * pixelsPerDip();
  return px * l.width <= layerWidth_ + 0.5 && px * l.height <= layerHeight_ + 0.5;
}

TileRange LargeImageController::keptRange(int level) const {
  if (level < 0 || level >= static_cast<int>(levels_.size())) return TileRange{};
  float px = 0, py = 0;
  ui_image_get_pan(view_, &px, &py);
  const PyramidLevel& l = levels_[level];
  return tile_widen_range(tile_visible_range(l, geometry(), ui_image_get_zoom(view_), px, py), l);
}

void LargeImageController::dropFarTiles() {
  if (currentLevel_ < 0) return;
  const TileRange kept = keptRange(currentLevel_);
  for (const TileKey& k : tileCache_.useOrder()) {
    if (k.level == currentLevel_ && !tile_range_holds(kept, k.tx, k.ty)) dropViewTile(k.tx, k.ty);
  }
}

void LargeImageController::showTile(int column, int row, const uint8_t* pixels, int width, int height, int stride,
                                    bool standIn) {
  ui_image_set_tile(view_, window_, column, row, pixels, width, height, stride);
  if (standIn)
    standIns_.insert({currentLevel_, column, row});
  else if (!standIns_.empty())
    standIns_.erase({currentLevel_, column, row});
}

void LargeImageController::dropViewTile(int column, int row) {
  ui_image_evict_tile(view_, column, row);
  if (!standIns_.empty()) standIns_.erase({currentLevel_, column, row});
}

bool LargeImageController::viewHoldsOwnTile(int column, int row) const {
  return ui_image_has_tile(view_, column, row) && !standIns_.count({currentLevel_, column, row});
}

int LargeImageController::shownImageWidth() const {
  return tile_rotation_sideways(ui_image_get_rotation(view_)) ? fullHeight_ : fullWidth_;
}

int LargeImageController::shownImageHeight() const {
  return tile_rotation_sideways(ui_image_get_rotation(view_)) ? fullWidth_ : fullHeight_;
}

void LargeImageController::visibleTileRange(int level, float zoom, float panX, float panY, int* firstColumn,
                                            int* firstRow, int* endColumn, int* endRow) const {
  TileRange r;
  if (level >= 0 && level < static_cast<int>(levels_.size()))
    r = tile_visible_range(levels_[level], geometry(), zoom, panX, panY);
  *firstColumn = r.c0;
  *firstRow = r.r0;
  *endColumn = r.c1;
  *endRow = r.r1;
}

// ---- Timers ----

void LargeImageController::restartDebounce(unsigned milliseconds) {
  killDebounce();
  debounceTimer_ = SetTimer(nullptr, 0, milliseconds, debounce_timer);
}

void LargeImageController::killDebounce() {
  if (debounceTimer_) KillTimer(nullptr, debounceTimer_);
  debounceTimer_ = 0;
}

void LargeImageController::startTilePoll() {
  if (!tilePollTimer_) tilePollTimer_ = SetTimer(nullptr, 0, kTilePollMs, tile_poll_timer);
}

void LargeImageController::stopTilePoll() {
  if (tilePollTimer_) KillTimer(nullptr, tilePollTimer_);
  tilePollTimer_ = 0;
}

void LargeImageController::debounce() {
  killDebounce();
  if (currentLevel_ < 0) return;
  installFullPreview();
  const int d = desiredLevel(zoom_);
  char line[160];
  if (d == currentLevel_) {
    const size_t before = inflightTiles_.size();
    dropFarTiles();
    showCachedTiles();
    // Requests still queued from an earlier rest are taken back and asked again only where the
    // view still wants them, in the new order: a pan never waits behind tiles it has left.
    std::vector<TileKey> dropped;
    workers_.clearRequests(&dropped);
    for (const TileKey& k : dropped) {
      inflightTiles_.erase(k);
      pendingTiles_.erase(k);
    }
    requestTiles(currentLevel_, nullptr);
    std::snprintf(line, sizeof line, "debounce: SAME lvl=%d zoom=%.3f inflight=%zu\xE2\x86\x92%zu", currentLevel_,
                  static_cast<double>(zoom_), before, inflightTiles_.size());
    memlog_write(line);
    if (inflightTiles_.empty()) {
      if (targetLevel_ < 0) stopTilePoll();
    } else {
      startTilePoll();
    }
  } else {
    std::snprintf(line, sizeof line, "debounce: LEVEL SWITCH %d\xE2\x86\x92%d zoom=%.3f", currentLevel_, d,
                  static_cast<double>(zoom_));
    memlog_write(line);
    beginLevelSwitch(d);
  }
}

// ---- Level switch ----

void LargeImageController::beginLevelSwitch(int level) {
  if (level < 0 || level >= static_cast<int>(levels_.size()) || !levels_[level].valid()) return;
  if (level == currentLevel_ || level == targetLevel_) return;
  workers_.clearRequests();
  // A read of another level's tile is no longer wanted: a coarse one can cover many megapixels of
  // the file, and the new level's tiles would wait behind it.
  workers_.cancelReads([level](const TileKey& k) { return k.level != level; });
  pendingTiles_.clear();
  inflightTiles_.clear();
  targetLevel_ = level;
  applyLevelSwitch();
  requestTargetTiles();
  char line[160];
  std::snprintf(line, sizeof line, "beginLevelSwitch: cur=%d pendingTiles=%zu inflight=%zu", currentLevel_,
                pendingTiles_.size(), inflightTiles_.size());
  memlog_write(line);
  if (inflightTiles_.empty()) {
    targetLevel_ = -1;
    pendingTiles_.clear();
    stopTilePoll();
  } else {
    startTilePoll();
  }
}

void LargeImageController::applyLevelSwitch() {
  if (targetLevel_ < 0) return;
  const float z0 = ui_image_get_zoom(view_);
  float p0x = 0, p0y = 0;
  ui_image_get_pan(view_, &p0x, &p0y);
  selfChange_ = true;
  const int old = currentLevel_;
  currentLevel_ = targetLevel_;
  const PyramidLevel& n = levels_[currentLevel_];

  standIns_.clear();  // the new grid starts without tiles
  if (preview_.usable() && layerWidth_ >= 1) {
    // The layer made from the preview covers the new grid as well as the old.
    ui_image_retile(view_, window_, n.width, n.height, kTileSize);
  } else {
    ui_image_set_tiled(view_, window_, n.width, n.height, kTileSize);
    setLayer(false);
  }
  // The coarsest level the image shows is kept, so zooming back out finds its tiles at hand.
  tileCache_.setProtectedLevels({protectedLevel()});

  const bool oldValid = old >= 0 && old < static_cast<int>(levels_.size());
  const float ratio = oldValid ? static_cast<float>(levels_[old].width) / static_cast<float>(n.width) : 1.0f;
  float z = z0;
  if (z <= kUnknownZoom) z = zoom_;
  if (z <= kUnknownZoom) z = 1.0f;
  const float nz = clampZoom(z * ratio);
  float px = p0x, py = p0y;
  if (oldValid) {
    tile_switch_pan(levels_[old], n, fullWidth_, fullHeight_, ui_image_get_rotation(view_), z, p0x, p0y, nz, &px,
                    &py);
  }
  // The levels' sizes round differently, so the same picture's bounds move by a fraction.
  clampPan(nz, &px, &py);
  // The view's zoom range counts pixels of the level shown: the new level's range, before its zoom.
  window_link().follow_zoom_range();

  TileRange range = tile_widen_range(tile_visible_range(n, geometry(), nz, px, py), n);
  if (layerServes(currentLevel_, nz)) range = TileRange{};
  for (int ty = range.r0; ty < range.r1; ++ty) {
    for (int tx = range.c0; tx < range.c1; ++tx) {
      TileCache::View t;
      if (tileCache_.get({currentLevel_, tx, ty}, &t)) showTile(tx, ty, t.pixels, t.width, t.height, 0, false);
    }
  }
  ui_image_set_zoom(view_, nz);
  ui_image_set_pan(view_, px, py);
  zoom_ = nz;
  panX_ = px;
  panY_ = py;
  selfChange_ = false;
  invalidate();
}

void LargeImageController::requestTargetTiles() {
  if (targetLevel_ >= 0) requestTiles(targetLevel_, &pendingTiles_);
}

void LargeImageController::holdTileReads(bool hold) {
  if (tileReadsHeld_ == hold) return;
  tileReadsHeld_ = hold;
  if (!hold && isActive()) restartDebounce(0);
}

void LargeImageController::requestTiles(int level, std::set<TileKey>* pending) {
  if (tileReadsHeld_ || fileReleased_ || level < 0 || level >= static_cast<int>(levels_.size()) ||
      layerServes(level, ui_image_get_zoom(view_)))
    return;
  const PyramidLevel& l = levels_[level];
  const float sx = static_cast<float>(fullWidth_) / static_cast<float>(l.width);
  const float sy = static_cast<float>(fullHeight_) / static_cast<float>(l.height);
  float px = 0, py = 0;
  ui_image_get_pan(view_, &px, &py);
  const TileViewGeometry g = geometry();
  const float z = ui_image_get_zoom(view_);
  const TileRange range = tile_widen_range(tile_visible_range(l, g, z, px, py), l);
  const TileRange shown = tile_shown_range(l, g, z, px, py);
  const bool earlierInFlight = !inflightTiles_.empty();
  int queued = 0;
  auto request = [&](int tx, int ty) {
    const TileKey key{level, tx, ty};
    if (tileCache_.get(key, nullptr) || inflightTiles_.count(key)) return;
    const int x = tx * kTileSize, y = ty * kTileSize;
    const int tw = std::min(kTileSize, l.width - x), th = std::min(kTileSize, l.height - y);
    if (tw <= 0 || th <= 0) return;
    TileWorker::Request req;
    req.key = key;
    req.x = static_cast<int>(x * sx);
    req.y = static_cast<int>(y * sy);
    req.width = std::min(static_cast<int>(std::ceil(tw * sx)), fullWidth_ - req.x);
    req.height = std::min(static_cast<int>(std::ceil(th * sy)), fullHeight_ - req.y);
    if (req.width <= 0 || req.height <= 0) return;
    req.outWidth = tw;
    req.outHeight = th;
    req.serial = ++tileRequestSerial_;
    workers_.start(path_, kWorkerThreads);  // nothing when they run
    workers_.enqueue(req);
    inflightTiles_[key] = req.serial;
    if (pending) pending->insert(key);
    ++queued;
  };
  // The tiles under the view first, then the ring around it, each part rows from the top and
  // each row from the left: the workers take requests in order, so what the user looks at is
  // read first.
  for (int ty = shown.r0; ty < shown.r1; ++ty)
    for (int tx = shown.c0; tx < shown.c1; ++tx) request(tx, ty);
  for (int ty = range.r0; ty < range.r1; ++ty) {
    for (int tx = range.c0; tx < range.c1; ++tx) {
      if (!tile_range_holds(shown, tx, ty)) request(tx, ty);
    }
  }
  if (queued) flow_.beginBatch(tile_clock_ms(), queued, earlierInFlight);
}

void LargeImageController::collectTiles() {
  bool uploaded = false;
  TileWorker::Result r;
  int took = 0;
  TileRange kept;
  bool keptKnown = false;
  for (int i = 0; i < kTilesPerTick && workers_.popResult(&r); ++i) {
    const double taken = tile_clock_ms();
    ++took;
    // A result settles only the request it answers: a read stopped at a level switch that ends
    // after its tile was asked for again leaves the newer request in flight. Pixels are shown
    // whichever request read them.
    const auto asked = inflightTiles_.find(r.key);
    const bool answers = asked != inflightTiles_.end() && asked->second == r.serial;
    if (answers) inflightTiles_.erase(asked);
    if (!r.failed && r.pixels) {
      if (r.key.level == currentLevel_ && !keptKnown) {
        kept = keptRange(currentLevel_);
        keptKnown = true;
      }
      // A tile the view has moved away from is only cached: the view holds the tiles around it,
      // the cache the rest, so the view's copies stay few (dropFarTiles).
      if (r.key.level == currentLevel_ && tile_range_holds(kept, r.key.tx, r.key.ty)) {
        showTile(r.key.tx, r.key.ty, r.pixels, r.width, r.height, 0, false);
        uploaded = true;
      }
      tileCache_.put(r.key, r.pixels, r.width, r.height);
    } else {
      blocks_.give(r.pixels);
    }
    if (answers && r.key.level == targetLevel_) pendingTiles_.erase(r.key);
    flow_.tookResult(r.startedMs, r.doneMs, taken);
    flow_.uploadMsSum += tile_clock_ms() - taken;
  }
  if (took) ++flow_.ticks;
  if (targetLevel_ >= 0 && pendingTiles_.empty()) targetLevel_ = -1;
  if (uploaded) invalidate();
  if (targetLevel_ < 0 && inflightTiles_.empty() && !workers_.hasResults()) stopTilePoll();
}

void LargeImageController::showCachedTiles() {
  if (currentLevel_ < 0 || layerServes(currentLevel_, ui_image_get_zoom(view_))) return;
  float px = 0, py = 0;
  ui_image_get_pan(view_, &px, &py);
  const TileRange range = tile_visible_range(levels_[currentLevel_], geometry(), ui_image_get_zoom(view_), px, py);
  bool any = false;
  for (int ty = range.r0; ty < range.r1; ++ty) {
    for (int tx = range.c0; tx < range.c1; ++tx) {
      TileCache::View t;
      // A tile the view holds is the cached one already: the view takes a tile of its level
      // together with the cache, and drops it when the cache does. A stand-in is not: the real
      // tile may have come while the view was away, and was only cached then.
      if (tileCache_.get({currentLevel_, tx, ty}, &t) && !viewHoldsOwnTile(tx, ty)) {
        showTile(tx, ty, t.pixels, t.width, t.height, 0, false);
        any = true;
      }
    }
  }
  if (any) invalidate();
}

bool LargeImageController::visibleTilesSharp() const {
  if (currentLevel_ < 0 || !ui_image_is_tiled(view_) || desiredLevel(zoom_) != currentLevel_) return false;
  if (layerServes(currentLevel_, ui_image_get_zoom(view_))) return true;
  float px = 0, py = 0;
  ui_image_get_pan(view_, &px, &py);
  const TileRange range = tile_shown_range(levels_[currentLevel_], geometry(), ui_image_get_zoom(view_), px, py);
  for (int ty = range.r0; ty < range.r1; ++ty) {
    for (int tx = range.c0; tx < range.c1; ++tx) {
      if (!tileCache_.contains({currentLevel_, tx, ty}) || !viewHoldsOwnTile(tx, ty)) return false;
    }
  }
  return true;
}

void LargeImageController::installFullPreview() {
  if (fullPreviewInstalled_) return;
  // An image opened from a preview keeps it as the layer: it already covers the coarsest level
  // shown, and the finer levels' tiles come from the whole image, so a full-size copy of it
  // would only take memory and an upload.
  if (previewLevel_ >= 0) {
    fullPreviewInstalled_ = true;
    return;
  }
  if (fullWidth_ < 1 || fullHeight_ < 1) return;
  const int pw = std::min(fullWidth_, kFullPreviewSide), ph = std::min(fullHeight_, kFullPreviewSide);
  uint8_t* px = tile_memory_region(path_.c_str(), 0, 0, fullWidth_, fullHeight_, pw, ph);
  if (!px) return;
  preview_.reset();
  preview_.pixels = px;  // the extracted block becomes the preview itself: no second copy
  preview_.width = pw;
  preview_.height = ph;
  setLayer(false);
  fullPreviewInstalled_ = true;
}

// ---- Minimap services ----

bool LargeImageController::viewportInImage(ViewportInfo* info) const {
  *info = ViewportInfo{};
  if (!isActive() || !view_ || levels_.empty()) return false;
  float px = 0, py = 0;
  ui_image_get_pan(view_, &px, &py);
  return tile_viewport_in_image(geometry(), fullWidth_, fullHeight_, ui_image_get_zoom(view_), px, py, info);
}

void LargeImageController::centerOn(float x, float y) {
  if (!isActive() || !view_ || levels_.empty()) return;
  const TileViewGeometry g = geometry();
  if (g.imageWidth < 1 || g.imageHeight < 1) return;
  float z = ui_image_get_zoom(view_);
  if (z <= kUnknownZoom) z = zoom_;
  if (z <= kUnknownZoom) z = 1.0f;
  float px = 0, py = 0;
  if (!tile_center_pan(g, fullWidth_, fullHeight_, z, x, y, &px, &py)) return;
  selfChange_ = true;
  ui_image_set_pan(view_, px, py);
  selfChange_ = false;
  zoom_ = z;
  panX_ = px;
  panY_ = py;
  dropFarTiles();
  showCachedTiles();
  restartDebounce(kDebounceSameLevel);
}

void LargeImageController::logTileStats(char* buffer, size_t size) const {
  if (!buffer || !size) return;
  std::snprintf(buffer, size,
                "TILESTATS: lvl=%d/%zu pending=%d zoom=%.3f pan=(%.0f,%.0f) inflight=%zu pendingTiles=%zu "
                "cacheMB=%.1f bmpTiles=%zu",
                currentLevel_, levels_.size(), targetLevel_, static_cast<double>(zoom_), static_cast<double>(panX_),
                static_cast<double>(panY_), inflightTiles_.size(), pendingTiles_.size(),
                static_cast<double>(tileCache_.usedBytes()) / 1048576.0, uploadedTiles_.size());
}
