// LargeImageController: construction, opening (with and without a ready preview), closing and the
// minimap picture's builder thread.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "decoder/image_decoder.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "viewer/app/log/memlog.h"
#include "viewer/pipeline/large_image_controller.h"
#include "viewer/pipeline/file_holds.h"
#include "viewer/pipeline/large_image_first_read.h"
#include "viewer/pipeline/pixel_buffer.h"
#include "viewer/pipeline/pixel_math.h"
#include "viewer/pipeline/source_cache.h"
#include "viewer/pipeline/tile_region_reader.h"
#include "viewer/pipeline/window_link.h"

LargeImageController* g_large_image = nullptr;

namespace {

constexpr unsigned kOpenPollMs = 16;

void CALLBACK preview_poll_timer(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_large_image) {
    KillTimer(nullptr, id);
    return;
  }
  g_large_image->takePreviewResult();
}

void CALLBACK open_poll_timer(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_large_image) {
    KillTimer(nullptr, id);
    return;
  }
  g_large_image->takeFirstRead();
}

void CALLBACK preview_tiles_timer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_large_image) g_large_image->uploadPreviewTiles();
}

void CALLBACK workers_timer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_large_image) g_large_image->startWorkers();
}

}  // namespace

// ---- OwnedPixels ----

OwnedPixels& OwnedPixels::operator=(OwnedPixels&& o) noexcept {
  if (this != &o) {
    reset();
    pixels = std::exchange(o.pixels, nullptr);
    mapping = std::exchange(o.mapping, nullptr);
    width = std::exchange(o.width, 0);
    height = std::exchange(o.height, 0);
  }
  return *this;
}

void OwnedPixels::reset() {
  if (mapping)
    free_pixel_buffer(pixels, mapping);
  else
    std::free(pixels);
  pixels = nullptr;
  mapping = nullptr;
  width = height = 0;
}

uint8_t* OwnedPixels::release() {
  if (mapping) return nullptr;
  uint8_t* p = pixels;
  pixels = nullptr;
  width = height = 0;
  return p;
}

OwnedPixels OwnedPixels::copyOf(const uint8_t* src, int width, int height) {
  OwnedPixels out;
  if (!src || width < 1 || height < 1) return out;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  out.pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (!out.pixels) return out;
  std::memcpy(out.pixels, src, bytes);
  out.width = width;
  out.height = height;
  return out;
}

// ---- Construction ----

LargeImageController::LargeImageController(uint64_t image_view, uint64_t window)
    : view_(image_view), window_(window), readerFactory_(tile_open_region_reader) {
  workers_.setReaderFactory(readerFactory_);
  workers_.setBlockPool(&blocks_);
  tileCache_.setBlockRelease([this](uint8_t* block) { blocks_.give(block); });
  // The view keeps a bitmap of every tile it is given until its level changes; dropping the
  // view's copy of each tile the cache evicts keeps a long pan within the cache's budget.
  tileCache_.setOnEvicted([this](const TileKey& key) {
    if (key.level == currentLevel_) dropViewTile(key.tx, key.ty);
  });
  g_large_image = this;
  ui_image_on_viewport_changed(view_, on_viewport_changed, this);
}

LargeImageController::~LargeImageController() {
  close();
  // An abandoned first read stops at its next check; none outlives the controller.
  reapFirstReads(true);
  ui_image_on_viewport_changed(view_, nullptr, nullptr);
  if (g_large_image == this) g_large_image = nullptr;
}

void LargeImageController::setReaderFactory(TileReaderFactory factory) {
  readerFactory_ = factory ? std::move(factory) : TileReaderFactory(tile_open_region_reader);
  workers_.setReaderFactory(readerFactory_);
}

void LargeImageController::buildLevels() { levels_ = build_pyramid_levels(fullWidth_, fullHeight_); }

void LargeImageController::invalidate() const { ui_window_invalidate(window_); }

// Cuts a level-sized image into the level's tiles, rows from the top, each from the left: each
// tile goes into the cache (and to the view when `upload`) and is counted as uploaded.
void LargeImageController::cutIntoTiles(const uint8_t* pixels, int level, bool upload, bool cache) {
  const PyramidLevel& l = levels_[level];
  for (int ty = 0; ty < l.tilesY; ++ty) {
    for (int tx = 0; tx < l.tilesX; ++tx) {
      int x, y, w, h;
      if (!tile_rect(l, tx, ty, &x, &y, &w, &h)) continue;
      if (!cache) {
        // A stand-in never covers a tile of the level's own that came first.
        if (upload && !tileCache_.contains({level, tx, ty})) {
          const uint8_t* at = pixels + (static_cast<size_t>(y) * l.width + x) * 4;
          showTile(tx, ty, at, w, h, l.width * 4, true);
        }
        continue;
      }
      // Cached blocks are the pool's: the cache gives them back there.
      uint8_t* block = blocks_.take();
      if (!block) continue;
      copy_tile_into(pixels, l.width, x, y, w, h, block);
      if (upload) showTile(tx, ty, block, w, h, 0, false);
      tileCache_.put({level, tx, ty}, block, w, h);
      uploadedTiles_.insert({level, tx, ty});
    }
  }
}

// ---- Opening ----

bool LargeImageController::open(const wchar_t* path, OpenDone done, int turn) {
  close();
  if (!path || !*path) return false;
  auto job = std::make_shared<FirstReadJob>();
  job->path = path;
  const UiRect r = ui_widget_get_rect(view_);
  job->viewWidth = r.right - r.left;
  job->viewHeight = r.bottom - r.top;
  viewPixels(&job->viewPixelsWidth, &job->viewPixelsHeight);
  job->sourceEpoch = source_cache_epoch();
  job->notifyWindow = ui_window_hwnd(window_);
  reapFirstReads(false);
  std::thread thread = start_first_read(job);
  if (!thread.joinable()) return false;
  firstReads_.push_back({job, std::move(thread)});
  path_ = path;
  opening_ = std::move(job);
  openDone_ = std::move(done);
  openTurn_ = turn;
  firstFrameTaken_ = false;
  openPollTimer_ = SetTimer(nullptr, 0, kOpenPollMs, open_poll_timer);
  return true;
}

void LargeImageController::takeFirstRead() {
  if (!opening_) {
    stopOpenPoll();
    return;
  }
  const FirstReadJob::Stage stage = opening_->stage.load();
  if (stage == FirstReadJob::Stage::Reading) return;
  // Both stages may have passed since the last tick: the first frame first.
  if (!firstFrameTaken_) {
    firstFrameTaken_ = true;
    if (!showFirstRead()) return;  // closed, or handed back to the loader
  }
  if (stage != FirstReadJob::Stage::Done) return;
  const bool held = opening_->wholeHeld;
  opening_.reset();
  stopOpenPoll();
  if (held) memlog_write("large_open: tiles are cut from memory");
  holdTileReads(false);
}

void LargeImageController::reapFirstReads(bool wait) {
  for (auto it = firstReads_.begin(); it != firstReads_.end();) {
    if (!wait && !it->job->ended.load()) {
      ++it;
      continue;
    }
    it->thread.join();
    it = firstReads_.erase(it);
  }
}

void LargeImageController::stopOpenPoll() {
  if (openPollTimer_) KillTimer(nullptr, openPollTimer_);
  openPollTimer_ = 0;
}

bool LargeImageController::showFirstRead() {
  FirstReadJob& job = *opening_;
  OpenDone done = std::move(openDone_);
  openDone_ = nullptr;
  if (job.outcome != OpenOutcome::Shown) {
    const OpenOutcome outcome = job.outcome;
    close();
    if (done) done(outcome);
    return false;
  }
  fullWidth_ = job.fullWidth;
  fullHeight_ = job.fullHeight;
  levels_ = std::move(job.levels);
  currentLevel_ = job.firstLevel;
  selfChange_ = true;
  // The picture shown until now kept its own turn; this one's comes with its first frame, ahead of
  // the fit, which depends on it.
  if (openTurn_ >= 0) ui_image_set_rotation(view_, openTurn_);
  const PyramidLevel& l = levels_[currentLevel_];
  uploadedTiles_.clear();
  if (currentLevel_ == 0 && std::max(fullWidth_, fullHeight_) <= kLevelZeroOnlySide) {
    // Shown whole at level 0 and never tiled: the read is the picture, the preview and the
    // level's cached tiles.
    if (job.layer.usable()) {
      ui_image_set_pixels(view_, window_, job.layer.pixels, l.width, l.height, 0);
      preview_ = std::move(job.layer);
      cutIntoTiles(preview_.pixels, currentLevel_, false, true);
    } else {
      ui_image_set_tiled(view_, window_, l.width, l.height, kTileSize);
    }
  } else {
    // The first level's grid in tiled mode, over the layer read at a coarser level: reading the
    // whole first level instead (a hundred megabytes for a wide picture) took most of a second,
    // and its upload two or three times its size.
    ui_image_set_tiled(view_, window_, l.width, l.height, kTileSize);
    if (job.layer.usable()) {
      preview_ = std::move(job.layer);
      setLayer(false);
    }
  }
  // Until the whole decode is in memory a tile read would decode the file once more for each worker.
  if (job.wholeFollows) holdTileReads(true);
  workers_.setReducedCopy(std::move(job.reduced));
  // The layer serves the coarse zooms and the tiles the rest, from the whole decode where there is
  // one: a full-size copy of that as the layer would only cost memory and an upload.
  fullPreviewInstalled_ = true;
  // The tile workers start once the first frame is painted (WM_PAINT comes before WM_TIMER), or
  // with the first tile asked for: five threads starting, each opening the file, would only hold
  // that frame up.
  workersTimer_ = SetTimer(nullptr, 0, 1, workers_timer);
  if (!workersTimer_) workers_.start(path_, kWorkerThreads);
  fitView();
  zoom_ = ui_image_get_zoom(view_);
  ui_image_get_pan(view_, &panX_, &panY_);
  selfChange_ = false;
  const uint32_t serial = openSerial_;
  if (done) done(OpenOutcome::Shown);
  // The caller may have moved on meanwhile (closed the controller, or opened another file).
  return openSerial_ == serial;
}

bool LargeImageController::openWithPreview(const wchar_t* path, int fullWidth, int fullHeight, const uint8_t* pixels,
                                           int previewWidth, int previewHeight) {
  return openWithPreview(path, fullWidth, fullHeight, OwnedPixels::copyOf(pixels, previewWidth, previewHeight));
}

bool LargeImageController::openWithPreview(const wchar_t* path, int fullWidth, int fullHeight, OwnedPixels preview) {
  close();
  fullWidth_ = fullWidth;
  fullHeight_ = fullHeight;
  if (fullWidth_ < 1 || fullHeight_ < 1) {
    fullWidth_ = fullHeight_ = 0;
    return false;
  }
  buildLevels();
  path_ = path ? path : L"";
  // The tile workers start with the first tile asked for, after the preview's frame: starting
  // five threads, each opening the file, would only hold that frame up.
  const bool usable = preview.usable();
  currentLevel_ = tile_preview_level(levels_, fullWidth_, fullHeight_, usable ? preview.width : 0,
                                     usable ? preview.height : 0);
  // The preview is the first frame only: zooming in goes on to finer levels.
  previewLevel_ = usable ? currentLevel_ : -1;

  selfChange_ = true;
  const PyramidLevel& l = levels_[currentLevel_];
  ui_image_set_tiled(view_, window_, l.width, l.height, kTileSize);
  if (usable) {
    preview_ = std::move(preview);
    setLayer(true);
    // Until the level's tiles are up the preview shows through where they will be, so they wait
    // for the timer, which runs after the first frame is painted (WM_PAINT comes before
    // WM_TIMER): that frame is not held up by cutting and uploading the whole level.
    previewTilesTimer_ = SetTimer(nullptr, 0, 1, preview_tiles_timer);
    if (!previewTilesTimer_) uploadPreviewTiles();
  }
  uploadedTiles_.clear();
  fitView();
  zoom_ = ui_image_get_zoom(view_);
  ui_image_get_pan(view_, &panX_, &panY_);
  selfChange_ = false;
  return true;
}

void LargeImageController::fitView() {
  const float fit = fitZoom();
  if (!(fit > 0)) {
    ui_image_fit(view_);
    return;
  }
  // Through the viewer's zoom bounds, which lower the view's least zoom to the fit first: a
  // picture many times wider than the view fits below the usual 5 %, and the view would raise a
  // zoom below its least to it.
  ui_image_set_zoom(view_, window_link().clamp_zoom(fit));
  ui_image_set_pan(view_, 0, 0);
}

void LargeImageController::setLayer(bool forFirstFrame) {
  if (!preview_.usable()) return;
  int factor = 1;
  if (forFirstFrame) {
    int vw = 0, vh = 0;
    viewPixels(&vw, &vh);
    factor = pixmath::reduced_factor_either_way(preview_.width, preview_.height, vw, vh, 8);
  }
  if (factor > 1) {
    // Under software rendering the upload of the whole preview is most of the hand-over's cost;
    // the first frame needs no more pixels than the fitted view shows. The whole preview follows
    // with the level's tiles.
    // The block is kept from one image to the next: first writes to fresh pages can cost more
    // than the reduction.
    const int w = preview_.width / factor, h = preview_.height / factor;
    const size_t bytes = size_t(w) * h * 4;
    try {
      if (layerScratch_.size() < bytes) layerScratch_.resize(bytes);
    } catch (...) {
      layerScratch_.clear();
    }
    if (layerScratch_.size() >= bytes) {
      pixmath::downscale_nearest(preview_.pixels, preview_.width, preview_.height, layerScratch_.data(), w, h,
                                 1.0 / factor);
      ui_image_set_tile_preview(view_, window_, layerScratch_.data(), w, h, 0);
      ui_image_get_layer_size(view_, &layerWidth_, &layerHeight_);
      return;
    }
  }
  // What the view holds, which is nothing when the device cannot make a bitmap that large.
  ui_image_set_tile_preview(view_, window_, preview_.pixels, preview_.width, preview_.height, 0);
  ui_image_get_layer_size(view_, &layerWidth_, &layerHeight_);
}

void LargeImageController::uploadPreviewTiles() {
  if (previewTilesTimer_) KillTimer(nullptr, previewTilesTimer_);
  previewTilesTimer_ = 0;
  if (currentLevel_ < 0 || !preview_.pixels || size_t(currentLevel_) >= levels_.size()) return;
  if (layerWidth_ != preview_.width || layerHeight_ != preview_.height) setLayer(false);
  // Zoomed to a finer level before the first frame's tiles came: the preview stays the layer,
  // stretched tiles of that level would only cost.
  if (currentLevel_ != previewLevel_) return;
  const PyramidLevel& l = levels_[currentLevel_];
  if (preview_.width == l.width && preview_.height == l.height) {
    // A preview of the level's own size is that level: its tiles are kept like the workers'.
    cutIntoTiles(preview_.pixels, currentLevel_, true, true);
    invalidate();
    return;
  }
  OwnedPixels scaled;
  scaled.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(l.width) * l.height * 4));
  if (!scaled.pixels) return;
  scaled.width = l.width;
  scaled.height = l.height;
  scale_region_nearest(preview_.pixels, preview_.width, preview_.height, 0, 0, preview_.width, preview_.height,
                       scaled.pixels, l.width, l.height);
  // Stretched tiles stand in until the workers deliver the level's own; cached, they would never
  // be asked for.
  cutIntoTiles(scaled.pixels, currentLevel_, true, false);
  invalidate();
}

void LargeImageController::startWorkers() {
  if (workersTimer_) KillTimer(nullptr, workersTimer_);
  workersTimer_ = 0;
  // Nothing when they run; nor while a delete waits for the file: resumeFile starts them with the
  // first tile it asks for.
  if (!fileReleased_ && !path_.empty() && !levels_.empty()) workers_.start(path_, kWorkerThreads);
}

void LargeImageController::close() {
  if (previewTilesTimer_) KillTimer(nullptr, previewTilesTimer_);
  previewTilesTimer_ = 0;
  if (workersTimer_) KillTimer(nullptr, workersTimer_);
  workersTimer_ = 0;
  // A first read on its way and the workers' reads are left to end on their own threads: neither
  // is waited for here.
  if (opening_) opening_->abandon();
  opening_.reset();
  openDone_ = nullptr;
  openTurn_ = -1;
  stopOpenPoll();
  cancelPreview();
  stopTilePoll();
  killDebounce();
  workers_.abandon();
  workers_.setReducedCopy({});
  tileCache_.clear();
  blocks_.trim();
  targetLevel_ = -1;
  pendingTiles_.clear();
  inflightTiles_.clear();
  uploadedTiles_.clear();
  standIns_.clear();
  fullWidth_ = fullHeight_ = 0;
  levels_.clear();
  currentLevel_ = -1;
  preview_.reset();
  zoom_ = 1.0f;
  panX_ = panY_ = 0;
  fullPreviewInstalled_ = false;
  layerWidth_ = layerHeight_ = 0;
  previewLevel_ = -1;
  tileReadsHeld_ = false;
  fileReleased_ = false;
  openInterrupted_ = false;
  previewInterrupted_ = false;
  ++openSerial_;
}

void LargeImageController::releaseFile() {
  // The builder stops within a strip of its read; a picture it finished is kept.
  if (previewThread_.joinable()) {
    previewCancel_.store(true);
    __atomic_store_n(&previewStop_, 1, __ATOMIC_SEQ_CST);
    previewThread_.join();
    if (previewDone_.load()) {
      takePreviewResult();
    } else {
      cancelPreview();
      previewInterrupted_ = true;
    }
  }
  if (opening_) {
    // Its first read or the whole decode behind it: stopped and left to end on its thread. The
    // view keeps what it shows; the picture has to be opened anew if it stays.
    opening_->abandon();
    opening_.reset();
    openDone_ = nullptr;
    stopOpenPoll();
    openInterrupted_ = true;
  }
  fileReleased_ = true;
  killDebounce();
  stopTilePoll();
  // Let go, not joined: each read in progress is stopped and ends on its own thread, and with it
  // the worker's reader and its hold on the file.
  workers_.abandon();
  inflightTiles_.clear();
  pendingTiles_.clear();
  targetLevel_ = -1;
}

bool LargeImageController::resumeFile() {
  if (!fileReleased_) return true;
  fileReleased_ = false;
  if (openInterrupted_) return false;
  if (previewInterrupted_) {
    previewInterrupted_ = false;
    // The picture the stopped build was for: it serves ordinary pictures too, whose path is not
    // the tiled picture's.
    const std::wstring path = previewPath_;
    generatePreviewAsync(path.c_str(), previewEdge_);
  }
  if (isActive()) restartDebounce(0);
  return true;
}

// ---- The minimap's picture ----

void LargeImageController::setPreview(uint8_t* pixels, int width, int height) {
  cancelPreview();
  preview_.reset();
  preview_.pixels = pixels;
  preview_.width = pixels ? width : 0;
  preview_.height = pixels ? height : 0;
}

void LargeImageController::cancelPreview() {
  previewCancel_.store(true);
  __atomic_store_n(&previewStop_, 1, __ATOMIC_SEQ_CST);
  if (previewThread_.joinable()) previewThread_.join();
  if (previewPollTimer_) {
    KillTimer(nullptr, previewPollTimer_);
    previewPollTimer_ = 0;
  }
  previewDone_.store(false);
  std::lock_guard<std::mutex> lock(previewMutex_);
  previewResult_.reset();
}

void LargeImageController::generatePreviewAsync(const wchar_t* path, int longestEdge) {
  if (preview_.usable()) return;
  cancelPreview();
  if (!path) return;
  previewCancel_.store(false);
  __atomic_store_n(&previewStop_, 0, __ATOMIC_SEQ_CST);
  previewEdge_ = longestEdge;
  previewPath_ = path;
  // Held from before the thread exists: a delete in the moment between its start and its first
  // step sees it.
  previewThread_ = std::thread(&LargeImageController::buildPreview, this, previewPath_, longestEdge, FileHold(path));
  previewPollTimer_ = SetTimer(nullptr, 0, 16, preview_poll_timer);
}

void LargeImageController::takePreviewResult() {
  if (!previewDone_.load()) return;
  if (previewPollTimer_) KillTimer(nullptr, previewPollTimer_);
  previewPollTimer_ = 0;
  // The builder's last act was to set the flag: the join returns at once.
  if (previewThread_.joinable()) previewThread_.join();
  std::lock_guard<std::mutex> lock(previewMutex_);
  if (previewResult_.pixels) {
    preview_ = std::move(previewResult_);
    previewDone_.store(false);
    invalidate();
  }
}

namespace {

// The target size for a longest edge: scale at most 1, each side at least 1.
void preview_size(double w, double h, int edge, int* tw, int* th) {
  const double s = std::min(1.0, edge / std::max(w, h));
  *tw = std::max(1, static_cast<int>(w * s));
  *th = std::max(1, static_cast<int>(h * s));
}

// The Windows Imaging Component's reading of the file at the target size, for files the decoders
// cannot open.
OwnedPixels wic_preview(const std::wstring& path, int edge) {
  OwnedPixels out;
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    using Microsoft::WRL::ComPtr;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapScaler> scaler;
    ComPtr<IWICFormatConverter> converter;
    UINT w = 0, h = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h)) && w && h) {
      int tw, th;
      preview_size(w, h, edge, &tw, &th);
      if (SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
          SUCCEEDED(scaler->Initialize(frame.Get(), tw, th, WICBitmapInterpolationModeFant)) &&
          SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
          SUCCEEDED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                          nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        const size_t bytes = static_cast<size_t>(tw) * th * 4;
        out.pixels = static_cast<uint8_t*>(std::malloc(bytes));
        if (out.pixels && SUCCEEDED(converter->CopyPixels(nullptr, tw * 4, static_cast<UINT>(bytes), out.pixels))) {
          out.width = tw;
          out.height = th;
        } else {
          out.reset();
        }
      }
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return out;
}

}  // namespace

void LargeImageController::buildPreview(std::wstring path, int longestEdge, FileHold hold) {
  OwnedPixels result;
  file_reader_started(FileReader::Minimap, path, &previewStop_);
  if (previewCancel_.load()) return;
  std::unique_ptr<ImageDecoder> decoder = openImageDecoder(path.c_str());
  if (!decoder) {
    auto vips = std::make_unique<VipsDecoder>();
    if (vips->openSequential(path.c_str())) decoder = std::move(vips);
  }
  if (decoder) decoder->setCancel(&previewStop_);
  if (decoder && !previewCancel_.load()) {
    const int w = decoder->width(), h = decoder->height();
    if (w > 0 && h > 0) {
      int tw, th;
      preview_size(w, h, longestEdge, &tw, &th);
      int gotW = 0, gotH = 0;
      uint8_t* px = decoder->decodeRegion(0, 0, w, h, tw, th, &gotW, &gotH, 0);
      if (px && !previewCancel_.load()) {
        const int rw = gotW >= 1 ? gotW : tw, rh = gotH >= 1 ? gotH : th;
        result = OwnedPixels::copyOf(px, rw, rh);
      }
      std::free(px);
    }
    decoder->close();
  }
  decoder.reset();
  if (!result.pixels && !previewCancel_.load()) result = wic_preview(path, longestEdge);
  hold.release();
  if (!result.pixels || previewCancel_.load()) return;
  {
    std::lock_guard<std::mutex> lock(previewMutex_);
    previewResult_ = std::move(result);
  }
  previewDone_.store(true);
}
