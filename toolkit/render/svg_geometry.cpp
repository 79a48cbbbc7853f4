// The Direct2D half of the SVG icon subset: path data read by svg_path.cpp is handed to a path
// geometry. The reading itself is Windows-free and also builds natively (tests/native).
#include <cmath>

#include "toolkit/render/svg_icon.h"

namespace ui::svg_detail {
namespace {

using Microsoft::WRL::ComPtr;
using Point = D2D1_POINT_2F;

// Hands figures to a Direct2D sink. A coordinate that is not finite (overflow of huge numbers)
// stops the forwarding and fails the geometry instead of reaching the rasteriser.
class GeometrySinkWriter : public PathSink {
 public:
  explicit GeometrySinkWriter(ID2D1GeometrySink* sink) : sink_(sink) {}
  bool Finite() const { return finite_; }

  void BeginFigure(Point start) override {
    if (Check(start)) sink_->BeginFigure(start, D2D1_FIGURE_BEGIN_FILLED);
  }
  void LineTo(Point end) override {
    if (Check(end)) sink_->AddLine(end);
  }
  void CubicTo(Point c1, Point c2, Point end) override {
    if (Check(c1) && Check(c2) && Check(end)) sink_->AddBezier(D2D1::BezierSegment(c1, c2, end));
  }
  void QuadTo(Point c, Point end) override {
    if (Check(c) && Check(end)) sink_->AddQuadraticBezier(D2D1::QuadraticBezierSegment(c, end));
  }
  void EndFigure(bool closed) override {
    if (finite_) sink_->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }

 private:
  bool Check(Point p) {
    finite_ = finite_ && std::isfinite(p.x) && std::isfinite(p.y);
    return finite_;
  }

  ID2D1GeometrySink* sink_;
  bool finite_ = true;
};

}  // namespace

ComPtr<ID2D1PathGeometry> BuildGeometry(ID2D1Factory* factory, const std::vector<std::string>& paths) {
  if (!factory) return nullptr;
  ComPtr<ID2D1PathGeometry> geometry;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&geometry)) || FAILED(geometry->Open(&sink))) return nullptr;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  GeometrySinkWriter writer(sink.Get());
  for (const std::string& d : paths) ReadPathData(d.c_str(), writer);
  if (FAILED(sink->Close()) || !writer.Finite()) return nullptr;
  return geometry;
}

}  // namespace ui::svg_detail
