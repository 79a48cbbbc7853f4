// The image view over image sources in the flat interface. Sources that need a bitmap are made on
// the window's renderer, so those functions take the window id and do nothing before both handles
// resolve.
#include "toolkit/api/ui_api_image_plus.h"

#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/window/image_view_plus.h"

using namespace ui::flat;

namespace {

// Every function below resolves its handle here first; As yields null both for a handle not held
// and for a handle of another widget kind, so such handles do nothing.
ui::ImageViewPlusWidget* View(uint64_t view) { return As<ui::ImageViewPlusWidget>(view); }

// Both out-parameters are always written, even on failure; callers use them only when it returns
// true. The renderer comes from the window, so an unknown window id makes it null.
bool Resolve(uint64_t view, uint64_t window, ui::ImageViewPlusWidget*& v, ui::Renderer*& r) {
  v = View(view);
  ui::UiWindowImpl* win = Win(window);
  r = win ? win->GetRenderer() : nullptr;
  return v && r;
}

// A tiled source makes its tile bitmaps on the renderer it was begun with, which its window owns.
// Tiles arrive without a window id, so the window of each view's tiled source is kept here and a
// tile for a window that has gone is dropped instead of reaching a freed renderer. Keyed by the
// view, whatever handle reaches it; the weak reference tells a reused address from the view.
struct TiledWindow {
  // Compared with the map key on each tile, so an entry left by a destroyed view whose address a
  // new view now reuses is not taken as the new view's.
  std::weak_ptr<ui::Widget> view;
  // The window whose renderer the tiled source was begun with; each tile looks it up again through
  // Win.
  uint64_t window = 0;
};

// A function-local static, so there is one map for the process, built on first use.
std::unordered_map<const ui::Widget*, TiledWindow>& TiledWindows() {
  static std::unordered_map<const ui::Widget*, TiledWindow> windows;
  return windows;
}

void RememberTiledWindow(ui::ImageViewPlusWidget& v, uint64_t window) {
  auto& all = TiledWindows();
  // Each new entry first sweeps out entries whose views have expired, so views destroyed without a
  // clear do not pile up; erase returns the next iterator, which is why the loop has no increment.
  for (auto it = all.begin(); it != all.end();) it = it->second.view.expired() ? all.erase(it) : std::next(it);
  // Overwrites an earlier entry for the same view, so a second begin_tiled in another window
  // rebinds its tiles to that window. A view not owned by a shared_ptr gets an empty weak
  // reference, and its tiles are never accepted.
  all[&v] = TiledWindow{v.weak_from_this(), window};
}

bool TiledWindowAlive(const ui::ImageViewPlusWidget& v) {
  const auto it = TiledWindows().find(&v);
  // Example: view A at address p is begun tiled in window 3 and destroyed without a clear, and
  // view B is then made at p. The lookup finds p, but lock no longer yields B, so the result is
  // false.
  if (it == TiledWindows().end() || it->second.view.lock().get() != &v) return false;
  // A window closed since begin_tiled makes Win return null, and the tile is dropped.
  return Win(it->second.window) != nullptr;
}

// Null when there is no source or the source is not the tiled kind; set_tile and clear_tiles act
// only while this is non-null.
ui::IImageSource::ITiledSource* Tiled(ui::ImageViewPlusWidget& v) {
  return v.source ? dynamic_cast<ui::IImageSource::ITiledSource*>(v.source.get()) : nullptr;
}

}  // namespace

// make_shared puts the view under a shared_ptr, which weak_from_this in load and begin_tiled
// needs.
uint64_t ui_image_view_plus(void) { return Reg(std::make_shared<ui::ImageViewPlusWidget>()); }

// ---- Content ----

int ui_image_view_plus_load(uint64_t view, uint64_t window, const wchar_t* path) {
  ui::ImageViewPlusWidget* v;
  ui::Renderer* r;
  // A null path returns 0 before any callback can fire.
  if (!Resolve(view, window, v, r) || !path) return 0;
  // The callbacks may drop the view's last reference.
  const auto hold = v->weak_from_this().lock();
  // hold is a local, so the reference it takes lasts until LoadFromFile has returned.
  return v->LoadFromFile(path, *r) ? 1 : 0;
}

void ui_image_view_plus_set_pixels(uint64_t view, uint64_t window, const void* pixels, int width, int height,
                                   int stride) {
  ui::ImageViewPlusWidget* v;
  ui::Renderer* r;
  // Only a null pixel pointer is rejected here; width, height and stride go to SetPixels
  // unchecked.
  if (!Resolve(view, window, v, r) || !pixels) return;
  v->SetPixels(pixels, width, height, stride, *r);
}

void ui_image_view_plus_clear(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) {
    v->Clear();
    // Erasing by address drops the entry at once instead of waiting for the next sweep.
    TiledWindows().erase(v);
  }
}

void ui_image_view_plus_begin_tiled(uint64_t view, uint64_t window, int fullWidth, int fullHeight, int tileSize) {
  ui::ImageViewPlusWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r)) return;
  // The window is recorded only after BeginTiled has received that window's renderer, so the
  // liveness check on each tile refers to the same window. When Resolve fails, nothing is
  // recorded.
  v->BeginTiled(fullWidth, fullHeight, tileSize, *r);
  RememberTiledWindow(*v, window);
}

void ui_image_view_plus_set_tile(uint64_t view, int column, int row, const void* pixels, int width, int height,
                                 int stride) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v || !pixels) return;
  ui::IImageSource::ITiledSource* tiled = Tiled(*v);
  // The source kind is checked first, and then that the window owning the renderer the tiles are
  // built on still exists.
  if (!tiled || !TiledWindowAlive(*v)) return;
  tiled->SetTile(column, row, pixels, width, height, stride);
}

void ui_image_view_plus_clear_tiles(uint64_t view) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // Unlike set_tile, this needs no window; it does nothing unless the source is tiled.
  if (ui::IImageSource::ITiledSource* tiled = Tiled(*v)) tiled->ClearTiles();
}

// ---- View ----

float ui_image_view_plus_get_zoom(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  // 1 matches the header's default zoom for an invalid handle.
  return v ? v->Zoom() : 1.0f;
}

void ui_image_view_plus_set_zoom(uint64_t view, float zoom) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetZoom(zoom);
}

void ui_image_view_plus_fit(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->FitToView();
}

void ui_image_view_plus_reset(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->ResetView();
}

void ui_image_view_plus_get_pan(uint64_t view, float* x, float* y) {
  const ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // Only non-null out-pointers are written; with an invalid view neither is touched.
  if (x) *x = v->PanX();
  if (y) *y = v->PanY();
}

void ui_image_view_plus_set_pan(uint64_t view, float x, float y) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetPan(x, y);
}

void ui_image_view_plus_set_zoom_range(uint64_t view, float min, float max) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetZoomRange(min, max);
}

void ui_image_view_plus_set_rotation(uint64_t view, int degrees) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetRotation(degrees);
}

int ui_image_view_plus_get_rotation(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->Rotation() : 0;
}

void ui_image_view_plus_set_checkerboard(uint64_t view, int on) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetCheckerboard(on != 0);
}

void ui_image_view_plus_set_antialias(uint64_t view, int on) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetAntialias(on != 0);
}

int ui_image_view_plus_get_antialias(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v && v->Antialias() ? 1 : 0;
}

void ui_image_view_plus_set_loading(uint64_t view, int on) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // Switching on always restarts the spinner's phase, also when it was already on.
  if (on) v->SetLoading(false);
  v->SetLoading(on != 0);
}

int ui_image_view_plus_get_loading(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v && v->IsLoading() ? 1 : 0;
}

void ui_image_view_plus_set_free_pan(uint64_t view, int on) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetFreePan(on != 0);
}

int ui_image_view_plus_get_free_pan(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v && v->FreePan() ? 1 : 0;
}

int ui_image_view_plus_width(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->ImageWidth() : 0;
}

int ui_image_view_plus_height(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->ImageHeight() : 0;
}

int ui_image_view_plus_raw_width(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->RawImageWidth() : 0;
}

int ui_image_view_plus_raw_height(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->RawImageHeight() : 0;
}

// ---- Animation ----

int ui_image_view_plus_is_animated(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v && v->IsAnimated() ? 1 : 0;
}

int ui_image_view_plus_frame_count(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->FrameCount() : 0;
}

int ui_image_view_plus_current_frame(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v ? v->CurrentFrame() : 0;
}

void ui_image_view_plus_start_animation(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->StartAnimation();
}

void ui_image_view_plus_stop_animation(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->StopAnimation();
}

// ---- Source kind ----

int ui_image_view_plus_is_vector(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  // Needs a source first, then tests its Caps flags with CapsVector.
  return v && v->Source() && ui::CapsVector(v->Source()->Caps()) ? 1 : 0;
}

const char* ui_image_view_plus_source_type(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  // The empty literal has static storage, so the returned pointer stays valid like the type names.
  return v && v->Source() ? v->Source()->TypeName() : "";
}

// ---- Crop ----

void ui_image_view_plus_set_crop_mode(uint64_t view, int on) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetCropMode(on != 0);
}

int ui_image_view_plus_is_crop_mode(uint64_t view) {
  const ui::ImageViewPlusWidget* v = View(view);
  return v && v->IsCropMode() ? 1 : 0;
}

void ui_image_view_plus_set_crop_rect(uint64_t view, float x, float y, float width, float height) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetCropRect(x, y, width, height);
}

void ui_image_view_plus_get_crop_rect(uint64_t view, float* x, float* y, float* width, float* height) {
  const ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // The crop is read into locals so that each null out-pointer can be skipped on its own.
  float cx, cy, cw, ch;
  v->GetCropRect(cx, cy, cw, ch);
  if (x) *x = cx;
  if (y) *y = cy;
  if (width) *width = cw;
  if (height) *height = ch;
}

void ui_image_view_plus_set_crop_aspect(uint64_t view, float ratio) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->SetCropAspectRatio(ratio);
}

void ui_image_view_plus_reset_crop(uint64_t view) {
  if (ui::ImageViewPlusWidget* v = View(view)) v->ResetCrop();
}

// ---- Callbacks: closures of (callback, view handle, user); a null callback calls nothing ----

void ui_image_view_plus_on_crop_changed(uint64_t view, UiCropChangedCallback callback, void* user) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // The closure captures the handle value rather than the widget, so the callback reports the
  // handle given here. Each call replaces the earlier closure.
  v->onCropChanged = [callback, view, user](float x, float y, float width, float height) {
    if (callback) callback(view, x, y, width, height, user);
  };
}

void ui_image_view_plus_on_loaded(uint64_t view, UiLoadedCallback callback, void* user) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  v->onLoaded = [callback, view, user] {
    if (callback) callback(view, user);
  };
}

void ui_image_view_plus_on_load_failed(uint64_t view, UiLoadFailedCallback callback, void* user) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // The path pointer passed on is valid only during the callback.
  v->onLoadFailed = [callback, view, user](const std::wstring& path) {
    if (callback) callback(view, path.c_str(), user);
  };
}

void ui_image_view_plus_on_viewport_changed(uint64_t view, UiViewportCallback callback, void* user) {
  ui::ImageViewPlusWidget* v = View(view);
  if (!v) return;
  // Zoom and pan are passed through as the view reports them.
  v->onViewport = [callback, view, user](float zoom, float panX, float panY) {
    if (callback) callback(view, zoom, panX, panY, user);
  };
}
