// The SVG icon subset's readers built natively under the sanitizers (over the Direct2D stand-in):
// hostile documents and path data are read within their bytes, and every figure begun is ended.
// The full behaviour tables run under Wine in tests/toolkit/render/svg_icon_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/render/svg_icon.h"

namespace {

namespace sd = ui::svg_detail;

// Counts figures begun, figures ended and segments without checking their order, so a test can
// compare begun with ended after a read; unlike a strict sink, a segment outside any figure is
// only counted here.
class Balance : public sd::PathSink {
 public:
  void BeginFigure(D2D1_POINT_2F) override { ++begun; }
  void LineTo(D2D1_POINT_2F) override { ++segments; }
  void CubicTo(D2D1_POINT_2F, D2D1_POINT_2F, D2D1_POINT_2F) override { ++segments; }
  void QuadTo(D2D1_POINT_2F, D2D1_POINT_2F) override { ++segments; }
  void EndFigure(bool) override { ++ended; }
  int begun = 0, ended = 0, segments = 0;
};

// Five thousand '<' before one "g>", then 2000 groups that are never closed, each with a transform
// and an opacity: the test expects each shape found in them to leave its figures balanced, not any
// number of shapes.
TEST(SvgNative, HostileDocumentsAreReadWithinTheirBytes) {
  const std::string deep = std::string(5000, '<').append("g>") + "<path d='M0 0L1 1'/>";
  std::string nested;
  for (int i = 0; i < 2000; ++i) nested += "<g transform='scale(2)' opacity='0.9'>";
  nested += "<path d='M1 1 L2 2'/>";
  const std::vector<std::string> documents = {
      "",
      "<",
      "<path",
      "<path d=\"M0 0",
      "<circle cx='1' cy='1' r='1e999'/>",
      "<g transform='matrix(1 2 3'><path d='M1e39 1e39 L-1e39 -1e39 Z'/></g></g></g>",
      "<svg viewBox='0 0 24'><path d='A'/><path d='M 0 0 A 1 1 0 1 1'/></svg>",
      deep,
      nested,
  };
  for (const std::string& svg : documents) {
    for (const sd::PathInfo& shape : sd::ExtractPaths(svg)) {
      Balance sink;
      sd::ReadPathData(shape.d.c_str(), sink);
      EXPECT_EQ(sink.begun, sink.ended) << svg.substr(0, 80);
    }
    // The view box lookup runs on documents with no svg tag, a cut one, or a view box of three
    // numbers; only its return is required.
    sd::ExtractAttr(svg, "svg", "viewBox");
  }
}

// Each text, including those that start with bare numbers, repeat Z or end on a command without
// numbers, is expected to begin at least one figure and to end every figure it begins.
TEST(SvgNative, PathDataOfEveryCommandEndsItsFigures) {
  const char* texts[] = {
      "M0 0 L10 0 H5 V5 C1 1 2 2 3 3 S4 4 5 5 Q6 6 7 7 T8 8 A5 5 30 1 0 20 20 Z",
      "m0 0 l10 0 h5 v5 c1 1 2 2 3 3 s4 4 5 5 q6 6 7 7 t8 8 a5 5 30 0 1 20 20 z m1 1",
      "M0,0,1,1,2,2 L",
      "1 2 3 M",
      "Z Z M0 0 Z L1 1",
      "M0 0 A1e30 1e-30 1e30 1 1 1e30 -1e30",
      "M0 0 a0 0 0 0 0 0 0 x y 1e999999 -.e5",
  };
  for (const char* d : texts) {
    Balance sink;
    sd::ReadPathData(d, sink);
    EXPECT_EQ(sink.begun, sink.ended) << d;
    EXPECT_GT(sink.begun, 0) << d;
  }
  Balance none;
  // Null path data is expected to draw nothing at all, neither a figure nor a segment.
  sd::ReadPathData(nullptr, none);
  EXPECT_EQ(none.begun + none.segments, 0);
}

TEST(SvgNative, TransformsOfAnyTextGiveAMatrix) {
  // Only the offset is checked: the translation first in the list is expected to stay 3, 4 after
  // the scale and rotation that follow it.
  const D2D_MATRIX_3X2_F m = sd::ParseSvgTransform("translate(3 4) scale(2) rotate(90)");
  EXPECT_FLOAT_EQ(m._31, 3.0f);
  EXPECT_FLOAT_EQ(m._32, 4.0f);
  // Open lists, a cut argument list, a function not checked here and numbers beyond float range:
  // each must simply give back some matrix.
  for (const char* text : {"", "(", "matrix(", "rotate(1 2", "skewX(5)", "translate(1e39 -1e39)"}) {
    sd::ParseSvgTransform(text);
  }
  // An unknown function name is expected to yield the identity matrix.
  EXPECT_TRUE(sd::IsIdentity(sd::ParseSvgTransform("nothing(1 2 3)")));
}

}  // namespace
