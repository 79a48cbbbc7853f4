// ui::ImageViewWidget painting: the background, the loading spinner, the checkerboard and the
// bitmap at its zoom, pan and rotation. The tiled picture is drawn by image_view_tiles.cpp.
#include "toolkit/window/image_view.h"

#include <cmath>
#include <cstdint>

#include "toolkit/render/theme.h"

namespace ui {

namespace {

constexpr int kCheckerTile = 16;  // pixels; four squares of 8
constexpr float kSpinnerRadius = 20;
constexpr float kSpinnerStroke = 2.5f;
constexpr float kSpinnerStep = 8;  // degrees per painted frame

// BGRA words of the two checker squares: (top-left and bottom-right, the other two).
struct CheckerColors {
  uint32_t a, b;
};
CheckerColors CheckerColorsFor(int mode) {
  if (mode == theme::Dark) return {0xFF474040u, 0xFF383333u};
  return {0xFFCCCCCCu, 0xFF999999u};
}

D2D1_POINT_2F OnCircle(float cx, float cy, float r, float radians) {
  return D2D1::Point2F(cx + r * std::cos(radians), cy + r * std::sin(radians));
}

// A three-quarter arc, angles growing clockwise on screen. Drawn as three cubic quarter-circles:
// the same curve an arc segment gives, and Wine's geometry sink turns arc segments into straight
// lines.
void DrawSpinner(Renderer& r, float cx, float cy, float radius, float startDegrees, const D2D1_COLOR_F& colour,
                 float strokeWidth) {
  ID2D1DeviceContext* target = r.RT();
  ID2D1Factory1* factory = r.Factory();
  if (!target || !factory) return;
  constexpr float kPi = 3.1415927f;
  constexpr float kQuarter = kPi / 2;
  constexpr float kHandle = 0.55228475f;  // 4/3 tan(pi/8): a cubic's best fit to a quarter circle
  const float a0 = startDegrees * kPi / 180;

  Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
  Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return;
  sink->BeginFigure(OnCircle(cx, cy, radius, a0), D2D1_FIGURE_BEGIN_HOLLOW);
  for (int i = 0; i < 3; ++i) {
    const float s = a0 + kQuarter * float(i), e = s + kQuarter;
    const D2D1_POINT_2F p0 = OnCircle(cx, cy, radius, s), p3 = OnCircle(cx, cy, radius, e);
    const float k = kHandle * radius;
    const D2D1_POINT_2F p1{p0.x - k * std::sin(s), p0.y + k * std::cos(s)};
    const D2D1_POINT_2F p2{p3.x + k * std::sin(e), p3.y - k * std::cos(e)};
    sink->AddBezier(D2D1::BezierSegment(p1, p2, p3));
  }
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(target->CreateSolidColorBrush(colour, &brush))) return;
  target->DrawGeometry(path.Get(), brush.Get(), strokeWidth);
}

}  // namespace

void ImageViewWidget::OnDraw(Renderer& r) {
  r.FillRect(rect, theme::kContentBg());
  if (loading) {
    D2D1_COLOR_F colour = theme::kAccent();
    colour.a = 0.8f;
    const D2D1_POINT_2F c = ViewCentre();
    DrawSpinner(r, c.x, c.y, kSpinnerRadius, spinnerAngle, colour, kSpinnerStroke);
    spinnerAngle += kSpinnerStep;
    if (spinnerAngle >= 360) spinnerAngle -= 360;
    return;
  }
  if (tiled) {
    r.PushClip(rect);
    DrawTiled(r);
    r.PopClip();
    return;
  }
  if (!bitmap) return;
  r.PushClip(rect);
  const D2D1_RECT_F box = ImageBox();
  if (checkerboard) DrawCheckerboard(r, r.AtLeastOnePixel(box));
  DrawImageBitmap(r, box);
  if (cropMode) DrawCropOverlay(r);
  r.PopClip();
}

// Magnified pixels stay sharp unless antialiasing is asked for; reduced images are smoothed. However
// far it is reduced, the picture keeps at least one device pixel each way.
void ImageViewWidget::DrawImageBitmap(Renderer& r, const D2D1_RECT_F& box) {
  const bool smooth = zoom < 1 || antialias;
  auto draw = [&](const D2D1_RECT_F& dest) {
    if (smooth)
      r.DrawBitmapHQ(bitmap.Get(), dest, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    else
      r.DrawBitmap(bitmap.Get(), dest, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  };
  if (rotation == 0) {
    draw(r.AtLeastOnePixel(box));
    return;
  }
  ID2D1DeviceContext* target = r.RT();
  if (!target) return;
  // The bitmap's own size, unswapped, centred where the box is, then turned about that centre.
  const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const float hw = zoom * float(bitmapWidth) / 2, hh = zoom * float(bitmapHeight) / 2;
  D2D1::Matrix3x2F found;
  target->GetTransform(&found);
  target->SetTransform(ImageRotation() * found);
  draw(r.AtLeastOnePixel(D2D1::RectF(cx - hw, cy - hh, cx + hw, cy + hh)));
  target->SetTransform(found);
}

void ImageViewWidget::EnsureCheckerboardTile(Renderer& r) {
  const int mode = int(theme::CurrentMode());
  if (checkerTile && checkerTileMode == mode) return;
  const CheckerColors colors = CheckerColorsFor(mode);
  uint32_t pixels[kCheckerTile * kCheckerTile];
  for (int y = 0; y < kCheckerTile; ++y)
    for (int x = 0; x < kCheckerTile; ++x) pixels[y * kCheckerTile + x] = ((x / 8 + y / 8) % 2 == 0) ? colors.a : colors.b;
  checkerTile = r.CreateBitmapFromPixels(pixels, kCheckerTile, kCheckerTile, 0);
  // A tile that could not be made is tried again at the next paint.
  checkerTileMode = checkerTile ? mode : -1;
}

// The pattern stays in the target's coordinates: it neither moves nor scales with the image.
void ImageViewWidget::DrawCheckerboard(Renderer& r, const D2D1_RECT_F& area) {
  EnsureCheckerboardTile(r);
  if (checkerTile) r.FillRectWithBitmap(checkerTile.Get(), area);
}

}  // namespace ui
