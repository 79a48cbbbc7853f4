// Pixel copies of the pipeline that need no Windows: a strip blitted into a whole-image canvas
// (clipped to it), and the nearest-neighbour reduction of a large decode to its preview.
// Pixels are 4 bytes each (BGRA premultiplied); strides are in bytes.
#pragma once

#include <cstdint>

namespace pixmath {

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The part of a width x height strip placed at (x, y) that lies on a canvas of cw x ch.
Rect clip_strip(int cw, int ch, int x, int y, int width, int height);

// Copies the visible part of the strip into the canvas (canvas rows are cw x 4 bytes apart).
// A stride below 1 means width x 4. Returns the rectangle written (empty: nothing).
Rect blit_strip(uint8_t* canvas, int cw, int ch, int x, int y, const uint8_t* pixels, int width, int height,
                int stride);

// The preview size of a width x height image whose longer side exceeds `edge`: the longer side
// becomes `edge`, the other is rounded (each at least 1). Unchanged when it fits already.
void preview_size(int width, int height, int edge, int* pw, int* ph);

// The factor preview_size used (edge / longer side).
double preview_scale(int width, int height, int edge);

// The largest power of two up to `maxFactor` by which a width x height image can be read reduced
// and still cover a viewW x viewH view when fitted to it (floor(width / f) and floor(height / f)
// at least the fitted size, which never exceeds the image). 1 when no reduction covers it, or
// when the view's size is unknown (below 1).
int reduced_read_factor(int width, int height, int viewW, int viewH, int maxFactor);
// The same for a view that may show the image turned by 90 degrees: the factor covers it either
// way round.
int reduced_factor_either_way(int width, int height, int viewW, int viewH, int maxFactor);

// Nearest neighbour from a packed width x height image into a packed pw x ph one: output row y
// reads source row y / scale, column x source column x / scale (truncated, kept inside).
void downscale_nearest(const uint8_t* src, int width, int height, uint8_t* dst, int pw, int ph, double scale);
// The same for output rows firstRow to endRow - 1 only, so bands can be made on several threads.
void downscale_nearest_rows(const uint8_t* src, int width, int height, uint8_t* dst, int pw, int ph, double scale,
                            int firstRow, int endRow);

}  // namespace pixmath
