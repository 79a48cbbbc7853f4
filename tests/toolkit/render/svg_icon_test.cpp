// SVG icons: reading numbers, attributes and transforms; path data into figures (arcs as
// Béziers); the shapes and groups of a document; the icon's geometry or layers; and the pictures
// DrawSvgIcon makes, read back from an offscreen target.
#include <clocale>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/offscreen.h"
#include "toolkit/render/renderer.h"

namespace {

namespace sd = ui::svg_detail;
using Microsoft::WRL::ComPtr;

// Uses the Direct2D row-vector convention, so in a product A * B the matrix A acts first on the
// point.
D2D1_POINT_2F Apply(const D2D_MATRIX_3X2_F& m, float x, float y) {
  return {x * m._11 + y * m._21 + m._31, x * m._12 + y * m._22 + m._32};
}

// ---------------------------------------------------------------------------------------------
// Reading numbers and flags

struct FloatCase {
  const char* text;
  float value;
  const char* rest;  // what the cursor points at afterwards
};

class SvgParseFloatTest : public ::testing::TestWithParam<FloatCase> {};

// Blanks and commas before and after the number are consumed along with it. When no digits are
// found, the cursor is left exactly where it started.
TEST_P(SvgParseFloatTest, ReadsNumberAndSeparatorsAfterIt) {
  const FloatCase& c = GetParam();
  const char* p = c.text;
  EXPECT_EQ(sd::ParseFloat(p), c.value);
  EXPECT_STREQ(p, c.rest);
}

// 400 nines are far beyond FLT_MAX and must clamp to it; the 80 zeros put 1e-81 below any float,
// so it reads 0. Both strings are globals alive for the whole run, so the c_str pointers stored in
// the cases stay valid.
const std::string kManyDigits(400, '9');
const std::string kTinyFraction = "0." + std::string(80, '0') + "1";

// ".5.5" reads 0.5 and stops at the second point. This is how path data such as "M1.5.5" splits
// into the two numbers 1.5 and 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgParseFloatTest,
    ::testing::Values(FloatCase{"12", 12.0f, ""}, FloatCase{" ,-1.5e2, x", -150.0f, "x"},
                      FloatCase{".5.5", 0.5f, ".5"}, FloatCase{"-.25", -0.25f, ""}, FloatCase{"+3", 3.0f, ""},
                      FloatCase{"5.", 5.0f, ""}, FloatCase{"1e+2 ", 100.0f, ""},
                      // an exponent letter without digits is not part of the number
                      FloatCase{"1e", 1.0f, "e"}, FloatCase{"2E-x", 2.0f, "E-x"},
                      // nothing readable: 0, and the cursor stays where it was
                      FloatCase{"-", 0.0f, "-"}, FloatCase{" x", 0.0f, " x"}, FloatCase{".", 0.0f, "."},
                      FloatCase{"", 0.0f, ""},
                      // out of a float's range: the largest float, or 0
                      FloatCase{"1e999", FLT_MAX, ""}, FloatCase{"-1e999", -FLT_MAX, ""},
                      FloatCase{"1e-999", 0.0f, ""}, FloatCase{"1e99999999999999999999", FLT_MAX, ""},
                      FloatCase{kManyDigits.c_str(), FLT_MAX, ""}, FloatCase{kTinyFraction.c_str(), 0.0f, ""}));

// Exactly one character is read, so "10" gives true and leaves "0". Blanks before it, and blanks
// and a comma after it, are skipped. Any other character, or the end, gives false and leaves the
// cursor alone.
TEST(SvgParseFlagTest, ConsumesOneZeroOrOneCharacter) {
  struct Case {
    const char* text;
    bool value;
    const char* rest;
  } cases[] = {{"1", true, ""}, {"0,1", false, "1"}, {"10", true, "0"}, {" 1 , x", true, "x"},
               {"2", false, "2"}, {"", false, ""}};
  for (const Case& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(sd::ParseFlag(p), c.value) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

// A comma-decimal C locale must change nothing: numbers in SVG always use a point.
class SvgLocaleTest : public ::testing::Test {
 protected:
  // Tries locale names as Windows and POSIX runtimes spell them, and keeps the first whose decimal
  // point is a comma. The earlier name is copied into a string because the next setlocale call may
  // overwrite the buffer it points at.
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"German_Germany.1252", "de-DE", "de_DE", "German"})
      if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') return;
    std::setlocale(LC_ALL, saved_.c_str());
    GTEST_SKIP() << "no comma-decimal locale available";
  }
  // Restores the saved locale even after a failure, so later tests run under the locale they
  // started with.
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
  std::string saved_;
};

// Covers both reading and writing: the circle's generated path text must use points, since a comma
// would split each coordinate into two numbers.
TEST_F(SvgLocaleTest, NumbersReadAndWrittenWithPointUnderCommaLocale) {
  const char* p = "1.5 2.25";
  EXPECT_EQ(sd::ParseFloat(p), 1.5f);
  EXPECT_EQ(sd::ParseFloat(p), 2.25f);
  EXPECT_EQ(sd::AttrNumber("32.5px"), 32.5f);
  const D2D1_POINT_2F scaled = Apply(sd::ParseSvgTransform("scale(1.5)"), 2, 2);
  EXPECT_EQ(scaled.x, 3.0f);

  const auto shapes = sd::ExtractPaths(R"svg(<circle cx="12.5" cy="12" r="0.25"/>)svg");
  ASSERT_EQ(shapes.size(), 1u);
  // The circle starts at cx - r = 12.5 - 0.25 = 12.250, and the far point is 12.5 + 0.25 = 12.750,
  // both written with three decimals.
  EXPECT_EQ(shapes[0].d, "M12.250,12.000 A0.250,0.250 0 1,0 12.750,12.000 A0.250,0.250 0 1,0 12.250,12.000 Z");

  ui::Renderer renderer;
  testsupport::Offscreen target(renderer, 8, 8);
  ASSERT_TRUE(target.Ok());
  const ui::SvgIcon icon =
      renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 16.5 10.25"><path d="M0.5 0.5 H16 V10 Z"/></svg>)svg");
  EXPECT_EQ(icon.viewBoxWidth, 16.5f);
  EXPECT_EQ(icon.viewBoxHeight, 10.25f);
  ASSERT_TRUE(icon.valid);
  D2D1_RECT_F bounds{};
  ASSERT_HRESULT_SUCCEEDED(icon.geometry->GetBounds(nullptr, &bounds));
  EXPECT_FLOAT_EQ(bounds.left, 0.5f);
  EXPECT_FLOAT_EQ(bounds.right, 16.0f);
}

// ---------------------------------------------------------------------------------------------
// Attributes

TEST(SvgAttributeTest, TagAttributeNeedsBlankBeforeNameAndEqualsAfter) {
  struct Case {
    const char* tag;
    const char* attr;
    const char* value;
  } cases[] = {
      {R"svg(<path stroke-width="2" width="5">)svg", "width", "5"},
      {R"svg(<path stroke-width="2">)svg", "width", ""},
      {R"svg(<path fill-rule="evenodd" fill="none">)svg", "fill", "none"},
      {R"svg(<path fill-rule="evenodd">)svg", "fill", ""},
      {R"svg(<path data-d="x" d="M1 1">)svg", "d", "M1 1"},
      {"<path\n\td='M2 2'>", "d", "M2 2"},
      {R"svg(<path d="M0 0 L1 1>)svg", "d", ""},  // no closing quote
      {R"svg(<pathd="M0 0">)svg", "d", ""},
      {R"svg(<path d='single' d="double">)svg", "d", "double"},  // the double-quoted form is looked for first
  };
  // An empty expected value means no match. The name needs a blank before it and "=" after it, so
  // stroke-width, fill-rule, data-d and "pathd" never match.
  for (const auto& c : cases) EXPECT_EQ(sd::extractAttrFromTag(c.tag, c.attr), c.value) << c.tag;
}

// Looks inside the first element of the given kind. Either quote style is accepted. A missing
// element, attribute or closing quote all give an empty string.
TEST(SvgAttributeTest, DocumentAttributeSearchesFromFirstElementOfItsKind) {
  EXPECT_EQ(sd::ExtractAttr(R"svg(<svg viewBox="0 0 16 16">)svg", "svg", "viewBox"), "0 0 16 16");
  EXPECT_EQ(sd::ExtractAttr(R"svg(<svg viewBox='0 0 8 8'>)svg", "svg", "viewBox"), "0 0 8 8");
  EXPECT_EQ(sd::ExtractAttr(R"svg(<path viewBox="1"/>)svg", "svg", "viewBox"), "");  // no such element
  EXPECT_EQ(sd::ExtractAttr(R"svg(<svg viewBox="0 0 16 16)svg", "svg", "viewBox"), "");
  EXPECT_EQ(sd::ExtractAttr(R"svg(<svg><path d="1"/></svg>)svg", "svg", "width"), "");
}

// ---------------------------------------------------------------------------------------------
// Transforms

struct TransformCase {
  const char* text;
  float x, y;        // a point
  float mx, my;      // where the transform maps it
};

class SvgTransformTest : public ::testing::TestWithParam<TransformCase> {};

// The tolerance absorbs the sine and cosine rounding that rotate brings in.
TEST_P(SvgTransformTest, MapsPoint) {
  const TransformCase& c = GetParam();
  const D2D1_POINT_2F p = Apply(sd::ParseSvgTransform(c.text), c.x, c.y);
  EXPECT_NEAR(p.x, c.mx, 1e-4) << c.text;
  EXPECT_NEAR(p.y, c.my, 1e-4) << c.text;
}

// Traces: scale(2) then translate(10) takes (1, 1) to (2, 2) and then to (12, 2); the reverse
// order gives (11, 1) and then (22, 2). rotate(90 12 12) turns (12, 2), which is (0, -10) from the
// centre, into (10, 0), giving (22, 12). matrix(1,2,3,4,5,6) gives x = 1 + 3 + 5 = 9 and y = 2 + 4
// + 6 = 12. skewX has no effect, a missing ")" still applies, and a name without "(" applies
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgTransformTest,
    ::testing::Values(
        TransformCase{"translate(10) scale(2)", 1, 1, 12, 2},  // rightmost entry acts first
        TransformCase{"scale(2) translate(10)", 1, 1, 22, 2},
        TransformCase{"rotate(90 12 12)", 12, 2, 22, 12},      // clockwise on screen, about (12, 12)
        TransformCase{"rotate(90)", 1, 0, 0, 1},
        TransformCase{"rotate(90 12)", 1, 0, 0, 1},             // two numbers: still about the origin
        TransformCase{"translate(10) skewX(30) scale(2)", 1, 1, 12, 2},
        TransformCase{"matrix(1 0 0 1 5)", 1, 1, 1, 1},         // five numbers: ignored
        TransformCase{"matrix(1,2,3,4,5,6)", 1, 1, 9, 12},
        TransformCase{"scale(2 3)", 1, 1, 2, 3},
        TransformCase{"  translate( 1e1 , -2 )  ", 0, 0, 10, -2},
        TransformCase{"translate(5", 0, 0, 5, 0},
        TransformCase{"translate 5", 0, 0, 0, 0},
        TransformCase{"(1 2) translate(3)", 0, 0, 3, 0},
        TransformCase{"nonsense", 4, 5, 4, 5}));

// The comparison is exact, so offsets of 0.0001 already count as a change. skewY and a five-number
// matrix leave the result as identity.
TEST(SvgTransformExactTest, IdentityOnlyWhenNothingApplies) {
  EXPECT_TRUE(sd::IsIdentity(sd::ParseSvgTransform("")));
  EXPECT_TRUE(sd::IsIdentity(sd::ParseSvgTransform("skewY(10) matrix(1 0 0 1 5)")));
  EXPECT_FALSE(sd::IsIdentity(sd::ParseSvgTransform("translate(0.0001)")));
  EXPECT_FALSE(sd::IsIdentity(sd::ParseSvgTransform("scale(1 1.0001)")));
}

// ---------------------------------------------------------------------------------------------
// Path data

// Writes the figures as text: B begin, L line, C cubic, Q quadratic, E open end, Z closed end.
class Recorder : public sd::PathSink {
 public:
  // Each callback appends one segment tagged with its letter, keeping the points in call order:
  // controls first, end point last.
  void BeginFigure(D2D1_POINT_2F p) override { Add('B', {p}); }
  void LineTo(D2D1_POINT_2F p) override { Add('L', {p}); }
  void CubicTo(D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F p) override { Add('C', {a, b, p}); }
  void QuadTo(D2D1_POINT_2F a, D2D1_POINT_2F p) override { Add('Q', {a, p}); }
  void EndFigure(bool closed) override { Add(closed ? 'Z' : 'E', {}); }

  struct Segment {
    char kind;
    std::vector<D2D1_POINT_2F> points;
  };
  std::vector<Segment> segments;

  // Segments are joined by single spaces, each as its letter followed by comma-separated %g
  // coordinates; for example, a cubic prints as "C1,2,3,4,5,6".
  std::string Text() const {
    std::string text;
    for (const Segment& s : segments) {
      if (!text.empty()) text += ' ';
      text += s.kind;
      for (size_t i = 0; i < s.points.size(); ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%g,%g", i ? "," : "", s.points[i].x, s.points[i].y);
        text += buffer;
      }
    }
    return text;
  }

 private:
  void Add(char kind, std::vector<D2D1_POINT_2F> points) { segments.push_back({kind, std::move(points)}); }
};

// Runs the text through ReadPathData into a fresh recorder and hands it back by value.
Recorder Read(const char* d) {
  Recorder recorder;
  sd::ReadPathData(d, recorder);
  return recorder;
}

struct PathCase {
  const char* d;
  const char* figures;
};

class SvgPathDataTest : public ::testing::TestWithParam<PathCase> {};

// Each case compares the whole recorded text, so any extra, missing or reordered segment fails.
TEST_P(SvgPathDataTest, GivesFigures) { EXPECT_EQ(Read(GetParam().d).Text(), GetParam().figures) << GetParam().d; }

// S reflects the last cubic control about the current point: (3, 4) about (5, 6) gives (7, 8). For
// s, (2, 2) about (3, 3) gives (4, 4). T does the same for quadratics: (1, 2) about (3, 4) gives
// (5, 6), then (5, 6) about (7, 8) gives (9, 10). q1 0 2 2 from (1, 1) has control (2, 1) and end
// (3, 3); t then reflects that control to (4, 5). T with no previous quadratic uses the current
// point as its control.
INSTANTIATE_TEST_SUITE_P(
    Commands, SvgPathDataTest,
    ::testing::Values(
        PathCase{"M0 0 10 0 10 10", "B0,0 L10,0 L10,10 E"},  // numbers after M continue as L
        PathCase{"m1 1 2 2", "B1,1 L3,3 E"},                  // ... and as l after m
        PathCase{"M1 2 h3 v4 H0 V0 z", "B1,2 L4,2 L4,6 L0,6 L0,0 Z"},
        PathCase{"m10 10 l5 0 z l0 5", "B10,10 L15,10 Z B10,10 L10,15 E"},  // z returns to the start
        PathCase{"M0 0 M5 5 L6 6", "B0,0 E B5,5 L6,6 E"},
        PathCase{"L4 4", "B0,0 L4,4 E"},  // drawing before any M starts at the origin
        PathCase{"M1.5.5-2e1-3", "B1.5,0.5 L-20,-3 E"},
        PathCase{"M0 0 C1 2 3 4 5 6 S9 10 11 12", "B0,0 C1,2,3,4,5,6 C7,8,9,10,11,12 E"},
        PathCase{"M0 0 L2 2 S9 10 11 12", "B0,0 L2,2 C2,2,9,10,11,12 E"},  // no reflection after L
        PathCase{"M0 0 c1 1 2 2 3 3 s1 1 2 2", "B0,0 C1,1,2,2,3,3 C4,4,4,4,5,5 E"},
        PathCase{"M0 0 Q1 2 3 4 T7 8 T9 9", "B0,0 Q1,2,3,4 Q5,6,7,8 Q9,10,9,9 E"},
        PathCase{"M0 0 T4 4", "B0,0 Q0,0,4,4 E"},
        PathCase{"M1 1 q1 0 2 2 t2 2", "B1,1 Q2,1,3,3 Q4,5,5,5 E"}));

// The stray "#" is skipped, and "10 10" continues the L. After X, the next character "9" is
// dropped too. Input with no M, or only Z and separators, yields no figure at all, so the text is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SvgPathDataTest,
    ::testing::Values(
        PathCase{"M0 0 L10 0 # 10 10", "B0,0 L10,0 L10,10 E"},        // a stray character ends nothing
        PathCase{"M0 0 L10 0 Z 5 5 L3 3", "B0,0 L10,0 Z B0,0 L3,3 E"},  // numbers after Z add nothing
        PathCase{"M0 0 X9 L1 1", "B0,0 L1,1 E"},  // unknown letter: it and the next character skipped
        PathCase{"M0 0 e", "B0,0 E"},
        PathCase{"M5 5 L", "B5,5 L0,0 E"},        // missing numbers read 0 after a written letter
        PathCase{"M5 5 L 7 #", "B5,5 L7,0 E"},
        PathCase{"5 5 M1 1", "B1,1 E"},           // numbers before any command are skipped
        PathCase{"Z Z 1", ""}, PathCase{"", ""}, PathCase{"   ,,, ", ""}));

double Distance(D2D1_POINT_2F p, double cx, double cy) { return std::hypot(p.x - cx, p.y - cy); }

// Cubic Bernstein form: B(t) = u³p0 + 3u²t·c0 + 3ut²·c1 + t³·c2 with u = 1 - t. It is computed in
// double and narrowed to float at the end.
D2D1_POINT_2F BezierAt(D2D1_POINT_2F p0, const std::vector<D2D1_POINT_2F>& c, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
  return {float(a * p0.x + b * c[0].x + d * c[1].x + e * c[2].x), float(a * p0.y + b * c[0].y + d * c[1].y + e * c[2].y)};
}

// Every cubic of the recording lies on the circle (sampled), and the recording is a chain of
// cubics from `from` to `to`. Returns the sampled points.
std::vector<D2D1_POINT_2F> CheckOnCircle(const Recorder& r, double cx, double cy, double radius, D2D1_POINT_2F to) {
  // Each cubic is sampled at t = 0, 1/8, …, 1 against a tolerance of 0.1 % of the radius. Every
  // cubic starts where the previous one ended, so a gap or a wrong end shows up in the final point
  // check. Non-cubic segments are skipped and do not move the current point.
  std::vector<D2D1_POINT_2F> samples;
  D2D1_POINT_2F current = r.segments.at(0).points.at(0);
  for (size_t i = 1; i < r.segments.size(); ++i) {
    const auto& s = r.segments[i];
    if (s.kind != 'C') continue;
    for (int k = 0; k <= 8; ++k) {
      const D2D1_POINT_2F p = BezierAt(current, s.points, k / 8.0);
      EXPECT_NEAR(Distance(p, cx, cy), radius, radius * 1e-3) << "segment " << i << " t " << k / 8.0;
      samples.push_back(p);
    }
    current = s.points[2];
  }
  EXPECT_FLOAT_EQ(current.x, to.x);
  EXPECT_FLOAT_EQ(current.y, to.y);
  return samples;
}

// The bool comparison adds 0 or 1.
int CountKind(const Recorder& r, char kind) {
  int n = 0;
  for (const auto& s : r.segments) n += s.kind == kind;
  return n;
}

// An empty list gives FLT_MAX here and -FLT_MAX in MaxY.
float MinY(const std::vector<D2D1_POINT_2F>& points) {
  float v = FLT_MAX;
  for (auto p : points) v = std::fmin(v, p.y);
  return v;
}
float MaxY(const std::vector<D2D1_POINT_2F>& points) {
  float v = -FLT_MAX;
  for (auto p : points) v = std::fmax(v, p.y);
  return v;
}

// The endpoints (2, 12) and (22, 12) are 20 apart, so radius 10 puts the centre at their midpoint
// (12, 12). The half circle splits into two cubics of 90 degrees each, and with y pointing down,
// "down" reaches y 22 and never rises above 12.
TEST(SvgArcTest, HalfCircleFollowsSweepDirection) {
  // Sweep 0 runs counter-clockwise on screen: from the left point down through the bottom.
  const Recorder down = Read("M2 12 A10 10 0 1 0 22 12");
  EXPECT_EQ(CountKind(down, 'C'), 2);
  const auto downPoints = CheckOnCircle(down, 12, 12, 10, {22, 12});
  EXPECT_NEAR(MaxY(downPoints), 22, 0.01);
  EXPECT_GE(MinY(downPoints), 11.99);

  const Recorder up = Read("M2 12 A10 10 0 1 1 22 12");
  const auto upPoints = CheckOnCircle(up, 12, 12, 10, {22, 12});
  EXPECT_NEAR(MinY(upPoints), 2, 0.01);
  EXPECT_LE(MaxY(upPoints), 12.01);
}

// h = √(10² − 5²) = √75. With sweep 1, the short arc's centre lies below the chord at (5, h). The
// long arc's centre is at (5, -h), so its top is -h - 10 ≈ -18.66.
TEST(SvgArcTest, LargeArcFlagPicksCentreAndSplitsIntoQuarters) {
  // Radius 10 through (0, 0) and (10, 0): the centres are (5, ±8.66); the short arc is 60
  // degrees, the long one 300 and needs four pieces of at most 90.
  const double h = std::sqrt(75.0);
  const Recorder small = Read("M0 0 A10 10 0 0 1 10 0");
  EXPECT_EQ(CountKind(small, 'C'), 1);
  CheckOnCircle(small, 5, h, 10, {10, 0});
  const Recorder large = Read("M0 0 A10 10 0 1 1 10 0");
  EXPECT_EQ(CountKind(large, 'C'), 4);
  const auto points = CheckOnCircle(large, 5, -h, 10, {10, 0});
  EXPECT_NEAR(MinY(points), -h - 10, 0.01);
}

// Radii of 1 cannot span endpoints 10 apart, so they are scaled to the smallest that fits: half
// the distance, 5. The centre then sits at the midpoint (5, 0).
TEST(SvgArcTest, RadiiTooSmallAreScaledUp) {
  const Recorder r = Read("M0 0 A1 1 0 0 1 10 0");
  const auto points = CheckOnCircle(r, 5, 0, 5, {10, 0});
  EXPECT_NEAR(MinY(points), -5, 0.01);  // clockwise from left to right goes over the top
}

// The ellipse is centred on (0, 10), with its axis of 10 along y and its axis of 5 along x.
TEST(SvgArcTest, RotatedEllipse) {
  // rx 10 turned by 90 degrees runs vertically: the endpoints are its two ends, and the
  // clockwise half passes through (5, 10).
  const Recorder r = Read("M0 0 A10 5 90 0 1 0 20");
  float maxX = -FLT_MAX, minX = FLT_MAX;
  D2D1_POINT_2F current{0, 0};
  for (size_t i = 1; i < r.segments.size(); ++i) {
    if (r.segments[i].kind != 'C') continue;
    for (int k = 0; k <= 16; ++k) {
      const D2D1_POINT_2F p = BezierAt(current, r.segments[i].points, k / 16.0);
      // Worked check: the end (0, 20) maps to ex = 1, ey = 0, and the widest point (5, 10) maps to
      // ex = 0, ey = 1.
      const double ex = (p.y - 10) / 10, ey = p.x / 5;  // back to the unrotated unit circle
      EXPECT_NEAR(ex * ex + ey * ey, 1.0, 2e-3);
      maxX = std::fmax(maxX, p.x);
      minX = std::fmin(minX, p.x);
    }
    current = r.segments[i].points[2];
  }
  EXPECT_NEAR(maxX, 5, 0.01);
  EXPECT_NEAR(minX, 0, 0.01);
  EXPECT_FLOAT_EQ(current.y, 20);
}

TEST(SvgArcTest, DegenerateArcs) {
  // Identical endpoints drop the arc entirely, and the following L continues the same figure.
  EXPECT_EQ(Read("M0 0 A0 5 0 0 1 10 0").Text(), "B0,0 L10,0 E");  // a zero radius is a line
  EXPECT_EQ(Read("M3 3 A5 5 0 0 1 3 3 L4 4").Text(), "B3,3 L4,4 E");  // same endpoints: nothing
  const Recorder huge = Read("M0 0 A3e38 3e38 0 0 1 10 0");          // radii beyond double squares
  ASSERT_FALSE(huge.segments.empty());
  // The last segment is the figure's end marker E, so the arc's final cubic is the one before it,
  // and its last point must land at x 10.
  const auto& last = huge.segments[huge.segments.size() - 2].points.back();
  EXPECT_FLOAT_EQ(last.x, 10);
}

TEST(SvgArcTest, FlagsWithoutSeparatorsAndRelativeEnd) {
  // "0110 0": large 0, sweep 1, then x 10 and y 0; only the end point of a is relative.
  const Recorder r = Read("M2 2 a5 5 0 0110 0");
  // The relative end (10, 0) from (2, 2) is (12, 2). Radius 5 equals half that distance, so the
  // centre is (7, 2), and sweep 1 passes over the top to y 2 - 5 = -3.
  const auto points = CheckOnCircle(r, 7, 2, 5, {12, 2});
  EXPECT_NEAR(MinY(points), -3, 0.01);
}

// ---------------------------------------------------------------------------------------------
// Shapes and groups of a document

TEST(SvgShapesTest, CircleBecomesTwoHalfArcsAndNeedsAllThreeAttributes) {
  // The second and third circles each lack an attribute and yield nothing. The first starts at cx
  // - r = 2 and uses two large-arc halves through cx + r = 22, then closes.
  auto shapes = sd::ExtractPaths(R"svg(<circle cx="12" cy="12" r="10"/><circle cx="1" cy="1"/><circle r="3"/>)svg");
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].d, "M2.000,12.000 A10.000,10.000 0 1,0 22.000,12.000 A10.000,10.000 0 1,0 2.000,12.000 Z");
}

TEST(SvgShapesTest, OnlyPathsAndCirclesAreShapesWhereverTheyStand) {
  // Rectangles, lines, ellipses, polygons, polylines, the word path as text and a "pathx" tag
  // inside a comment give no shape. A path inside defs and clipPath is still collected, while
  // empty or missing d is dropped.
  const auto none = sd::ExtractPaths(
      R"svg(<svg><rect width="5" height="5"/><line x1="0" x2="5"/><ellipse rx="2" ry="1"/>)svg"
      R"svg(<polygon points="0,0 5,5 0,5"/><polyline points="1 1 2 2"/><text>path</text><!-- <pathx --></svg>)svg");
  EXPECT_TRUE(none.empty());
  const auto hidden = sd::ExtractPaths(R"svg(<defs><clipPath id="c"><path d="M0 0 H4"/></clipPath></defs>)svg");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].d, "M0 0 H4");
  EXPECT_TRUE(sd::ExtractPaths(R"svg(<path d=""/><path/>)svg").empty());
}

TEST(SvgShapesTest, GroupTransformsNestAndShapeTransformActsFirst) {
  const auto shapes = sd::ExtractPaths(
      R"svg(<g transform="translate(10)"><g transform="scale(2)"><path d="M0 0"/>)svg"
      R"svg(<path transform="translate(1 0)" d="M1 1"/></g><path d="M2 2"/></g><path d="M3 3"/>)svg");
  ASSERT_EQ(shapes.size(), 4u);
  // Under scale(2) then translate(10), the point (1, 1) goes to (2, 2) and then to (12, 2).
  D2D1_POINT_2F p = Apply(shapes[0].transform, 1, 1);
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 2);
  p = Apply(shapes[1].transform, 0, 0);  // translate(1), then scale 2, then translate 10
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 0);
  // After the inner group closes, only translate(10) remains, so the origin goes to (10, 0).
  p = Apply(shapes[2].transform, 0, 0);
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_TRUE(sd::IsIdentity(shapes[3].transform));
}

TEST(SvgShapesTest, OpacityMultipliesAndGroupsRestoreOnClose) {
  // The first path gets 0.5 × 0.5 × 0.5 = 0.125. Closing the inner group brings the second path
  // back to 0.5, and closing the outer group brings the last one back to 1.
  const auto shapes = sd::ExtractPaths(
      R"svg(</g><g opacity="0.5"><g opacity="0.5"><path opacity="0.5" d="M0 0"/></g>)svg"
      R"svg(<path d="M1 1"/></g></g><g opacity="0.1"/><path d="M2 2"/>)svg");
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_FLOAT_EQ(shapes[0].opacity, 0.125f);
  EXPECT_FLOAT_EQ(shapes[1].opacity, 0.5f);
  EXPECT_FLOAT_EQ(shapes[2].opacity, 1.0f);  // stray </g> and the self-closing group change nothing
}

TEST(SvgShapesTest, GroupNeedsBlankOrEndAfterItsName) {
  // A newline after "g" still marks a group, but "glyph" does not, so its 0.1 is never multiplied
  // in and the opacity stays 0.5.
  const auto shapes = sd::ExtractPaths("<g\nopacity=\"0.5\"><glyph opacity=\"0.1\"><path d=\"M0 0\"/>");
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_FLOAT_EQ(shapes[0].opacity, 0.5f);
}

TEST(SvgShapesTest, UnterminatedTagEndsTheDocument) {
  // A tag with no closing ">" ends parsing. The complete path before it is kept, while an unclosed
  // group or circle gives nothing.
  EXPECT_EQ(sd::ExtractPaths(R"svg(<path d="M0 0"/><path d="M1 1")svg").size(), 1u);
  EXPECT_TRUE(sd::ExtractPaths(R"svg(<g opacity="0.5")svg").empty());
  EXPECT_TRUE(sd::ExtractPaths("<circle cx=\"1\" cy=\"1\" r=\"1\"").empty());
}

struct StrokeCase {
  const char* svg;
  float strokeWidth;
};

class SvgStrokeTest : public ::testing::TestWithParam<StrokeCase> {};

// A width of 0 means the shape is filled. In these cases, a shape is stroked only when it has a
// width and either a stroke other than none or fill none, and an explicit fill other than none
// keeps it filled.
TEST_P(SvgStrokeTest, DecidesBetweenFillAndStroke) {
  const auto shapes = sd::ExtractPaths(GetParam().svg);
  ASSERT_EQ(shapes.size(), 1u) << GetParam().svg;
  EXPECT_FLOAT_EQ(shapes[0].strokeWidth, GetParam().strokeWidth) << GetParam().svg;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SvgStrokeTest,
    ::testing::Values(
        StrokeCase{R"svg(<g fill="none" stroke="currentColor" stroke-width="2"><path d="M0 0 L1 1"/></g>)svg", 2},
        // the root element hands nothing down
        StrokeCase{R"svg(<svg fill="none" stroke="currentColor" stroke-width="2"><path d="M0 0 L1 1"/></svg>)svg", 0},
        StrokeCase{R"svg(<path stroke="currentColor" d="M0 0 L1 1"/>)svg", 0},
        StrokeCase{R"svg(<path stroke="#000" stroke-width="1.5" d="M0 0 L1 1"/>)svg", 1.5f},
        StrokeCase{R"svg(<path fill="red" stroke="red" stroke-width="2" d="M0 0 L1 1"/>)svg", 0},
        StrokeCase{R"svg(<path fill="none" stroke-width="3" d="M0 0 L1 1"/>)svg", 3},
        StrokeCase{R"svg(<path stroke-width="2" d="M0 0 L1 1"/>)svg", 0},
        StrokeCase{R"svg(<path stroke="none" stroke-width="2" d="M0 0 L1 1"/>)svg", 0},
        // a group hands its width down only when it is itself a stroking group
        StrokeCase{R"svg(<g stroke-width="2"><path stroke="black" d="M0 0 L1 1"/></g>)svg", 0},
        StrokeCase{R"svg(<g stroke="currentColor" stroke-width="2"><path fill="none" stroke-width="1" d="M0 0"/></g>)svg", 1},
        StrokeCase{R"svg(<g fill="none" stroke="currentColor" stroke-width="2"><path fill="currentColor" d="M0 0"/></g>)svg", 0},
        StrokeCase{R"svg(<g fill="none" stroke-width="2"><g><path d="M0 0"/></g></g>)svg", 2}));

// ---------------------------------------------------------------------------------------------
// Parsed icons

class SvgIconTest : public ::testing::Test {
 protected:
  // Stops the test early when no offscreen target could be made, since every test here parses with
  // the renderer's factory.
  void SetUp() override { ASSERT_TRUE(target.Ok()); }

  // The NaN start fails every comparison when the geometry is null or GetBounds fails. The
  // optional transform lets a layer's own transform count in the bounds.
  static D2D1_RECT_F Bounds(ID2D1Geometry* geometry, const D2D_MATRIX_3X2_F* transform = nullptr) {
    D2D1_RECT_F r{NAN, NAN, NAN, NAN};
    EXPECT_NE(geometry, nullptr);
    if (geometry) {
      EXPECT_HRESULT_SUCCEEDED(geometry->GetBounds(transform, &r));
    }
    return r;
  }
  static void ExpectRect(const D2D1_RECT_F& r, float l, float t, float rr, float b, float tol = 0.01f) {
    EXPECT_NEAR(r.left, l, tol);
    EXPECT_NEAR(r.top, t, tol);
    EXPECT_NEAR(r.right, rr, tol);
    EXPECT_NEAR(r.bottom, b, tol);
  }

  ui::Renderer renderer;
  // Members are built in declaration order, so the renderer exists before the target is
  // constructed with it.
  testsupport::Offscreen target{renderer, 96, 96};
};

// Empty text gives an invalid icon of the default 24 x 24. A renderer never initialised gives an
// invalid icon and no stroke style. A document with no usable shape is invalid, but keeps its 16 x
// 16.
TEST_F(SvgIconTest, EmptyTextOrNoFactoryGivesInvalidIcon) {
  const ui::SvgIcon empty = renderer.ParseSvgIcon("");
  EXPECT_FALSE(empty.valid);
  EXPECT_EQ(empty.viewBoxWidth, 24.0f);
  EXPECT_EQ(empty.viewBoxHeight, 24.0f);

  ui::Renderer bare;
  EXPECT_FALSE(bare.ParseSvgIcon(R"svg(<svg><path d="M0 0 H4 V4 Z"/></svg>)svg").valid);
  EXPECT_EQ(bare.GetRoundStrokeStyle(), nullptr);

  const ui::SvgIcon shapeless = renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 16 16"><rect width="4"/></svg>)svg");
  EXPECT_FALSE(shapeless.valid);
  EXPECT_EQ(shapeless.viewBoxWidth, 16.0f);  // the size stays as parsed
}

struct ViewBoxCase {
  const char* svg;
  float width, height;
};

class SvgViewBoxTest : public SvgIconTest, public ::testing::WithParamInterface<ViewBoxCase> {};

TEST_P(SvgViewBoxTest, GivesIconSize) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(GetParam().svg);
  EXPECT_TRUE(icon.valid);
  EXPECT_EQ(icon.viewBoxWidth, GetParam().width) << GetParam().svg;
  EXPECT_EQ(icon.viewBoxHeight, GetParam().height) << GetParam().svg;
}

// Four blank-separated numbers give the last two, and the origin is ignored. A comma makes the box
// unusable and width and height are then skipped too, falling back to 24. Without a view box,
// width and height each apply on their own, and a px suffix is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgViewBoxTest,
    ::testing::Values(
        ViewBoxCase{R"svg(<svg viewBox="0 0 16 16"><path d="M0 0 H1 V1Z"/></svg>)svg", 16, 16},
        ViewBoxCase{R"svg(<svg viewBox="4 4 16 16"><path d="M0 0 H1 V1Z"/></svg>)svg", 16, 16},
        ViewBoxCase{"<svg viewBox=\"\n0\t0  20 10.5 \"><path d=\"M0 0 H1 V1Z\"/></svg>", 20, 10.5f},
        // commas: the view box is not used, and width and height are not consulted either
        ViewBoxCase{R"svg(<svg width="32" height="32" viewBox="0,0,16,16"><path d="M0 0 H1 V1Z"/></svg>)svg", 24, 24},
        ViewBoxCase{R"svg(<svg viewBox="0 0 16"><path d="M0 0 H1 V1Z"/></svg>)svg", 24, 24},
        ViewBoxCase{R"svg(<svg width="32px" height="20"><path d="M0 0 H1 V1Z"/></svg>)svg", 32, 20},
        ViewBoxCase{R"svg(<svg height="20"><path d="M0 0 H1 V1Z"/></svg>)svg", 24, 20},
        ViewBoxCase{R"svg(<svg width='48'><path d="M0 0 H1 V1Z"/></svg>)svg", 48, 24},
        // A longer attribute name ending in "width" is not the element's width.
        ViewBoxCase{R"svg(<svg><g stroke-width="4"><path d="M0 0 H1 V1Z"/></g></svg>)svg", 24, 24}));

// Neither path has opacity, stroke or transform, so both merge into one geometry with no layers.
// The bounds span 2..20 by 2..22, and the fill colour plays no part.
TEST_F(SvgIconTest, PlainFilledPathsShareOneGeometry) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(
      R"svg(<svg viewBox="0 0 24 24"><path fill="#f00" d="M2 2 H6 V6 H2 Z"/><path d="M10 12 L20 22 L10 22 Z"/></svg>)svg");
  ASSERT_TRUE(icon.valid);
  EXPECT_TRUE(icon.layers.empty());
  ExpectRect(Bounds(icon.geometry.Get()), 2, 2, 20, 22);
}

// One shape needing a layer moves every shape into layers and leaves the combined geometry null.
// The plain square still gets a layer, at opacity 1.
TEST_F(SvgIconTest, OpacityStrokeOrTransformOnAnyShapeGivesOneLayerPerShape) {
  const ui::SvgIcon opacity = renderer.ParseSvgIcon(
      R"svg(<svg><path d="M2 2 H6 V6 H2 Z"/><path opacity="0.5" d="M10 10 H20 V20 Z"/></svg>)svg");
  ASSERT_TRUE(opacity.valid);
  EXPECT_EQ(opacity.geometry, nullptr);
  ASSERT_EQ(opacity.layers.size(), 2u);
  EXPECT_EQ(opacity.layers[0].opacity, 1.0f);
  EXPECT_EQ(opacity.layers[1].opacity, 0.5f);
  ExpectRect(Bounds(opacity.layers[0].geometry.Get()), 2, 2, 6, 6);
  ExpectRect(Bounds(opacity.layers[1].geometry.Get()), 10, 10, 20, 20);

  // 0.99 and above still counts as opaque
  EXPECT_TRUE(renderer.ParseSvgIcon(R"svg(<svg><path opacity="0.995" d="M0 0 H1 V1Z"/></svg>)svg").layers.empty());

  const ui::SvgIcon stroked = renderer.ParseSvgIcon(
      R"svg(<svg><g fill="none" stroke="currentColor" stroke-width="2"><path d="M4 12 H20"/></g></svg>)svg");
  ASSERT_EQ(stroked.layers.size(), 1u);
  EXPECT_EQ(stroked.layers[0].strokeWidth, 2.0f);

  const ui::SvgIcon moved = renderer.ParseSvgIcon(R"svg(<svg><path transform="translate(3 4)" d="M0 0 H1 V1Z"/></svg>)svg");
  ASSERT_EQ(moved.layers.size(), 1u);
  // The layer keeps translate(3 4) beside its geometry. Applied to the bounds, it takes the unit
  // square to 3..4 by 4..5.
  ExpectRect(Bounds(moved.layers[0].geometry.Get(), &moved.layers[0].transform), 3, 4, 4, 5);
}

// If the arcs became straight lines, both halves would collapse to the chord at y 12 with zero
// height. The bounds 2..22 on both axes show the curve was kept.
TEST_F(SvgIconTest, CircleIsRoundNotAChord) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 24 24"><circle cx="12" cy="12" r="10"/></svg>)svg");
  ASSERT_TRUE(icon.valid);
  ExpectRect(Bounds(icon.geometry.Get()), 2, 2, 22, 22, 0.05f);
}

// With layers, the failing shape is just left out and one layer remains. Merged into one geometry,
// the same failure makes the whole icon invalid, and so does a document holding only the failing
// path.
TEST_F(SvgIconTest, ShapeWhoseGeometryFailsIsLeftOut) {
  // 3e38 + 3e38 overflows a float: that shape cannot become a geometry.
  const char* overflow = R"svg(<path d="M3e38 0 l3e38 0"/>)svg";
  const ui::SvgIcon layered =
      renderer.ParseSvgIcon(std::string(R"svg(<svg><path opacity="0.5" d="M0 0 H1 V1Z"/>)svg") + overflow + "</svg>");
  ASSERT_TRUE(layered.valid);
  EXPECT_EQ(layered.layers.size(), 1u);
  EXPECT_FALSE(renderer.ParseSvgIcon(std::string(R"svg(<svg><path d="M0 0 H1 V1Z"/>)svg") + overflow + "</svg>").valid);
  EXPECT_FALSE(renderer.ParseSvgIcon(std::string("<svg>") + overflow + "</svg>").valid);
}

// Counted per text: one figure, one (the "L8 8" begins at the origin), none for the empty text and
// two, 4 in all. A null factory gives a null geometry.
TEST_F(SvgIconTest, BuildGeometryKeepsEachTextsFiguresApart) {
  ComPtr<ID2D1PathGeometry> geometry =
      sd::BuildGeometry(renderer.Factory(), {"M0 0 L4 0 L4 4", "L8 8", "", "M1 1 H2 Z M5 5 V6"});
  ASSERT_NE(geometry, nullptr);
  UINT32 figures = 0;
  ASSERT_HRESULT_SUCCEEDED(geometry->GetFigureCount(&figures));
  EXPECT_EQ(figures, 4u);  // the second text starts again from the origin
  ExpectRect(Bounds(geometry.Get()), 0, 0, 8, 8);
  EXPECT_EQ(sd::BuildGeometry(nullptr, {"M0 0 H1"}), nullptr);
}

// Two calls must return the same object, so the style is made once and kept.
TEST_F(SvgIconTest, RoundStrokeStyleIsMadeOnceWithRoundCapsAndJoins) {
  ID2D1StrokeStyle* style = renderer.GetRoundStrokeStyle();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(renderer.GetRoundStrokeStyle(), style);
  EXPECT_EQ(style->GetStartCap(), D2D1_CAP_STYLE_ROUND);
  EXPECT_EQ(style->GetEndCap(), D2D1_CAP_STYLE_ROUND);
  EXPECT_EQ(style->GetDashCap(), D2D1_CAP_STYLE_ROUND);
  EXPECT_EQ(style->GetLineJoin(), D2D1_LINE_JOIN_ROUND);
  EXPECT_EQ(style->GetMiterLimit(), 10.0f);
  EXPECT_EQ(style->GetDashStyle(), D2D1_DASH_STYLE_SOLID);
}

// ---------------------------------------------------------------------------------------------
// Drawing

class SvgDrawTest : public SvgIconTest {
 protected:
  const D2D1_COLOR_F kRed = D2D1::ColorF(1, 0, 0, 1);
  const D2D1_COLOR_F kBlue = D2D1::ColorF(0, 0, 1, 1);

  // Draws on white; false when the frame could not be read back.
  bool Draw(const ui::SvgIcon& icon, const D2D_RECT_F& rect, const D2D1_COLOR_F& color) {
    renderer.BeginDraw();
    renderer.Clear(D2D1::ColorF(1, 1, 1, 1));
    renderer.DrawSvgIcon(icon, rect, color);
    // Pixels are read back only when EndDraw succeeded.
    const HRESULT hr = renderer.RT()->EndDraw();
    return SUCCEEDED(hr) && target.ReadBack();
  }
  // Pixels are blue first, so red means index 2 high and the other two low. The margins allow for
  // slight blending near edges.
  bool IsRed(int x, int y) const {
    const auto p = target.Pixel(x, y);
    return p[2] > 240 && p[1] < 15 && p[0] < 15;
  }
  bool IsWhite(int x, int y) const {
    const auto p = target.Pixel(x, y);
    return p[0] > 250 && p[1] > 250 && p[2] > 250;
  }
};

// The 24-wide view box fitted into 96 scales by 4: centre (48, 48), radius 40. (74, 74) is 26√2 ≈
// 36.8 from the centre. The red count must be within 4 % of π·40² ≈ 5027.
TEST_F(SvgDrawTest, CircleFillsItsDiscAndLeavesCornersAlone) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 24 24"><circle cx="12" cy="12" r="10"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 96, 96), kRed));
  // radius 40 around (48, 48)
  EXPECT_TRUE(IsRed(48, 48));
  EXPECT_TRUE(IsRed(48, 10));
  EXPECT_TRUE(IsRed(12, 48));
  EXPECT_TRUE(IsRed(48 + 26, 48 + 26));  // 36.8 from the centre: inside only if the edge is round
  EXPECT_TRUE(IsWhite(48 + 31, 48 + 31));  // 43.8 from the centre
  for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 95}, {95, 95}, {15, 15}, {80, 80}}) EXPECT_TRUE(IsWhite(x, y));
  const int red = target.CountNear(0, 0, 255, 8);
  EXPECT_NEAR(red, 3.14159 * 40 * 40, 0.04 * 3.14159 * 40 * 40);
}

// Without a view box, the default 24 again scales by 4. The half disc of radius 40 above y 48
// covers (48, 20) but not (48, 56), and its area is half of π·40².
TEST_F(SvgDrawTest, ArcDrawsCurveNotChord) {
  // The upper half disc: with the arc as a straight line it would have no area at all.
  const ui::SvgIcon icon = renderer.ParseSvgIcon(R"svg(<svg><path d="M2 12 A10 10 0 0 1 22 12 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 96, 96), kRed));
  EXPECT_TRUE(IsRed(48, 20));
  EXPECT_TRUE(IsRed(20, 40));
  EXPECT_TRUE(IsWhite(48, 56));
  EXPECT_NEAR(target.CountNear(0, 0, 255, 8), 3.14159 * 40 * 40 / 2, 0.04 * 3.14159 * 40 * 40 / 2);
}

// Scale min(32/24, 16/24) = 2/3 gives a 16 x 16 square. The 16 spare pixels of width split evenly,
// giving x 18..34 and y 20..36, exactly 256 red pixels.
TEST_F(SvgDrawTest, FitKeepsAspectAndCentres) {
  // A 32 x 16 rectangle takes a 24 x 24 icon at 16 x 16, 8 in from the left.
  const ui::SvgIcon icon = renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 24 24"><path d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(10, 20, 42, 36), kRed));
  EXPECT_TRUE(IsRed(18, 20));
  EXPECT_TRUE(IsRed(33, 35));
  EXPECT_TRUE(IsWhite(17, 28));
  EXPECT_TRUE(IsWhite(34, 28));
  EXPECT_TRUE(IsWhite(20, 19));
  EXPECT_TRUE(IsWhite(20, 36));
  EXPECT_EQ(target.CountNear(0, 0, 255, 8), 16 * 16);
}

// Scale 32/16 = 2 maps the 8 x 8 square to 0..16 from the target's origin, with no shift by -4 ×
// 2.
TEST_F(SvgDrawTest, ViewBoxOriginIsIgnored) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(R"svg(<svg viewBox="4 4 16 16"><path d="M0 0 H8 V8 H0 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 32, 32), kRed));
  EXPECT_TRUE(IsRed(0, 0));
  EXPECT_TRUE(IsRed(15, 15));
  EXPECT_TRUE(IsWhite(16, 16));
  EXPECT_EQ(target.CountNear(0, 0, 255, 8), 16 * 16);
}

// CountNear takes blue first, so (255, 0, 0) is blue. All 48 x 48 pixels must be the caller's
// blue, with nothing near red even at a margin of 60.
TEST_F(SvgDrawTest, CallersColourAndNonZeroWindingAlwaysApply) {
  // Two squares wound the same way: even-odd would leave the inner one empty.
  const ui::SvgIcon icon = renderer.ParseSvgIcon(
      R"svg(<svg><path fill="#ff0000" fill-rule="evenodd" d="M0 0 H24 V24 H0 Z M6 6 H18 V18 H6 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 48, 48), kBlue));
  EXPECT_EQ(target.CountNear(255, 0, 0, 8), 48 * 48);
  EXPECT_EQ(target.CountNear(0, 0, 255, 60), 0);
}

// Black at half opacity over white gives about 255 × 0.5 ≈ 128 per channel. The left half is fully
// black.
TEST_F(SvgDrawTest, LayerOpacityScalesTheColoursAlpha) {
  const ui::SvgIcon icon =
      renderer.ParseSvgIcon(R"svg(<svg><path d="M0 0 H12 V24 H0 Z"/><path opacity="0.5" d="M12 0 H24 V24 H12 Z"/></svg>)svg");
  ASSERT_EQ(icon.layers.size(), 2u);
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 48, 48), D2D1::ColorF(0, 0, 0, 1)));
  EXPECT_EQ(target.Pixel(10, 10)[0], 0);
  EXPECT_NEAR(target.Pixel(36, 10)[0], 128, 3);
}

// A stroke width of 4 times scale 4 gives 16. The line at y 48 covers y 40..56, so rows 41 and 54
// are red and rows 38 and 57 are white.
TEST_F(SvgDrawTest, StrokeScalesWithIconAndUsesRoundStrokeStyle) {
  const ui::SvgIcon icon = renderer.ParseSvgIcon(
      R"svg(<svg viewBox="0 0 24 24"><g fill="none" stroke="currentColor" stroke-width="4"><path d="M6 12 H18"/></g></svg>)svg");
  ASSERT_EQ(icon.layers.size(), 1u);
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 96, 96), kRed));
  const std::vector<uint8_t> drawn = target.Pixels();
  // x 24..72 at y 48, 16 wide after the scale of 4
  EXPECT_TRUE(IsRed(48, 41));
  EXPECT_TRUE(IsRed(48, 54));
  EXPECT_TRUE(IsWhite(48, 38));
  EXPECT_TRUE(IsWhite(48, 57));

  // The same line stroked directly with the round style must give the same picture.
  ComPtr<ID2D1PathGeometry> line = sd::BuildGeometry(renderer.Factory(), {"M24 48 H72"});
  ASSERT_NE(line, nullptr);
  renderer.BeginDraw();
  renderer.Clear(D2D1::ColorF(1, 1, 1, 1));
  renderer.RT()->DrawGeometry(line.Get(), renderer.GetBrush(kRed).Get(), 16, renderer.GetRoundStrokeStyle());
  ASSERT_HRESULT_SUCCEEDED(renderer.RT()->EndDraw());
  ASSERT_TRUE(target.ReadBack());
  EXPECT_EQ(drawn, target.Pixels());

  // Where the platform draws caps (Wine 8 draws none), they are round: they reach 8 past the
  // ends, but not into the corners a square cap would fill.
  if (IsRed(18, 48)) {
    // A round cap reaches 8 past x 24. (17, 41) is about 9.9 from the end (24, 48), outside the
    // cap, and (14, 48) is 10 past it.
    EXPECT_TRUE(IsWhite(17, 41));
    EXPECT_TRUE(IsWhite(14, 48));
  }
}

TEST_F(SvgDrawTest, LayerTransformThenFit) {
  const ui::SvgIcon icon =
      renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 12 12"><path transform="translate(6 0)" d="M0 0 H6 V6 H0 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 24, 24), kRed));
  EXPECT_TRUE(IsRed(12, 0));
  EXPECT_TRUE(IsRed(23, 11));
  EXPECT_TRUE(IsWhite(11, 5));
  EXPECT_EQ(target.CountNear(0, 0, 255, 8), 12 * 12);
}

// Each case must leave all 96 x 96 pixels white: an invalid icon, a view box of zero or negative
// width, an empty or inverted rectangle, or a layer at opacity 0.
TEST_F(SvgDrawTest, DrawsNothingWhenThereIsNothingToDraw) {
  struct Case {
    const char* what;
    ui::SvgIcon icon;
    D2D_RECT_F rect;
  };
  std::vector<Case> cases;
  cases.push_back({"invalid icon", renderer.ParseSvgIcon(""), D2D1::RectF(0, 0, 96, 96)});
  cases.push_back({"zero view box", renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 0 24"><path d="M0 0 H24 V24Z"/></svg>)svg"),
                   D2D1::RectF(0, 0, 96, 96)});
  cases.push_back({"negative view box",
                   renderer.ParseSvgIcon(R"svg(<svg viewBox="0 0 -24 24"><path d="M0 0 H24 V24Z"/></svg>)svg"),
                   D2D1::RectF(0, 0, 96, 96)});
  cases.push_back({"empty rectangle", renderer.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg"),
                   D2D1::RectF(40, 40, 40, 90)});
  cases.push_back({"inverted rectangle", renderer.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg"),
                   D2D1::RectF(90, 90, 10, 10)});
  cases.push_back({"transparent layer",
                   renderer.ParseSvgIcon(R"svg(<svg><path opacity="0" d="M0 0 H24 V24 H0 Z"/></svg>)svg"),
                   D2D1::RectF(0, 0, 96, 96)});
  for (const Case& c : cases) {
    ASSERT_TRUE(Draw(c.icon, c.rect, kRed)) << c.what;
    EXPECT_EQ(target.CountNear(255, 255, 255, 0), 96 * 96) << c.what;
  }

  ui::Renderer noTarget;
  ASSERT_TRUE(noTarget.Init());
  const ui::SvgIcon parsed = noTarget.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  EXPECT_TRUE(parsed.valid);  // parsing needs only the factory
  // With no target, DrawSvgIcon must return quietly.
  noTarget.DrawSvgIcon(parsed, D2D1::RectF(0, 0, 10, 10), kRed);
}

// The caller's translation (3, 4) must be back in place afterwards, for both the merged geometry
// and the layered icon.
TEST_F(SvgDrawTest, PutsBackTheTransformItFound) {
  const ui::SvgIcon combined = renderer.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  const ui::SvgIcon layered = renderer.ParseSvgIcon(R"svg(<svg><path opacity="0.5" d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  renderer.BeginDraw();
  for (const ui::SvgIcon* icon : {&combined, &layered}) {
    renderer.RT()->SetTransform(D2D1::Matrix3x2F::Translation(3, 4));
    renderer.DrawSvgIcon(*icon, D2D1::RectF(0, 0, 20, 20), kRed);
    D2D_MATRIX_3X2_F after;
    renderer.RT()->GetTransform(&after);
    EXPECT_EQ(after._31, 3.0f);
    EXPECT_EQ(after._32, 4.0f);
    EXPECT_EQ(after._11, 1.0f);
  }
  renderer.RT()->SetTransform(D2D1::Matrix3x2F::Identity());
  EXPECT_HRESULT_SUCCEEDED(renderer.RT()->EndDraw());
}

// The geometry comes from the other renderer's factory. At scale 1 (view box 24 into 24) it fills
// 576 pixels.
TEST_F(SvgDrawTest, IconParsedByOneRendererDrawsInAnother) {
  ui::Renderer parser;
  ASSERT_TRUE(parser.Init());
  const ui::SvgIcon icon = parser.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(icon, D2D1::RectF(0, 0, 24, 24), kRed));
  EXPECT_EQ(target.CountNear(0, 0, 255, 8), 24 * 24);
}

// ---------------------------------------------------------------------------------------------
// Hostile input: nothing crashes or hangs, and drawing still works afterwards.

TEST_F(SvgDrawTest, MalformedDocumentsParseAndDrawSafely) {
  // The inputs include truncated tags, unbalanced groups, numbers and transforms beyond a float's
  // range, a negative radius, opacities outside 0..1, tiny and huge view boxes, and long runs of
  // "<" and "A".
  std::vector<std::string> inputs = {
      "<", "<svg", "<svg viewBox=\"", "<path d=\"", "<path d='M0 0 L", "<circle cx=1 cy=2 r=3>",
      "</g></g></g>", "<g><g><g>", "<path d=\"M0 0 A\"/>", "<path d=\"a1 1 0 0 0\"/>",
      "<path d=\"M1e39 1e39 L-1e39 0 Z\"/>", "<path d=\"M-1e30 -1e30 L1e30 0 L0 1e30 Z\"/>",
      "<g transform=\"scale(1e30)\"><path d=\"M0 0 H1e30 V1e30 Z\"/></g>",
      "<g transform=\"scale(1e38) scale(1e38)\"><path d=\"M0 0 H1 V1 Z\"/></g>",
      "<path stroke=\"#000\" stroke-width=\"1e39\" d=\"M0 0 L5 5\"/>",
      "<circle cx=\"1e39\" cy=\"-1e39\" r=\"1e39\"/>", "<circle cx=\"3\" cy=\"3\" r=\"-2\"/>",
      "<path opacity=\"-1\" d=\"M0 0 H5 V5Z\"/>", "<path opacity=\"7\" d=\"M0 0 H5 V5Z\"/>",
      "<svg viewBox=\"0 0 1e-40 1e-40\"><path d=\"M0 0 H1 V1Z\"/></svg>",
      "<svg viewBox=\"0 0 1e39 1e39\"><path d=\"M0 0 H1 V1Z\"/></svg>",
      "<path d=\"M0 0 A5 5 1e38 1 1 3 3 a-4 0 0 1 0 5 5\"/>",
      std::string("<path d=\"M0 0\0 L5 5\"/>", 24), std::string(1000, '<'), "<path d=\"" + std::string(5000, 'A') + "\"/>",
  };
  std::string nested;
  // 20000 unclosed groups. The path inside would inherit 0.99 raised to that power, about e^-201,
  // far below the smallest float.
  for (int i = 0; i < 20000; ++i) nested += "<g opacity=\"0.99\">";
  inputs.push_back(nested + "<path d=\"M0 0 H1 V1Z\"/>");
  for (const std::string& svg : inputs) {
    const ui::SvgIcon icon = renderer.ParseSvgIcon(svg);
    ASSERT_TRUE(Draw(icon, D2D1::RectF(32, 32, 64, 64), kRed)) << svg.substr(0, 60);
  }
  // After the hostile inputs, a plain 24 x 24 square must still draw all 576 pixels red.
  const ui::SvgIcon square = renderer.ParseSvgIcon(R"svg(<svg><path d="M0 0 H24 V24 H0 Z"/></svg>)svg");
  ASSERT_TRUE(Draw(square, D2D1::RectF(0, 0, 24, 24), kRed));
  EXPECT_EQ(target.CountNear(0, 0, 255, 8), 24 * 24);
}

TEST_F(SvgDrawTest, RandomMutationsOfAnIconParseAndDrawSafely) {
  // The seed holds every path command in both cases, nested transforms and opacity, a stroking
  // group, a circle and a matrix, so mutations touch each parser branch.
  const std::string seed =
      R"svg(<svg viewBox="0 0 24 24" width="24"><g transform="rotate(30 12 12) translate(1,2)" opacity=".8">)svg"
      R"svg(<g fill="none" stroke="currentColor" stroke-width="2"><path d="M3 3h18v18H3z m2 2 c1-2 3 4 5 6s2 2 3 3)svg"
      R"svg( q1 1 2 2t3 3 a4 3 30 1 0 5 5 A2,2 0 0110 10"/><circle cx="12" cy="12" r="4"/></g></g>)svg"
      R"svg(<path opacity="0.5" transform="matrix(1 0 0 1 2 2)" d="M1 1L5 5V9H1Z"/></svg>)svg";
  // The alphabet is drawn from SVG syntax characters; sizeof - 1 leaves out the terminating NUL.
  const char alphabet[] = "<>/\"'= .,-+e0123456789MmLlHhVvCcSsQqTtAaZzg#()";
  uint32_t state = 12345;
  // A linear congruential generator with a fixed start, so every run makes the same mutations. It
  // takes the upper 24 bits modulo n, and n must not be 0.
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 1500; ++round) {
    std::string svg = seed;
    // Each round starts again from the seed and makes 1 to 6 edits. Each erase removes at most 8
    // characters, so the string never gets near empty and next(svg.size()) never receives 0.
    for (int edits = 1 + next(6); edits > 0; --edits) {
      const size_t at = next(uint32_t(svg.size()));
      const char c = alphabet[next(sizeof alphabet - 1)];
      switch (next(3)) {
        case 0: svg[at] = c; break;
        case 1: svg.insert(svg.begin() + at, c); break;
        // std::string::erase clamps the count at the end of the string, so an erase near the end
        // stays in range.
        default: svg.erase(at, 1 + next(8)); break;
      }
    }
    const ui::SvgIcon icon = renderer.ParseSvgIcon(svg);
    renderer.BeginDraw();
    renderer.DrawSvgIcon(icon, D2D1::RectF(8, 8, 40, 40), kRed);
    // EndDraw must succeed every round: no mutated icon may leave the target unable to finish a
    // frame.
    ASSERT_HRESULT_SUCCEEDED(renderer.RT()->EndDraw()) << svg;
  }
}

}  // namespace
