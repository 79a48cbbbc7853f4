// The Direct2D image view of the flat interface. Bitmaps are made on the window's render target,
// so content functions take the window id and do nothing before both handles resolve. The view
// itself reports zoom and pan changes through its viewport slot.
#include "toolkit/api/ui_api.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/window/image_view.h"

using namespace ui::flat;

namespace {

using Microsoft::WRL::ComPtr;

// Null for an unknown handle or any widget that is not a Direct2D image view.
ui::ImageViewWidget* View(uint64_t view) { return As<ui::ImageViewWidget>(view); }

// Both handles or neither: the view and the renderer of the window.
bool Resolve(uint64_t view, uint64_t window, ui::ImageViewWidget*& v, ui::Renderer*& r) {
  // Both outputs are always written, each null when unresolved, so callers test only the return
  // value.
  v = View(view);
  ui::UiWindowImpl* win = Win(window);
  // The renderer stays null until the window has one.
  r = win ? win->GetRenderer() : nullptr;
  return v && r;
}

// New content from a file or from pixels ends tiled mode; a view that is not tiled is left
// untouched.
void LeaveTiled(ui::ImageViewWidget& v) {
  if (v.IsTiled()) v.ClearTiles();
}

// Copies `source` into a new block of width x height x 4 bytes through a CPU-readable bitmap of
// the device context; null on any failure.
void* ReadBack(ID2D1DeviceContext* dc, ID2D1Bitmap* source, int width, int height) {
  // Sizes are computed in 64 bits: 70000 x 70000 x 4 is 19.6e9 bytes, past 32 bits, and on a
  // 32-bit build past SIZE_MAX, which returns null.
  const uint64_t rowBytes = uint64_t(width) * 4;
  const uint64_t total = rowBytes * uint64_t(height);
  if (total == 0 || total > SIZE_MAX) return nullptr;
  // CPU_READ together with CANNOT_DRAW gives a bitmap that can be mapped but not drawn, in the
  // same BGRA premultiplied format the interface hands out.
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> readable;
  // Every early return releases `readable` through ComPtr.
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(UINT32(width), UINT32(height)), nullptr, 0, &props, &readable))) return nullptr;
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U all{0, 0, UINT32(width), UINT32(height)};
  // Copies the whole source, from its origin, into the readable bitmap at its origin.
  if (FAILED(readable->CopyFromBitmap(&origin, source, &all))) return nullptr;
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(total)));
  if (out) {
    // Row by row because mapped.pitch may be wider than rowBytes; the block handed out is packed
    // at exactly width x 4 bytes per row.
    for (int y = 0; y < height; ++y)
      std::memcpy(out + uint64_t(y) * rowBytes, mapped.bits + uint64_t(y) * mapped.pitch, size_t(rowBytes));
  }
  // Unmap runs whether or not malloc succeeded, so a failed allocation still returns null with the
  // bitmap unmapped.
  readable->Unmap();
  return out;
}

}  // namespace

// Reg takes the shared widget and returns the handle every other function resolves.
uint64_t ui_image_view(void) { return Reg(std::make_shared<ui::ImageViewWidget>()); }

// ---- Content ----

void ui_image_load_file(uint64_t view, uint64_t window, const wchar_t* path) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  // Both handles must resolve and the path must be non-null, else nothing changes, not even tiled
  // mode.
  if (!Resolve(view, window, v, r) || !path) return;
  LeaveTiled(*v);
  v->LoadFromFile(path, *r);
}

void ui_image_set_pixels(uint64_t view, uint64_t window, const void* pixels, int width, int height, int stride) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r) || !pixels) return;
  LeaveTiled(*v);
  v->SetBitmapFromPixels(pixels, width, height, stride, *r);
}

void ui_image_clear(uint64_t view) {
  ui::ImageViewWidget* v = View(view);
  if (!v) return;
  // Drops both the bitmap and the tiles, whichever mode the view is in; no renderer is needed for
  // that.
  v->SetBitmap(nullptr);
  v->ClearTiles();
}

int ui_image_get_pixels(uint64_t view, uint64_t window, void** pixels, int* width, int* height) {
  // Each non-null output is cleared even when another output is null and the call fails.
  if (pixels) *pixels = nullptr;
  if (width) *width = 0;
  if (height) *height = 0;
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!pixels || !width || !height || !Resolve(view, window, v, r)) return 0;
  ID2D1Bitmap* bitmap = v->GetBitmap();
  ID2D1DeviceContext* dc = r->RT();
  // A tiled view has no single bitmap of the whole picture, so it returns 0.
  if (v->IsTiled() || !bitmap || !dc) return 0;
  const D2D1_SIZE_U size = bitmap->GetPixelSize();
  // The size is capped at INT32_MAX so the int casts below keep the values.
  if (size.width == 0 || size.height == 0 || size.width > INT32_MAX || size.height > INT32_MAX) return 0;
  // The copy is read from the window's device context, so the window must have one.
  void* copy = ReadBack(dc, bitmap, int(size.width), int(size.height));
  if (!copy) return 0;
  *pixels = copy;
  *width = int(size.width);
  *height = int(size.height);
  // From here the caller owns `copy`.
  return 1;
}

// Plain free() of the process heap the DLL's runtime uses: no toolkit state, so any thread may
// return a block.
void ui_image_free_pixels(void* pixels) { std::free(pixels); }

// ---- View ----

float ui_image_get_zoom(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  // A handle that is not an image view reads as zoom 1.
  return v ? v->Zoom() : 1.0f;
}

void ui_image_set_zoom(uint64_t view, float zoom) {
  if (ui::ImageViewWidget* v = View(view)) v->SetZoom(zoom);
}

void ui_image_fit(uint64_t view) {
  if (ui::ImageViewWidget* v = View(view)) v->FitToView();
}

void ui_image_reset(uint64_t view) {
  if (ui::ImageViewWidget* v = View(view)) v->ResetView();
}

void ui_image_get_pan(uint64_t view, float* x, float* y) {
  const ui::ImageViewWidget* v = View(view);
  if (!v) return;
  if (x) *x = v->PanX();
  if (y) *y = v->PanY();
}

void ui_image_set_pan(uint64_t view, float x, float y) {
  if (ui::ImageViewWidget* v = View(view)) v->SetPan(x, y);
}

int ui_image_width(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v ? v->ImageWidth() : 0;
}

int ui_image_height(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v ? v->ImageHeight() : 0;
}

int ui_image_raw_width(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v ? v->RawImageWidth() : 0;
}

int ui_image_raw_height(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v ? v->RawImageHeight() : 0;
}

void ui_image_set_checkerboard(uint64_t view, int on) {
  if (ui::ImageViewWidget* v = View(view)) v->SetCheckerboard(on != 0);
}

void ui_image_set_antialias(uint64_t view, int on) {
  if (ui::ImageViewWidget* v = View(view)) v->SetAntialias(on != 0);
}

int ui_image_get_antialias(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v && v->Antialias() ? 1 : 0;
}

void ui_image_set_zoom_range(uint64_t view, float min, float max) {
  if (ui::ImageViewWidget* v = View(view)) v->SetZoomRange(min, max);
}

void ui_image_set_rotation(uint64_t view, int degrees) {
  if (ui::ImageViewWidget* v = View(view)) v->SetRotation(degrees);
}

int ui_image_get_rotation(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v ? v->Rotation() : 0;
}

void ui_image_set_loading(uint64_t view, int on) {
  ui::ImageViewWidget* v = View(view);
  if (!v) return;
  // Switching on always restarts the spinner's phase, also when it was already on.
  if (on) v->SetLoading(false);
  // The second call sets the requested state; for `on` it follows the reset just above.
  v->SetLoading(on != 0);
}

int ui_image_get_loading(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v && v->IsLoading() ? 1 : 0;
}

// ---- Tiles ----

void ui_image_set_tiled(uint64_t view, uint64_t window, int fullWidth, int fullHeight, int tileSize) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r)) return;
  // A playing animation would otherwise keep replacing the bitmap the tiled mode dropped.
  v->SetBitmap(nullptr);
  // Only after the bitmap is dropped does the view switch to the new grid.
  v->SetTiled(fullWidth, fullHeight, tileSize, *r);
}

void ui_image_retile(uint64_t view, uint64_t window, int fullWidth, int fullHeight, int tileSize) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r)) return;
  // Drops the bitmap as ui_image_set_tiled does, then hands the new grid to Retile.
  v->SetBitmap(nullptr);
  v->Retile(fullWidth, fullHeight, tileSize, *r);
}

void ui_image_set_tile(uint64_t view, uint64_t window, int column, int row, const void* pixels, int width,
                       int height, int stride) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r)) return;
  v->SetTile(column, row, pixels, width, height, stride, *r);
}

void ui_image_set_tile_preview(uint64_t view, uint64_t window, const void* pixels, int width, int height,
                               int stride) {
  ui::ImageViewWidget* v;
  ui::Renderer* r;
  if (!Resolve(view, window, v, r) || !pixels) return;
  // The preview bitmap is made here on the window's renderer; its pixel size is passed along for
  // the layer-size query.
  ComPtr<ID2D1Bitmap> preview = r->CreateBitmapFromPixels(pixels, width, height, stride);
  if (!preview) return;
  // std::move hands over the COM reference without another AddRef.
  v->SetTilePreview(std::move(preview), width, height);
}

void ui_image_clear_tiles(uint64_t view) {
  if (ui::ImageViewWidget* v = View(view)) v->ClearTiles();
}

int ui_image_get_layer_size(uint64_t view, int* width, int* height) {
  const ui::ImageViewWidget* v = View(view);
  // Reports a size only when the view is tiled and holds a preview; a tiled view without one gives
  // 0 x 0.
  const bool has = v && v->IsTiled() && v->tilePreview;
  if (width) *width = has ? v->tilePreviewWidth : 0;
  if (height) *height = has ? v->tilePreviewHeight : 0;
  return has ? 1 : 0;
}

void ui_image_evict_tile(uint64_t view, int column, int row) {
  if (ui::ImageViewWidget* v = View(view)) v->EvictTile(column, row);
}

int ui_image_has_tile(uint64_t view, int column, int row) {
  const ui::ImageViewWidget* v = View(view);
  return v && v->HasTile(column, row) ? 1 : 0;
}

int ui_image_is_tiled(uint64_t view) {
  const ui::ImageViewWidget* v = View(view);
  return v && v->IsTiled() ? 1 : 0;
}

// ---- Callbacks ----

void ui_image_on_viewport_changed(uint64_t view, UiViewportCallback callback, void* user) {
  ui::ImageViewWidget* v = View(view);
  if (!v) return;
  if (!callback) {
    // A null callback only empties the slot; the same holds for the two mouse slots below.
    v->onViewport = nullptr;
    return;
  }
  // The C pointer, view id and user value are captured by value, and the id is passed back so one
  // function can serve several views.
  v->onViewport = [callback, view, user](float zoom, float panX, float panY) {
    callback(view, zoom, panX, panY, user);
  };
}

void ui_image_on_mouse_down(uint64_t view, UiImageMouseDownCallback callback, void* user) {
  ui::ImageViewWidget* v = View(view);
  if (!v) return;
  if (!callback) {
    v->onMouseDown = nullptr;
    return;
  }
  // Any nonzero return from the program becomes true, "handled", for the view.
  v->onMouseDown = [callback, view, user](float x, float y, int left) { return callback(view, x, y, left, user) != 0; };
}

void ui_image_on_mouse_move(uint64_t view, UiImageMouseMoveCallback callback, void* user) {
  ui::ImageViewWidget* v = View(view);
  if (!v) return;
  if (!callback) {
    v->onMouseMove = nullptr;
    return;
  }
  v->onMouseMove = [callback, view, user](float x, float y) { return callback(view, x, y, user) != 0; };
}
