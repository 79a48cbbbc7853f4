/*
 * Draws and drives a small movable overview of the image over the image stack. minimap_attach
 * registers the layout, draw and mouse callbacks on a custom widget, and all of them share the
 * single g_minimap state. Layout places the box from the panel's rect plus the user's drag offset.
 * Drawing fits the picture into the box, paints the large-image controller's preview (turned to
 * the view's rotation when needed) and outlines the visible part of the image. A press chooses
 * between closing, dragging the title strip or panning. Moves then shift the offset, or pan
 * through the controller when it is active and through the ordinary view pan otherwise.
 */
#include "viewer/app/main/minimap.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "toolkit/api/ui_api_custom.h"
#include "toolkit/api/ui_api_image.h"
#include "toolkit/api/ui_api_widgets.h"
#include "toolkit/api/ui_api_window.h"
#include "viewer/app/main/main_window.h"
#include "viewer/app/main/minimap_geometry.h"
#include "viewer/pipeline/large_image_controller.h"

namespace {

struct MinimapState {
  // Set by the close cross; minimap_set_hidden(false) clears it.
  bool hidden = false;
  // The box's offset from its laid-out place, passed to minimap_box_rect at each layout.
  float offsetX = 0, offsetY = 0;
  bool dragging = false;
  // The pointer position and the offset when a title drag began; each move adds the pointer's
  // travel to the start offset.
  float dragStartX = 0, dragStartY = 0;
  float dragStartOffsetX = 0, dragStartOffsetY = 0;
  // Set on the first move over the visible box; together with dragging, it lights the title strip.
  bool hover = false;
  bool panning = false;
  // Where the press landed relative to the centre of the view rectangle, so panning keeps that
  // point under the pointer instead of jumping to the centre.
  float grabX = 0, grabY = 0;

  // The controller's preview turned to the view's rotation, and what it was made from.
  std::vector<uint8_t> rotated;
  int rotatedWidth = 0, rotatedHeight = 0;
  // The source is compared by address and size, so a new preview buffer, a new size or a new
  // rotation forces a rebuild.
  const uint8_t* rotatedFrom = nullptr;
  int rotatedFromWidth = 0, rotatedFromHeight = 0;
  int rotatedRotation = 0;
};

MinimapState g_minimap;

constexpr UiColor kBoxBack{0.1f, 0.1f, 0.1f, 0.7f};
constexpr UiColor kViewFill{0.2f, 0.6f, 1.0f, 0.2f};
constexpr UiColor kViewLine{0.2f, 0.6f, 1.0f, 1.0f};
constexpr UiColor kSeparator{1, 1, 1, 0.15f};

// There is nothing to show until the image view exists and is marked as shown.
bool view_shown() { return g_main.image_view_shown && g_main.image_view != 0; }

void repaint() { ui_window_invalidate(g_main.window); }

UiRect widget_rect(uint64_t widget) { return ui_widget_get_rect(widget); }

// The turned copy of the controller's preview, rebuilt when the preview or the rotation changed.
const uint8_t* rotated_preview(const uint8_t* pixels, int width, int height, int rotation, int* w, int* h) {
  MinimapState& s = g_minimap;
  // With no turn or no usable preview, the cache is dropped and null is returned; the caller then
  // draws the preview unturned.
  if (rotation == 0 || !pixels || width < 1 || height < 1) {
    s.rotated.clear();
    s.rotatedFrom = nullptr;
    return nullptr;
  }
  // The copy is rebuilt only when it no longer matches its source, so repeated draws reuse it.
  if (s.rotated.empty() || s.rotatedFrom != pixels || s.rotatedFromWidth != width || s.rotatedFromHeight != height ||
      s.rotatedRotation != rotation) {
    // The buffer holds width * height * 4 bytes for any rotation, and minimap_rotate reports the
    // turned size.
    s.rotated.resize(static_cast<size_t>(width) * height * 4);
    minimap_rotate(pixels, width, height, rotation, s.rotated.data(), &s.rotatedWidth, &s.rotatedHeight);
    s.rotatedFrom = pixels;
    s.rotatedFromWidth = width;
    s.rotatedFromHeight = height;
    s.rotatedRotation = rotation;
  }
  *w = s.rotatedWidth;
  *h = s.rotatedHeight;
  return s.rotated.data();
}

// Maps a point in the widget to image coordinates through the same fitted picture the draw uses.
// It is false when there is no view rectangle or the mapping fails.
bool map_point(uint64_t widget, float x, float y, float* ix, float* iy, TileViewportInfo* info) {
  if (!minimap_view_rect(info)) return false;
  const MinimapPicture pic = minimap_fit_rect(widget_rect(widget), *info);
  return minimap_box_to_image(pic, *info, x, y, ix, iy);
}

void draw_title_strip(void* r, const UiRect& box) {
  const bool lit = g_minimap.hover || g_minimap.dragging;
  // k is the brightness of the grip dots and the cross: 0.9 while hovered or dragged, 0.5
  // otherwise.
  const float k = lit ? 0.9f : 0.5f;
  const UiRect strip{box.left, box.top, box.right, box.top + kMinimapStrip};
  ui_draw_fill_rounded_rect(r, strip, 6, 6, UiColor{0, 0, 0, lit ? 0.55f : 0.3f});
  ui_draw_fill_rect(r, UiRect{strip.left, strip.bottom - 1, strip.right, strip.bottom}, kSeparator);
  // Six 2 px dots spaced 4 px apart, starting 8 px in and 9 px down, form the grip.
  for (int i = 0; i < 6; ++i) {
    const float gx = box.left + 8 + 4.0f * i, gy = box.top + 9;
    ui_draw_fill_rect(r, UiRect{gx, gy - 1, gx + 2, gy + 1}, UiColor{1, 1, 1, 0.7f * k});
  }
  // A square as tall as the strip, at its right end, holds the cross, drawn 5 px in from each
  // corner.
  const UiRect close{box.right - kMinimapStrip, box.top, box.right, box.top + kMinimapStrip};
  const UiColor cross{1, 1, 1, k};
  ui_draw_line(r, close.left + 5, close.top + 5, close.right - 5, close.bottom - 5, cross, 1.4f);
  ui_draw_line(r, close.right - 5, close.top + 5, close.left + 5, close.bottom - 5, cross, 1.4f);
}

}  // namespace

void minimap_attach(uint64_t widget, uint64_t panel) {
  // The panel handle travels through the user pointer, so the layout callback can read the panel's
  // rect.
  ui_custom_on_layout(widget, minimap_on_layout, reinterpret_cast<void*>(static_cast<uintptr_t>(panel)));
  ui_custom_on_draw(widget, minimap_on_draw, nullptr);
  ui_custom_on_mouse_down(widget, minimap_on_mouse_down, nullptr);
  ui_custom_on_mouse_move(widget, minimap_on_mouse_move, nullptr);
  ui_custom_on_mouse_up(widget, minimap_on_mouse_up, nullptr);
}

void update_minimap_thumbnail(const uint8_t* pixels, int width, int height, int stride, const uint8_t* smallPixels,
                              int smallWidth, int smallHeight) {
  if (!g_large_image) return;
  // A ready small image is copied and passed on, released from the copy; otherwise a thumbnail is
  // made from the full pixels. Nothing is set without a controller.
  if (smallPixels && smallWidth >= 1 && smallHeight >= 1) {
    OwnedPixels copy = OwnedPixels::copyOf(smallPixels, smallWidth, smallHeight);
    if (copy.pixels) g_large_image->setPreview(copy.release(), smallWidth, smallHeight);
    return;
  }
  if (!pixels || width < 1 || height < 1) return;
  int tw = 0, th = 0;
  // When no thumbnail can be made, no preview is set.
  if (uint8_t* t = minimap_make_thumbnail(pixels, width, height, stride, &tw, &th)) g_large_image->setPreview(t, tw, th);
}

bool minimap_needed() {
  if (!view_shown()) return false;
  const uint64_t v = g_main.image_view;
  const int iw = ui_image_width(v), ih = ui_image_height(v);
  const UiRect r = ui_widget_get_rect(v);
  const float vw = r.right - r.left, vh = r.bottom - r.top, z = ui_image_get_zoom(v);
  // Example: a 4000 x 3000 image at zoom 0.25 is 1000 x 750, which fits a 1200 x 800 view, so no
  // minimap is needed. At zoom 0.5, 2000 > 1201, so one is needed.
  if (iw < 1 || ih < 1 || vw <= 1 || vh <= 1 || z <= 1e-6f) return false;
  return iw * z > vw + 1 || ih * z > vh + 1;
}

bool minimap_visible() { return !g_minimap.hidden && minimap_needed(); }
bool minimap_hidden() { return g_minimap.hidden; }

void minimap_set_hidden(bool hidden) {
  // Showing the box again after a hide resets the drag offset, so the box returns to its laid-out
  // place.
  if (!hidden && g_minimap.hidden) g_minimap.offsetX = g_minimap.offsetY = 0;
  g_minimap.hidden = hidden;
}

void minimap_stop_panning() { g_minimap.panning = false; }

bool minimap_view_rect(TileViewportInfo* info) {
  *info = TileViewportInfo{};
  if (!view_shown()) return false;
  if (g_large_image && g_large_image->viewportInImage(info)) return true;
  const uint64_t v = g_main.image_view;
  TileViewGeometry g;
  const UiRect r = ui_widget_get_rect(v);
  g.viewWidth = r.right - r.left;
  g.viewHeight = r.bottom - r.top;
  g.imageWidth = ui_image_width(v);
  g.imageHeight = ui_image_height(v);
  float px = 0, py = 0;
  ui_image_get_pan(v, &px, &py);
  // The view's image size is already turned: the rectangle is in the picture as shown.
  return tile_viewport_in_image(g, g.imageWidth, g.imageHeight, ui_image_get_zoom(v), px, py, info);
}

void minimap_pan_to(float x, float y, const TileViewportInfo& info) {
  // An active controller centres on the image point; the ordinary view gets a pan worked out for
  // its widget size.
  if (g_large_image && g_large_image->isActive()) {
    g_large_image->centerOn(x, y);
    return;
  }
  const UiRect r = ui_widget_get_rect(g_main.image_view);
  float px = 0, py = 0;
  minimap_ordinary_pan(info, x, y, r.right - r.left, r.bottom - r.top, &px, &py);
  ui_image_set_pan(g_main.image_view, px, py);
}

void minimap_on_layout(uint64_t widget, const UiRect*, void* user) {
  const uint64_t panel = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user));
  ui_widget_set_rect(widget, minimap_box_rect(ui_widget_get_rect(panel), g_minimap.offsetX, g_minimap.offsetY));
}

void minimap_on_draw(uint64_t, void* renderer, const UiRect* rect, void*) {
  // Nothing is drawn while the box is hidden or not needed. The background is painted before the
  // view rectangle is checked, so without a rectangle the box stays empty.
  if (!rect || !minimap_visible()) return;
  const UiRect box = *rect;
  ui_draw_fill_rounded_rect(renderer, box, 6, 6, kBoxBack);
  TileViewportInfo info;
  if (!minimap_view_rect(&info)) return;
  const MinimapPicture pic = minimap_fit_rect(box, info);
  if (!pic.valid) return;
  const UiRect picRect{pic.x, pic.y, pic.x + pic.width, pic.y + pic.height};
  if (g_large_image && g_large_image->previewPixels() && g_large_image->previewWidth() >= 1 &&
      g_large_image->previewHeight() >= 1) {
    const uint8_t* px = g_large_image->previewPixels();
    int w = g_large_image->previewWidth(), h = g_large_image->previewHeight();
    const int rotation = ui_image_get_rotation(g_main.image_view);
    if (rotation != 0) {
      int rw = 0, rh = 0;
      // When no turned copy comes back, the unturned preview is drawn as it is.
      if (const uint8_t* turned = rotated_preview(px, w, h, rotation, &rw, &rh)) {
        px = turned;
        w = rw;
        h = rh;
      }
    }
    ui_draw_bitmap(renderer, px, w, h, 0, picRect);
  }
  // The view rectangle goes over the preview, and the title strip is drawn last so that it stays
  // on top.
  const UiRect v = minimap_view_box(pic, info);
  ui_draw_fill_rect(renderer, v, kViewFill);
  ui_draw_rect(renderer, v, kViewLine, 1.5f);
  draw_title_strip(renderer, box);
}

int minimap_on_mouse_down(uint64_t widget, float x, float y, int, void*) {
  if (!minimap_visible()) return 0;
  const UiRect box = widget_rect(widget);
  // Close and title hits are checked first; any other press is mapped into the image. The result
  // is 0 when the box is hidden or the point does not map, and 1 otherwise.
  switch (minimap_hit_test(box, x, y)) {
    case kMinimapClose:
      g_minimap.hidden = true;
      repaint();
      return 1;
    case kMinimapTitle:
      g_minimap.dragging = true;
      g_minimap.dragStartX = x;
      g_minimap.dragStartY = y;
      g_minimap.dragStartOffsetX = g_minimap.offsetX;
      g_minimap.dragStartOffsetY = g_minimap.offsetY;
      repaint();
      return 1;
    default: break;
  }
  float ix = 0, iy = 0;
  TileViewportInfo info;
  if (!map_point(widget, x, y, &ix, &iy, &info)) return 0;
  // A press inside the view rectangle starts a pan that keeps the grab offset. A press outside
  // moves the view to that point at once, with no pan following.
  if (ix >= info.x0 && ix <= info.x1 && iy >= info.y0 && iy <= info.y1) {
    g_minimap.panning = true;
    g_minimap.grabX = ix - (info.x0 + info.x1) / 2;
    g_minimap.grabY = iy - (info.y0 + info.y1) / 2;
  } else {
    minimap_pan_to(ix, iy, info);
    g_minimap.panning = false;
    g_minimap.grabX = g_minimap.grabY = 0;
  }
  repaint();
  return 1;
}

int minimap_on_mouse_move(uint64_t widget, float x, float y, int, void*) {
  if (!minimap_visible()) return 0;
  if (!g_minimap.hover) {
    g_minimap.hover = true;
    repaint();
  }
  const int hit = minimap_hit_test(widget_rect(widget), x, y);
  // The move cursor shows over the strip and throughout a drag, and the hand shows over the cross;
  // elsewhere the cursor is left unchanged.
  if (g_minimap.dragging || hit == kMinimapTitle) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  } else if (hit == kMinimapClose) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
  }
  if (g_minimap.dragging) {
    // Example: a drag started at (100, 20) with offset (0, 0) and the pointer now at (130, 25)
    // gives an offset of (30, 5), and the relayout moves the box.
    g_minimap.offsetX = g_minimap.dragStartOffsetX + (x - g_minimap.dragStartX);
    g_minimap.offsetY = g_minimap.dragStartOffsetY + (y - g_minimap.dragStartY);
    relayout_main_window();
    repaint();
    return 1;
  }
  if (g_minimap.panning) {
    float ix = 0, iy = 0;
    TileViewportInfo info;
    if (!map_point(widget, x, y, &ix, &iy, &info)) return 0;
    // Subtracting the grab offset keeps the grabbed point of the view rectangle under the pointer.
    minimap_pan_to(ix - g_minimap.grabX, iy - g_minimap.grabY, info);
    repaint();
    return 1;
  }
  return 0;
}

int minimap_on_mouse_up(uint64_t, float, float, int, void*) {
  // Any release ends both a drag and a pan, and it always returns 1.
  if (g_minimap.dragging) {
    g_minimap.dragging = false;
    repaint();
  }
  g_minimap.panning = false;
  return 1;
}
