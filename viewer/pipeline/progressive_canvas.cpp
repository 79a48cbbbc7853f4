/*
 * Keeps one zero-filled BGRA canvas per image view in a map guarded by one mutex. canvas_begin
 * creates or replaces a view's canvas and shows it, and canvas_blit then copies strips into that
 * canvas. After each strip, canvas_blit hands the whole canvas to the view again, so a view needs
 * canvas_begin before its strips land.
 */
#include "viewer/pipeline/progressive_canvas.h"

#include <map>
#include <mutex>
#include <vector>

#include "toolkit/api/ui_api.h"
#include "viewer/pipeline/pixel_math.h"

namespace {

struct ProgressiveCanvas {
  uint64_t window = 0;
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  std::vector<uint8_t> pixels;
};

std::mutex g_canvas_mutex;
std::map<uint64_t, ProgressiveCanvas>& canvases() {
  static std::map<uint64_t, ProgressiveCanvas> table;
  return table;
}

}  // namespace

void canvas_begin(uint64_t view, uint64_t window, int width, int height) {
  // A row of width x 4 bytes must fit the int rowBytes handed to the toolkit.
  if (!view || !window || width < 1 || height < 1 || uint64_t(width) * 4 > 0x7FFFFFFFu) {
    ui_image_clear(view);
    std::lock_guard<std::mutex> lock(g_canvas_mutex);
    canvases().erase(view);
    return;
  }
  ProgressiveCanvas canvas;
  canvas.window = window;
  canvas.width = width;
  canvas.height = height;
  canvas.rowBytes = width * 4;
  canvas.pixels.assign(size_t(height) * size_t(canvas.rowBytes), 0);
  std::lock_guard<std::mutex> lock(g_canvas_mutex);
  // The view is given the pixels of the canvas kept in the map, not the moved-from local.
  ProgressiveCanvas& placed = canvases()[view] = std::move(canvas);
  ui_image_set_pixels(view, window, placed.pixels.data(), width, height, placed.rowBytes);
}

void canvas_blit(uint64_t view, int x, int y, const uint8_t* pixels, int width, int height, int stride) {
  if (!view || !pixels || width < 1 || height < 1) return;
  std::lock_guard<std::mutex> lock(g_canvas_mutex);
  auto it = canvases().find(view);
  if (it == canvases().end()) return;
  ProgressiveCanvas& c = it->second;
  if (c.width < 1 || c.height < 1 || c.rowBytes < 1) return;
  // A strip lying wholly off the canvas is neither copied nor uploaded.
  if (pixmath::blit_strip(c.pixels.data(), c.width, c.height, x, y, pixels, width, height, stride).empty()) return;
  ui_image_set_pixels(view, c.window, c.pixels.data(), c.width, c.height, c.rowBytes);
}
