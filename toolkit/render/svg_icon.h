// Parsed single-colour SVG icons. ui::Renderer::ParseSvgIcon turns a small subset of SVG (paths,
// circles, nested groups with transforms, opacity and stroke widths) into Direct2D path
// geometries once; ui::Renderer::DrawSvgIcon fits them into a rectangle and fills or strokes them
// in one colour of the caller's choosing. The geometries are device-independent, so an icon parsed
// by one renderer can be drawn by any renderer of the process.
#pragma once

#include <d2d1_1.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace ui {

// One shape drawn on its own: used when an icon has per-shape opacity, stroke or transform.
struct SvgPathLayer {
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> geometry;
  float opacity = 1.0f;
  float strokeWidth = 0.0f;  // view-box units; 0 fills the shape
  D2D_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
};

// A valid icon uses either the combined geometry or the layers, never both.
struct SvgIcon {
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> geometry;
  std::vector<SvgPathLayer> layers;
  float viewBoxWidth = 24.0f;
  float viewBoxHeight = 24.0f;
  bool valid = false;

  SvgIcon() = default;
  SvgIcon(SvgIcon&&) = default;
  SvgIcon& operator=(SvgIcon&&) = default;
};

namespace svg_detail {

// One shape as the parser found it, before any geometry is built.
struct PathInfo {
  std::string d;
  float opacity = 1.0f;
  float strokeWidth = 0.0f;
  D2D_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
};

// Cursor helpers over narrow text; separators are space, tab, CR, LF and comma. Numbers are read
// the same whatever the C locale says.
void SkipWS(const char*& p);
float ParseFloat(const char*& p);
bool ParseFlag(const char*& p);

std::string ExtractAttr(const std::string& svg, const char* element, const char* attr);
std::string extractAttrFromTag(const std::string& tag, const char* attr);
D2D_MATRIX_3X2_F ParseSvgTransform(const std::string& text);
bool IsIdentity(const D2D_MATRIX_3X2_F& m);
std::vector<PathInfo> ExtractPaths(const std::string& svg);
Microsoft::WRL::ComPtr<ID2D1PathGeometry> BuildGeometry(ID2D1Factory* factory, const std::vector<std::string>& paths);

}  // namespace svg_detail
}  // namespace ui
