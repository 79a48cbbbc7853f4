/*
 * Reads a small part of SVG by scanning strings rather than parsing XML. ExtractPaths walks from
 * one '<' to the next and keeps a stack of group contexts for <g> and </g>. Each <path> and
 * <circle> becomes a PathInfo holding path data, the accumulated transform, the opacity and a
 * stroke width. Attributes are found by searching for name, equals sign and quote after a blank.
 * Numbers are scanned by hand and converted with from_chars, and transform lists are folded into
 * one 3x2 matrix. Circles are rewritten as two arcs of path data, so later stages see only path
 * strings.
 */
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "toolkit/render/svg_icon.h"

namespace ui::svg_detail {
namespace {

using Matrix = D2D_MATRIX_3X2_F;

// Commas count as separators in number lists but not as blanks around attribute values.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Matrix Identity() { return D2D1::Matrix3x2F::Identity(); }

// End of the decimal number at p ([sign] digits [. digits] [e [sign] digits], at least one
// mantissa digit), or p itself when there is none. An "e" without digits after it is not eaten.
const char* ScanNumber(const char* p) {
  const char* s = p;
  if (*s == '+' || *s == '-') ++s;
  const char* digits = s;
  while (IsDigit(*s)) ++s;
  bool any = s != digits;
  if (*s == '.') {
    const char* f = s + 1;
    while (IsDigit(*f)) ++f;
    // "5." takes the dot into the number, ".5" is read whole, and a lone "." gives no number.
    if (any || f > s + 1) {
      any = true;
      s = f;
    }
  }
  if (!any) return p;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      s = e;
    }
  }
  return s;
}

// from_chars reports both overflow and underflow as out of range; the decimal position of the
// first significant digit tells which one it was.
float OutOfRangeValue(const char* s, const char* end) {
  // magnitude is the decimal position of the first significant digit: "123" gives 3, and "0.001"
  // gives -2 (each leading zero after the point subtracts one).
  const bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  long long magnitude = 0;
  bool significant = false;
  for (; s < end && IsDigit(*s); ++s) {
    significant = significant || *s != '0';
    if (significant) ++magnitude;
  }
  if (s < end && *s == '.') {
    for (++s; s < end && IsDigit(*s); ++s) {
      if (!significant && *s == '0') --magnitude;
      significant = significant || *s != '0';
    }
  }
  long long exponent = 0;
  if (s < end && (*s == 'e' || *s == 'E')) {
    ++s;
    const bool negativeExponent = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    // Clamping the exponent keeps exponent * 10 from overflowing on very long exponent digits.
    for (; s < end && IsDigit(*s); ++s) exponent = std::min(exponent * 10 + (*s - '0'), 1000000LL);
    if (negativeExponent) exponent = -exponent;
  }
  // For example, "1e40" gives 1 + 40 > 0, so the result is FLT_MAX. "0.001e-50" gives -2 - 50 <=
  // 0, so it gives zero, which is unsigned even for "-1e-50".
  if (magnitude + exponent <= 0) return 0.0f;
  return negative ? -FLT_MAX : FLT_MAX;
}

float ConvertNumber(const char* begin, const char* end) {
  const char* digits = *begin == '+' ? begin + 1 : begin;  // from_chars takes no plus sign
  float value = 0.0f;
  const std::from_chars_result result = std::from_chars(digits, end, value);
  if (result.ec == std::errc::result_out_of_range) return OutOfRangeValue(begin, end);
  // Any other conversion error gives 0.
  return result.ec == std::errc() ? value : 0.0f;
}

// printf's "%.3f" without the C locale's decimal separator.
std::string Fixed3(float value) {
  // The largest float in fixed form with three decimals takes about 44 characters, so this buffer
  // is large enough.
  char buffer[400];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 3);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

bool StartsAt(const std::string& text, size_t pos, const char* prefix) {
  return text.compare(pos, std::strlen(prefix), prefix) == 0;
}

// ---- Transforms ----

Matrix Rotation(float degrees, float cx, float cy) {
  // Rotation about (cx, cy). With 90 degrees about (10, 0), the offsets are 10 and -10, and the
  // point (10, 0) maps to itself.
  const double radians = double(degrees) * 3.14159265358979323846 / 180.0;
  const float c = float(std::cos(radians)), s = float(std::sin(radians));
  return {c, s, -s, c, cx - cx * c + cy * s, cy - cx * s - cy * c};
}

// Missing values get defaults. translate(5) is {1,0,0,1,5,0}, and scale(2) is uniform,
// {2,0,0,2,0,0}. scale() gives zero scale, rotate with one or two values turns about the origin,
// and matrix needs exactly six values. Unknown names return false, and the caller skips them.
bool TransformStep(const std::string& name, const float* v, int count, Matrix& step) {
  if (name == "matrix") {
    if (count != 6) return false;
    step = {v[0], v[1], v[2], v[3], v[4], v[5]};
  } else if (name == "translate") {
    step = {1, 0, 0, 1, count > 0 ? v[0] : 0.0f, count > 1 ? v[1] : 0.0f};
  } else if (name == "scale") {
    const float sx = count > 0 ? v[0] : 0.0f;
    step = {sx, 0, 0, count > 1 ? v[1] : sx, 0, 0};
  } else if (name == "rotate") {
    const float angle = count > 0 ? v[0] : 0.0f;
    step = count >= 3 ? Rotation(angle, v[1], v[2]) : Rotation(angle, 0, 0);
  } else {
    return false;
  }
  return true;
}

// ---- Shapes and groups ----

struct GroupCtx {
  // The product of the transforms of every enclosing group.
  Matrix transform = Identity();
  // The product of the opacities of the enclosing groups: 0.5 inside 0.5 gives 0.25.
  float opacity = 1.0f;
  // The stroke width inherited from a stroking group. Zero means no enclosing group strokes.
  float strokeWidth = 0.0f;
};

bool OpensGroup(const std::string& svg, size_t pos) {
  // The character after "<g" must be a blank or '>', so a longer element name, or "<g/>" with no
  // blank, is stepped over. The size check keeps a trailing "<g" from being read past the end.
  if (!StartsAt(svg, pos, "<g") || pos + 2 >= svg.size()) return false;
  const char next = svg[pos + 2];
  return next == ' ' || next == '>' || next == '\t' || next == '\r' || next == '\n';
}

void EnterGroup(const std::string& tag, GroupCtx& ctx, std::vector<GroupCtx>& stack) {
  // The outer context is pushed before it is changed, so the matching </g> restores it.
  stack.push_back(ctx);
  const std::string transform = extractAttrFromTag(tag, "transform");
  // The group's own transform goes first, then the outer one. Inside translate(10,0), scale(2)
  // sends (1,0) to (2,0) and then to (12,0).
  if (!transform.empty()) ctx.transform = Multiply(ParseSvgTransform(transform), ctx.transform);
  const std::string opacity = extractAttrFromTag(tag, "opacity");
  if (!opacity.empty()) ctx.opacity *= AttrNumber(opacity);
  const std::string strokeWidth = extractAttrFromTag(tag, "stroke-width");
  // A group's stroke width is taken only when the group says fill none or stroke currentColor.
  // Otherwise the inherited width stays.
  if (!strokeWidth.empty() &&
      (extractAttrFromTag(tag, "fill") == "none" || extractAttrFromTag(tag, "stroke") == "currentColor"))
    ctx.strokeWidth = AttrNumber(strokeWidth);
  // A self-closing group has no </g> to pop it, so its context is dropped at once.
  if (tag.size() >= 2 && tag[tag.size() - 2] == '/') {
    ctx = stack.back();
    stack.pop_back();
  }
}

std::string CircleData(const std::string& tag) {
  const std::string cxText = extractAttrFromTag(tag, "cx");
  const std::string cyText = extractAttrFromTag(tag, "cy");
  const std::string rText = extractAttrFromTag(tag, "r");
  // If any attribute is missing, the result is empty data, and ExtractPaths drops the shape.
  if (cxText.empty() || cyText.empty() || rText.empty()) return {};
  const float cx = AttrNumber(cxText), cy = AttrNumber(cyText), r = AttrNumber(rText);
  // Two half circles: left point to right point and back.
  const std::string left = Fixed3(cx - r) + "," + Fixed3(cy);
  const std::string right = Fixed3(cx + r) + "," + Fixed3(cy);
  const std::string radii = Fixed3(r) + "," + Fixed3(r);
  // For cx 5, cy 5, r 2 this gives "M3.000,5.000 A2.000,2.000 0 1,0 7.000,5.000 A2.000,2.000 0 1,0
  // 3.000,5.000 Z".
  return "M" + left + " A" + radii + " 0 1,0 " + right + " A" + radii + " 0 1,0 " + left + " Z";
}

// A stroke needs a width, no fill, and some sign that stroking was meant: a stroke paint, a
// stroking group around it, or an explicit fill of none.
float ShapeStrokeWidth(const std::string& tag, const GroupCtx& ctx) {
  const std::string widthText = extractAttrFromTag(tag, "stroke-width");
  const float width = widthText.empty() ? ctx.strokeWidth : AttrNumber(widthText);
  const std::string fill = extractAttrFromTag(tag, "fill");
  const std::string stroke = extractAttrFromTag(tag, "stroke");
  const bool noFill = fill.empty() || fill == "none";
  // For example, stroke="#000" with stroke-width="2" and no fill gives 2. Adding fill="red" gives
  // 0.
  const bool stroked = (!stroke.empty() && stroke != "none") || ctx.strokeWidth > 0 || fill == "none";
  return width > 0 && noFill && stroked ? width : 0.0f;
}

// The shape's own opacity and transform come on top of the group's, in the same order EnterGroup
// uses.
PathInfo ReadShape(const std::string& tag, bool circle, const GroupCtx& ctx) {
  PathInfo shape;
  shape.opacity = ctx.opacity;
  shape.transform = ctx.transform;
  shape.d = circle ? CircleData(tag) : extractAttrFromTag(tag, "d");
  const std::string opacity = extractAttrFromTag(tag, "opacity");
  if (!opacity.empty()) shape.opacity *= AttrNumber(opacity);
  const std::string transform = extractAttrFromTag(tag, "transform");
  if (!transform.empty()) shape.transform = Multiply(ParseSvgTransform(transform), shape.transform);
  shape.strokeWidth = ShapeStrokeWidth(tag, ctx);
  return shape;
}

// The value runs from after the key to the next matching quote. With no closing quote the result
// is empty.
std::string FindAttrValue(const std::string& text, size_t from, const std::string& key, char quote) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  const size_t end = text.find(quote, begin);
  return end == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

}  // namespace

// ---- Reading text ----

void SkipWS(const char*& p) {
  // Commas are skipped too, so "1,2" and "1 2" read alike.
  if (!p) return;
  while (IsSeparator(*p)) ++p;
}

// On failure p is left where it was and value is not touched. No separators are skipped here.
bool ReadNumber(const char*& p, float& value) {
  if (!p) return false;
  const char* end = ScanNumber(p);
  if (end == p) return false;
  value = ConvertNumber(p, end);
  p = end;
  return true;
}

// When nothing is read, p does not move, and ParseSvgTransform relies on that to stop.
float ParseFloat(const char*& p) {
  if (!p) return 0.0f;
  const char* s = p;
  SkipWS(s);
  float value = 0.0f;
  if (!ReadNumber(s, value)) return 0.0f;
  SkipWS(s);
  p = s;
  return value;
}

// Exactly one '0' or '1' is consumed, so packed arc flags such as "10" read as two flags. Any
// other character is left in place and reads as false.
bool ParseFlag(const char*& p) {
  if (!p) return false;
  SkipWS(p);
  const char c = *p;
  if (c == '0' || c == '1') ++p;
  SkipWS(p);
  return c == '1';
}

// Only leading blanks are skipped, and trailing text is ignored: "2px" gives 2, and "none" gives
// 0.
float AttrNumber(const std::string& value) {
  const char* p = value.c_str();
  while (IsBlank(*p)) ++p;
  float number = 0.0f;
  return ReadNumber(p, number) ? number : 0.0f;
}

// ---- Attributes ----

std::string ExtractAttr(const std::string& svg, const char* element, const char* attr) {
  if (!element || !attr) return {};
  // If "<element" does not occur, the bare name is searched for instead.
  size_t at = svg.find(std::string("<") + element);
  if (at == std::string::npos) at = svg.find(element);
  if (at == std::string::npos) return {};
  // Only a name that stands alone counts: "stroke-width" further on must not answer for "width".
  for (const char quote : {'"', '\''}) {
    const std::string key = std::string(attr) + '=' + quote;
    // The search runs to the end of the text, not to the end of the tag. A key in double quotes is
    // tried before one in single quotes.
    for (size_t hit = svg.find(key, at); hit != std::string::npos; hit = svg.find(key, hit + 1))
      if (hit > 0 && IsBlank(svg[hit - 1])) return FindAttrValue(svg, hit, key, quote);
  }
  return {};
}

// The blank before the name keeps "stroke-width" from answering for "width"; the equals sign
// keeps "fill-rule" from answering for "fill".
std::string extractAttrFromTag(const std::string& tag, const char* attr) {
  if (!attr) return {};
  for (const char quote : {'"', '\''}) {
    const std::string key = std::string(attr) + '=' + quote;
    for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
      if (at > 0 && IsBlank(tag[at - 1])) return FindAttrValue(tag, at, key, quote);
    }
  }
  return {};
}

// ---- Transforms ----

D2D_MATRIX_3X2_F ParseSvgTransform(const std::string& text) {
  Matrix result = Identity();
  const char* p = text.c_str();
  while (*p) {
    SkipWS(p);
    const char* nameStart = p;
    while (IsAsciiLetter(*p)) ++p;
    const std::string name(nameStart, p);
    SkipWS(p);
    // A token not followed by '(' ends parsing, and the rest of the list is ignored.
    if (*p != '(') break;
    ++p;
    float values[6];
    int count = 0;
    // At most six values are read. After a seventh, the loop finds no name and '(', and stops.
    while (count < 6) {
      SkipWS(p);
      const char* before = p;
      if (*p == ')') break;
      const float value = ParseFloat(p);
      if (p == before) break;
      values[count++] = value;
    }
    if (*p == ')') ++p;
    Matrix step;
    // Each new step goes in front, so in "translate(10) scale(2)" the scale applies first, as SVG
    // requires.
    if (TransformStep(name, values, count, step)) result = Multiply(step, result);
  }
  return result;
}

// With row vectors, a is applied first and then b.
D2D_MATRIX_3X2_F Multiply(const D2D_MATRIX_3X2_F& a, const D2D_MATRIX_3X2_F& b) {
  return {a._11 * b._11 + a._12 * b._21,          a._11 * b._12 + a._12 * b._22,
          a._21 * b._11 + a._22 * b._21,          a._21 * b._12 + a._22 * b._22,
          a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}

bool IsIdentity(const D2D_MATRIX_3X2_F& m) {
  // The comparison is exact, so a matrix built from cos and sin of 360 degrees may not count as
  // identity.
  return m._11 == 1.0f && m._12 == 0.0f && m._21 == 0.0f && m._22 == 1.0f && m._31 == 0.0f && m._32 == 0.0f;
}

// ---- Shapes ----

// Only paths and circles are shapes; every other element is stepped over one character at a
// time, so shapes inside definitions or clip paths are found like any other.
std::vector<PathInfo> ExtractPaths(const std::string& svg) {
  std::vector<PathInfo> shapes;
  std::vector<GroupCtx> stack;
  GroupCtx ctx;
  size_t pos = 0;
  while ((pos = svg.find('<', pos)) != std::string::npos) {
    if (StartsAt(svg, pos, "</g>")) {
      // A </g> with no open group is ignored.
      if (!stack.empty()) {
        ctx = stack.back();
        stack.pop_back();
      }
      pos += 4;
      continue;
    }
    const bool group = OpensGroup(svg, pos);
    const bool path = !group && StartsAt(svg, pos, "<path");
    const bool circle = !group && !path && StartsAt(svg, pos, "<circle");
    if (!group && !path && !circle) {
      ++pos;
      continue;
    }
    const size_t end = svg.find('>', pos);
    // A tag with no closing '>' ends the scan, and the shapes found so far are returned.
    if (end == std::string::npos) break;
    const std::string tag = svg.substr(pos, end - pos + 1);
    if (group) {
      EnterGroup(tag, ctx, stack);
    } else {
      PathInfo shape = ReadShape(tag, circle, ctx);
      if (!shape.d.empty()) shapes.push_back(std::move(shape));
    }
    pos = end + 1;
  }
  return shapes;
}

}  // namespace ui::svg_detail
