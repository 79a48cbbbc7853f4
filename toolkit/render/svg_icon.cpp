/*
 * Builds single-colour icons from SVG text once and draws them into any rectangle later.
 * Renderer::ParseSvgIcon reads the icon size, collects the shapes, and then makes either one
 * combined geometry or one layer per shape. Layers are chosen as soon as any shape has its own
 * opacity, stroke or transform. Renderer::DrawSvgIcon computes a fit transform, saves the device
 * context's transform, draws, and puts the saved transform back. The renderer's factory and device
 * context are shared by both paths, and the round stroke style is cached on the renderer the first
 * time a layer strokes.
 */
#include <cmath>

#include "toolkit/render/renderer.h"

namespace ui {
namespace {

using svg_detail::PathInfo;

// Four numbers separated by blanks only: a view box written with commas is not used at all.
int ReadViewBox(const std::string& text, float (&values)[4]) {
  // Blanks are skipped before each number, but ReadNumber must start exactly on a digit or sign.
  // So "0 0 24 24" yields 4, while "0,0,24,24" stops at the first comma and yields 1.
  const char* p = text.c_str();
  int count = 0;
  while (count < 4) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    if (!svg_detail::ReadNumber(p, values[count])) break;
    ++count;
  }
  return count;
}

// The view box's origin is read and ignored: drawing always starts the view box at 0, 0.
void ReadIconSize(const std::string& svg, SvgIcon& icon) {
  const std::string viewBox = svg_detail::ExtractAttr(svg, "svg", "viewBox");
  if (!viewBox.empty()) {
    float values[4];
    // The 24 by 24 defaults are replaced only when all four numbers were read. The return below
    // also means width and height are never consulted once a viewBox attribute exists, even an
    // unreadable one.
    if (ReadViewBox(viewBox, values) == 4) {
      icon.viewBoxWidth = values[2];
      icon.viewBoxHeight = values[3];
    }
    return;
  }
  const std::string width = svg_detail::ExtractAttr(svg, "svg", "width");
  const std::string height = svg_detail::ExtractAttr(svg, "svg", "height");
  // AttrNumber gives 0 when the value has no leading number. Such an icon keeps a zero size, and
  // FitTransform then refuses to draw it.
  if (!width.empty()) icon.viewBoxWidth = svg_detail::AttrNumber(width);
  if (!height.empty()) icon.viewBoxHeight = svg_detail::AttrNumber(height);
}

// A single shape that needs its own state sends every shape of the icon down the layer path.
bool NeedsLayers(const std::vector<PathInfo>& shapes) {
  for (const PathInfo& shape : shapes)
    if (shape.opacity < 0.99f || shape.strokeWidth > 0.0f || !svg_detail::IsIdentity(shape.transform)) return true;
  return false;
}

void BuildLayers(ID2D1Factory* factory, const std::vector<PathInfo>& shapes, SvgIcon& icon) {
  for (const PathInfo& shape : shapes) {
    SvgPathLayer layer;
    // Each shape gets its own geometry. A shape whose geometry fails, for example on a non-finite
    // coordinate, is dropped while the others stay.
    layer.geometry = svg_detail::BuildGeometry(factory, {shape.d});
    if (!layer.geometry) continue;
    layer.opacity = shape.opacity;
    layer.strokeWidth = shape.strokeWidth;
    layer.transform = shape.transform;
    icon.layers.push_back(std::move(layer));
  }
  // The icon is valid as long as at least one layer survived.
  icon.valid = !icon.layers.empty();
}

// Shapes without their own opacity, stroke or transform share one geometry and one draw call;
// under the winding rule overlapping shapes merge.
void BuildCombined(ID2D1Factory* factory, const std::vector<PathInfo>& shapes, SvgIcon& icon) {
  std::vector<std::string> data;
  data.reserve(shapes.size());
  for (const PathInfo& shape : shapes) data.push_back(shape.d);
  icon.geometry = svg_detail::BuildGeometry(factory, data);
  // A single failing path text nulls the whole combined geometry, so the icon becomes invalid.
  icon.valid = icon.geometry != nullptr;
}

bool IsFinite(const D2D_MATRIX_3X2_F& m) {
  return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
         std::isfinite(m._31) && std::isfinite(m._32);
}

// Keeps the icon's aspect ratio and centres it. A view box or rectangle without area, which
// would divide by zero or mirror the icon, draws nothing.
bool FitTransform(const SvgIcon& icon, const D2D_RECT_F& rect, D2D_MATRIX_3X2_F& fit) {
  // Example: a 24 by 24 view box in rect 0,0,48,32 gives scale min(2, 1.333) = 1.333 and a drawn
  // size of 32 by 32. Then dx = 0 + (48 - 32) / 2 = 8 and dy = 0.
  const float width = rect.right - rect.left, height = rect.bottom - rect.top;
  // The negated comparisons also reject NaN sizes.
  if (!(icon.viewBoxWidth > 0.0f) || !(icon.viewBoxHeight > 0.0f)) return false;
  const float scale = std::fmin(width / icon.viewBoxWidth, height / icon.viewBoxHeight);
  // This rejects an empty or inverted rectangle, and an infinite scale that comes from a view box
  // too small for float division.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return false;
  const float dx = rect.left + (width - icon.viewBoxWidth * scale) / 2;
  const float dy = rect.top + (height - icon.viewBoxHeight * scale) / 2;
  fit = D2D1::Matrix3x2F(scale, 0, 0, scale, dx, dy);
  return IsFinite(fit);
}

// Strokes are given in view-box units under the layer's transform, so they scale with the icon.
void DrawSvgLayer(Renderer& renderer, const SvgPathLayer& layer, const D2D_MATRIX_3X2_F& fit,
                  const D2D1_COLOR_F& color) {
  if (!layer.geometry) return;
  // Layer opacity scales the caller's alpha, and fmin below caps the product at 1.
  const float alpha = color.a * layer.opacity;
  // Multiply applies the layer's own transform first, then the fit into the rectangle.
  const D2D_MATRIX_3X2_F transform = svg_detail::Multiply(layer.transform, fit);
  if (!(alpha > 0.0f) || !IsFinite(transform) || !std::isfinite(layer.strokeWidth)) return;
  auto brush = renderer.GetBrush(D2D1::ColorF(color.r, color.g, color.b, std::fmin(alpha, 1.0f)));
  if (!brush) return;
  ID2D1DeviceContext* target = renderer.RT();
  // The device context transform is left changed here; DrawSvgIcon restores the caller's transform
  // after all layers.
  target->SetTransform(transform);
  if (layer.strokeWidth > 0.0f)
    target->DrawGeometry(layer.geometry.Get(), brush.Get(), layer.strokeWidth, renderer.GetRoundStrokeStyle());
  else
    target->FillGeometry(layer.geometry.Get(), brush.Get());
}

}  // namespace

SvgIcon Renderer::ParseSvgIcon(const std::string& svgUtf8) {
  SvgIcon icon;
  // Missing factory or empty text returns an invalid icon with the default 24 by 24 size.
  if (!d2dFactory || svgUtf8.empty()) return icon;
  ReadIconSize(svgUtf8, icon);
  const std::vector<PathInfo> shapes = svg_detail::ExtractPaths(svgUtf8);
  // With no shapes the size may already be read, but the icon stays invalid.
  if (shapes.empty()) return icon;
  if (NeedsLayers(shapes))
    BuildLayers(d2dFactory, shapes, icon);
  else
    BuildCombined(d2dFactory, shapes, icon);
  return icon;
}

void Renderer::DrawSvgIcon(const SvgIcon& icon, const D2D_RECT_F& rect, const D2D1_COLOR_F& color) {
  if (!icon.valid || !deviceContext) return;
  D2D_MATRIX_3X2_F fit;
  if (!FitTransform(icon, rect, fit)) return;
  // The caller's transform is saved first so drawing the icon leaves it as it was.
  D2D_MATRIX_3X2_F found;
  deviceContext->GetTransform(&found);
  // A combined icon is filled in the caller's colour as given, with no opacity scaling.
  if (icon.layers.empty()) {
    if (auto brush = GetBrush(color); brush && icon.geometry) {
      deviceContext->SetTransform(fit);
      deviceContext->FillGeometry(icon.geometry.Get(), brush.Get());
    }
  }
  // For a combined icon the layer list is empty, so this loop does nothing.
  for (const SvgPathLayer& layer : icon.layers) DrawSvgLayer(*this, layer, fit, color);
  deviceContext->SetTransform(found);
}

ID2D1StrokeStyle* Renderer::GetRoundStrokeStyle() {
  if (!roundStrokeStyle && d2dFactory) {
    const D2D1_STROKE_STYLE_PROPERTIES props =
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f);
    // The result is not checked: on failure the member stays null, the next call tries again, and
    // null is what callers receive meanwhile.
    d2dFactory->CreateStrokeStyle(props, nullptr, 0, &roundStrokeStyle);
  }
  return roundStrokeStyle.Get();
}

}  // namespace ui
