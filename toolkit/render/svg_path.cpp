/*
 * Turns SVG path data text into figures delivered to a PathSink. PathReader walks the text with
 * one cursor and keeps the current point, the figure start, the last control point and the
 * previous command letter. Each command is read and dispatched, with S and T reflecting the stored
 * control and numbers without a letter repeating the previous command. Arcs are handed to
 * ArcConverter, which replaces them with up to four cubic segments. Drawing opens a figure at the
 * current point when none is open, and an open figure is ended before a new move or at the end of
 * the text.
 */
#include <algorithm>
#include <cmath>

#include "toolkit/render/svg_icon.h"

namespace ui::svg_detail {
namespace {

using Point = D2D1_POINT_2F;

constexpr double kPi = 3.14159265358979323846;

// Only ASCII is tested, so the bytes of multibyte UTF-8 characters never count as letters and are
// skipped one by one.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCommand(char c) {
  // Clearing bit 0x20 upper-cases an ASCII letter, so 'm' and 'M' match the same case. Callers
  // test IsAsciiLetter first.
  switch (c & ~0x20) {
    case 'M': case 'L': case 'H': case 'V': case 'C': case 'S': case 'Q': case 'T': case 'A': case 'Z':
      return true;
    default:
      return false;
  }
}

// This is a point reflection: control (1,2) about (3,3) gives (5,4).
Point Reflect(Point control, Point about) { return {2 * about.x - control.x, 2 * about.y - control.y}; }

// An elliptical arc as cubic Béziers of at most 90 degrees each, after the endpoint-to-centre
// conversion of the SVG implementation notes (radii too small for the endpoints are scaled up).
class ArcConverter {
  struct Vec {
    double x, y;
  };

 public:
  ArcConverter(Point from, Point to, float rx, float ry, float degrees, bool large, bool sweep)
      : from_(from), to_(to), rx_(std::fabs(double(rx))), ry_(std::fabs(double(ry))),
        phi_(double(degrees) * kPi / 180.0), large_(large), sweep_(sweep) {}

  void Emit(PathSink& sink) {
    // Per SVG, an arc whose endpoints coincide draws nothing at all.
    if (from_.x == to_.x && from_.y == to_.y) return;
    // A zero radius, or a centre that comes out non-finite, degrades the arc to a straight line to
    // the endpoint.
    if (rx_ == 0.0 || ry_ == 0.0 || !FindCentre()) {
      sink.LineTo(to_);
      return;
    }
    // A sweep of 3π/2 gives 3 quarter segments. The 1e-9 keeps an exact π/2 from rounding up to 2,
    // and since FindCentre keeps the sweep within ±2π the clamp bounds the count at 4.
    const int segments = std::clamp(int(std::ceil(std::fabs(sweepAngle_) / (kPi / 2) - 1e-9)), 1, 4);
    const double step = sweepAngle_ / segments;
    // This is the usual handle length for a circular arc of angle step: 4/3·tan(step/4), about
    // 0.5523 for 90 degrees.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
      const double a = startAngle_ + step * i, b = a + step;
      // The final segment ends exactly on to_ rather than on a recomputed point, so float rounding
      // cannot leave a gap before the next command.
      const Point p0 = At(a), p1 = i + 1 == segments ? to_ : At(b);
      const Vec d0 = Tangent(a), d1 = Tangent(b);
      sink.CubicTo({float(p0.x + k * d0.x), float(p0.y + k * d0.y)},
                   {float(p1.x - k * d1.x), float(p1.y - k * d1.y)}, p1);
    }
  }

 private:
  bool FindCentre() {
    const double c = std::cos(phi_), s = std::sin(phi_);
    // The half difference of the endpoints is rotated by -phi into the ellipse's own frame to give
    // (x1, y1).
    const double hx = (double(from_.x) - to_.x) / 2, hy = (double(from_.y) - to_.y) / 2;
    const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
    // Example: endpoints 10 apart horizontally with rx = ry = 2 give x1 = 5 and lambda = 25/4 =
    // 6.25. Scaling by sqrt 2.5 makes both radii 5, which is exactly a half circle.
    const double lambda = x1 * x1 / (rx_ * rx_) + y1 * y1 / (ry_ * ry_);
    if (lambda > 1) {
      rx_ *= std::sqrt(lambda);
      ry_ *= std::sqrt(lambda);
    }
    const double rx2 = rx_ * rx_, ry2 = ry_ * ry_;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // The max(0, ...) absorbs a slightly negative value left by rounding after the scale-up. den
    // is zero only when the endpoints coincide, which Emit has already returned on.
    double coef = std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den));
    // Two centres fit the endpoints; the flags pick one by the sign of coef.
    if (large_ == sweep_) coef = -coef;
    const double cx1 = coef * rx_ * y1 / ry_, cy1 = -coef * ry_ * x1 / rx_;
    cx_ = c * cx1 - s * cy1 + (double(from_.x) + to_.x) / 2;
    cy_ = s * cx1 + c * cy1 + (double(from_.y) + to_.y) / 2;
    // Angles are taken after dividing by the radii, so they are parameters of the unit circle that
    // At and Tangent use.
    startAngle_ = std::atan2((y1 - cy1) / ry_, (x1 - cx1) / rx_);
    sweepAngle_ = std::atan2((-y1 - cy1) / ry_, (-x1 - cx1) / rx_) - startAngle_;
    // These two lines force the sweep direction to follow the sweep flag: positive when it is set,
    // negative when it is not.
    if (sweep_ && sweepAngle_ < 0) sweepAngle_ += 2 * kPi;
    if (!sweep_ && sweepAngle_ > 0) sweepAngle_ -= 2 * kPi;
    return std::isfinite(cx_) && std::isfinite(cy_) && std::isfinite(startAngle_) && std::isfinite(sweepAngle_) &&
           std::isfinite(rx_) && std::isfinite(ry_);
  }

  Point At(double t) const {
    const double c = std::cos(phi_), s = std::sin(phi_);
    const double x = rx_ * std::cos(t), y = ry_ * std::sin(t);
    // The point for parameter t is (rx cos t, ry sin t), rotated by phi and moved to the centre.
    return {float(cx_ + c * x - s * y), float(cy_ + s * x + c * y)};
  }

  Vec Tangent(double t) const {
    const double c = std::cos(phi_), s = std::sin(phi_);
    const double x = -rx_ * std::sin(t), y = ry_ * std::cos(t);
    return {c * x - s * y, s * x + c * y};
  }

  // FindCentre may enlarge the radii and sets every field of the last line; Emit reads them only
  // after it succeeds.
  Point from_, to_;
  double rx_, ry_, phi_;
  bool large_, sweep_;
  double cx_ = 0, cy_ = 0, startAngle_ = 0, sweepAngle_ = 0;
};

// Walks one path data text. The previous command repeats for numbers written without a letter;
// every pass of the loop consumes at least one character, so any text ends.
class PathReader {
 public:
  PathReader(const char* text, PathSink& sink) : p_(text), sink_(sink) {}

  void Run() {
    for (;;) {
      SkipWS(p_);
      if (!*p_) break;
      // An unknown letter also consumes the character after it, so "X5" skips both.
      if (IsAsciiLetter(*p_)) {
        const char letter = *p_++;
        if (IsCommand(letter)) {
          Execute(letter);
        } else if (*p_) {
          ++p_;  // an unknown letter takes the character after it along
        }
      } else if (!RepeatPrevious()) {
        ++p_;
      }
    }
    // A figure still open when the text ends is ended open.
    if (open_) sink_.EndFigure(false);
  }

 private:
  bool RepeatPrevious() {
    // Nothing repeats after Z or before the first command; such numbers are then skipped one
    // character per pass.
    if (!previous_ || (previous_ & ~0x20) == 'Z') return false;
    const char* probe = p_;
    // The probe only tests whether a number follows; p_ itself is not moved.
    ParseFloat(probe);
    if (probe == p_) return false;
    Execute(previous_);
    return true;
  }

  void Execute(char command) {
    const bool relative = command >= 'a';
    const char kind = char(command & ~0x20);
    if (kind == 'M') {
      MoveTo(ReadPoint(relative));
      // Numbers after a move repeat as lines, relative after m: "M1 1 2 2" moves to 1,1 and draws
      // to 2,2.
      previous_ = relative ? 'l' : 'L';
      return;
    }
    if (kind == 'Z') {
      Close();
    } else {
      // A drawing command at the start or after Z opens a figure at the current point.
      EnsureFigure();
      Draw(kind, relative);
    }
    previous_ = command;
  }

  void Draw(char kind, bool relative) {
    switch (kind) {
      case 'L': LineTo(ReadPoint(relative)); break;
      // H keeps y and V keeps x; in relative form the read value is added to the current
      // coordinate.
      case 'H': LineTo({ReadCoordinate(relative ? current_.x : 0), current_.y}); break;
      case 'V': LineTo({current_.x, ReadCoordinate(relative ? current_.y : 0)}); break;
      case 'C': Cubic(relative, false); break;
      case 'S': Cubic(relative, true); break;
      case 'Q': Quad(relative, false); break;
      case 'T': Quad(relative, true); break;
      case 'A': Arc(relative); break;
      default: break;
    }
  }

  float ReadCoordinate(float origin) { return origin + ParseFloat(p_); }

  Point ReadPoint(bool relative) {
    const float x = ReadCoordinate(relative ? current_.x : 0);
    const float y = ReadCoordinate(relative ? current_.y : 0);
    return {x, y};
  }

  bool PreviousWasOneOf(char upper) const { return previous_ && (previous_ & ~0x20) == upper; }

  void Cubic(bool relative, bool smooth) {
    // S reflects the last control only after C or S; otherwise its first control is the current
    // point.
    const bool reflect = smooth && (PreviousWasOneOf('C') || PreviousWasOneOf('S'));
    const Point c1 = smooth ? (reflect ? Reflect(control_, current_) : current_) : ReadPoint(relative);
    const Point c2 = ReadPoint(relative);
    const Point end = ReadPoint(relative);
    sink_.CubicTo(c1, c2, end);
    // The second control is kept for a following S to reflect.
    control_ = c2;
    current_ = end;
  }

  void Quad(bool relative, bool smooth) {
    const bool reflect = smooth && (PreviousWasOneOf('Q') || PreviousWasOneOf('T'));
    const Point c = smooth ? (reflect ? Reflect(control_, current_) : current_) : ReadPoint(relative);
    const Point end = ReadPoint(relative);
    sink_.QuadTo(c, end);
    // For quadratics the one control is kept for a following T.
    control_ = c;
    current_ = end;
  }

  void Arc(bool relative) {
    const float rx = ParseFloat(p_), ry = ParseFloat(p_), degrees = ParseFloat(p_);
    const bool large = ParseFlag(p_);
    const bool sweep = ParseFlag(p_);
    const Point end = ReadPoint(relative);
    ArcConverter(current_, end, rx, ry, degrees, large, sweep).Emit(sink_);
    // The endpoint becomes current even when the converter drew nothing.
    current_ = end;
  }

  void EnsureFigure() {
    if (open_) return;
    sink_.BeginFigure(current_);
    open_ = true;
  }

  void MoveTo(Point point) {
    // A new move ends any open figure as open before starting the next one.
    if (open_) sink_.EndFigure(false);
    current_ = start_ = point;
    sink_.BeginFigure(point);
    open_ = true;
  }

  void LineTo(Point point) {
    sink_.LineTo(point);
    current_ = point;
  }

  void Close() {
    if (open_) sink_.EndFigure(true);
    open_ = false;
    // After Z the pen returns to the figure start, so a following relative command measures from
    // there.
    current_ = start_;
  }

  const char* p_;
  PathSink& sink_;
  Point current_{0, 0}, start_{0, 0}, control_{0, 0};
  bool open_ = false;
  // Zero means no command seen yet.
  char previous_ = 0;
};

}  // namespace

void ReadPathData(const char* d, PathSink& sink) {
  // Null text yields no figures.
  if (!d) return;
  PathReader(d, sink).Run();
}

}  // namespace ui::svg_detail
