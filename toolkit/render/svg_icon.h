// Parsed single-colour SVG icons. ui::Renderer::ParseSvgIcon turns a small subset of SVG (paths,
// circles, nested groups with transforms, opacity and stroke widths) into Direct2D path
// geometries once; ui::Renderer::DrawSvgIcon fits them into a rectangle and fills or strokes them
// in one colour of the caller's choosing. The geometries are device-independent, so an icon parsed
// by one renderer can be drawn by any renderer of the process.
//
// Files: svg_document.cpp reads the document (numbers, attributes, transforms, the shapes and
// their groups); svg_path.cpp reads path data into figures and builds the geometries;
// svg_icon.cpp holds the renderer's members. Colours written in the SVG only decide whether a
// shape is filled or stroked. All text is read the same whatever the C locale says.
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

// Cursor helpers over NUL-terminated narrow text; separators are space, tab, CR, LF and comma.
// A number too large for a float reads as the largest float of its sign, one too small as 0.
void SkipWS(const char*& p);
float ParseFloat(const char*& p);
bool ParseFlag(const char*& p);
// Reads a decimal number starting exactly at p (no separators skipped); false leaves p alone.
bool ReadNumber(const char*& p, float& value);
// The leading number of an attribute value after blanks ("32px" gives 32); 0 when there is none.
float AttrNumber(const std::string& value);

std::string ExtractAttr(const std::string& svg, const char* element, const char* attr);
std::string extractAttrFromTag(const std::string& tag, const char* attr);
D2D_MATRIX_3X2_F ParseSvgTransform(const std::string& text);
bool IsIdentity(const D2D_MATRIX_3X2_F& m);
// `a` first, then `b` (Direct2D's row-vector order).
D2D_MATRIX_3X2_F Multiply(const D2D_MATRIX_3X2_F& a, const D2D_MATRIX_3X2_F& b);
std::vector<PathInfo> ExtractPaths(const std::string& svg);

// Receives the figures of path data in absolute coordinates. Arcs arrive as cubic Béziers:
// Wine's ID2D1GeometrySink::AddArc draws a straight line, and converting them ourselves draws
// the same everywhere.
class PathSink {
 public:
  virtual ~PathSink() = default;
  virtual void BeginFigure(D2D1_POINT_2F start) = 0;
  virtual void LineTo(D2D1_POINT_2F end) = 0;
  virtual void CubicTo(D2D1_POINT_2F c1, D2D1_POINT_2F c2, D2D1_POINT_2F end) = 0;
  virtual void QuadTo(D2D1_POINT_2F c, D2D1_POINT_2F end) = 0;
  virtual void EndFigure(bool closed) = 0;
};

// Reads one path data text into the sink; every figure begun is ended.
void ReadPathData(const char* d, PathSink& sink);
// One winding-filled geometry of all texts, each text's figures separate; null on any failure,
// including a coordinate that is not finite.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> BuildGeometry(ID2D1Factory* factory, const std::vector<std::string>& paths);

}  // namespace svg_detail
}  // namespace ui
