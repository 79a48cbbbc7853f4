// libFuzzer target: an SVG document through the icon subset's Windows-free half: the shapes and
// groups, every shape's path data into figures, the transforms and the view box attributes.
// Promises checked: every figure begun is ended, and nothing is drawn outside a figure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/native/fuzz/fuzz_check.h"
#include "toolkit/render/svg_icon.h"

namespace {

class BalanceSink : public ui::svg_detail::PathSink {
 public:
  void BeginFigure(D2D1_POINT_2F) override {
    fuzzcheck::Check(!open_, "a figure begun inside another");
    open_ = true;
  }
  void LineTo(D2D1_POINT_2F) override { Inside(); }
  void CubicTo(D2D1_POINT_2F, D2D1_POINT_2F, D2D1_POINT_2F) override { Inside(); }
  void QuadTo(D2D1_POINT_2F, D2D1_POINT_2F) override { Inside(); }
  void EndFigure(bool) override {
    fuzzcheck::Check(open_, "a figure ended that was never begun");
    open_ = false;
  }
  bool Open() const { return open_; }

 private:
  void Inside() const { fuzzcheck::Check(open_, "a segment outside any figure"); }
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string svg(reinterpret_cast<const char*>(data), size);
  for (const ui::svg_detail::PathInfo& shape : ui::svg_detail::ExtractPaths(svg)) {
    BalanceSink sink;
    ui::svg_detail::ReadPathData(shape.d.c_str(), sink);
    fuzzcheck::Check(!sink.Open(), "a figure left open");
  }
  // The same bytes as one path data text, a transform and attribute values.
  BalanceSink sink;
  ui::svg_detail::ReadPathData(svg.c_str(), sink);
  fuzzcheck::Check(!sink.Open(), "a figure left open");
  ui::svg_detail::ParseSvgTransform(svg);
  ui::svg_detail::AttrNumber(svg);
  ui::svg_detail::ExtractAttr(svg, "svg", "viewBox");
  ui::svg_detail::ExtractAttr(svg, "svg", "width");
  return 0;
}
