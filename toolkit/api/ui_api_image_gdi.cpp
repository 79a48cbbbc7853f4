// The GDI image view in the flat interface: each function resolves its handle and passes on.
#include "toolkit/api/ui_api_image_gdi.h"

#include "toolkit/api/ui_api_internal.h"
#include "toolkit/window/image_view_gdi.h"

using namespace ui::flat;

namespace {

// Null for an unknown handle or a widget of another kind, which every function below then ignores.
ui::ImageViewGDIWidget* View(uint64_t view) { return As<ui::ImageViewGDIWidget>(view); }

}  // namespace

// Registers the new shared view and returns its handle.
uint64_t ui_image_view_gdi(void) { return Reg(std::make_shared<ui::ImageViewGDIWidget>()); }

void ui_image_gdi_set_parent(uint64_t view, uint64_t window) {
  ui::ImageViewGDIWidget* v = View(view);
  ui::UiWindowImpl* w = Win(window);
  // Takes effect only once the toolkit window has a native handle; before that the call does
  // nothing.
  if (v && w && w->Handle()) v->SetParentHwnd(w->Handle());
}

void ui_image_gdi_set_pixels(uint64_t view, const void* pixels, int width, int height, int stride) {
  if (ui::ImageViewGDIWidget* v = View(view)) v->SetPixels(pixels, width, height, stride);
}

void ui_image_gdi_set_file(uint64_t view, const wchar_t* path) {
  ui::ImageViewGDIWidget* v = View(view);
  // A null path is ignored and the current picture stays.
  if (v && path) v->SetFile(path);
}

void ui_image_gdi_clear(uint64_t view) {
  if (ui::ImageViewGDIWidget* v = View(view)) v->Clear();
}

float ui_image_gdi_get_zoom(uint64_t view) {
  const ui::ImageViewGDIWidget* v = View(view);
  // A handle that is not a GDI view reads as zoom 1.
  return v ? v->Zoom() : 1.0f;
}

void ui_image_gdi_set_zoom(uint64_t view, float zoom) {
  if (ui::ImageViewGDIWidget* v = View(view)) v->SetZoom(zoom);
}

void ui_image_gdi_fit(uint64_t view) {
  if (ui::ImageViewGDIWidget* v = View(view)) v->FitToView();
}

int ui_image_gdi_width(uint64_t view) {
  const ui::ImageViewGDIWidget* v = View(view);
  return v ? v->ImageWidth() : 0;
}

int ui_image_gdi_height(uint64_t view) {
  const ui::ImageViewGDIWidget* v = View(view);
  return v ? v->ImageHeight() : 0;
}
