// The minimap's arithmetic, without Windows: where the box sits in its panel, where the picture
// sits in the box, which part of the box a point hits, how a point of the box maps to image
// pixels, the rectangle drawn for the view, the pan of an ordinary image, and the small and
// turned copies of the picture. minimap.cpp draws and drives the widget with them.
#pragma once

#include <cstdint>

#include "toolkit/api/ui_api_types.h"
#include "viewer/pipeline/tile_view_math.h"

constexpr float kMinimapWidth = 192;
constexpr float kMinimapHeight = 148;
constexpr float kMinimapMargin = 8;
constexpr float kMinimapInset = 2;
constexpr float kMinimapStrip = 18;  // the title strip's height and the close button's side
constexpr int kMinimapPictureEdge = 192;

// The picture inside the box: DIPs and DIPs per image pixel.
struct MinimapPicture {
  bool valid = false;
  float x = 0, y = 0, width = 0, height = 0, scale = 0;
};

enum MinimapHit { kMinimapBody = 0, kMinimapTitle = 1, kMinimapClose = 2 };

// The box's rectangle in its panel: bottom right with margins, moved by the user's offset, kept
// inside the panel with the left and top edges winning.
UiRect minimap_box_rect(UiRect panel, float offsetX, float offsetY);
MinimapPicture minimap_fit_rect(UiRect box, const TileViewportInfo& info);
int minimap_hit_test(UiRect box, float x, float y);
// The box point clamped into the picture, in image pixels clamped to the picture's size.
bool minimap_box_to_image(const MinimapPicture& pic, const TileViewportInfo& info, float mx, float my, float* ix,
                          float* iy);
// The view rectangle as drawn: at least 6 x 6 around its centre, clamped into the picture.
UiRect minimap_view_box(const MinimapPicture& pic, const TileViewportInfo& info);
// The pan of an ordinary image (not tiled) that centres image point (x, y).
void minimap_ordinary_pan(const TileViewportInfo& info, float x, float y, float viewWidth, float viewHeight,
                          float* panX, float* panY);

// The size of the minimap's own copy of a width x height picture (at most 192 on the longer side).
void minimap_thumbnail_size(int width, int height, int* outWidth, int* outHeight);
// A nearest-neighbour copy of that size (stride 0 or less: width x 4) as a malloc block; null on
// failure.
uint8_t* minimap_make_thumbnail(const uint8_t* pixels, int width, int height, int stride, int* outWidth,
                                int* outHeight);
// The picture turned clockwise by 90, 180 or 270 degrees (any other value copies it) into `out`,
// which holds width x height pixels; *outWidth and *outHeight receive its size.
void minimap_rotate(const uint8_t* pixels, int width, int height, int rotation, uint8_t* out, int* outWidth,
                    int* outHeight);
